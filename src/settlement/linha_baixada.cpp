/*
 * Builds the statements that settle one row of Lancamentos and carries the row's balances back
 * into the entry. The update and the balance query are returned unexecuted, for the caller to add
 * to its batch. A query placed after the balance shifts reads the shifted values, which then pass
 * through saldosDaLinha to tomarSaldos.
 */
#include "fluxora/errors.h"
#include "frame/convert.h"
#include "frame/session.h"
#include "model/historico.h"
#include "settlement/baixa_internal.h"

namespace fluxora::settlement {

namespace {

// Starts with a comma, so an assignment must already stand in the SET list. The name goes into the
// text as it is; the value is bound.
void coluna(engine::Sql& sql, const char* nome, engine::Value v) {
  sql << ", " << nome << " = ";
  sql.bind(std::move(v));
}

}  // namespace

engine::Sql selecaoDosSaldosDaLinha(int32_t id) {
  engine::Sql sql(
      "SELECT SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal FROM "
      "Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  sql.planOnce();
  return sql;
}

// Reads by position, so the order must match the SELECT list above. The integers are cents: 12345
// becomes 123.45 in tomarSaldos.
SaldosDaLinha saldosDaLinha(const engine::ResultSet& rs) {
  if (rs.rows.empty()) throw FluxoraError(3021, "Nenhum registro atual.");
  const std::vector<engine::Value>& v = rs.rows.front();
  return SaldosDaLinha{engine::integerOf(v.at(0)), engine::integerOf(v.at(1)),
                       engine::integerOf(v.at(2)), engine::integerOf(v.at(3)),
                       engine::integerOf(v.at(4))};
}

void tomarSaldos(CLancamento& e, const SaldosDaLinha& s) {
  e.SaldoConta(Currency::fromCents(s.conta));
  e.SaldoRecDesp(Currency::fromCents(s.recDesp));
  e.SaldoCentroCusto(Currency::fromCents(s.centro));
  e.SaldoParceiroComl(Currency::fromCents(s.parceiro));
  e.SaldoGlobal(Currency::fromCents(s.global));
}

engine::Sql atualizacaoDaLinha(const CLancamento& e, const char* realizado,
                               const ColunasDaLinha& c) {
  engine::Sql sql("UPDATE Lancamentos SET Realizado = ");
  sql.bind(realizado) << ", IdConcorrencia = IdConcorrencia + 1";
  coluna(sql, "IdUsuario", int64_t{threadSession().userId});
  if (c.dados) {
    coluna(sql, "Data", dateValue(e.Data()));
    coluna(sql, "Valor", amountValue(e.Valor()));
    coluna(sql, "DataId", e.DataId());
    coluna(sql, "CodConta", e.CodConta());
    coluna(sql, "CodRecDesp", e.CodRecDesp());
    coluna(sql, "Documento", textOrNull(e.Documento()));
    coluna(sql, "Historico", e.Historico());
  }
  if (c.centroEParceiro) {
    coluna(sql, "CodCentroCusto", textOrNull(e.CodCentroCusto()));
    coluna(sql, "IdParceiroComl", idValue(e.IdParceiroComl()));
  }
  // With a null pointer the balance columns are left out and the row keeps its own.
  if (c.saldos) {
    coluna(sql, "SaldoConta", c.saldos->conta);
    coluna(sql, "SaldoRecDesp", c.saldos->recDesp);
    coluna(sql, "SaldoCentroCusto", c.saldos->centro);
    coluna(sql, "SaldoParceiroComl", c.saldos->parceiro);
    coluna(sql, "SaldoGlobal", c.saldos->global);
  }
  // Zero rows changed means another version or an unusable master record. The codes tested are
  // those of `e`, even when their columns are not written. `e` keeps its old version, so the
  // caller must advance it.
  sql << " WHERE Id = ";
  sql.bind(int64_t{e.Id()}) << " AND IdConcorrencia = ";
  sql.bind(int64_t{e.IdConcorrencia()}) << " AND ";
  sql.append(
      mestres::utilizaveis(e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()));
  sql.planOnce();
  return sql;
}

}  // namespace fluxora::settlement

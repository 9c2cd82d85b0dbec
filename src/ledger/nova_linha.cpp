/*
 * Builds a ledger entry and the INSERT that stores it. novaEntrada fills a CLancamento from the
 * serial and balances already read; NovaLinha copies an entry into an ordered list of column names
 * and values, which com can change before inserirSe turns it into SQL. exigirSerialReivindicado
 * checks the row count of the serial claim while its transaction is still open.
 */
#include "ledger/nova_linha.h"

#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "ledger/chave.h"

namespace fluxora::ledger {

NovaLinha::NovaLinha(const CLancamento& e) {
  colunas_ = {
      {"Id", int64_t{e.Id()}},
      {"CodConta", e.CodConta()},
      {"CodRecDesp", e.CodRecDesp()},
      {"CodCentroCusto", textOrNull(e.CodCentroCusto())},
      {"IdParceiroComl", idValue(e.IdParceiroComl())},
      {"Documento", textOrNull(e.Documento())},
      {"Valor", amountValue(e.Valor())},
      {"Data", dateValue(e.Data())},
      {"DataReferencia", dateValue(e.DataReferencia())},
      {"DataVencimento", dateValue(e.DataVencimento())},
      {"Historico", e.Historico()},
      {"Estorno", e.Estorno()},
      {"Realizado", e.Realizado()},
      {"DataId", e.DataId()},
      {"SaldoGlobal", amountValue(e.SaldoGlobal())},
      {"SaldoConta", amountValue(e.SaldoConta())},
      {"SaldoRecDesp", amountValue(e.SaldoRecDesp())},
      {"SaldoCentroCusto", amountValue(e.SaldoCentroCusto())},
      {"SaldoParceiroComl", amountValue(e.SaldoParceiroComl())},
      {"IdUsuario", int64_t{e.IdUsuario()}},
      {"Transferencia", int64_t{e.Transferencia()}},
      {"IdConcorrencia", int64_t{0}},
  };
}

// Names are compared exactly, case included: "valor" would be appended beside "Valor", not replace
// it. A replaced column keeps its place in the list.
NovaLinha& NovaLinha::com(const char* coluna, engine::Value valor) {
  for (auto& [nome, v] : colunas_) {
    if (nome == coluna) {
      v = std::move(valor);
      return *this;
    }
  }
  colunas_.emplace_back(coluna, std::move(valor));
  return *this;
}

engine::Sql NovaLinha::inserirSe(const engine::Sql& condicao) const {
  engine::Sql sql("INSERT INTO Lancamentos (");
  engine::Sql valores;
  // One pass builds both lists, so names and values stay paired by position.
  for (size_t i = 0; i < colunas_.size(); ++i) {
    const char* separador = i == 0 ? "" : ", ";
    sql << separador << colunas_[i].first;
    valores << separador;
    valores.bind(colunas_[i].second);
  }
  sql << ") SELECT ";
  // The values go in before the condition, so bound values follow the order of their places in the
  // text.
  sql.append(valores) << " WHERE ";
  sql.append(condicao);
  sql.planOnce();
  return sql;
}

CLancamento novaEntrada(const Dimensoes& d, int64_t cents, const SerialESaldos& lidos,
                        DateTime data, const Variant& dataReferencia, int32_t numeroErro) {
  // A balance of 100.00 with cents -2550 gives 10000 - 2550 = 7450, that is 74.50.
  auto mais = [cents](Currency saldo) {
    return Currency::fromCents(addCents(saldo.cents(), cents));
  };
  const SaldosAnteriores& b = lidos.saldos;
  CLancamento e;
  // The Id must be set first, because the key on the next line is built from it.
  e.Id(proximoId(lidos.serial, numeroErro));
  e.DataId(montarDataId(data, e.Id()));
  e.CodConta(d.conta);
  e.CodRecDesp(d.recDesp);
  e.CodCentroCusto(d.centro);
  e.IdParceiroComl(d.parceiro);
  e.Valor(Currency::fromCents(cents));
  const Variant dia(data.dateOnly());
  e.Data(dia);
  e.DataVencimento(dia);
  e.DataReferencia(dataReferencia);
  e.SaldoConta(mais(b.conta));
  e.SaldoRecDesp(mais(b.recDesp));
  e.SaldoGlobal(mais(b.global));
  if (!d.centro.empty()) e.SaldoCentroCusto(mais(b.centro));
  if (d.parceiro != 0) e.SaldoParceiroComl(mais(b.parceiro));
  e.IdUsuario(threadSession().userId);
  return e;
}

void exigirSerialReivindicado(CDaoTrans& trans, int64_t afetadas, int32_t numeroErro) {
  if (afetadas >= 1) return;
  // The rollback comes first, since raising the error leaves this function.
  trans.RollBack();
  RaiseError(numeroErro, msg::kErroBloqueio, ClasseDeErro::Concorrencia);
}

}  // namespace fluxora::ledger

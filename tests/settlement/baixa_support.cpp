/*
 * Builds settlement requests from a posted entry and reads the history table back, so that tests
 * can compare row counts and the sequence of actions.
 */
#include "settlement/baixa_support.h"

namespace fluxora::testing {

CBaixa pedido(const CLancamento& e, int32_t tipo, const Variant& data, Currency valor) {
  CBaixa b;
  b.TipoBaixa(tipo);
  b.DataRealizacao(data);
  b.ValorBaixado(valor);
  b.IdLancamento(e.Id());
  // Taken from the caller's copy, so an outdated copy yields a request with an outdated counter.
  b.IdConcorrencia(e.IdConcorrencia());
  return b;
}

int64_t linhasDeHistorico(engine::Connection& db) {
  auto cur = db.open(engine::Sql("SELECT count(*) FROM HistoricosDeLancamentos"));
  cur->next();
  return cur->integer(0);
}

std::vector<int64_t> acoesDoHistorico(engine::Connection& db, int32_t id) {
  engine::Sql sql("SELECT IdAcao FROM HistoricosDeLancamentos WHERE Id = ");
  sql.bind(int64_t{id}) << " ORDER BY IdHistorico";
  std::vector<int64_t> r;
  auto cur = db.open(sql);
  while (cur->next()) r.push_back(cur->integer(0));
  return r;
}

}  // namespace fluxora::testing

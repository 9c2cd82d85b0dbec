/*
 * Joins each pairing row to its two Lancamentos rows in one SELECT and splits every result row
 * into an outgoing and an incoming half.
 */
#include "reports/transferencias.h"

#include "ledger/saldos.h"

namespace fluxora::reports {

std::vector<TransferenciaLida> lerTransferencias(engine::Connection& db, std::optional<DateTime> de,
                                                 std::optional<DateTime> ate) {
  const ledger::LeituraConsistente leitura(db);
  // The pairing row outlives the halves it names: joining both halves leaves deleted ones out.
  engine::Sql sql("SELECT " + colunasDaLinha("S") + ", " + colunasDaLinha("E") +
                  " FROM Lancamentos S JOIN Transferencias T ON T.SerialSai = S.Id"
                  " JOIN Lancamentos E ON E.Id = T.SerialEntra WHERE S.DataId >= ");
  sql.bind(de ? de->yyyymmdd() : std::string());
  // DataId continues past the day, so a bare 20240131 would sort before that day's own keys; the
  // nines keep them in.
  if (ate) (sql << " AND S.DataId <= ").bind(ate->yyyymmdd() + "999999999");
  sql << " ORDER BY S.DataId";
  std::vector<TransferenciaLida> v;
  auto cur = db.open(sql);
  while (cur->next()) {
    TransferenciaLida t;
    lerLinha(*cur, 0, t.saida);
    // The E columns follow the 15 of S, so both reads must keep the SELECT's order.
    lerLinha(*cur, kColunasDaLinha, t.entrada);
    v.push_back(std::move(t));
  }
  return v;
}

}  // namespace fluxora::reports

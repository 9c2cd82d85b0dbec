/*
 * Fetches a transfer's two halves in one query, whichever half's id the caller holds.
 */
#include "transfers/par.h"

#include "frame/convert.h"
#include "model/historico.h"

namespace fluxora::transfers {

Recordset lerPar(engine::Connection& db, int32_t id) {
  // For a pair 7 (out) and 8 (in), either id matches the Transferencias row: the first subselect
  // yields 7, the second 8.
  engine::Sql sql("SELECT l.*, c.DesConta FROM Lancamentos l JOIN " +
                  mestres::juncaoDoCodigo("Contas", "c", "Excluida", "l.CodConta") +
                  " WHERE l.Id IN (SELECT SerialSai FROM Transferencias WHERE SerialSai = ");
  sql.bind(int64_t{id}) << " OR SerialEntra = ";
  sql.bind(int64_t{id}) << " UNION SELECT SerialEntra FROM Transferencias WHERE SerialSai = ";
  sql.bind(int64_t{id}) << " OR SerialEntra = ";
  sql.bind(int64_t{id}) << ") ORDER BY l.Transferencia, l.Id";
  return AbrirRecordset(db, sql);
}

}  // namespace fluxora::transfers

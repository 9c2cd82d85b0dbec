/*
 * Matches Id and IdConcorrencia in one read; that match can go stale, so ordinary reversals and
 * deletions test IdConcorrencia again in the UPDATE or DELETE that changes the row.
 */
#include "corrections/versao.h"

#include "frame/convert.h"
#include "frame/raise.h"

namespace fluxora::corrections {

CLancamento carregarVersaoVista(engine::Connection& db, int32_t id, int32_t idConcorrencia,
                                int32_t numeroErro, const char* naoLocalizado) {
  engine::Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id}) << " AND IdConcorrencia = ";
  sql.bind(int64_t{idConcorrencia});
  Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0) RaiseError(numeroErro, naoLocalizado);
  CLancamento e;
  e.CarregarDeRegistro(rs);
  return e;
}

}  // namespace fluxora::corrections

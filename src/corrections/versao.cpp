/*
 * Ties a row of Lancamentos to the version counter the caller holds. Loading selects by id and
 * counter together, and only when nothing matches does a second look-up by id alone tell a changed
 * row from a removed one; the same look-up classes a gated write that changed nothing.
 */
#include "corrections/versao.h"

#include <optional>

#include "frame/convert.h"
#include "frame/raise.h"

namespace fluxora::corrections {

namespace {
// The version the row `id` holds now; none when there is no such row.
std::optional<int32_t> versaoGravada(engine::Connection& db, int32_t id) {
  engine::Sql sql("SELECT IdConcorrencia FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  const Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0) return std::nullopt;
  return toInt32(NullToValue(rs.Field("IdConcorrencia")));
}
}  // namespace

ClasseDeErro classeDaEscritaRecusada(engine::Connection& db, int32_t id, int32_t idConcorrencia) {
  // An empty optional never equals a number, so a row that is gone falls into Concorrencia without
  // a test of its own.
  return versaoGravada(db, id) == idConcorrencia ? ClasseDeErro::Validacao
                                                 : ClasseDeErro::Concorrencia;
}

CLancamento carregarVersaoVista(engine::Connection& db, int32_t id, int32_t idConcorrencia,
                                int32_t numeroErro, const char* naoLocalizado) {
  engine::Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id}) << " AND IdConcorrencia = ";
  sql.bind(int64_t{idConcorrencia});
  Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0)
    RaiseError(numeroErro, naoLocalizado,
               versaoGravada(db, id) ? ClasseDeErro::Concorrencia : ClasseDeErro::NaoEncontrado);
  CLancamento e;
  e.CarregarDeRegistro(rs);
  return e;
}

}  // namespace fluxora::corrections

// The entry in the exact version the host saw.
#pragma once

#include <cstdint>

#include "fluxora/lancamento.h"
#include "frame/engine.h"

namespace fluxora::corrections {

// Loads the row of Lancamentos with `id` and `idConcorrencia`; when there is none, raises
// `numeroErro` with `naoLocalizado`, classed NaoEncontrado when no row has `id` (removed) and
// Concorrencia when the row was changed since the host read it.
CLancamento carregarVersaoVista(engine::Connection& db, int32_t id, int32_t idConcorrencia,
                                int32_t numeroErro, const char* naoLocalizado);

// Why a write of the row `id` gated on `idConcorrencia` (and on usable master rows) changed
// nothing: Concorrencia when the row is gone or in another version, Validacao when it stands
// as loaded (a master row it needs is no longer usable).
ClasseDeErro classeDaEscritaRecusada(engine::Connection& db, int32_t id, int32_t idConcorrencia);

// The withdrawal or reversal amount of a stored amount: its sign reversed, in hundredths.
inline int64_t contrario(Currency valor) {
  return -valor.cents();
}

}  // namespace fluxora::corrections

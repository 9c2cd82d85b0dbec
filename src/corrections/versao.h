// The entry in the exact version the host saw.
#pragma once

#include <cstdint>

#include "fluxora/lancamento.h"
#include "frame/engine.h"

namespace fluxora::corrections {

// Loads the row of Lancamentos with `id` and `idConcorrencia`; when there is none (removed, or
// changed since the host read it), raises `numeroErro` with `naoLocalizado`.
CLancamento carregarVersaoVista(engine::Connection& db, int32_t id, int32_t idConcorrencia,
                                int32_t numeroErro, const char* naoLocalizado);

// The withdrawal or reversal amount of a stored amount: its sign reversed, in hundredths.
inline int64_t contrario(Currency valor) {
  return -valor.cents();
}

}  // namespace fluxora::corrections

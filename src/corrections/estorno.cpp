#include "facade/operations.h"
#include "frame/raise.h"
#include "frame/session.h"

namespace fluxora::corrections {

// Not built yet: reversals arrive with the corrections subsystem.
void EstornarLancamento(const std::string&, int32_t, int32_t) {
  withStamp("em Fluxora.EstornarLancamentoFX", [] {
    requireDatabase(FX_ERRO_ESTORNO);
    RaiseError(FX_ERRO_ESTORNO, "Operação ainda não disponível.");
  });
}

}  // namespace fluxora::corrections

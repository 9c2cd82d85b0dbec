#include "facade/operations.h"
#include "frame/raise.h"
#include "frame/session.h"

namespace fluxora::corrections {

// Not built yet: deleting entries arrives with the corrections subsystem.
void ExcluirLancamento(int32_t, int32_t) {
  withStamp(" Em Fluxora.ExcluirLancamentoFX", [] {
    requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    RaiseError(FX_ERRO_EXCLUSAO, "Operação ainda não disponível.");
  });
}

}  // namespace fluxora::corrections

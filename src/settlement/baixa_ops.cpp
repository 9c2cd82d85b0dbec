#include "facade/operations.h"
#include "frame/raise.h"
#include "frame/session.h"

namespace fluxora {

// Not built yet: settlement arrives with its subsystem.
bool CBaixa::Validar() const { RaiseError(FX_ERRO_BAIXA, "Operação ainda não disponível."); }

namespace settlement {
std::shared_ptr<CLancamento> BaixarLancamento(CBaixa&) {
  return withStamp("em Fluxora.BaixarLancamentoFX", []() -> std::shared_ptr<CLancamento> {
    requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    RaiseError(FX_ERRO_BAIXA, "Operação ainda não disponível.");
  });
}
}  // namespace settlement

}  // namespace fluxora

#include "frame/raise.h"
#include "settlement/baixa_internal.h"
namespace fluxora::settlement {
void BaixaDeTransferencia(CBaixa&) {
  withStamp("em Fluxora_BaixaDeTransferencia",
            [] { RaiseError(FX_ERRO_BAIXA, "Operação ainda não disponível."); });
}
}  // namespace fluxora::settlement

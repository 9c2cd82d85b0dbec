#include "settlement/baixa_internal.h"
#include "frame/raise.h"
namespace fluxora::settlement {
void BaixaDeTransferencia(CBaixa&) {
  withStamp("em Fluxora_BaixaDeTransferencia", [] { RaiseError(FX_ERRO_BAIXA, "Operação ainda não disponível."); });
}
}

// The settlement dispatcher: loads the entry in the version the host saw, refuses what is no
// longer an open forecast, validates the request and hands it to its settlement.
#include "settlement/baixa_ops.h"

#include "corrections/versao.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "settlement/baixa_internal.h"
#include "settlement/pedido.h"

namespace fluxora::settlement {

namespace {

void encaminhar(CBaixa& baixa) {
  if (Lancamento(baixa)->Transferencia() != 0) return BaixaDeTransferencia(baixa);
  switch (baixa.TipoBaixa()) {
    case BAIXA_NAO_REALIZADO:
      return BaixarNaoRealizado(baixa);
    case BAIXA_TOTAL:
      return BaixarTotal(baixa);
    case BAIXA_PARCIAL:
      return BaixarParcial(baixa);
    default:
      // Settling nothing and answering success would tell the host the entry was settled.
      RaiseError(FX_ERRO_BAIXA, "Tipo de baixa inválido.");
  }
}

}  // namespace

std::shared_ptr<CLancamento> BaixarLancamento(CBaixa& baixa) {
  return withStamp("em Fluxora.BaixarLancamentoFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    Lancamento(baixa, std::make_shared<CLancamento>(corrections::carregarVersaoVista(
                          db, baixa.IdLancamento(), baixa.IdConcorrencia(), FX_ERRO_BAIXA,
                          "O lançamento não foi localizado ou outro usuário o alterou enquanto "
                          "você o acessava. A "
                          "baixa não se realizou.")));
    if (Lancamento(baixa)->Realizado() != "?")
      RaiseError(FX_ERRO_JA_BAIXADO, "O lançamento já está baixado.");
    Validar(baixa);
    encaminhar(baixa);
    return Lancamento(baixa);
  });
}

}  // namespace fluxora::settlement

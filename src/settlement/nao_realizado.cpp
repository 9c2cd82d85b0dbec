// Settling as not realised: the entry stays, marked "N", and stops counting in the balances.
#include "corrections/versao.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "settlement/baixa_internal.h"
#include "settlement/pedido.h"

namespace fluxora::settlement {

void BaixarNaoRealizado(CBaixa& baixa) {
  withStamp("em Fluxora.BaixarNaoRealizado", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    CLancamento& e = *Lancamento(baixa);
    const int64_t v = e.Valor().cents();
    testhook::reach("baixa.antes-da-transacao");

    CDaoTrans trans(db);
    trans.BegTrans();
    engine::Batch escrita(db);
    const size_t linha = escrita.add(atualizacaoDaLinha(e, "N", {true, true, nullptr}));
    // The entry's own row on no longer counts it.
    const size_t retirada = escrita.add(ledger::deslocamentoDosSaldosPosteriores(
        ledger::Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()}, -v,
        e.DataId(), true));
    const size_t historico =
        escrita.add(historico::formaCompleta(e.Id(), historico::kNaoRealizado));
    // Its own balances less its amount, as the row now holds them: another workstation may
    // have shifted them since the entry was loaded.
    const size_t saldos = escrita.addQuery(selecaoDosSaldosDaLinha(e.Id()));
    escrita.run();
    if (escrita.changed(linha) < 1)
      RaiseError(FX_ERRO_BAIXA,
                 twoLines(msg::kNaoFoiPossivelBaixar,
                          "Possível causa: outro usuário alterou lançamento ou a conta de capital "
                          "ou de receita/despesa foi desativada."),
                 corrections::classeDaEscritaRecusada(db, e.Id(), e.IdConcorrencia()));
    escrita.changed(retirada);
    if (escrita.changed(historico) < 1)
      RaiseError(FX_ERRO_BAIXA, twoLines(msg::kErroHistoricoDaBaixa, msg::kNaoFoiBaixado));
    const SaldosDaLinha gravados = saldosDaLinha(escrita.rows(saldos));
    trans.ComTrans();

    e.Realizado("N");
    e.IdConcorrencia(e.IdConcorrencia() + 1);
    tomarSaldos(e, gravados);
  });
}

}  // namespace fluxora::settlement

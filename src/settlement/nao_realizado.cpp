// Settling as not realised: the entry stays, marked "N", and stops counting in the balances.
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/transaction.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "settlement/baixa_internal.h"

namespace fluxora::settlement {

namespace {

// A balance the entry has loses its own amount; a dimension it lacks keeps its 0.
Currency semOValor(Currency saldo, bool temDimensao, int64_t cents) {
  return temDimensao ? Currency::fromCents(addCents(saldo.cents(), -cents)) : saldo;
}

}  // namespace

void BaixarNaoRealizado(CBaixa& baixa) {
  withStamp("em Fluxora.BaixarNaoRealizado", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    CLancamento& e = *baixa.Lancamento();
    const int64_t v = e.Valor().cents();

    CDaoTrans trans(db);
    trans.BegTrans();
    if (db.execute(atualizacaoDaLinha(e, "N", {true, true, nullptr})) < 1)
      RaiseError(FX_ERRO_BAIXA,
                 twoLines(msg::kNaoFoiPossivelBaixar,
                          "Possível causa: outro usuário alterou lançamento ou a conta de capital "
                          "ou de receita/despesa foi desativada."));
    // The entry's own row on no longer counts it.
    ledger::deslocarSaldosPosteriores(
        db, ledger::Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()},
        -v, e.DataId(), true);
    if (db.execute(historico::formaCompleta(e.Id(), historico::kNaoRealizado)) < 1)
      RaiseError(FX_ERRO_BAIXA, twoLines(msg::kErroHistoricoDaBaixa, msg::kNaoFoiBaixado));
    trans.ComTrans();

    e.Realizado("N");
    e.IdConcorrencia(e.IdConcorrencia() + 1);
    e.SaldoConta(semOValor(e.SaldoConta(), true, v));
    e.SaldoRecDesp(semOValor(e.SaldoRecDesp(), true, v));
    e.SaldoCentroCusto(semOValor(e.SaldoCentroCusto(), !e.CodCentroCusto().empty(), v));
    e.SaldoParceiroComl(semOValor(e.SaldoParceiroComl(), e.IdParceiroComl() != 0, v));
    e.SaldoGlobal(semOValor(e.SaldoGlobal(), true, v));
  });
}

}  // namespace fluxora::settlement

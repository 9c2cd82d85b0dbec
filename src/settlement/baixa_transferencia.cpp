// Settling a transfer: both halves together, in full (no balance moves) or as not realised (both
// amounts leave the running balances).
#include <optional>

#include "corrections/versao.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "model/schema.h"
#include "settlement/baixa_internal.h"
#include "settlement/pedido.h"
#include "transfers/par.h"

namespace fluxora::settlement {

namespace {

using engine::Sql;

const char* const kNaoOcorreu =
    "A baixa do lançamento não ocorreu. Um motivo pode ser o de outro "
    "usuário ter acabado de estorná-lo ou baixá-lo.";
const char* const kAtualizeSuaPesquisa = "Atualize sua pesquisa.";

struct Metade {
  int32_t id = 0;
  std::string dataId, conta;

  // The same dimensions a half is posted with, so a withdrawal shifts the very balances the
  // posting shifted.
  ledger::Dimensoes dimensoes() const { return {conta, schema::kTransferType, "", 0}; }
};

struct Par {
  Metade saida, entrada;
};

// Transferencia 1 goes to saida and any other value to entrada; a second row of the same side
// would replace the first. With fewer than two rows a half would keep Id 0, so the caller counts
// them beforehand.
Par metadesDe(Recordset& rs) {
  Par p;
  for (; !rs.EOF_(); rs.MoveNext()) {
    Metade& m = toInt32(NullToValue(rs.Field("Transferencia"))) == 1 ? p.saida : p.entrada;
    m = Metade{toInt32(rs.Field("Id")), toStr(rs.Field("DataId")), toStr(rs.Field("CodConta"))};
  }
  return p;
}

// The mark of both halves, on condition that each is still in the state and version `e` was
// loaded in and not reversed.
Sql marcacao(const Par& p, const CLancamento& e, const char* novo) {
  // One condition serves both rows, so the halves must share state and version. With `e` at
  // version 3, both rows must still be at 3 and go to 4; if one has moved on, only one row changes
  // and the caller sees a count of 1.
  Sql sql("UPDATE Lancamentos SET Realizado = ");
  sql.bind(novo) << ", IdConcorrencia = IdConcorrencia + 1 WHERE Id IN ";
  sql.values({int64_t{p.saida.id}, int64_t{p.entrada.id}}) << " AND Estornado = 0 AND Realizado = ";
  sql.bind(e.Realizado()) << " AND IdConcorrencia = ";
  sql.bind(int64_t{e.IdConcorrencia()});
  sql.planOnce();
  return sql;
}

}  // namespace

void BaixaDeTransferencia(CBaixa& baixa) {
  withStamp("em Fluxora_BaixaDeTransferencia", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    // A reference to the entry attached to the request, not a copy: the assignment at the end is
    // what the holder of that entry sees.
    CLancamento& e = *Lancamento(baixa);
    Recordset rs = transfers::lerPar(db, e.Id());
    if (rs.RecordCount() < 2)
      RaiseError(FX_ERRO_BAIXA, fluxora::msg::kParFaltando, ClasseDeErro::NaoEncontrado);
    const Par par = metadesDe(rs);
    const int32_t tipo = baixa.TipoBaixa();
    // Refused before the transaction begins, so nothing has been written.
    if (tipo != BAIXA_TOTAL && tipo != BAIXA_NAO_REALIZADO)
      RaiseError(FX_ERRO_BAIXA, "Não é permitida baixa parcial de transferências.");
    const bool naoRealizado = tipo == BAIXA_NAO_REALIZADO;
    testhook::reach("baixa.antes-da-transacao");

    CDaoTrans trans(db);
    trans.BegTrans();
    engine::Batch escrita(db);
    const size_t marca = escrita.add(marcacao(par, e, naoRealizado ? "N" : "S"));
    // The request may name either half, so the sign is dropped here and set per half below. For a
    // transfer of 150.00, v is 15000: the outgoing account, posted with -15000, gets 15000 back,
    // and the incoming one loses 15000.
    const int64_t v = e.Valor().abs().cents();
    // Empty when settling in full: the batch then holds just the mark and the two histories.
    std::optional<size_t> retiradaDaSaida, retiradaDaEntrada;
    if (naoRealizado)
      retiradaDaSaida = escrita.add(ledger::deslocamentoDosSaldosPosteriores(
          par.saida.dimensoes(), v, par.saida.dataId, true));
    const size_t historicoDaSaida =
        escrita.add(historico::formaTransferencia(par.saida.id, historico::kBaixa));
    if (naoRealizado)
      retiradaDaEntrada = escrita.add(ledger::deslocamentoDosSaldosPosteriores(
          par.entrada.dimensoes(), -v, par.entrada.dataId, true));
    const size_t historicoDaEntrada =
        escrita.add(historico::formaTransferencia(par.entrada.id, historico::kBaixa));
    escrita.run();
    // Halves in different states would be a broken transfer: both are marked, or neither.
    if (escrita.changed(marca) < 2)
      RaiseError(FX_ERRO_BAIXA, twoLines(kNaoOcorreu, kAtualizeSuaPesquisa),
                 ClasseDeErro::Concorrencia);
    // No minimum is asked of these counts, unlike those of the mark and the histories.
    for (const std::optional<size_t>& i : {retiradaDaSaida, retiradaDaEntrada})
      if (i) escrita.changed(*i);
    for (size_t i : {historicoDaSaida, historicoDaEntrada})
      if (escrita.changed(i) < 1)
        RaiseError(FX_ERRO_BAIXA, twoLines(msg::kErroHistoricoDaBaixa, msg::kNaoFoiBaixado));
    // Both withdrawals may cross the named half: it returns what its row now holds.
    CLancamento gravado = corrections::carregarVersaoVista(db, e.Id(), e.IdConcorrencia() + 1,
                                                           FX_ERRO_BAIXA, kNaoOcorreu);
    // The reload comes before the commit and the assignment after it: a failure in either leaves
    // the caller's entry as it was loaded.
    trans.ComTrans();
    e = gravado;
  });
}

}  // namespace fluxora::settlement

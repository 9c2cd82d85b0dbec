// Total and partial settlement: the entry is realised, on its forecast day or on another one.
// When its date or its amount changes, it takes the balances in force at its new place and the
// balances of the rows it crossed (or that follow it) are rewritten in one statement.
#include "corrections/versao.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/chave.h"
#include "ledger/reescrita.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "settlement/baixa_internal.h"
#include "settlement/pedido.h"

namespace fluxora::settlement {

namespace {

using engine::Sql;

// What tells a total settlement from a partial one.
struct Modo {
  const char* carimbo;
  bool parcial;  // the amount becomes the settled one, and the balances always move
  historico::Acao acao;
  const char* causaDaFalha;  // second line of the message of a row that could not be changed
  const char* falhaDoHistorico;
  const char* naoGravado;
};

const Modo kTotal{"em Fluxora.BaixarTotal",
                  false,
                  historico::kBaixa,
                  "Possível causa: outro usuário alterou lançamento ou conta de capital, "
                  "receita/despesa, centro de custo/lucro ou cliente/fornecedor foi desativado.",
                  msg::kErroHistoricoDaBaixa,
                  msg::kNaoFoiBaixado};
const Modo kParcial{"em Fluxora.BaixarParcial",
                    true,
                    historico::kBaixaParcial,
                    "Possível causa: outro usuário alterou lançamento ou a conta de capital, "
                    "receita/despesa, centro de custo/lucro ou cliente/fornecedor foi desativado.",
                    "Erro na gravação de histórico da atualização.",
                    "O lançamento não foi atualizado."};

// The entry's new balance in one dimension from the balance in force before its new place,
// `x`, taken from the row keyed `m`: a row after the old place still counts the old amount.
int64_t saldoNovo(Currency x, const std::string& m, const std::string& chaveAntiga, int64_t dias,
                  int64_t vO, int64_t vN) {
  const int64_t base = dias > 0 && !(chaveAntiga > m) ? addCents(x.cents(), -vO) : x.cents();
  return addCents(base, vN);
}

SaldosDaLinha saldosNovos(const CLancamento& e, const ledger::SaldosAnteriores& x,
                          const std::string& chaveAntiga, int64_t dias, int64_t vO) {
  const int64_t vN = e.Valor().cents();
  auto novo = [&](Currency saldo, const std::string& m) {
    return saldoNovo(saldo, m, chaveAntiga, dias, vO, vN);
  };
  SaldosDaLinha s;
  s.conta = novo(x.conta, x.chaveConta);
  s.recDesp = novo(x.recDesp, x.chaveRecDesp);
  if (!e.CodCentroCusto().empty()) s.centro = novo(x.centro, x.chaveCentro);
  if (e.IdParceiroComl() != 0) s.parceiro = novo(x.parceiro, x.chaveParceiro);
  s.global = novo(x.global, x.chaveGlobal);
  return s;
}

// The balances the moved entry takes at its new place, from what is in force there now.
SaldosDaLinha saldosNoNovoLugar(engine::Connection& db, const CLancamento& e, const CLancamento& o,
                                int64_t dias) {
  const ledger::SaldosAnteriores x =
      ledger::ParQryLastSaldosByDataId(db, e.DataId(), o.DataId(), e.CodConta(), e.CodRecDesp(),
                                       e.CodCentroCusto(), e.IdParceiroComl());
  return saldosNovos(e, x, o.DataId(), dias, o.Valor().cents());
}

// The rows whose balances the move rewrites: moved later, those after the old place other than
// the new one; otherwise those after the new place.
Sql reescritaDosOutros(const CLancamento& e, const CLancamento& o, int64_t dias) {
  Sql sql("UPDATE Lancamentos SET ");
  sql.append(ledger::MontaCriteriosParaAtualizarSaldos(e, o)) << " WHERE DataId > ";
  if (dias > 0) {
    sql.bind(o.DataId()) << " AND DataId <> ";
    sql.bind(e.DataId());
  } else {
    sql.bind(e.DataId());
  }
  return sql;
}

void gravarLinha(engine::Connection& db, const CLancamento& e, const Modo& m,
                 const ColunasDaLinha& colunas) {
  if (db.execute(atualizacaoDaLinha(e, "S", colunas)) < 1)
    RaiseError(FX_ERRO_BAIXA, twoLines(msg::kNaoFoiPossivelBaixar, m.causaDaFalha),
               corrections::classeDaEscritaRecusada(db, e.Id(), e.IdConcorrencia()));
}

void gravarHistorico(engine::Connection& db, const CLancamento& e, const Modo& m) {
  if (db.execute(historico::formaCompleta(e.Id(), m.acao)) < 1)
    RaiseError(FX_ERRO_BAIXA, twoLines(m.falhaDoHistorico, m.naoGravado));
}

// The entry keeps its place, its amount and its balances: only its state changes. Another
// workstation may have shifted those balances since the entry was loaded: it returns its row's.
void baixarNoLugar(engine::Connection& db, CLancamento& e, const Modo& m) {
  testhook::reach("baixa.antes-da-transacao");
  CDaoTrans trans(db);
  trans.BegTrans();
  gravarLinha(db, e, m, {});
  gravarHistorico(db, e, m);
  const SaldosDaLinha gravados = saldosDaLinha(db, e.Id());
  trans.ComTrans();
  e.IdConcorrencia(e.IdConcorrencia() + 1);
  tomarSaldos(e, gravados);
}

// The entry takes its new place (or amount) and the balances in force there.
//
// The re-check works the new balances out again inside the transaction, before the entry row
// moves, and requires them to be those computed from the read before it. Comparing the balances
// in force alone is not enough: a new balance also depends on whether the row it was taken from
// lies after the old place (it then still holds the old amount), and another workstation can move
// that row across the old place while leaving the amount equal. Inside the transaction no other
// workstation writes, so what the re-check reads is what the writes apply to.
void baixarMovendo(engine::Connection& db, CLancamento& e, const CLancamento& o, int64_t dias,
                   const Modo& m) {
  const SaldosDaLinha novos = saldosNoNovoLugar(db, e, o, dias);
  const Sql reescrita = reescritaDosOutros(e, o, dias);
  testhook::reach("baixa.antes-da-transacao");

  CDaoTrans trans(db);
  trans.BegTrans();
  const bool conferem = withStamp("em Module1.VerificarApos",
                                  [&] { return saldosNoNovoLugar(db, e, o, dias) == novos; });
  gravarLinha(db, e, m, {true, m.parcial, &novos});
  if (!conferem)
    RaiseError(FX_ERRO_BAIXA,
               twoLines(fluxora::msg::kModificadasSimultaneamente, fluxora::msg::kTenteNovamente),
               ClasseDeErro::Concorrencia);
  db.execute(reescrita);
  gravarHistorico(db, e, m);
  const SaldosDaLinha gravados = saldosDaLinha(db, e.Id());
  trans.ComTrans();

  e.IdConcorrencia(e.IdConcorrencia() + 1);
  tomarSaldos(e, gravados);
}

void baixarRealizado(CBaixa& baixa, const Modo& m) {
  withStamp(m.carimbo, [&] {
    CHourGlass ampulheta;
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    CLancamento& e = *Lancamento(baixa);
    const CLancamento o = e.Copiar();
    // The entry takes the amount and the day its row is given: the settled amount in
    // hundredths, the realisation's day without its time.
    if (m.parcial) e.Valor(baixa.ValorBaixado().roundedToCents());
    e.Data(Variant(ledger::dataDoLancamento(baixa.DataRealizacao()).dateOnly()));
    e.Realizado("S");
    e.DataId(ledger::montarDataId(ledger::dataDoLancamento(e.Data()), e.Id()));
    const int64_t dias = ledger::diasEntre(o.Data(), e.Data());
    if (dias == 0 && !m.parcial)
      baixarNoLugar(db, e, m);
    else
      baixarMovendo(db, e, o, dias, m);
  });
}

}  // namespace

void BaixarTotal(CBaixa& baixa) {
  baixarRealizado(baixa, kTotal);
}

void BaixarParcial(CBaixa& baixa) {
  baixarRealizado(baixa, kParcial);
}

}  // namespace fluxora::settlement

// Total and partial settlement: the entry is realised, on its forecast day or on another one.
// When its date or its amount changes, it takes the balances in force at its new place and the
// balances of the rows it crossed (or that follow it) are rewritten in one statement.
#include <optional>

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

// The balances the moved entry takes at its new place, from what is in force there as `x` read
// it.
SaldosDaLinha saldosNoNovoLugar(const CLancamento& e, const CLancamento& o, int64_t dias,
                                const ledger::SaldosAnteriores& x) {
  return saldosNovos(e, x, o.DataId(), dias, o.Valor().cents());
}

ledger::Dimensoes dimensoes(const CLancamento& e) {
  return {e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()};
}

ledger::SaldosAnteriores saldosEmVigor(engine::Connection& db, const CLancamento& e,
                                       const CLancamento& o) {
  return ledger::ParQryLastSaldosByDataId(db, e.DataId(), o.DataId(), e.CodConta(), e.CodRecDesp(),
                                          e.CodCentroCusto(), e.IdParceiroComl());
}

// The rows whose balances the move rewrites: those whose correction is not zero. With the amount
// unchanged, only the rows between the old and the new place (they gain or lose the entry);
// with a new amount also every row after the later of the two (they gain the difference):
// moved later, the rows after the old place other than the new one; otherwise those after the
// new place.
Sql reescritaDosOutros(const CLancamento& e, const CLancamento& o, int64_t dias) {
  Sql sql("UPDATE Lancamentos SET ");
  sql.append(ledger::MontaCriteriosParaAtualizarSaldos(e, o)) << " WHERE DataId > ";
  const bool mesmoValor = e.Valor().cents() == o.Valor().cents();
  if (dias > 0) {
    sql.bind(o.DataId()) << (mesmoValor ? " AND DataId < " : " AND DataId <> ");
    sql.bind(e.DataId());
  } else {
    sql.bind(e.DataId());
    if (mesmoValor) {
      sql << " AND DataId < ";
      sql.bind(o.DataId());
    }
  }
  return sql;
}

// The entry's row, its history row and, last, the balances its row then holds, in one batch;
// raises the message of the first that failed.
SaldosDaLinha gravar(engine::Connection& db, const CLancamento& e, const Modo& m,
                     const ColunasDaLinha& colunas, const Sql* reescrita) {
  engine::Batch escrita(db);
  const size_t linha = escrita.add(atualizacaoDaLinha(e, "S", colunas));
  std::optional<size_t> outros;
  if (reescrita) outros = escrita.add(*reescrita);
  const size_t historico = escrita.add(historico::formaCompleta(e.Id(), m.acao));
  const size_t saldos = escrita.addQuery(selecaoDosSaldosDaLinha(e.Id()));
  escrita.run();
  if (escrita.changed(linha) < 1)
    RaiseError(FX_ERRO_BAIXA, twoLines(msg::kNaoFoiPossivelBaixar, m.causaDaFalha),
               corrections::classeDaEscritaRecusada(db, e.Id(), e.IdConcorrencia()));
  if (outros) escrita.changed(*outros);
  if (escrita.changed(historico) < 1)
    RaiseError(FX_ERRO_BAIXA, twoLines(m.falhaDoHistorico, m.naoGravado));
  return saldosDaLinha(escrita.rows(saldos));
}

// The entry keeps its place, its amount and its balances: only its state changes. Another
// workstation may have shifted those balances since the entry was loaded: it returns its row's.
void baixarNoLugar(engine::Connection& db, CLancamento& e, const Modo& m) {
  testhook::reach("baixa.antes-da-transacao");
  CDaoTrans trans(db);
  trans.BegTrans();
  const SaldosDaLinha gravados = gravar(db, e, m, {}, nullptr);
  trans.ComTrans();
  e.IdConcorrencia(e.IdConcorrencia() + 1);
  tomarSaldos(e, gravados);
}

// The entry takes its new place (or amount) and the balances in force there.
//
// A new balance depends on the balance in force at the new place and on whether the row it was
// taken from lies after the old place (that row still holds the old amount). What was read before
// the transaction stands when no other workstation committed since; otherwise the balances are
// read again inside it, where none can, before the entry row moves: what the writes apply to is
// then what was read.
void baixarMovendo(engine::Connection& db, CLancamento& e, const CLancamento& o, int64_t dias,
                   const Modo& m) {
  const ledger::SaldosAnteriores lidos = saldosEmVigor(db, e, o);
  SaldosDaLinha novos = saldosNoNovoLugar(e, o, dias, lidos);
  const Sql reescrita = reescritaDosOutros(e, o, dias);
  testhook::reach("baixa.antes-da-transacao");

  ledger::Releitura releitura(
      db, ledger::LeituraDeSaldos::antesDaChave(db, dimensoes(e), e.DataId(), o.DataId(), true));
  CDaoTrans trans(db);
  trans.BegTrans(releitura.junto());
  if (std::optional<ledger::SerialESaldos> atuais = releitura.seMudou(lidos))
    novos = saldosNoNovoLugar(e, o, dias, atuais->saldos);
  const SaldosDaLinha gravados = gravar(db, e, m, {true, m.parcial, &novos}, &reescrita);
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

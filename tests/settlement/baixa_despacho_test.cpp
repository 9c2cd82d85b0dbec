// The dispatcher: the version gate, entries that are no longer open, the source of validation
// failures, and settling as not realised.
#include <thread>

#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

class DespachoDeBaixa : public LedgerTest {
 protected:
  // The request comes by value, so a const or temporary one can be passed and the caller's copy
  // stays as it was for a later attempt.
  FluxoraError falhaAoBaixar(CBaixa b) {
    return refusalOf([&] { fx_.BaixarLancamentoFX(b); });
  }
};

TEST_F(DespachoDeBaixa, SemBancoAbertoRecusaAntesDeLerOPedido) {
  FluxoraError f(0, "");
  // A new object on a new thread, neither of which has logged in, finds no open database. The
  // request is left blank, so an error about its contents would show that it was read first. The
  // join comes before f is looked at, since the other thread writes it.
  std::thread([&] {
    Fluxora semLogin;
    CBaixa b;
    f = refusalOf([&] { semLogin.BaixarLancamentoFX(b); });
  }).join();
  EXPECT_EQ(f.numero(), FX_ERRO_NAO_INICIALIZADO);
  EXPECT_EQ(f.descricao(), "Componente do Fluxora não inicializado.");
  EXPECT_EQ(f.origem(), "em Fluxora.BaixarLancamentoFX");
}

TEST_F(DespachoDeBaixa, VersaoQueOHostNaoViuNaoELocalizada) {
  const CLancamento e = post(D(2008, 3, 10), "-100");
  // Stands for another user's change: the stored counter moves to 1 while e still carries the one
  // it was posted with.
  raw().execute(engine::Sql("UPDATE Lancamentos SET IdConcorrencia = 1"));
  CBaixa atrasado = pedido(e, BAIXA_TOTAL, D(2008, 3, 10), M("-100"));
  CBaixa inexistente = atrasado;
  // The opposite case: a counter that matches the stored row, but an Id that no row has. Both must
  // give the same answer.
  inexistente.IdLancamento(99);
  inexistente.IdConcorrencia(1);
  for (const CBaixa& b : {atrasado, inexistente}) {
    const FluxoraError f = falhaAoBaixar(b);
    EXPECT_EQ(f.numero(), FX_ERRO_BAIXA);
    EXPECT_EQ(f.descricao(),
              "O lançamento não foi localizado ou outro usuário o alterou enquanto você o "
              "acessava. A baixa não se realizou.");
    EXPECT_EQ(f.origem(), "em Fluxora.BaixarLancamentoFX");
  }
}

TEST_F(DespachoDeBaixa, LancamentoQueNaoEstaEmAbertoJaEstaBaixado) {
  for (const char* estado : {"S", "N", "E"}) {
    // A new entry for each state, marked straight in the table. Its counter is untouched, so the
    // request passes the version gate and is refused for the state alone.
    const CLancamento e = post(D(2008, 3, 10), "-100");
    engine::Sql marca("UPDATE Lancamentos SET Realizado = ");
    marca.bind(estado) << " WHERE Id = ";
    marca.bind(int64_t{e.Id()});
    raw().execute(marca);
    // Refused before the request itself is judged: this one has the wrong sign.
    const FluxoraError f = falhaAoBaixar(pedido(e, BAIXA_TOTAL, D(2008, 3, 10), M("40")));
    EXPECT_EQ(f.numero(), FX_ERRO_JA_BAIXADO) << estado;
    EXPECT_EQ(f.descricao(), "O lançamento já está baixado.");
    EXPECT_EQ(f.origem(), "em Fluxora.BaixarLancamentoFX");
  }
}

TEST_F(DespachoDeBaixa, FalhaDeValidacaoVemDoDespacho) {
  const CLancamento e = post(D(2008, 3, 10), "-100");
  // One cent beyond the entry's -100.00, with the right sign, so only the size of the amount can
  // be at fault.
  const FluxoraError f = falhaAoBaixar(pedido(e, BAIXA_PARCIAL, D(2008, 3, 10), M("-100.01")));
  EXPECT_EQ(f.numero(), FX_ERRO_BAIXA);
  EXPECT_EQ(f.descricao(),
            "Amplitude do valor baixado não pode ser maior que a do valor original do lançamento.");
  EXPECT_EQ(f.origem(), "em Fluxora.BaixarLancamentoFX");
}

// A kind of settlement the library does not know settles nothing, and says so.
TEST_F(DespachoDeBaixa, TipoDesconhecidoFalhaSemMudarNada) {
  const CLancamento e = post(D(2008, 3, 10), "-100");
  const auto antes = lerLinhas(raw());
  // The values just outside the known kinds, 1 to 3. The same entry and counter serve both passes,
  // because a refusal changes neither.
  for (int32_t tipo : {0, 4}) {
    const FluxoraError f = falhaAoBaixar(pedido(e, tipo, D(2008, 3, 10), M("-100")));
    EXPECT_EQ(f.numero(), FX_ERRO_BAIXA);
    EXPECT_EQ(f.descricao(), "Tipo de baixa inválido.");
    EXPECT_EQ(f.origem(), "em Fluxora.BaixarLancamentoFX");
  }
  EXPECT_TRUE(lerLinhas(raw()) == antes);
  EXPECT_EQ(acoesDoHistorico(raw(), e.Id()), std::vector<int64_t>{1});
}

TEST_F(DespachoDeBaixa, SegundaBaixaComOContadorAntigoNaoAcontece) {
  const CLancamento e = post(D(2008, 3, 10), "-100");
  const CBaixa b = pedido(e, BAIXA_TOTAL, D(2008, 3, 10), M("-100"));
  CBaixa primeira = b;
  EXPECT_EQ(fx_.BaixarLancamentoFX(primeira)->IdConcorrencia(), 1);
  // The entry is now settled and its counter is 1, but the request still says 0. The version gate
  // comes first, so the error is FX_ERRO_BAIXA and not FX_ERRO_JA_BAIXADO.
  EXPECT_EQ(falhaAoBaixar(b).numero(), FX_ERRO_BAIXA);
  EXPECT_EQ(acoesDoHistorico(raw(), e.Id()), (std::vector<int64_t>{1, 4}));
}

// Settling -100.00 as not realised: from its own row on, every row that held it no longer
// does; earlier rows and rows that never held it keep their balances.
class BaixaNaoRealizada : public LedgerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BaixaNaoRealizada, RetiraOValorDaPropriaLinhaEmDiante) {
  const bool comCentroEParceiro = GetParam();
  // Five rows around the settled one: an earlier one, which must not move; one of the same day
  // posted after it; one on the parent codes; and one on sibling codes with another partner, which
  // shares only the global balance.
  const CLancamento anterior = post(D(2008, 3, 1), "-10", "1.0101", "2.01", "0101", 2);
  const CLancamento e = comCentroEParceiro
                            ? post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2)
                            : post(D(2008, 3, 10), "-100", "1.0101", "2.01");
  const CLancamento mesmoDia = post(D(2008, 3, 10), "-1", "1.0101", "2.01", "0101", 2);
  const CLancamento pai = post(D(2008, 3, 12), "-2", "1", "2", "01", 2);
  const CLancamento irmao = post(D(2008, 3, 12), "-4", "1.0102", "2.02", "0102", 3);
  const auto antes = lerLinhas(raw());

  // The request carries a time, 18:00, to show further down that the row's date and key do not
  // take it over.
  CBaixa b = pedido(e, BAIXA_NAO_REALIZADO, D(2008, 3, 10, 18, 0), M("-100"));
  const std::shared_ptr<CLancamento> r = fx_.BaixarLancamentoFX(b);
  const auto depois = lerLinhas(raw());

  // In cents: taking -100.00 out raises a balance by 10000. Without a centre and partner on the
  // entry those two balances never held it, so they gain nothing.
  const int64_t cp = comCentroEParceiro ? 10000 : 0;
  const int64_t ganhoDeQuemOContava[5] = {10000, 10000, cp, cp, 10000};  // itself and parents
  const int64_t ganhoDoIrmao[5] = {0, 0, 0, 0, 10000};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(depois.at(anterior.Id()).saldos[c], antes.at(anterior.Id()).saldos[c]);
    EXPECT_EQ(depois.at(e.Id()).saldos[c] - antes.at(e.Id()).saldos[c], ganhoDeQuemOContava[c]);
    EXPECT_EQ(depois.at(mesmoDia.Id()).saldos[c] - antes.at(mesmoDia.Id()).saldos[c],
              ganhoDeQuemOContava[c]);
    EXPECT_EQ(depois.at(pai.Id()).saldos[c] - antes.at(pai.Id()).saldos[c], ganhoDeQuemOContava[c]);
    EXPECT_EQ(depois.at(irmao.Id()).saldos[c] - antes.at(irmao.Id()).saldos[c], ganhoDoIrmao[c]);
  }
  // The row keeps its date, key and amount, and holds the balances in force just before it.
  const Linha& l = depois.at(e.Id());
  EXPECT_EQ(l.realizado, "N");
  EXPECT_EQ(l.dataId, e.DataId());
  EXPECT_EQ(l.valor, -10000);
  EXPECT_EQ(l.data, "2008-03-10");
  // Before settling, the global balance here was -10.00 - 100.00 = -110.00; with the 100.00 back
  // it is -10.00, which is the earlier row alone.
  EXPECT_EQ(l.saldos[kGlobal], -1000);
  EXPECT_EQ(l.saldos[kCentro], comCentroEParceiro ? -1000 : 0);
  // The returned entry is that row.
  EXPECT_EQ(r->Realizado(), "N");
  EXPECT_EQ(r->IdConcorrencia(), 1);
  const Currency devolvido[5] = {r->SaldoConta(), r->SaldoRecDesp(), r->SaldoCentroCusto(),
                                 r->SaldoParceiroComl(), r->SaldoGlobal()};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(devolvido[c].cents(), l.saldos[c]) << kColunas[c];
  EXPECT_EQ(acoesDoHistorico(raw(), e.Id()), (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
}

// Once settled as not realised, the entry no longer counts: deleting it moves no balance, and it
// cannot be reversed.
TEST_P(BaixaNaoRealizada, DepoisNaoSeEstornaEExcluiSemMoverSaldos) {
  const CLancamento e = GetParam() ? post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2)
                                   : post(D(2008, 3, 10), "-100", "1.0101", "2.01");
  const CLancamento depois = post(D(2008, 3, 12), "-2", "1", "2", "01", 2);
  CBaixa b = pedido(e, BAIXA_NAO_REALIZADO, D(2008, 3, 10), M("-100"));
  fx_.BaixarLancamentoFX(b);
  // Read after the settlement, which has already moved this row. If the deletion took the -100.00
  // out a second time, the comparison at the end would show it.
  const Linha antes = lerLinhas(raw()).at(depois.Id());

  // 1 is the counter the settlement left, so the refusal comes from the entry's state and not from
  // the version gate. The deletion below passes 1 again, as the refused reversal did not advance
  // it.
  const FluxoraError f = refusalOf([&] { fx_.EstornarLancamentoFX("estorno", e.Id(), 1); });
  EXPECT_EQ(f.descricao(),
            "Este lançamento já está baixado como não realizado. Para estorná-lo é preciso remover "
            "sua baixa antes.");
  fx_.ExcluirLancamentoFX(e.Id(), 1);
  const auto linhas = lerLinhas(raw());
  EXPECT_EQ(linhas.count(e.Id()), 0u);
  EXPECT_TRUE(linhas.at(depois.Id()) == antes);
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ComESemCentroEParceiro, BaixaNaoRealizada, ::testing::Bool());

// Partial settlement shows the busy pointer while it runs and, as it ends, also by a failure,
// clears it and drops the input queued meanwhile.
TEST_F(DespachoDeBaixa, ParcialMostraAAmpulhetaAteTerminar) {
  std::vector<std::string> desktop;
  HostCallbacks cb;
  cb.setPointer = [&](int p) { desktop.push_back("cursor " + std::to_string(p)); };
  cb.discardPendingInput = [&] { desktop.push_back("descarta"); };
  const CLancamento e = post(D(2008, 3, 10), "-100");
  // Installed after the posting, so that the list starts with the settlement.
  SetHostCallbacks(cb);
  // The callbacks hold a reference to desktop. This object is declared later and so destroyed
  // first, which removes them while the list still exists, also when the test leaves early.
  struct Restaura {
    ~Restaura() { SetHostCallbacks({}); }
  } restaura;
  CBaixa b = pedido(e, BAIXA_PARCIAL, D(2008, 3, 12), M("-60"));
  fx_.BaixarLancamentoFX(b);
  // The queued input is dropped before the pointer goes back, so this order matters as well as the
  // three calls.
  EXPECT_EQ(desktop, (std::vector<std::string>{"cursor 11", "descarta", "cursor 0"}));
  desktop.clear();
  const CLancamento outro = post(D(2008, 3, 10), "-100");
  // The entry has to be posted before this, since an inactive account refuses postings. The
  // settlement then fails with the pointer already changed, and the same three calls must follow.
  raw().execute(engine::Sql("UPDATE Contas SET Inativa = '1'"));
  CBaixa falha = pedido(outro, BAIXA_PARCIAL, D(2008, 3, 12), M("-60"));
  refusalOf([&] { fx_.BaixarLancamentoFX(falha); });
  EXPECT_EQ(desktop, (std::vector<std::string>{"cursor 11", "descarta", "cursor 0"}));
}

// The history row copies the settled row as it now stands, with the names of its master rows.
TEST_F(DespachoDeBaixa, HistoricoCopiaALinhaBaixada) {
  const CLancamento e = post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2);
  CBaixa b = pedido(e, BAIXA_PARCIAL, D(2008, 3, 12), M("-60"));
  fx_.BaixarLancamentoFX(b);
  const Recordset h =
      fx_.AbrirRecordsetFX("SELECT * FROM HistoricosDeLancamentos WHERE IdAcao = 9");
  ASSERT_EQ(h.RecordCount(), 1);
  // The key begins with the settlement date, 2008-03-12, and not the posting date: the copy was
  // made after the row moved. Compared as text, since 17 digits are more than a double holds
  // exactly.
  EXPECT_EQ(h.Field("DataId").toText(), "20080312000000001");
  EXPECT_EQ(h.Field("Valor").asCurrency(), M("-60"));
  // Only the settled part counts at this row; the remaining -40.00 is not in its balance.
  EXPECT_EQ(h.Field("SaldoGlobal").asCurrency(), M("-60"));
  EXPECT_EQ(h.Field("Realizado").asText(), "S");
  EXPECT_EQ(h.Field("DesConta").asText(), "CAIXA MATRIZ");
  EXPECT_EQ(h.Field("DesMovimentacao").asText(), "SALÁRIOS");
  EXPECT_EQ(h.Field("DesCentroDeCusto").asText(), "FINANCEIRO");
  EXPECT_EQ(h.Field("NomeParceiro").asText(), "FORNECEDOR BETA S.A.");
  EXPECT_EQ(h.Field("DesUsuario").asText(), "USUÁRIO DE TESTE");
}

}  // namespace
}  // namespace fluxora::testing

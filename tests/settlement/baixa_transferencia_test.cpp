// Settling a transfer: both halves together, whichever half the host names.
#include "frame/convert.h"
#include "helpers/operacoes.h"
#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "settlement/pedido.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

constexpr const char* kOrigem = "em Fluxora_BaixaDeTransferencia";

// Around a transfer of 100.00 from 1.01 to 1.02 on 10/03: rows before, on the same day after
// both halves, and later, of the parent account 1, of both accounts, of a child of the origin,
// of type "001" and of other types.
class BaixaDeTransferencia : public LedgerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    post(D(2008, 3, 1), "50", "1", "3");
    post(D(2008, 3, 1), "5", "1.0101", "001");
    const auto metades =
        fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "100", D(2008, 3, 10)));
    saida_ = metades.at(0);
    entrada_ = metades.at(1);
    for (const char* conta : {"1", "1.01", "1.0101", "1.02"}) {
      post(D(2008, 3, 10), "-1", conta, "3");
      post(D(2008, 3, 12), "-2", conta, "001");
    }
  }
  const CLancamento& nomeada() const { return GetParam() ? entrada_ : saida_; }
  CBaixa pedidoDe(int32_t tipo) const {
    return pedido(nomeada(), tipo, nomeada().Data(), nomeada().Valor());
  }
  // Each kind of settlement of the named half fails with `mensagem` and writes nothing.
  void recusa(std::initializer_list<int32_t> tipos, const std::string& mensagem) {
    const std::string antes = estado(raw());
    for (int32_t tipo : tipos) {
      CBaixa b = pedidoDe(tipo);
      esperarFalha(refusalOf([&] { fx_.BaixarLancamentoFX(b); }), FX_ERRO_BAIXA, mensagem, kOrigem);
    }
    EXPECT_EQ(estado(raw()), antes);
  }

  CLancamento saida_, entrada_;
};

TEST_P(BaixaDeTransferencia, TotalMarcaAsDuasMetadesSemMoverSaldo) {
  const auto antes = lerLinhas(raw());
  CBaixa b = pedidoDe(BAIXA_TOTAL);
  const std::shared_ptr<CLancamento> e = fx_.BaixarLancamentoFX(b);
  EXPECT_EQ(e.get(), settlement::Lancamento(b).get());

  const auto depois = lerLinhas(raw());
  for (const auto& [id, l] : depois) {
    const bool metade = id == saida_.Id() || id == entrada_.Id();
    EXPECT_EQ(l.realizado, metade ? "S" : "?") << id;
    EXPECT_EQ(l.idConcorrencia, metade ? 1 : 0) << id;
    EXPECT_TRUE(std::equal(l.saldos, l.saldos + 5, antes.at(id).saldos)) << id;
    EXPECT_EQ(l.dataId, antes.at(id).dataId) << id;
  }
  EXPECT_EQ(e->Realizado(), "S");
  EXPECT_EQ(e->IdConcorrencia(), 1);
  EXPECT_EQ(e->SaldoGlobal(), nomeada().SaldoGlobal());
  EXPECT_EQ(texto(raw(),
                  "SELECT group_concat(Id || ':' || IdAcao, ' ') FROM HistoricosDeLancamentos "
                  "WHERE IdAcao = 4 ORDER BY IdHistorico"),
            std::to_string(saida_.Id()) + ":4 " + std::to_string(entrada_.Id()) + ":4");
}

// As not realised: from the outgoing half up to just before the incoming one, every row gains
// the 100.00 globally, in the "001" type and where its account holds 1.01; from the incoming
// half on, only the accounts move: +100.00 under 1.01, -100.00 under 1.02, nothing under 1.
TEST_P(BaixaDeTransferencia, NaoRealizadoTiraAsDuasMetadesDosSaldos) {
  const auto antes = lerLinhas(raw());
  CBaixa b = pedidoDe(BAIXA_NAO_REALIZADO);
  const std::shared_ptr<CLancamento> e = fx_.BaixarLancamentoFX(b);

  const auto depois = lerLinhas(raw());
  for (const auto& [id, l] : depois) {
    const Linha& a = antes.at(id);
    const bool metade = id == saida_.Id() || id == entrada_.Id();
    EXPECT_EQ(l.realizado, metade ? "N" : "?") << id;
    int64_t conta = 0, tipo = 0, global = 0;
    if (l.dataId >= saida_.DataId()) {
      const bool sobOrigem = l.conta == "1" || l.conta == "1.01";
      const bool sobDestino = l.conta == "1" || l.conta == "1.02";
      const bool depoisDaEntrada = l.dataId >= entrada_.DataId();
      conta = (sobOrigem ? 10000 : 0) - (depoisDaEntrada && sobDestino ? 10000 : 0);
      tipo = global = depoisDaEntrada ? 0 : 10000;
      if (l.tipo != "001") tipo = 0;
    }
    EXPECT_EQ(l.saldos[kConta] - a.saldos[kConta], conta) << id;
    EXPECT_EQ(l.saldos[kRecDesp] - a.saldos[kRecDesp], tipo) << id;
    EXPECT_EQ(l.saldos[kCentro], a.saldos[kCentro]) << id;
    EXPECT_EQ(l.saldos[kParceiro], a.saldos[kParceiro]) << id;
    EXPECT_EQ(l.saldos[kGlobal] - a.saldos[kGlobal], global) << id;
  }
  // The named half comes back as its row now holds it.
  const Linha& propria = depois.at(nomeada().Id());
  EXPECT_EQ(e->Realizado(), "N");
  EXPECT_EQ(e->IdConcorrencia(), 1);
  const Currency devolvido[5] = {e->SaldoConta(), e->SaldoRecDesp(), e->SaldoCentroCusto(),
                                 e->SaldoParceiroComl(), e->SaldoGlobal()};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(devolvido[c].cents(), propria.saldos[c]) << kColunas[c];

  // Both history rows are full copies of the halves, outgoing first.
  Recordset h = fx_.AbrirRecordsetFX(
      "SELECT * FROM HistoricosDeLancamentos WHERE IdAcao = 4 ORDER BY IdHistorico");
  ASSERT_EQ(h.RecordCount(), 2);
  for (const CLancamento& m : {saida_, entrada_}) {
    EXPECT_EQ(toInt32(h.Field("Id")), m.Id());
    EXPECT_EQ(h.Field("Realizado").asText(), "N");
    EXPECT_EQ(h.Field("DataReferencia"), Variant(D(2008, 3, 10)));
    EXPECT_EQ(h.Field("DataVencimento"), Variant(D(2008, 3, 10)));
    EXPECT_FALSE(h.Field("ValorPago").isNull());
    EXPECT_EQ(h.Field("SaldoGlobal").asCurrency().cents(), depois.at(m.Id()).saldos[kGlobal]);
    EXPECT_EQ(h.Field("DesMovimentacao").asText(), "TRANSFERÊNCIA ENTRE CONTAS");
    h.MoveNext();
  }
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
}

TEST_P(BaixaDeTransferencia, BaixaParcialOuDesconhecidaNaoMudaNada) {
  recusa({0, 4}, "Não é permitida baixa parcial de transferências.");
  CBaixa parcial = pedido(nomeada(), BAIXA_PARCIAL, nomeada().Data(), M("0"));
  esperarFalha(refusalOf([&] { fx_.BaixarLancamentoFX(parcial); }), FX_ERRO_BAIXA,
               "Valor baixado não pode ser igual a zero.", "em Fluxora.BaixarLancamentoFX");
}

TEST_P(BaixaDeTransferencia, ParSemAContaDeUmaMetadeEstaIncompleto) {
  raw().execute(engine::Sql(GetParam() ? "DELETE FROM Contas WHERE Codigo = '1.01'"
                                       : "DELETE FROM Contas WHERE Codigo = '1.02'"));
  recusa({BAIXA_TOTAL, BAIXA_NAO_REALIZADO},
         "Erro: faltando informação sobre o lançamento correspondente na operação de "
         "transferência.");
}

// The other half changed meanwhile: marking only the named one would leave the transfer half
// settled, so neither is.
TEST_P(BaixaDeTransferencia, OutraMetadeAlteradaImpedeAsDuas) {
  engine::Sql outra("UPDATE Lancamentos SET IdConcorrencia = 1 WHERE Id = ");
  outra.bind(int64_t{GetParam() ? saida_.Id() : entrada_.Id()});
  raw().execute(outra);
  recusa({BAIXA_TOTAL, BAIXA_NAO_REALIZADO},
         "A baixa do lançamento não ocorreu. Um motivo pode ser o de outro usuário ter acabado de "
         "estorná-lo ou baixá-lo.\nAtualize sua pesquisa.");
}

TEST_P(BaixaDeTransferencia, SemHistoricoNadaFica) {
  raw().execute(
      engine::Sql("CREATE TRIGGER SemHistorico BEFORE INSERT ON HistoricosDeLancamentos "
                  "WHEN NEW.Id = " +
                  std::to_string(entrada_.Id()) + " BEGIN SELECT RAISE(IGNORE); END"));
  recusa({BAIXA_TOTAL, BAIXA_NAO_REALIZADO},
         "Erro na gravação de histórico da baixa.\nO lançamento não foi baixado.");
}

TEST_P(BaixaDeTransferencia, SegundaBaixaComOContadorAntigoFalhaAntes) {
  CBaixa primeira = pedidoDe(BAIXA_TOTAL);
  fx_.BaixarLancamentoFX(primeira);
  const std::string antes = estado(raw());
  CBaixa segunda = pedidoDe(BAIXA_NAO_REALIZADO);
  EXPECT_EQ(refusalOf([&] { fx_.BaixarLancamentoFX(segunda); }).origem(),
            "em Fluxora.BaixarLancamentoFX");
  EXPECT_EQ(estado(raw()), antes);
}

INSTANTIATE_TEST_SUITE_P(MetadeNomeada, BaixaDeTransferencia, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Entrada" : "Saida"; });

}  // namespace
}  // namespace fluxora::testing

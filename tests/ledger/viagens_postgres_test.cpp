// The round trips of the operations to the server, counted in libpq's own trace of the protocol:
// the library waits for the server after each message that ends in a Sync (the extended
// protocol, one statement or a whole pipeline of them) and after each Query (the simple
// protocol), and after nothing else. Each operation is counted on its second run, once the
// connection has prepared its statements. An operation whose reads may have been overtaken
// reads them again inside its transaction: the first look-ups of that reading travel with the
// writer's lock request, the rounds after them (codes with sub-codes) cost a round trip each.
// The server's snapshot, which tells, also moves with the work of the server's other databases
// (the other tests'), so an operation is counted on a run that did not read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "settlement/baixa_support.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

struct Caso {
  const char* nome;
  // What the operation needs, made untraced on the same connection; then the operation.
  std::function<CLancamento(Fluxora&)> preparar;
  std::function<void(Fluxora&, const CLancamento&)> operacao;
  int viagens;
};
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

CLancamento lancarFolha(Fluxora& fx) {
  return fx.FazerLancamentoFX(D(2027, 3, 10), D(2027, 3, 10), M("-12.34"), "VIAGENS", "1.0101",
                              "2.01", "0101", 2);
}

CLancamento nada(Fluxora&) {
  return CLancamento();
}

class ViagensPostgres : public LedgerTest, public ::testing::WithParamInterface<Caso> {
 protected:
  void SetUp() override {
    if (!onServer()) GTEST_SKIP() << "roda no servidor PostgreSQL (FLUXORA_TEST_ENGINE=servidor)";
    LedgerTest::SetUp();
    post(D(2027, 3, 1), "1000.00", "1.0101", "3", "0101", 2);
    post(D(2027, 3, 20), "50.00", "1.0201", "3");
    rastro_ = std::tmpfile();
    engine::traceServerProtocol(rastro_);
    estacao_ = std::make_unique<Fluxora>();
    estacao_->InicializarFX(db_, kLogin, kSenha);
    engine::traceServerProtocol(nullptr);
  }
  void TearDown() override {
    estacao_.reset();  // the connection stops tracing before the trace is closed
    if (rastro_) std::fclose(rastro_);
    LedgerTest::TearDown();
  }

  // The round trips of the messages traced since `desde`.
  int viagensDesde(long desde) {
    std::fflush(rastro_);
    std::fseek(rastro_, desde, SEEK_SET);
    int n = 0;
    char linha[8192];
    while (std::fgets(linha, sizeof linha, rastro_)) {
      if (std::strncmp(linha, "F\t", 2) != 0) continue;
      if (std::strstr(linha, "\tSync") || std::strstr(linha, "\tQuery\t")) ++n;
    }
    std::fseek(rastro_, 0, SEEK_END);
    return n;
  }

  // The operation's round trips, and how often it read again inside its transaction; `gancho`
  // is what the operation meets at the test points besides the count.
  struct Contagem {
    int viagens = 0, releituras = 0;
  };
  Contagem contar(const Caso& c, const testhook::Hook& gancho = {}) {
    const CLancamento e = c.preparar(*estacao_);
    std::fflush(rastro_);
    const long desde = std::ftell(rastro_);
    Contagem k;
    testhook::install([&](const char* ponto) {
      if (std::strcmp(ponto, "saldos.lidos-de-novo") == 0) ++k.releituras;
      if (gancho) gancho(ponto);
    });
    c.operacao(*estacao_, e);
    testhook::install({});
    k.viagens = viagensDesde(desde);
    return k;
  }

  std::FILE* rastro_ = nullptr;
  std::unique_ptr<Fluxora> estacao_;
};

TEST_P(ViagensPostgres, CadaOperacaoFazAsViagensContadas) {
  const Caso& c = GetParam();
  contar(c);  // prepares the connection's statements
  Contagem k;
  for (int vez = 0; vez < 20 && (vez == 0 || k.releituras > 0); ++vez) k = contar(c);
  ASSERT_EQ(k.releituras, 0) << "the other databases never let the snapshot stand";
  EXPECT_EQ(k.viagens, c.viagens) << c.nome;
  EXPECT_EQ(divergencias(raw()), 0);
}

// A posting that another workstation overtook between its reads and its transaction reads again
// inside it, with the writer's lock request: no round trip more.
TEST_F(ViagensPostgres, UmLancamentoUltrapassadoLeDeNovoSemViagemAMais) {
  const Caso lancamento{"lançamento", nada,
                        [](Fluxora& fx, const CLancamento&) { lancarFolha(fx); }, 0};
  contar(lancamento);
  bool feito = false;
  const Contagem k = contar(lancamento, [&](const char* ponto) {
    if (feito || std::strcmp(ponto, "lancamento.antes-da-transacao") != 0) return;
    feito = true;
    otherWorkstation([](Fluxora& outro) { lancarFolha(outro); });
  });
  EXPECT_EQ(k.releituras, 1);
  EXPECT_EQ(k.viagens, 5);
  EXPECT_EQ(divergencias(raw()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operacoes, ViagensPostgres,
    ::testing::Values(
        // The type, the reads and the state's mark; the serial; the writer's lock; the writes;
        // the commit.
        Caso{"LancamentoEmCodigosSemSubcodigos", nada,
             [](Fluxora& fx, const CLancamento&) { lancarFolha(fx); }, 5},
        // Codes with sub-codes: one round more per level of them.
        Caso{"LancamentoEmCodigosComSubcodigos", nada,
             [](Fluxora& fx, const CLancamento&) {
               fx.FazerLancamentoFX(D(2027, 3, 10), D(2027, 3, 10), M("-1.00"), "VIAGENS", "1.02",
                                    "2", "01", 0);
             },
             6},
        Caso{"Exclusao", lancarFolha,
             [](Fluxora& fx, const CLancamento& e) { fx.ExcluirLancamentoFX(e.Id(), 0); }, 4},
        Caso{"Estorno", lancarFolha,
             [](Fluxora& fx, const CLancamento& e) {
               fx.EstornarLancamentoFX("ESTORNO", e.Id(), 0);
             },
             6},
        Caso{"BaixaTotalMovendo", lancarFolha,
             [](Fluxora& fx, const CLancamento& e) {
               CBaixa b = pedido(e, BAIXA_TOTAL, D(2027, 3, 12), e.Valor());
               fx.BaixarLancamentoFX(b);
             },
             5},
        Caso{"Transferencia", nada,
             [](Fluxora& fx, const CLancamento&) {
               fx.FazerTransferenciaFX(transferencia("1.0101", "1.0201", "5.00", D(2027, 3, 10)));
             },
             8}),
    [](const auto& p) { return std::string(p.param.nome); });

}  // namespace
}  // namespace fluxora::testing

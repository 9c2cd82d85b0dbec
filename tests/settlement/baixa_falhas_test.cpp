// How each settlement fails, with its number, message and source, and that a failed settlement
// leaves the database exactly as it found it.
#include <cstring>

#include "frame/testhook.h"
#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// Drives settlements into refusal and checks both what the caller is told and what stays in the
// database. Each parameterised case posts the same four entries, spoils one condition that
// settling the entry of 10/03 depends on, takes a snapshot of the rows and the history count, and
// expects them unchanged after the failure. Deactivations and the history trigger are put in place
// before the call, while another workstation's work runs inside it, from a test hook. A separate
// test covers a concurrent posting that must not stop the settlement.
constexpr const char* kNaoBaixou = "Não foi possível baixar o lançamento.\n";
const std::string kFalhaNaoRealizado =
    std::string(kNaoBaixou) +
    "Possível causa: outro usuário alterou lançamento ou a conta de capital ou de receita/despesa "
    "foi desativada.";
// Nearly the same text as the partial one below, but descricao() is compared as a whole, so each
// kind of settlement needs its exact wording.
const std::string kFalhaTotal =
    std::string(kNaoBaixou) +
    "Possível causa: outro usuário alterou lançamento ou conta de capital, receita/despesa, centro "
    "de custo/lucro ou cliente/fornecedor foi desativado.";
const std::string kFalhaParcial =
    std::string(kNaoBaixou) +
    "Possível causa: outro usuário alterou lançamento ou a conta de capital, receita/despesa, "
    "centro de custo/lucro ou cliente/fornecedor foi desativado.";
const std::string kSimultaneo =
    "Algumas informações de controle foram modificadas simultaneamente por outro usuário enquanto "
    "se dava esta operação.\nPor favor, tente novamente.";
const std::string kHistoricoBaixa =
    "Erro na gravação de histórico da baixa.\nO lançamento não foi baixado.";
const std::string kHistoricoParcial =
    "Erro na gravação de histórico da atualização.\nO lançamento não foi atualizado.";

enum Sabotagem {
  kContaInativa,
  kTipoInativo,
  kCentroInativo,
  kParceiroInativo,
  kSemHistorico,      // the history table takes no settlement row
  kLancamentoAlheio,  // another workstation posts at `dataAlheia` meanwhile
  kBaixaAlheia,       // another workstation settles the same entry meanwhile
};

struct Caso {
  const char* nome;
  int32_t tipo;
  DateTime data;
  const char* valor;
  Sabotagem sabotagem;
  std::string mensagem;
  const char* origem;
  // Read only for kLancamentoAlheio; cases with any other sabotage leave it at the default.
  DateTime dataAlheia = DateTime();
};
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class FalhaDeBaixa : public LedgerTest, public ::testing::WithParamInterface<Caso> {
 protected:
  // The four deactivations only choose an SQL text, executed after the switch; the other three
  // cases do their own work and return, so sql is not null when it is used. The codes are the ones
  // the entry itself is posted with, so what gets switched off is something it uses.
  void sabotar(const Caso& c) {
    const char* sql = nullptr;
    switch (c.sabotagem) {
      case kContaInativa:
        sql = "UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0101'";
        break;
      case kTipoInativo:
        sql = "UPDATE TiposMovimentacoes SET Inativo = '1' WHERE Codigo = '2.01'";
        break;
      case kCentroInativo:
        sql = "UPDATE CentrosDeCusto SET Inativo = '1' WHERE Codigo = '0101'";
        break;
      case kParceiroInativo:
        sql = "UPDATE ParceirosComerciais SET Inativo = '1' WHERE Id = 2";
        break;
      case kSemHistorico:
        // Action 1 is the row a posting writes, so only the later actions, such as 4 for a total
        // and 9 for a partial settlement, meet the trigger.
        criarGatilho(raw(), "SemHistorico", "BEFORE INSERT", "HistoricosDeLancamentos",
                     "NEW.IdAcao <> 1");
        return;
      case kLancamentoAlheio:
        otherWorkstation([&](Fluxora& outro) {
          outro.FazerLancamentoFX(c.dataAlheia, c.dataAlheia, M("-5"), "alheio", "1.0101", "2.01",
                                  "0101", 2);
        });
        return;
      case kBaixaAlheia:
        otherWorkstation([&](Fluxora& outro) {
          // Built from the same copy of the entry as the request under test, so both carry the
          // same concurrency counter and this one gets in first.
          CBaixa b = pedido(entrada_, BAIXA_TOTAL, entrada_.Data(), entrada_.Valor());
          outro.BaixarLancamentoFX(b);
        });
        return;
    }
    raw().execute(engine::Sql(sql));
  }

  // The entry as it was when posted. It is not reloaded after the sabotage, so requests built from
  // it keep the original counter.
  CLancamento entrada_;
};

TEST_P(FalhaDeBaixa, FalhaComSuaMensagemENadaGrava) {
  const Caso& c = GetParam();
  post(D(2008, 3, 1), "-10", "1.0101", "2.01", "0101", 2);
  entrada_ = post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2);
  post(D(2008, 3, 12), "-1", "1.01", "2", "01", 2);
  post(D(2008, 3, 20), "-2", "1.0101", "2.01");

  std::map<int32_t, Linha> esperado;
  int64_t historicos = 0;
  // Has to run after the sabotage: another workstation's posting adds a row and moves later
  // balances, and those changes belong to the state that must survive.
  auto fotografar = [&] {
    esperado = lerLinhas(raw());
    historicos = linhasDeHistorico(raw());
  };
  // Another workstation's change has to land after the settlement has started but before its
  // transaction, so it waits for the hook; made earlier, it would not be simultaneous.
  if (c.sabotagem == kLancamentoAlheio || c.sabotagem == kBaixaAlheia) {
    testhook::install([&](const char* ponto) {
      if (std::strcmp(ponto, "baixa.antes-da-transacao") != 0) return;
      sabotar(c);
      fotografar();
    });
  } else {
    sabotar(c);
    fotografar();
  }

  CBaixa b = pedido(entrada_, c.tipo, c.data, M(c.valor));
  const FluxoraError f = refusalOf([&] { fx_.BaixarLancamentoFX(b); });
  EXPECT_EQ(f.numero(), FX_ERRO_BAIXA);
  EXPECT_EQ(f.descricao(), c.mensagem);
  EXPECT_EQ(f.origem(), c.origem);

  // With a hooked sabotage the map is filled only if the named point is reached, so an empty map
  // means the case tested nothing.
  ASSERT_FALSE(esperado.empty()) << "a sabotagem não aconteceu";
  const auto depois = lerLinhas(raw());
  EXPECT_TRUE(depois == esperado);
  EXPECT_EQ(linhasDeHistorico(raw()), historicos);
  // Matching the snapshot shows that nothing moved; these two checks also require the balances
  // left behind to agree with the entries.
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
}

// Places relative to the rows of the scene: 15/03 lies past the row of 12/03 but before that of
// 20/03, and 05/03 lies between the row of 01/03 and the entry's own day.
const DateTime kDia = D(2008, 3, 10);
const DateTime kDepois = D(2008, 3, 15);
const DateTime kAntes = D(2008, 3, 5);

// The kSimultaneo cases all post before the entry's new place. Moving to 15/03, a foreign -5 on
// 12/03 changes the balances the entry would take there; moving to 05/03, one on 03/03 does the
// same. A rival settlement gives the general message of the kind instead.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDeBaixa,
    ::testing::Values(
        Caso{"NaoRealizadoContaInativa", BAIXA_NAO_REALIZADO, kDia, "-100", kContaInativa,
             kFalhaNaoRealizado, "em Fluxora.BaixarNaoRealizado"},
        Caso{"NaoRealizadoParceiroInativo", BAIXA_NAO_REALIZADO, kDia, "-100", kParceiroInativo,
             kFalhaNaoRealizado, "em Fluxora.BaixarNaoRealizado"},
        Caso{"NaoRealizadoSemHistorico", BAIXA_NAO_REALIZADO, kDia, "-100", kSemHistorico,
             kHistoricoBaixa, "em Fluxora.BaixarNaoRealizado"},
        Caso{"TotalNoDiaCentroInativo", BAIXA_TOTAL, kDia, "-100", kCentroInativo, kFalhaTotal,
             "em Fluxora.BaixarTotal"},
        Caso{"TotalMovendoParceiroInativo", BAIXA_TOTAL, kDepois, "-100", kParceiroInativo,
             kFalhaTotal, "em Fluxora.BaixarTotal"},
        Caso{"TotalNoDiaSemHistorico", BAIXA_TOTAL, kDia, "-100", kSemHistorico, kHistoricoBaixa,
             "em Fluxora.BaixarTotal"},
        Caso{"TotalMovendoSemHistorico", BAIXA_TOTAL, kDepois, "-100", kSemHistorico,
             kHistoricoBaixa, "em Fluxora.BaixarTotal"},
        Caso{"TotalLancamentoEntreOsLugares", BAIXA_TOTAL, kDepois, "-100", kLancamentoAlheio,
             kSimultaneo, "em Fluxora.BaixarTotal", D(2008, 3, 12)},
        Caso{"TotalLancamentoAntesDoNovoLugar", BAIXA_TOTAL, kAntes, "-100", kLancamentoAlheio,
             kSimultaneo, "em Fluxora.BaixarTotal", D(2008, 3, 3)},
        Caso{"TotalBaixadoPorOutro", BAIXA_TOTAL, kDepois, "-100", kBaixaAlheia, kFalhaTotal,
             "em Fluxora.BaixarTotal"},
        Caso{"ParcialTipoInativo", BAIXA_PARCIAL, kDia, "-60", kTipoInativo, kFalhaParcial,
             "em Fluxora.BaixarParcial"},
        Caso{"ParcialContaInativa", BAIXA_PARCIAL, kAntes, "-60", kContaInativa, kFalhaParcial,
             "em Fluxora.BaixarParcial"},
        Caso{"ParcialSemHistorico", BAIXA_PARCIAL, kDepois, "-60", kSemHistorico, kHistoricoParcial,
             "em Fluxora.BaixarParcial"},
        Caso{"ParcialLancamentoEntreOsLugares", BAIXA_PARCIAL, kDepois, "-60", kLancamentoAlheio,
             kSimultaneo, "em Fluxora.BaixarParcial", D(2008, 3, 12)},
        Caso{"ParcialLancamentoAntesNoMesmoDia", BAIXA_PARCIAL, kDia, "-60", kLancamentoAlheio,
             kSimultaneo, "em Fluxora.BaixarParcial", D(2008, 3, 2)},
        Caso{"ParcialBaixadoPorOutro", BAIXA_PARCIAL, kDia, "-60", kBaixaAlheia, kFalhaParcial,
             "em Fluxora.BaixarParcial"}),
    [](const auto& p) { return std::string(p.param.nome); });

// A posting after the entry's new place does not touch the balances in force before it: the
// settlement goes through and composes with the other workstation's shift.
TEST_F(FalhaDeBaixa, LancamentoAlheioDepoisDoNovoLugarNaoImpede) {
  entrada_ = post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2);
  post(D(2008, 3, 12), "-1", "1.01", "2", "01", 2);
  post(D(2008, 3, 20), "-2", "1.0101", "2.01");
  testhook::install([&](const char* ponto) {
    if (std::strcmp(ponto, "baixa.antes-da-transacao") != 0) return;
    otherWorkstation([](Fluxora& outro) {
      outro.FazerLancamentoFX(D(2008, 3, 18), D(2008, 3, 18), M("-5"), "alheio", "1.0101", "2.01",
                              "0101", 2);
    });
  });
  // The new place, 15/03, comes before the foreign posting of 18/03, so the balances taken there
  // still hold. The row of 20/03 must end up with the foreign -5 as well.
  CBaixa b = pedido(entrada_, BAIXA_TOTAL, D(2008, 3, 15), M("-100"));
  fx_.BaixarLancamentoFX(b);
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
}

}  // namespace
}  // namespace fluxora::testing

// How each settlement fails, with its number, message and source, and that a failed settlement
// leaves the database exactly as it found it.
#include <cstring>

#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// First line shared by the three "outro usuário alterou" messages below. The tests compare
// descriptions whole, so the line break and the small differences in wording between the three are
// part of what is checked.
constexpr const char* kNaoBaixou = "Não foi possível baixar o lançamento.\n";
const std::string kFalhaNaoRealizado =
    std::string(kNaoBaixou) +
    "Possível causa: outro usuário alterou lançamento ou a conta de capital ou de receita/despesa "
    "foi desativada.";
// Differs from the partial settlement's text only in "ou conta" against "ou a conta", so the two
// can't be merged into one constant.
const std::string kFalhaTotal =
    std::string(kNaoBaixou) +
    "Possível causa: outro usuário alterou lançamento ou conta de capital, receita/despesa, centro "
    "de custo/lucro ou cliente/fornecedor foi desativado.";
const std::string kFalhaParcial =
    std::string(kNaoBaixou) +
    "Possível causa: outro usuário alterou lançamento ou a conta de capital, receita/despesa, "
    "centro de custo/lucro ou cliente/fornecedor foi desativado.";
const std::string kHistoricoBaixa =
    "Erro na gravação de histórico da baixa.\nO lançamento não foi baixado.";
// Used for partial settlements only; the other two kinds report a failed history row with
// kHistoricoBaixa.
const std::string kHistoricoParcial =
    "Erro na gravação de histórico da atualização.\nO lançamento não foi atualizado.";

// The first four each deactivate one record the entry refers to. They are applied after the entry
// is posted, so it is the settlement that meets the inactive record.
enum Sabotagem {
  kContaInativa,
  kTipoInativo,
  kCentroInativo,
  kParceiroInativo,
  kSemHistorico,  // the history table takes no settlement row
  kBaixaAlheia,   // another workstation settles the same entry meanwhile
};

// One failure: the settlement requested (tipo, data, valor), what is spoiled beforehand, and the
// exact message and source expected from the refusal.
struct Caso {
  const char* nome;
  int32_t tipo;
  DateTime data;
  const char* valor;
  Sabotagem sabotagem;
  std::string mensagem;
  const char* origem;
};
// GoogleTest finds this by argument type and prints the case's name in its output instead of the
// struct's raw bytes.
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class FalhaDeBaixa : public LedgerTest, public ::testing::WithParamInterface<Caso> {
 protected:
  // Spoils the scene for one case. The deactivations only choose a statement, run after the
  // switch; the other two do their work in place and return, so a null `sql` never reaches Sql.
  // kBaixaAlheia reads entrada_, which must be posted first.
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
        // Postings record action 1, while total and partial settlements record 4 and 9, so the
        // condition singles out settlement rows and leaves postings alone.
        criarGatilho(raw(), "SemHistorico", "BEFORE INSERT", "HistoricosDeLancamentos",
                     "NEW.IdAcao <> 1");
        return;
      case kBaixaAlheia:
        // The other workstation settles in full on the entry's own day and value, even when the
        // case under test is a partial settlement.
        otherWorkstation([&](Fluxora& outro) {
          CBaixa b = pedido(entrada_, BAIXA_TOTAL, entrada_.Data(), entrada_.Valor());
          outro.BaixarLancamentoFX(b);
        });
        return;
    }
    raw().execute(engine::Sql(sql));
  }

  // The entry as returned by its posting. It isn't reloaded after the sabotage, so the request
  // built from it still describes the earlier state.
  CLancamento entrada_;
};

TEST_P(FalhaDeBaixa, FalhaComSuaMensagemENadaGrava) {
  const Caso& c = GetParam();
  // The entry stands among an earlier row with the same codes, a later one on the parent codes and
  // a last one without centre or partner, so a settlement that was only half undone would show in
  // neighbouring balances too.
  post(D(2008, 3, 1), "-10", "1.0101", "2.01", "0101", 2);
  entrada_ = post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2);
  post(D(2008, 3, 12), "-1", "1.01", "2", "01", 2);
  post(D(2008, 3, 20), "-2", "1.0101", "2.01");

  std::map<int32_t, Linha> esperado;
  int64_t historicos = 0;
  // Taken after the sabotage, so that its own changes count as the starting state and only what
  // the failed settlement leaves behind shows as a difference.
  auto fotografar = [&] {
    esperado = lerLinhas(raw());
    historicos = linhasDeHistorico(raw());
  };
  // The rival settlement must land after this one's reads and before its transaction, so it runs
  // from the hook at that point, and the snapshot is taken there too. Done earlier, it would not
  // test the change happening in between.
  if (c.sabotagem == kBaixaAlheia) {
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

  // Only fotografar fills the map, so an empty one means the hook point was never reached.
  ASSERT_FALSE(esperado.empty()) << "a sabotagem não aconteceu";
  const auto depois = lerLinhas(raw());
  EXPECT_TRUE(depois == esperado);
  EXPECT_EQ(linhasDeHistorico(raw()), historicos);
  // Equality with the snapshot can't vouch for the snapshot itself, which in the kBaixaAlheia
  // cases already holds another settlement; these two checks test the balances independently.
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
}

// Relative to the entry on 10/03: kDia keeps its day, kDepois carries it past the row of 12/03 but
// not that of 20/03, and kAntes puts it earlier, still after the row of 01/03.
const DateTime kDia = D(2008, 3, 10);
const DateTime kDepois = D(2008, 3, 15);
const DateTime kAntes = D(2008, 3, 5);

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDeBaixa,
    ::testing::Values(Caso{"NaoRealizadoContaInativa", BAIXA_NAO_REALIZADO, kDia, "-100",
                           kContaInativa, kFalhaNaoRealizado, "em Fluxora.BaixarNaoRealizado"},
                      Caso{"NaoRealizadoParceiroInativo", BAIXA_NAO_REALIZADO, kDia, "-100",
                           kParceiroInativo, kFalhaNaoRealizado, "em Fluxora.BaixarNaoRealizado"},
                      Caso{"NaoRealizadoSemHistorico", BAIXA_NAO_REALIZADO, kDia, "-100",
                           kSemHistorico, kHistoricoBaixa, "em Fluxora.BaixarNaoRealizado"},
                      Caso{"TotalNoDiaCentroInativo", BAIXA_TOTAL, kDia, "-100", kCentroInativo,
                           kFalhaTotal, "em Fluxora.BaixarTotal"},
                      Caso{"TotalMovendoParceiroInativo", BAIXA_TOTAL, kDepois, "-100",
                           kParceiroInativo, kFalhaTotal, "em Fluxora.BaixarTotal"},
                      Caso{"TotalNoDiaSemHistorico", BAIXA_TOTAL, kDia, "-100", kSemHistorico,
                           kHistoricoBaixa, "em Fluxora.BaixarTotal"},
                      Caso{"TotalMovendoSemHistorico", BAIXA_TOTAL, kDepois, "-100", kSemHistorico,
                           kHistoricoBaixa, "em Fluxora.BaixarTotal"},
                      Caso{"TotalBaixadoPorOutro", BAIXA_TOTAL, kDepois, "-100", kBaixaAlheia,
                           kFalhaTotal, "em Fluxora.BaixarTotal"},
                      Caso{"ParcialTipoInativo", BAIXA_PARCIAL, kDia, "-60", kTipoInativo,
                           kFalhaParcial, "em Fluxora.BaixarParcial"},
                      Caso{"ParcialContaInativa", BAIXA_PARCIAL, kAntes, "-60", kContaInativa,
                           kFalhaParcial, "em Fluxora.BaixarParcial"},
                      Caso{"ParcialSemHistorico", BAIXA_PARCIAL, kDepois, "-60", kSemHistorico,
                           kHistoricoParcial, "em Fluxora.BaixarParcial"},
                      Caso{"ParcialBaixadoPorOutro", BAIXA_PARCIAL, kDia, "-60", kBaixaAlheia,
                           kFalhaParcial, "em Fluxora.BaixarParcial"}),
    [](const auto& p) { return std::string(p.param.nome); });

// Another workstation posts meanwhile, between the settlement's reads and its transaction, on
// any day around the old and the new place. Nothing the settlement was asked for changed: it
// reads the balances again inside its transaction and goes through, its own row and every other
// row with the balances due, the entry returned as its row holds it.
struct Alheio {
  const char* nome;
  int32_t tipo;
  DateTime data;
  const char* valor;
  // Day of the other workstation's posting of -5, chosen around the entry's old day, 10/03, and
  // its new one, `data`.
  DateTime dataAlheia;
};
void PrintTo(const Alheio& c, std::ostream* os) {
  *os << c.nome;
}

class LancamentoAlheio : public LedgerTest, public ::testing::WithParamInterface<Alheio> {};

TEST_P(LancamentoAlheio, NaoImpedeABaixa) {
  const Alheio& c = GetParam();
  post(D(2008, 3, 1), "-10", "1.0101", "2.01", "0101", 2);
  const CLancamento entrada = post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2);
  post(D(2008, 3, 12), "-1", "1.01", "2", "01", 2);
  post(D(2008, 3, 20), "-2", "1.0101", "2.01");
  testhook::install([&](const char* ponto) {
    if (std::strcmp(ponto, "baixa.antes-da-transacao") != 0) return;
    // Clears the hook on its first use, so passing the point again posts nothing more; the history
    // count below relies on a single foreign posting.
    testhook::install({});
    otherWorkstation([&](Fluxora& outro) {
      outro.FazerLancamentoFX(c.dataAlheia, c.dataAlheia, M("-5"), "alheio", "1.0101", "2.01",
                              "0101", 2);
    });
  });
  CBaixa b = pedido(entrada, c.tipo, c.data, M(c.valor));
  const std::shared_ptr<CLancamento> e = fx_.BaixarLancamentoFX(b);
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  // Compares the stored balances with the returned ones in the order account, type, centre,
  // partner, global. An entry returned with balances read before the foreign posting would differ
  // from its row.
  EXPECT_EQ(
      saldosDe(raw(), e->Id()),
      (Saldos{e->SaldoConta().cents(), e->SaldoRecDesp().cents(), e->SaldoCentroCusto().cents(),
              e->SaldoParceiroComl().cents(), e->SaldoGlobal().cents()}));
  EXPECT_EQ(linhasDeHistorico(raw()), 6);  // five postings and the settlement
}

// In TotalEntreOsLugares the entry moves to 15/03 and the foreign -5 falls on 12/03, so its global
// balance is -10 - 1 - 5 - 100 = -116. In TotalDepoisDoNovoLugar the -5 falls on 18/03, the
// entry's own balance stays at -111, and only the row of 20/03 takes in the -5.
INSTANTIATE_TEST_SUITE_P(
    Casos, LancamentoAlheio,
    ::testing::Values(
        Alheio{"TotalEntreOsLugares", BAIXA_TOTAL, kDepois, "-100", D(2008, 3, 12)},
        Alheio{"TotalDepoisDoNovoLugar", BAIXA_TOTAL, kDepois, "-100", D(2008, 3, 18)},
        Alheio{"TotalAntesDoNovoLugar", BAIXA_TOTAL, kAntes, "-100", D(2008, 3, 3)},
        Alheio{"ParcialEntreOsLugares", BAIXA_PARCIAL, kDepois, "-60", D(2008, 3, 12)},
        Alheio{"ParcialAntesNoMesmoDia", BAIXA_PARCIAL, kDia, "-60", D(2008, 3, 2)}),
    [](const auto& p) { return std::string(p.param.nome); });

}  // namespace
}  // namespace fluxora::testing

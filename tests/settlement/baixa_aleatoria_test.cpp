// Random sequences of every operation (postings, transfers, deletions, reversals and every kind
// of settlement, of ordinary entries and of transfer halves) over the code hierarchy. After each
// step every balance is recomputed from scratch; a step that fails leaves everything as it was.
#include <random>

#include "helpers/operacoes.h"
#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// Codes of several depths, parents beside their children: a balance kept at 1 also has to hold
// what is posted at 1.0101.
const std::vector<const char*> kContas = {"1",      "1.01",   "1.0101", "1.0102", "1.02",
                                          "1.0201", "1.0202", "2",      "2.01"};
const std::vector<const char*> kTipos = {"1",    "1.01", "1.02", "2",  "2.01",
                                         "2.02", "2.03", "3",    "001"};
const std::vector<const char*> kCentros = {"", "", "01", "0101", "0102", "02", "0201"};

class BaixaAleatoria : public LedgerTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // Draws from 0 to n - 1. n must be above zero: zero would be a division by zero, and a negative
  // n turns into a huge unsigned divisor.
  int64_t ate(int64_t n) { return static_cast<int64_t>(rng_() % static_cast<uint64_t>(n)); }
  const char* algum(const std::vector<const char*>& v) { return v[ate(v.size())]; }
  // Days stop at 28 so that the date exists in February too.
  DateTime algumDia() { return D(2008, 1 + ate(3), 1 + ate(28)); }
  static DateTime diaDe(const Linha& l) { return *DateTime::parseIso(l.data); }

  // Runs one step; a refusal must leave every written table as it was, and is a failure of the
  // test unless `podeRecusar`.
  void passo(const std::string& descricao, bool podeRecusar, const std::function<void()>& corpo) {
    SCOPED_TRACE(descricao);
    // Taken before the body runs, because a refusal is judged by comparing with it. Only a
    // FluxoraError counts as a refusal; another exception leaves the step and fails the test.
    const std::string antes = estado(raw());
    try {
      corpo();
    } catch (const FluxoraError& f) {
      if (!podeRecusar) ADD_FAILURE() << "recusado: " << f.descricao() << " (" << f.origem() << ")";
      EXPECT_EQ(estado(raw()), antes);
      ++recusas_;
    }
  }

  void lancar() {
    const std::string tipo = algum(kTipos);
    int64_t escala = ate(2000000) + 1;
    // Scaled amounts are ten-thousandths: 12345 becomes 123 * 100 + 50 = 12350, that is 1.2350,
    // half-way between two cents.
    if (ate(5) == 0) escala = escala / 100 * 100 + 50;  // a 5 in the third decimal
    // Kinds under 2 are made negative and those under 1 stay positive; 3 and 001 take either sign
    // by a coin toss.
    if (tipo[0] == '2' || (tipo[0] != '1' && ate(2))) escala = -escala;
    const DateTime dia = algumDia();
    passo("lançamento", false, [&] {
      fx_.FazerLancamentoFX(dia, dia, Currency::fromScaled(escala), "aleatório", algum(kContas),
                            tipo, algum(kCentros), static_cast<int32_t>(ate(4)), "");
    });
  }

  void transferir() {
    const char* origem = algum(kContas);
    const char* destino = algum(kContas);
    if (std::string(origem) == destino) return;
    const std::string valor = std::to_string(ate(100000) + 1) + ".5";
    passo("transferência", true, [&] {
      fx_.FazerTransferenciaFX(transferencia(origem, destino, valor.c_str(), algumDia()));
      ++transferencias_;
    });
  }

  void baixar(const Linha& l) {
    // An open entry must accept whatever is drawn below, so the draws keep to valid requests; for
    // other rows a refusal is allowed.
    const bool aberta = l.realizado == "?" && !l.estornado && !l.estorno;
    const Currency v = Currency::fromCents(l.valor);
    int32_t tipo = l.transferencia ? (ate(2) ? BAIXA_TOTAL : BAIXA_NAO_REALIZADO)
                                   : static_cast<int32_t>(1 + ate(3));
    DateTime data = diaDe(l);
    Currency b = v;
    // Settling as not realised stays within the entry's own day, as does about a third of the
    // ordinary totals. Other ordinary settlements move by -6 to +6 whole days, and a transfer half
    // settled in total keeps its date.
    if (tipo == BAIXA_NAO_REALIZADO || (tipo == BAIXA_TOTAL && !l.transferencia && ate(3) == 0))
      data = DateTime::fromSeconds(data.seconds() + ate(86400));  // any time of that day
    else if (!l.transferencia)
      data = DateTime::fromSeconds(data.seconds() + (ate(13) - 6) * 86400);
    if (tipo == BAIXA_PARCIAL) {
      const int64_t magnitude = v.abs().scaled();
      // One cent is 100 scaled units, so this skips only a zero amount, for which the draw below
      // would have no valid range.
      if (magnitude < 2) return;
      // Same sign and strictly smaller: for -100.00 the magnitude is 1000000, and the part lies
      // between -0.0001 and -99.9999.
      b = Currency::fromScaled((1 + ate(magnitude - 1)) * v.sign());
    }
    passo("baixa " + std::to_string(tipo) + " de " + std::to_string(l.id), !aberta, [&] {
      CBaixa pedidoAleatorio = pedido(CLancamento(), tipo, data, b);
      pedidoAleatorio.IdLancamento(l.id);
      pedidoAleatorio.IdConcorrencia(static_cast<int32_t>(l.idConcorrencia));
      const std::shared_ptr<CLancamento> e = fx_.BaixarLancamentoFX(pedidoAleatorio);
      // Read again after the call: the entry handed back must agree with the row as stored, not
      // with the one drawn before.
      const Linha agora = lerLinhas(raw()).at(l.id);
      EXPECT_EQ(e->Realizado(), agora.realizado);
      EXPECT_EQ(e->IdConcorrencia(), agora.idConcorrencia);
      EXPECT_EQ(e->DataId(), agora.dataId);
      EXPECT_EQ(e->Valor().cents(), agora.valor);
      const Currency devolvido[5] = {e->SaldoConta(), e->SaldoRecDesp(), e->SaldoCentroCusto(),
                                     e->SaldoParceiroComl(), e->SaldoGlobal()};
      for (int c = 0; c < 5; ++c) EXPECT_EQ(devolvido[c].cents(), agora.saldos[c]) << kColunas[c];
      ++baixas_[l.transferencia ? 0 : tipo];
    });
  }

  // Mostly an open forecast, so that most settlements go through; `outra` when there is none.
  const Linha& emAberto(const std::map<int32_t, Linha>& linhas, const Linha& outra) {
    std::vector<const Linha*> abertas;
    for (const auto& [id, l] : linhas)
      if (l.realizado == "?") abertas.push_back(&l);
    return abertas.empty() ? outra : *abertas[ate(abertas.size())];
  }

  std::mt19937 rng_;
  int recusas_ = 0, transferencias_ = 0;
  int baixas_[4] = {};  // [0] transfer halves, [1..3] ordinary entries by kind
};

TEST_P(BaixaAleatoria, TodoSaldoConfereComSuaDefinicaoAposCadaPasso) {
  rng_.seed(GetParam());
  for (int i = 0; i < 220 && !HasFailure(); ++i) {
    const auto linhas = lerLinhas(raw());
    const int64_t op = ate(100);
    // Five rows are wanted before anything is picked from them. After that, of 100 draws about 30
    // post, 10 transfer, 7 delete, 7 reverse and 46 settle.
    if (linhas.size() < 5 || op < 30) {
      lancar();
    } else if (op < 40) {
      transferir();
    } else {
      const Linha& l = std::next(linhas.begin(), ate(linhas.size()))->second;
      const int32_t id = l.id, versao = static_cast<int32_t>(l.idConcorrencia);
      if (op < 47)
        passo("exclusão de " + std::to_string(id), true,
              [&] { fx_.ExcluirLancamentoFX(id, versao); });
      else if (op < 54)
        passo("estorno de " + std::to_string(id), true,
              [&] { fx_.EstornarLancamentoFX("estorno aleatório", id, versao); });
      else
        baixar(ate(4) ? emAberto(linhas, l) : l);
    }
    // Checked after each step, so the first wrong balance is reported with the step that caused
    // it, and HasFailure then ends the loop.
    for (const auto& d : recomputeFromScratch(raw()))
      ADD_FAILURE() << "passo " << i << ": Id " << d.id << " " << d.column << ": " << d.stored
                    << " != " << d.expected;
  }
  EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
  // Every kind of step really happened, and some were refused.
  EXPECT_GT(transferencias_, 0);
  for (int k = 0; k < 4; ++k) EXPECT_GT(baixas_[k], 0) << k;
  EXPECT_GT(recusas_, 0);
}

// The counters start at zero for each seed, so each run must by itself meet every kind of step. A
// change in the order or number of draws gives a seed another sequence.
INSTANTIATE_TEST_SUITE_P(Sementes, BaixaAleatoria, ::testing::Values(1u, 2u, 3u, 4u, 20080310u));

}  // namespace
}  // namespace fluxora::testing

// Seeded random sequences of postings, transfers, deletions, reversals and settlements over the
// code hierarchy, checked against a naive recomputation of every balance from scratch.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "helpers/linhas.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// Codes nest by prefix: "1" holds "1.01", which holds "1.0101". The nine entries match the literal
// in the sorteio(9) calls of lancar and transferir, so a change of length must be made there too.
const char* const kContas[] = {"1",      "1.01",   "1.0101", "1.0102", "1.02",
                               "1.0201", "1.0202", "2",      "2.01"};
struct Tipo {
  const char* codigo;
  int sinal;  // 1 only incoming, -1 only outgoing, 0 both
};
// Also nine entries, drawn by lancar with the literal 9. "001" is no prefix of the other codes and
// none of them is a prefix of it.
const Tipo kTipos[] = {{"001", 0},   {"1", 1},     {"1.01", 1},  {"1.02", 1}, {"2", -1},
                       {"2.01", -1}, {"2.02", -1}, {"2.03", -1}, {"3", 0}};
// The empty centre is listed twice, so two draws in seven give an entry without a centre.
const char* const kCentros[] = {"", "", "01", "0101", "0102", "02", "0201"};

// Searching backwards from position 0 can match only at the start. A code is a prefix of itself,
// and an empty prefix matches everything.
bool comeca(const std::string& s, const std::string& prefixo) {
  return s.rfind(prefixo, 0) == 0;
}

// The invariant, row by row, the slow and obvious way.
void conferirDoZero(const std::map<int32_t, Linha>& linhas) {
  for (const auto& [id, r] : linhas) {
    int64_t esperado[5] = {};
    for (const auto& [outroId, x] : linhas) {
      // The row itself is part of its own balance, as are rows with the same or a lower key. A row
      // marked "N" adds nothing to any sum, yet its own stored balances are still checked.
      if (x.dataId > r.dataId || x.realizado == "N") continue;
      // Containment runs one way: a row at "1" sums what was posted at "1.0101", but a row at
      // "1.0101" ignores what was posted at "1".
      if (comeca(x.conta, r.conta)) esperado[0] += x.valor;
      // Type "001" counts only towards rows of type "001"; the other types follow the prefix rule.
      const bool tipoConta = x.tipo == "001" ? r.tipo == "001" : comeca(x.tipo, r.tipo);
      if (tipoConta) esperado[1] += x.valor;
      // Both rows need a centre, since an empty prefix would otherwise match every code. A row
      // without a centre is expected to hold zero here, as is a row with partner 0 in the next
      // sum.
      if (r.temCentro && x.temCentro && comeca(x.centro, r.centro)) esperado[2] += x.valor;
      if (r.parceiro != 0 && x.parceiro == r.parceiro) esperado[3] += x.valor;
      esperado[4] += x.valor;
    }
    // The index order is account, type, centre, partner, global. OraculoDoZero relies on it when
    // it expects "saldo 2" in the message.
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(r.saldos[k], esperado[k]) << "lançamento " << id << " saldo " << k;
  }
}

// Each operation predicts from the rows read before it whether the ledger will accept it, runs it
// through fx_ and updates the expected counts. conferirTudo then compares those counts and the
// balances with the database.
class SequenciaAleatoria : public LedgerTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // The seed fixes the whole run, so one draw added or removed anywhere changes every later step
  // of that seed.
  std::mt19937 rng_{GetParam()};
  // Both bounds are inclusive, so n must be at least 1.
  int sorteio(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int porCento) { return sorteio(100) < porCento; }

  // Only twelve days for all the entries, so many share a day and their order within it matters.
  DateTime data() { return D(2008, 3, 1 + sorteio(12)); }
  // A non-zero amount, now and then with more than two decimals (ties included).
  std::string valor(int sinal) {
    // From 0.01 to 500.00, never zero. For 1205 cents the text is "12.05", the padding zero
    // keeping it from reading "12.5".
    const int64_t cents = 1 + sorteio(50000);
    std::string t = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
                    std::to_string(cents % 100);
    // Digits appended to "12.05" give a tie such as "12.055", or "12.0557" when 57 is drawn.
    if (chance(20)) t += chance(50) ? "5" : std::to_string(1 + sorteio(99));
    const int s = sinal != 0 ? sinal : (chance(50) ? 1 : -1);
    return s < 0 ? "-" + t : t;
  }
  std::string historico(bool transferencia) {
    switch (sorteio(20)) {
      case 0:
        return "com \"aspas\"";
      case 1:
        return "   ";
      case 2:
        // Both lengths exceed the limit of 50; the transfer's goes over it by just one.
        return std::string(transferencia ? 51 : 60, 'x');
      default:
        return chance(50) ? "  estorno  " : "estorno de teste";
    }
  }
  bool historicoAceito(const std::string& h, bool transferencia) {
    if (h.find_first_of("\"'") != std::string::npos) return false;
    if (h.find_first_not_of(' ') == std::string::npos) return false;
    if (transferencia) return h.size() <= 50;  // the column refuses it otherwise
    // Outside transfers the outer blanks don't count: "  estorno  " has b = 2 and e = 8, hence 7
    // characters. The blank check above guarantees that both positions exist.
    size_t b = h.find_first_not_of(' '), e = h.find_last_not_of(' ');
    return e - b + 1 <= 50;
  }

  // What the operations have written so far, by this test's own count.
  int64_t serial_ = 0, transferencias_ = 0;
  std::map<int, int64_t> historicos_;                     // by IdAcao
  std::map<int32_t, std::pair<int32_t, int32_t>> pares_;  // each half -> (outgoing, incoming)

  // Runs `op`; when `aceita`, it must succeed; otherwise it must fail and leave no trace.
  void executar(bool aceita, const std::function<void()>& op, const std::string& qual) {
    const std::string antes = estado(raw());
    try {
      op();
      EXPECT_TRUE(aceita) << qual << ": aceito sem dever";
    } catch (const FluxoraError& e) {
      EXPECT_FALSE(aceita) << qual << ": " << e.descricao() << " (" << e.origem() << ")";
      EXPECT_EQ(estado(raw()), antes) << qual;
    }
  }

  // The pair of a transfer half, complete when both halves still exist.
  std::optional<std::pair<int32_t, int32_t>> par(const std::map<int32_t, Linha>& linhas,
                                                 int32_t id) {
    auto it = pares_.find(id);
    if (it == pares_.end()) return std::nullopt;
    // Deletions leave pares_ untouched, so the current rows decide whether the pair is still
    // whole.
    if (!linhas.count(it->second.first) || !linhas.count(it->second.second)) return std::nullopt;
    return it->second;
  }

  void lancar() {
    const Tipo& t = kTipos[sorteio(9)];
    const DateTime d = data();
    fx_.FazerLancamentoFX(d, d, M(valor(t.sinal).c_str()), "lançamento", kContas[sorteio(9)],
                          t.codigo, kCentros[sorteio(7)], sorteio(4));
    serial_ += 1;
    historicos_[1] += 1;
  }

  void transferir() {
    const auto metades = fx_.FazerTransferenciaFX(
        transferencia(kContas[sorteio(9)], kContas[sorteio(9)], valor(0).c_str(), data(), "transf",
                      chance(50) ? "DOC" : "", ""));
    // Either half leads to the same ordered pair, whichever one is drawn later.
    pares_[metades[0].Id()] = pares_[metades[1].Id()] = {metades[0].Id(), metades[1].Id()};
    serial_ += 2;
    transferencias_ += 1;
    historicos_[1] += 2;
  }

  void excluir(const std::map<int32_t, Linha>& linhas, const Linha& r) {
    // A version one above the row's own stands for a stale view and must be refused.
    const bool velho = chance(10);
    bool aceita = !velho && !r.estornado && !r.estorno;
    int metades = 1;
    if (aceita && r.transferencia != 0) {
      const auto p = par(linhas, r.id);
      aceita = p.has_value();
      for (int32_t h : p ? std::vector<int32_t>{p->first, p->second} : std::vector<int32_t>{})
        aceita = aceita && !linhas.at(h).estornado && !linhas.at(h).estorno;
      metades = 2;
    }
    executar(
        aceita,
        [&] {
          fx_.ExcluirLancamentoFX(r.id, static_cast<int32_t>(r.idConcorrencia + (velho ? 1 : 0)));
        },
        "exclusão de " + std::to_string(r.id));
    // One history row per deleted half. The serial and the transfer count stay as they are,
    // because deleting gives neither back.
    if (aceita) historicos_[3] += metades;
  }

  void estornar(const std::map<int32_t, Linha>& linhas, const Linha& r) {
    const bool transferencia = r.transferencia > 0;
    const std::string h = historico(transferencia);
    bool aceita = r.realizado != "N";
    int metades = 1;
    if (aceita && transferencia) {
      const auto p = par(linhas, r.id);
      aceita = p.has_value() && historicoAceito(h, true);
      for (int32_t m : p ? std::vector<int32_t>{p->first, p->second} : std::vector<int32_t>{})
        aceita = aceita && linhas.at(m).realizado != "N" && !linhas.at(m).estornado;
      metades = 2;
    } else if (aceita) {
      // Unlike in excluir, being a counter-entry is no obstacle: it may be reversed once itself.
      aceita = historicoAceito(h, false) && !r.estornado;
    }
    executar(
        aceita, [&] { fx_.EstornarLancamentoFX(h, r.id, static_cast<int32_t>(r.idConcorrencia)); },
        "estorno de " + std::to_string(r.id));
    if (aceita) {
      serial_ += metades;
      // Each half leaves two history rows, one for the reversed entry and one for its
      // counter-entry.
      historicos_[6] += 2 * metades;
    }
  }

  // Settles an open plain entry (or both halves of a transfer) directly: as realised, or as not
  // realised, which takes it out of the balances from its own key on.
  void baixar(const std::map<int32_t, Linha>& linhas, const Linha& r) {
    std::vector<int32_t> ids{r.id};
    if (r.transferencia != 0) {
      const auto p = par(linhas, r.id);
      if (!p) return;
      ids = {p->first, p->second};
    }
    // All halves are examined before the first write, so a transfer is never settled by half.
    for (int32_t id : ids) {
      const Linha& l = linhas.at(id);
      if (l.realizado != "?" || l.estorno || l.estornado) return;
    }
    const bool naoRealizado = chance(60);
    for (int32_t id : ids) {
      if (naoRealizado) {
        naoRealizadoDireto(raw(), id);
      } else {
        // 'S' leaves the balances alone, since only "N" is skipped in the recomputation. The
        // version goes up as the row changes, and the next step reads it afresh.
        raw().execute(
            engine::Sql("UPDATE Lancamentos SET Realizado = 'S', IdConcorrencia = "
                        "IdConcorrencia + 1 WHERE Id = " +
                        std::to_string(id)));
      }
    }
  }

  void conferirTudo() {
    const auto linhas = lerLinhas(raw());
    conferirDoZero(linhas);
    EXPECT_EQ(divergencias(raw()), 0);
    EXPECT_EQ(scalar("SELECT Serial FROM Serial"), serial_);
    EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias"), transferencias_);
    for (int acao : {1, 3, 6}) {
      EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao = " +
                       std::to_string(acao)),
                historicos_[acao])
          << "ação " << acao;
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao NOT IN (1, 3, 6)"),
              0);
    // Every reversed row and every counter-entry has its reversal copy.
    EXPECT_EQ(
        scalar("SELECT count(*) FROM Lancamentos l WHERE (l.Estornado = '1' OR l.Estorno = '1') "
               "AND NOT EXISTS (SELECT 1 FROM HistoricosDeLancamentos h WHERE h.Id = l.Id "
               "AND h.IdAcao = 6)"),
        0);
  }
};

TEST_P(SequenciaAleatoria, EveryStoredBalanceAgreesWithARecomputationFromScratch) {
  constexpr int kPassos = 260;
  for (int passo = 1; passo <= kPassos; ++passo) {
    const int qual = sorteio(100);
    const auto linhas = lerLinhas(raw());
    // An empty ledger forces a posting, as there is no row to draw. Otherwise the odds are 35%
    // posting, 20% transfer, 17% deletion, 20% reversal and 8% settlement.
    if (qual < 35 || linhas.empty()) {
      lancar();
    } else if (qual < 55) {
      transferir();
    } else {
      auto it = linhas.begin();
      std::advance(it, sorteio(static_cast<int>(linhas.size())));
      if (qual < 72) {
        excluir(linhas, it->second);
      } else if (qual < 92) {
        estornar(linhas, it->second);
      } else {
        baixar(linhas, it->second);
      }
    }
    // Stopping at the first bad step names the seed and step that reproduce it.
    if (::testing::Test::HasFailure()) FAIL() << "semente " << GetParam() << ", passo " << passo;
    // 260 is four times 65, so the last full check falls on the final step. Another kPassos should
    // keep that.
    if (passo % 65 == 0) conferirTudo();
  }
  // Without accepted deletions and reversals the run would have proved little about them.
  EXPECT_GT(historicos_[3], 0);
  EXPECT_GT(historicos_[6], 0);
}

class OraculoDoZero : public LedgerTest {};

// Row 2 has centre "01", which holds row 1's "0101", so its centre balance is 10.00 + 5.00. The
// macro wants exactly one failure, so every other balance must still agree after the change.
TEST_F(OraculoDoZero, NoticesAWrongCent) {
  post(D(2008, 3, 1), "10.00", "1.0101", "1.01", "0101", 1);
  post(D(2008, 3, 2), "5.00", "1.01", "1", "01", 1);
  conferirDoZero(lerLinhas(raw()));
  raw().execute(
      engine::Sql("UPDATE Lancamentos SET SaldoCentroCusto = SaldoCentroCusto + 1 WHERE Id = 2"));
  EXPECT_NONFATAL_FAILURE(conferirDoZero(lerLinhas(raw())), "lançamento 2 saldo 2");
}

INSTANTIATE_TEST_SUITE_P(Sementes, SequenciaAleatoria,
                         ::testing::Values(1u, 20080305u, 777u, 4242u));

}  // namespace
}  // namespace fluxora::testing

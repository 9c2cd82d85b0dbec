// Seeded random ledgers: the balance tree at random dates agrees in every dimension with the sum of
// the rows by definition, every period of a forecast closes on the balance of its last day, the
// register of a period lists the code's rows with the running balances of the definition, and
// the library's reads give, from C++ and from C, the rows the tool writes in JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <random>

#include "relatorios/razao_aleatorio.h"
#include "reports/cadastros.h"
#include "reports/previsao.h"
#include "reports/razao.h"
#include "reports/saldos.h"
#include "support/json_da_ferramenta.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

using ledger::DimensaoDoSaldo;
using reports::ArvoreDeSaldos;
using reports::calcularSaldos;
using reports::OpcoesPrevisao;
using reports::OpcoesSaldos;
using reports::Periodicidade;
using reports::PeriodoDoFluxo;
using reports::preverFluxo;

// Pairs each dimension of the reports with the oracle's, so that expected values come from the
// oracle's sums over the rows and not from the code under test. The switch has no default; the
// global dimension leaves it by `break` and reaches the last return.
OracleDimension oracleDe(DimensaoDoSaldo d) {
  switch (d) {
    case DimensaoDoSaldo::conta:
      return OracleDimension::account;
    case DimensaoDoSaldo::recDesp:
      return OracleDimension::type;
    case DimensaoDoSaldo::centro:
      return OracleDimension::centre;
    case DimensaoDoSaldo::parceiro:
      return OracleDimension::partner;
    case DimensaoDoSaldo::global:
      break;
  }
  return OracleDimension::global;
}

// The dimensions that have codes. Draws from 0 to 4 use these as 0 to 3 and take 4 as global, and
// the option names in the test of the library's reads follow the same order, so a change of order
// here must be made there too.
constexpr DimensaoDoSaldo kDimensoes[] = {DimensaoDoSaldo::conta, DimensaoDoSaldo::recDesp,
                                          DimensaoDoSaldo::centro, DimensaoDoSaldo::parceiro};

// A row filter drawn at random, and what it is for the messages.
struct FiltroAoAcaso {
  FiltroDeLeitura leitura;
  // Begins with a space, because the tests append it straight after the name of the dimension or
  // account.
  std::string qual;
};

// Whether the row belongs to `codigo` in `dim` by the definitions: the sum of it alone, as a
// counting row, in the code's balance.
bool daDimensao(const LedgerRow& r, DimensaoDoSaldo dim, const std::string& codigo) {
  // The amount becomes 1 and the state a forecast, because a row that is not realised, or has a
  // zero amount, would otherwise sum to zero and look as if it were outside the code. A row of
  // -500 in state "N" on account 1.0101 thus still belongs to it.
  LedgerRow como = r;
  como.valor = 1;
  como.realizado = "?";
  return balanceAtEndOf({como}, oracleDe(dim), codigo, r.date) != 0;
}

// A text as a search compares it here: lower case, the accents the random ledger writes dropped.
std::string dobrado(std::string s) {
  // Pairs of UTF-8 text and plain letter. They are replaced before the lower-casing below, which
  // goes byte by byte and can't change a letter of two bytes: "TRANSFERÊNCIA" becomes
  // "TRANSFEReNCIA" and then "transferencia".
  static const std::pair<const char*, const char*> kAcentos[] = {{"Ç", "c"}, {"ç", "c"}, {"Ê", "e"},
                                                                 {"ê", "e"}, {"Ã", "a"}, {"ã", "a"},
                                                                 {"Í", "i"}, {"í", "i"}};
  // The search starts again after each replacement until the accent is gone. It ends because no
  // replacement contains an accented letter.
  for (const auto& [acento, letra] : kAcentos)
    for (size_t p; (p = s.find(acento)) != std::string::npos;)
      s.replace(p, std::strlen(acento), letra);
  // The cast to unsigned char is needed because `tolower` is undefined for negative values, which
  // the bytes of UTF-8 text can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The filter restated from its definition: every condition given must hold, and an empty text or a
// zero partner sets none. A row in state "N" can pass; whether it counts in a balance is for the
// callers to decide.
bool passa(const LedgerRow& r, const FiltroDeLeitura& f) {
  if (!f.conta.empty() && !daDimensao(r, DimensaoDoSaldo::conta, f.conta)) return false;
  if (!f.tipo.empty() && !daDimensao(r, DimensaoDoSaldo::recDesp, f.tipo)) return false;
  if (!f.centro.empty() && !daDimensao(r, DimensaoDoSaldo::centro, f.centro)) return false;
  if (f.parceiro && !daDimensao(r, DimensaoDoSaldo::parceiro, std::to_string(f.parceiro)))
    return false;
  // "previsto" and "vencido" share the state "?", and the date test below tells them apart. A
  // state that is not in the map makes `at` throw, so a new one must be added here before it is
  // drawn.
  const std::map<std::string, std::string> estados = {{"previsto", "?"},
                                                      {"realizado", "S"},
                                                      {"nao-realizado", "N"},
                                                      {"vencido", "?"},
                                                      {"estornado", "E"}};
  if (!f.situacao.empty() && r.realizado != estados.at(f.situacao)) return false;
  // An entry due on `hoje` itself is not yet overdue. The dates are ISO texts, whose alphabetical
  // order is the order of time.
  if (f.situacao == "vencido" && !(r.date < f.hoje.isoDate())) return false;
  // Both sides are folded, so the filter "lançamento" finds "LANCAMENTO" and the other way round.
  // One match, in the history or in the document, is enough.
  const std::string t = dobrado(f.texto);
  return t.empty() || dobrado(r.historico).find(t) != std::string::npos ||
         dobrado(r.documento).find(t) != std::string::npos;
}

// The filter's code in `dim` ("" for none).
std::string codigoDoFiltro(const FiltroDeLeitura& f, DimensaoDoSaldo dim) {
  // Partners are numbers in the filter but texts in the tree, so the Id is turned into digits, and
  // 0, which means no partner, into the empty text.
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return f.conta;
    case DimensaoDoSaldo::recDesp:
      return f.tipo;
    case DimensaoDoSaldo::centro:
      return f.centro;
    case DimensaoDoSaldo::parceiro:
      return f.parceiro ? std::to_string(f.parceiro) : "";
    case DimensaoDoSaldo::global:
      break;
  }
  return "";
}

// Whether the tree's code `codigo` is under the filter's code `de` (a partner is only itself).
bool daSubarvore(const std::string& codigo, const std::string& de, DimensaoDoSaldo dim) {
  if (dim == DimensaoDoSaldo::parceiro) return codigo == de;
  // A made-up row that carries `codigo` in all three coded dimensions puts the question to the
  // definitions, so the rule of which code is under which isn't written a second time here. The
  // date has no effect, since the sum is taken at the row's own date.
  LedgerRow r;
  r.conta = r.tipo = r.centro = codigo;
  r.hasCentre = true;
  r.date = "2000-01-01";
  return daDimensao(r, dim, de);
}

class RelatoriosAleatorios : public LedgerTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    // The order matters: the codes exist before the operations run, the balances are checked while
    // every master row is there, and the rows are read last, so that they describe the ledger the
    // tests will see.
    LedgerTest::SetUp();
    acrescentarCodigosEstranhos(raw());
    preencherAoAcaso(fx_, raw(), GetParam(), 160);
    ASSERT_TRUE(recomputeFromScratch(raw()).empty()) << "the operations left wrong balances";
    // A master row removed after its entries: its code is still in the tree, without a name.
    raw().execute(engine::Sql("DELETE FROM Contas WHERE Codigo = '1.0202'"));
    // Read once for the whole test. A test that wrote to the ledger would have to read the rows
    // again, or its expected values would be out of date.
    linhas_ = readLedgerRows(raw());
    auto cur = raw().open(engine::Sql("SELECT SerialSai, SerialEntra FROM Transferencias"));
    while (cur->next()) {
      // Each pair is stored both ways, so the other half is found from whichever half is at hand.
      pares_[cur->integer(0)] = cur->integer(1);
      pares_[cur->integer(1)] = cur->integer(0);
    }
  }

  // A number from 0 to n - 1. All draws share one generator, so adding, removing or reordering a
  // call changes every later draw of the same test.
  int sorteio(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // A day from a week before the first entry to a week after the last.
  DateTime dia() { return DateTime::fromSeconds(D(2027, 2, 22).seconds() + sorteio(55) * 86400); }

  // A code of `dim` the random operations used (a partner's Id in digits; "" for the global one).
  std::string codigoAoAcaso(DimensaoDoSaldo dim) {
    // Partner Ids from 1 to 3, as text, which is how the oracle takes codes.
    if (dim == DimensaoDoSaldo::parceiro) return std::to_string(1 + sorteio(3));
    if (dim == DimensaoDoSaldo::global) return "";
    const std::vector<std::string>& codigos = dim == DimensaoDoSaldo::conta     ? contasDoAcaso()
                                              : dim == DimensaoDoSaldo::recDesp ? tiposDoAcaso()
                                                                                : centrosDoAcaso();
    return codigos[static_cast<size_t>(sorteio(static_cast<int>(codigos.size())))];
  }

  // The expected balance over the whole ledger. Tests that count only some of the rows call the
  // oracle with their own list instead. `proprio` asks for the figure that the tree's `proprio`
  // field is compared with.
  int64_t esperado(DimensaoDoSaldo dim, const std::string& codigo, DateTime d, bool proprio) {
    return balanceAtEndOf(linhas_, oracleDe(dim), codigo, d.isoDate(), proprio);
  }

  OpcoesPrevisao previsaoAoAcaso() {
    const Periodicidade kPor[] = {Periodicidade::dia, Periodicidade::semana, Periodicidade::mes};
    OpcoesPrevisao o;
    o.de = dia();
    // The end is 0 to 44 days after the start, so the range is never reversed and may be a single
    // day.
    o.ate = DateTime::fromSeconds(o.de.seconds() + sorteio(45) * 86400);
    // Drawn apart from the range, so today may fall before, inside or after it.
    o.hoje = dia();
    o.por = kPor[sorteio(3)];
    const int dim = sorteio(5);
    o.dimensao = dim == 4 ? DimensaoDoSaldo::global : kDimensoes[dim];
    o.codigo = codigoAoAcaso(o.dimensao);
    return o;
  }

  // The periods of `o` against the definitions over the ledger `linhas` (all of it, or the part
  // a view counts).
  void conferirPeriodos(const OpcoesPrevisao& o, const std::vector<LedgerRow>& linhas) {
    // The forecast is computed from the database, while every figure it is compared with is summed
    // from `linhas`. The caller must pass just the rows that the options in `o` count.
    const std::vector<PeriodoDoFluxo> periodos = preverFluxo(raw(), o);
    ASSERT_FALSE(periodos.empty());
    // The range starts and ends on random days, so the outer weeks or months may be partial; they
    // must be cut at the range's ends and not widened to whole ones.
    EXPECT_EQ(periodos.front().inicio, o.de);
    EXPECT_EQ(periodos.back().fim, o.ate);
    const std::string qual = std::string(reports::nomeDaDimensao(o.dimensao)) + " " + o.codigo +
                             " de " + o.de.isoDate() + " a " + o.ate.isoDate() +
                             (o.realizado ? " (realizado)" : "");
    auto saldoAte = [&](DateTime d) {
      return balanceAtEndOf(linhas, oracleDe(o.dimensao), o.codigo, d.isoDate());
    };
    // The day the next period must start on. Moving it to the day after each end shows that the
    // periods leave no gap and don't overlap.
    DateTime seguinte = o.de;
    for (const PeriodoDoFluxo& p : periodos) {
      EXPECT_EQ(p.inicio, seguinte) << qual;
      seguinte = reports::diaSeguinte(p.fim);
      EXPECT_EQ(p.saldoInicial.cents(), saldoAte(reports::diaAnterior(p.inicio))) << qual;
      EXPECT_EQ(p.saldoFinal.cents(), saldoAte(p.fim))
          << qual << ", período até " << p.fim.isoDate();
      // The balance at the end of the day, read from the stored balances, is the same.
      if (!o.realizado) {
        // Left out for the realised view, because the stored balances count forecast entries as
        // well.
        EXPECT_EQ(p.saldoFinal, ledger::saldoAoFimDoDia(raw(), o.dimensao, o.codigo, p.fim))
            << qual;
      }
      // Outflows are negative, so everything is added. Transfers have no term here: their halves,
      // such as -300 and +300, cancel out in the balance.
      EXPECT_EQ((p.saldoInicial + p.entradas() + p.saidas() + p.estornos).cents(),
                p.saldoFinal.cents())
          << qual;
      // The split, row by row; a transfer whose two halves are in the view and in the period is
      // neither in nor out.
      int64_t soma[4] = {}, vencidas = 0, transferido = 0;
      std::vector<LedgerRow> um;
      for (const LedgerRow& r : linhas)
        if (r.date >= p.inicio.isoDate() && r.date <= p.fim.isoDate()) um.push_back(r);
      // Unlike `daDimensao`, this takes the row as it stands, so one that doesn't count in
      // balances is not in the view even when its code is.
      auto pertence = [&](const LedgerRow& r) {
        return balanceAtEndOf({r}, oracleDe(o.dimensao), o.codigo, r.date) != 0;
      };
      // Whether the row is half of a transfer that stays inside the view. In a view of account
      // 1.0101 alone, a transfer to 1.0201 has its other half outside, so it is an ordinary
      // outflow; in the global view both halves are set aside. The other half must also fall in
      // the same period and not be reversed.
      auto apartada = [&](const LedgerRow& r) {
        const auto par = pares_.find(r.id);
        if (par == pares_.end()) return false;
        const auto outra = std::find_if(um.begin(), um.end(),
                                        [&](const LedgerRow& x) { return x.id == par->second; });
        return outra != um.end() && pertence(*outra) && outra->realizado != "E";
      };
      for (const LedgerRow& r : um) {
        // Reversed rows do count in the balance, but the forecast shows them under `estornos`, so
        // they are kept out of the four sums.
        if (!pertence(r) || r.realizado == "N" || r.realizado == "E") continue;
        if (apartada(r)) {
          // Only the incoming half is added, so a transfer of 300 is reported as 300 and not as 0
          // or 600.
          if (r.valor > 0) transferido += r.valor;
          continue;
        }
        // A realised outflow gives 0 + 1 = 1, and a forecast inflow 2 + 0 = 2.
        const int k2 = (r.realizado == "S" ? 0 : 2) + (r.valor > 0 ? 0 : 1);
        soma[k2] += r.valor;
        // Reached only by rows that weren't set aside, so a transfer wholly inside the view and
        // the period adds nothing to the overdue count, even when it is late.
        if (r.realizado == "?" && r.date < o.hoje.isoDate()) vencidas += 1;
      }
      EXPECT_EQ(p.realizado.entradas.cents(), soma[0]) << qual;
      EXPECT_EQ(p.realizado.saidas.cents(), soma[1]) << qual;
      EXPECT_EQ(p.previsto.entradas.cents(), soma[2]) << qual;
      EXPECT_EQ(p.previsto.saidas.cents(), soma[3]) << qual;
      EXPECT_EQ(p.lancamentosVencidos, vencidas) << qual;
      EXPECT_EQ(p.transferencias.cents(), transferido) << qual;
    }
  }

  // A filter of codes, a state and a text, each there or not at random.
  FiltroAoAcaso filtroAoAcaso() {
    static const char* const kSituacoes[] = {"previsto", "realizado", "nao-realizado", "vencido",
                                             "estornado"};
    // The texts mix cases and accents, so a match often depends on the folding of the search.
    static const char* const kTextos[] = {"acaso", "nf 10", "Transferencia", "ESTORNO",
                                          "lançamento"};
    FiltroAoAcaso f;
    // Each condition is drawn on its own. Several may meet and leave no row at all, a result the
    // tests must also get right.
    if (sorteio(3) == 0) f.leitura.tipo = codigoAoAcaso(DimensaoDoSaldo::recDesp);
    if (sorteio(3) == 0) f.leitura.centro = codigoAoAcaso(DimensaoDoSaldo::centro);
    if (sorteio(3) == 0) f.leitura.conta = codigoAoAcaso(DimensaoDoSaldo::conta);
    if (sorteio(4) == 0) f.leitura.parceiro = std::stoi(codigoAoAcaso(DimensaoDoSaldo::parceiro));
    if (sorteio(2) == 0) f.leitura.situacao = kSituacoes[sorteio(5)];
    if (sorteio(4) == 0) f.leitura.texto = kTextos[sorteio(5)];
    // Drawn for every filter, though only "vencido" uses it in `passa`.
    f.leitura.hoje = dia();
    f.qual = " tipo " + f.leitura.tipo + " centro " + f.leitura.centro + " conta " +
             f.leitura.conta + " parceiro " + std::to_string(f.leitura.parceiro) + " situação " +
             f.leitura.situacao + " texto " + f.leitura.texto + " hoje " + f.leitura.hoje.isoDate();
    return f;
  }

  // Seeded from the test's parameter, so a failing seed gives the same draws when run again.
  std::mt19937 rng_{GetParam() * 7919u};
  std::vector<LedgerRow> linhas_;
  std::map<int64_t, int64_t> pares_;  // each transfer half's other half, by Id
};

TEST_P(RelatoriosAleatorios, SaldosEmDatasAoAcasoSaoOsDaDefinicao) {
  for (int k = 0; k < 12; ++k) {
    const DateTime d = dia();
    for (DimensaoDoSaldo dim : kDimensoes) {
      // Level 0 sets no limit on the depth, so codes at every level are compared.
      const ArvoreDeSaldos a = calcularSaldos(raw(), OpcoesSaldos{d, dim, 0});
      ASSERT_FALSE(a.codigos.empty());
      // The global balance must be the same whichever dimension the tree was asked for.
      EXPECT_EQ(a.global.cents(), esperado(DimensaoDoSaldo::global, "", d, false));
      for (const auto& s : a.codigos) {
        EXPECT_EQ(s.saldo.cents(), esperado(dim, s.codigo, d, false))
            << reports::nomeDaDimensao(dim) << " " << s.codigo << " em " << d.isoDate();
        EXPECT_EQ(s.proprio.cents(), esperado(dim, s.codigo, d, true))
            << reports::nomeDaDimensao(dim) << " " << s.codigo << " (próprio) em " << d.isoDate();
      }
    }
  }
  // Every code the operations used is in the tree, the removed account's among them.
  const ArvoreDeSaldos contas = calcularSaldos(raw(), {D(2027, 5, 1), DimensaoDoSaldo::conta, 0});
  // Starts false, so the test fails when the account is missing from the tree as well as when it
  // is there with a name or another state.
  bool removida = false;
  for (const auto& s : contas.codigos)
    if (s.codigo == "1.0202") removida = s.situacao == "sem cadastro" && s.nome.empty();
  EXPECT_TRUE(removida);
}

TEST_P(RelatoriosAleatorios, CadaPeriodoFechaNoSaldoDoSeuUltimoDia) {
  for (int k = 0; k < 12; ++k) conferirPeriodos(previsaoAoAcaso(), linhas_);
}

// What is in the bank: the forecast counting only the rows settled as realised is the forecast of
// a ledger that holds only those rows.
TEST_P(RelatoriosAleatorios, PrevisaoRealizadaEAdoRazaoSoDosRealizados) {
  std::vector<LedgerRow> realizados;
  // Rows of every other state are dropped, reversed ones included, so the plain definitions
  // applied to this list give the realised view.
  for (const LedgerRow& r : linhas_)
    if (r.realizado == "S") realizados.push_back(r);
  ASSERT_FALSE(realizados.empty());
  for (int k = 0; k < 8; ++k) {
    OpcoesPrevisao o = previsaoAoAcaso();
    o.realizado = true;
    conferirPeriodos(o, realizados);
  }
}

TEST_P(RelatoriosAleatorios, RazaoFiltradoTrazAsLinhasEOsSaldosDaDefinicao) {
  std::vector<LedgerRow> emOrdem = linhas_;
  // Running balances depend on the order of the rows, so the expected rows are put in the order of
  // their key, which the register must follow.
  std::sort(emOrdem.begin(), emOrdem.end(),
            [](const LedgerRow& a, const LedgerRow& b) { return a.key < b.key; });
  // Counts the rows listed over all the draws. Narrow filters often list none, and without the
  // check at the end the test could pass by comparing empty lists only.
  int listadas = 0;
  for (int k = 0; k < 24; ++k) {
    const FiltroAoAcaso f = filtroAoAcaso();
    const bool global = sorteio(2);
    const std::string conta = global ? "" : codigoAoAcaso(DimensaoDoSaldo::conta);
    std::optional<DateTime> de, ate;
    if (sorteio(4) != 0) de = dia();
    // Each bound is missing in one draw out of four. With no start date, the end is counted from a
    // day of its own.
    if (sorteio(4) != 0)
      ate = DateTime::fromSeconds((de ? *de : dia()).seconds() + sorteio(30) * 86400);
    const std::string qual = (global ? "global" : "conta " + conta) + f.qual + " de " +
                             (de ? de->isoDate() : "-") + " a " + (ate ? ate->isoDate() : "-");
    reports::OpcoesRazao o;
    o.codigo = reports::FiltroDeCodigo::de(
        global ? DimensaoDoSaldo::global : DimensaoDoSaldo::conta, conta);
    o.de = de;
    o.ate = ate;
    o.linhas = reports::FiltroDeLinhas::de(f.leitura);
    const reports::RazaoLido lido = reports::lerRazao(raw(), o);

    int64_t saldo = 0;
    std::vector<std::pair<int64_t, int64_t>> lidas, devidas;
    for (const LedgerRow& r : emOrdem) {
      if (!passa(r, f.leitura) || (!global && !daDimensao(r, DimensaoDoSaldo::conta, conta)) ||
          (ate && r.date > ate->isoDate()))
        continue;
      // Rows before the period add to the balance without being listed. A row in state "N" is
      // listed but leaves the balance as it was.
      if (r.realizado != "N") saldo += r.valor;
      if (de && r.date < de->isoDate()) continue;
      devidas.emplace_back(r.id, saldo);
    }
    // Works back from the closing balance by taking off each listed row. With 100 before the
    // period and rows of +50 and -20, the closing balance is 130; less -20 it is 150, and less 50
    // it is 100 again.
    int64_t anterior = saldo;
    for (auto it = devidas.rbegin(); it != devidas.rend(); ++it) {
      const LedgerRow& r = *std::find_if(emOrdem.begin(), emOrdem.end(),
                                         [&](const LedgerRow& x) { return x.id == it->first; });
      if (r.realizado != "N") anterior -= r.valor;
    }
    // With no start date nothing comes before the period, so the opening balance is zero.
    EXPECT_EQ(lido.saldoAnterior.cents(), de ? anterior : 0) << qual;
    for (const reports::LinhaDoRazao& l : lido.linhas) lidas.emplace_back(l.id, l.saldo.cents());
    EXPECT_EQ(lidas, devidas) << qual;
    listadas += static_cast<int>(lidas.size());
    // The facade's filtered register gives the same rows, after the balance before the period.
    Recordset rs = fx_.Razao(global ? "global" : "conta", conta, de.value_or(DateTime()),
                             ate.value_or(DateTime()), f.leitura);
    std::vector<std::pair<int64_t, int64_t>> daFachada;
    if (de) {
      // An assertion and not an expectation, because the fields below can't be read from an empty
      // result.
      ASSERT_FALSE(rs.EOF_()) << qual;
      EXPECT_EQ(rs.Field("saldo").asCurrency().cents(), anterior) << qual;
      rs.MoveNext();
    }
    for (; !rs.EOF_(); rs.MoveNext())
      daFachada.emplace_back(rs.Field("id").asInteger(), rs.Field("saldo").asCurrency().cents());
    EXPECT_EQ(daFachada, devidas) << qual;
  }
  EXPECT_GT(listadas, 0);
}

TEST_P(RelatoriosAleatorios, SaldosFiltradosSaoAsSomasDaDefinicao) {
  for (int k = 0; k < 10; ++k) {
    const FiltroAoAcaso f = filtroAoAcaso();
    const DimensaoDoSaldo dim = kDimensoes[sorteio(4)];
    const DateTime d = dia();
    const std::string qual =
        std::string(reports::nomeDaDimensao(dim)) + f.qual + " em " + d.isoDate();
    // Only the filter is applied here; the date limit and the codes are left to the oracle, which
    // gets them with each call.
    std::vector<LedgerRow> passam;
    for (const LedgerRow& r : linhas_)
      if (passa(r, f.leitura)) passam.push_back(r);
    const ArvoreDeSaldos a =
        calcularSaldos(raw(), OpcoesSaldos{d, dim, 0}, reports::FiltroDeLinhas::de(f.leitura));
    EXPECT_EQ(a.global.cents(), balanceAtEndOf(passam, OracleDimension::global, "", d.isoDate()))
        << qual;
    // A filter of the tree's own dimension keeps that code's subtree; any other keeps every code.
    const std::string proprio = codigoDoFiltro(f.leitura, dim);
    size_t esperados = 0;
    // The bool counts as 0 or 1. Codes whose balance the filter leaves at zero are still expected,
    // as long as they are in the subtree.
    for (const reports::Codigo& c : reports::codigosDaDimensao(raw(), dim))
      esperados += proprio.empty() || daSubarvore(c.codigo, proprio, dim);
    EXPECT_EQ(a.codigos.size(), esperados) << qual;
    for (const auto& s : a.codigos) {
      EXPECT_EQ(s.saldo.cents(), balanceAtEndOf(passam, oracleDe(dim), s.codigo, d.isoDate()))
          << qual << ": " << s.codigo;
      EXPECT_EQ(s.proprio.cents(),
                balanceAtEndOf(passam, oracleDe(dim), s.codigo, d.isoDate(), true))
          << qual << ": " << s.codigo << " (próprio)";
    }
  }
}

TEST_P(RelatoriosAleatorios, RazaoDeUmPeriodoTrazAsLinhasEOsSaldosDaDefinicao) {
  std::vector<LedgerRow> emOrdem = linhas_;
  std::sort(emOrdem.begin(), emOrdem.end(),
            [](const LedgerRow& a, const LedgerRow& b) { return a.key < b.key; });
  for (int k = 0; k < 24; ++k) {
    const int dim = sorteio(5);
    reports::FiltroDeCodigo f;
    f.dim = dim == 4 ? DimensaoDoSaldo::global : kDimensoes[dim];
    f.codigo = codigoAoAcaso(f.dim);
    // For a partner the filter carries the number besides the text, so both are set.
    if (f.dim == DimensaoDoSaldo::parceiro) f.parceiro = std::stoi(f.codigo);
    std::optional<DateTime> de, ate;
    if (sorteio(4) != 0) de = dia();
    if (sorteio(4) != 0)
      ate = DateTime::fromSeconds((de ? *de : dia()).seconds() + sorteio(30) * 86400);
    const std::string qual = std::string(reports::nomeDaDimensao(f.dim)) + " " + f.codigo + " de " +
                             (de ? de->isoDate() : "-") + " a " + (ate ? ate->isoDate() : "-");

    reports::LeitorDoRazao leitor(raw(), f, de, ate);
    // Starts as the balance of the day before the period, and is then carried on row by row as the
    // expected running balance.
    int64_t saldo = de ? esperado(f.dim, f.codigo, reports::diaAnterior(*de), false) : 0;
    EXPECT_EQ(leitor.saldoAnterior().cents(), saldo) << qual;
    std::vector<std::pair<int64_t, int64_t>> lidas, devidas, daFachada;
    // The reader hands out one row at a time and a null pointer at the end. Id and balance are
    // copied at once, so nothing depends on the row after the next call.
    while (const reports::LinhaDoRazao* l = leitor.proxima())
      lidas.emplace_back(l->id, l->saldo.cents());
    // The facade's register: the balance before the period first, then the same rows.
    Recordset rs = fx_.Razao(reports::nomeDaDimensao(f.dim), f.codigo, de.value_or(DateTime()),
                             ate.value_or(DateTime()));
    if (de) {
      ASSERT_FALSE(rs.EOF_()) << qual;
      EXPECT_EQ(rs.Field("historico").asText(), "SALDO ANTERIOR") << qual;
      EXPECT_EQ(rs.Field("saldo").asCurrency().cents(), saldo) << qual;
      rs.MoveNext();
    }
    for (; !rs.EOF_(); rs.MoveNext())
      daFachada.emplace_back(rs.Field("id").asInteger(), rs.Field("saldo").asCurrency().cents());
    for (const LedgerRow& r : emOrdem) {
      if ((de && r.date < de->isoDate()) || (ate && r.date > ate->isoDate())) continue;
      // Whether the row is the code's: the definition's sum over it alone, as a counting row.
      LedgerRow como = r;
      // The same probe as in `daDimensao`: with its own amount and state, a row that is not
      // realised would be taken for another code's and go missing from the expected list.
      como.valor = 1;
      como.realizado = "?";
      if (balanceAtEndOf({como}, oracleDe(f.dim), f.codigo, r.date) == 0) continue;
      if (r.realizado != "N") saldo += r.valor;
      devidas.emplace_back(r.id, saldo);
    }
    EXPECT_EQ(lidas, devidas) << qual;
    EXPECT_EQ(daFachada, devidas) << qual;
  }
}

// A result set in the tool's JSON forms.
json::Value comoJson(const Recordset& rs) {
  json::Value linhas = json::Value::array();
  for (const std::vector<Variant>& linha : rs.Rows()) {
    json::Value o = json::Value::object();
    for (size_t i = 0; i < linha.size(); ++i) {
      const Variant& v = linha[i];
      // A value of a kind not handled below, such as a null, leaves this as constructed.
      json::Value j;
      switch (v.kind()) {
        case Variant::Kind::Currency:
          // Amounts are written as text, not as JSON numbers, so no cent is lost to rounding.
          j = json::Value::string(v.asCurrency().toString());
          break;
        case Variant::Kind::Date:
          j = json::Value::string(v.asDate().isoDate());
          break;
        case Variant::Kind::Integer:
          j = json::Value::number(v.asInteger());
          break;
        case Variant::Kind::Boolean:
          j = json::Value::boolean(v.asBool());
          break;
        case Variant::Kind::Text:
          j = json::Value::string(v.asText());
          break;
        default:
          break;
      }
      o.set(rs.FieldName(static_cast<int>(i)), std::move(j));
    }
    linhas.push(std::move(o));
  }
  return linhas;
}

// `linhas` in the JSON text of `modelo`'s rows: each row with only the columns the model's row
// has (the library's register carries more columns than the tool prints).
std::string comoNoModelo(const json::Value& linhas, const json::Value& modelo) {
  // Without an equal number of rows they can't be paired, so the whole text is returned; the
  // caller's comparison then fails and shows it.
  if (linhas.type() != json::Value::Type::Array || linhas.items().size() != modelo.items().size())
    return json::dump(linhas);
  json::Value v = json::Value::array();
  for (size_t i = 0; i < linhas.items().size(); ++i) {
    json::Value o = json::Value::object();
    // Columns are dropped only when the model lacks them. One that the model has and the row
    // doesn't stays missing, so it still shows up as a difference.
    for (const auto& [chave, valor] : linhas.items()[i].members())
      if (modelo.items()[i].find(chave)) o.set(chave, valor);
    v.push(std::move(o));
  }
  return json::dump(v);
}

// One read three ways: the tool's arguments, the facade's call, the C host's line.
struct Leitura {
  std::vector<std::string> ferramenta;
  std::function<Recordset()> fachada;
  // The name of the read and its arguments, separated by tabs. An argument not given is an empty
  // field, so the ones after it keep their places.
  std::string c;
};

TEST_P(RelatoriosAleatorios, AsLeiturasDaBibliotecaSaoAsLinhasJsonDaFerramenta) {
  const char* const kPor[] = {"dia", "semana", "mes"};
  const char* const kOpcao[] = {"--conta", "--tipo", "--centro", "--parceiro"};
  std::vector<Leitura> leituras;
  for (size_t i = 0; i < std::size(kDimensoes); ++i) {
    const std::string nome = reports::nomeDaDimensao(kDimensoes[i]);
    const DateTime d = dia();
    // Only the tree of accounts is asked for with a depth limit; the others pass 0, for which the
    // tool gets no option at all.
    const int nivel = i == 0 ? 2 : 0;
    std::vector<std::string> args = {"saldos",     db_,  "--data",    d.isoDate(),
                                     "--dimensao", nome, "--formato", "json"};
    if (nivel) args.insert(args.end(), {"--nivel", std::to_string(nivel)});
    // The call runs long after this iteration has ended, so the lambda copies the date, the name
    // and the level. The fixture itself is reached through `this`.
    leituras.push_back({args, [=] { return fx_.Saldos(d, nome, nivel); },
                        "saldos\t" + d.isoDate() + "\t" + nome + "\t" + std::to_string(nivel)});
  }
  // One round more than there are dimensions: the last is the global forecast, which has no code
  // and so no option for one.
  for (size_t i = 0; i <= std::size(kDimensoes); ++i) {
    const DimensaoDoSaldo dim = i < std::size(kDimensoes) ? kDimensoes[i] : DimensaoDoSaldo::global;
    const std::string nome = reports::nomeDaDimensao(dim), codigo = codigoAoAcaso(dim);
    const DateTime de = dia(), ate = DateTime::fromSeconds(de.seconds() + sorteio(45) * 86400),
                   hoje = dia();
    const std::string por = kPor[sorteio(3)];
    std::vector<std::string> args = {"previsao",    db_,     "--de", de.isoDate(), "--ate",
                                     ate.isoDate(), "--por", por,    "--hoje",     hoje.isoDate(),
                                     "--formato",   "json"};
    if (dim != DimensaoDoSaldo::global) args.insert(args.end(), {kOpcao[i], codigo});
    leituras.push_back({args, [=] { return fx_.Previsao(de, ate, por, nome, codigo, hoje); },
                        "previsao\t" + de.isoDate() + "\t" + ate.isoDate() + "\t" + por + "\t" +
                            nome + "\t" + codigo + "\t" + hoje.isoDate()});
  }
  // The tool's register is of a registered account (1.0202 lost its master row) or global.
  for (const std::string& codigo :
       {std::string("1"), contasDoAcaso()[1 + sorteio(5)], std::string()}) {
    const DateTime de = dia(), ate = DateTime::fromSeconds(de.seconds() + sorteio(20) * 86400);
    // An account's register always gets a start date here, while the global one gets it in half of
    // the draws. For an account the second operand isn't evaluated, so no number is drawn.
    const bool comDe = !codigo.empty() || sorteio(2), comAte = sorteio(2);
    std::vector<std::string> args = {"razao", db_, "--formato", "json"};
    if (!codigo.empty()) args.insert(args.end(), {"--conta", codigo});
    if (comDe) args.insert(args.end(), {"--de", de.isoDate()});
    if (comAte) args.insert(args.end(), {"--ate", ate.isoDate()});
    const std::string nome = codigo.empty() ? "global" : "conta";
    // A missing bound takes three forms: an option left out for the tool, a default DateTime for
    // the facade and an empty field for the C host.
    const DateTime desde = comDe ? de : DateTime(), depois = comAte ? ate : DateTime();
    leituras.push_back({args, [=] { return fx_.Razao(nome, codigo, desde, depois); },
                        "razao\t" + nome + "\t" + codigo + "\t" + (comDe ? de.isoDate() : "") +
                            "\t" + (comAte ? ate.isoDate() : "")});
  }
  for (const char* tabela : {"conta", "tipo", "centro", "parceiro", "usuario"})
    leituras.push_back({{"mestres", db_, tabela, "--formato", "json"},
                        [=] { return fx_.Mestres(tabela); },
                        std::string("mestres\t") + tabela});

  std::string pedidos;
  // All the requests go to a single run of the C program, one to a line.
  for (const Leitura& l : leituras) pedidos += l.c + "\n";
  ToolRun c;
  c.program = FLUXORA_CAPI_TEST;
  c.args = {"--leitura", db_, kLogin, kSenha};
  c.input = pedidos;
  const ToolResult doC = runTool(c);
  ASSERT_EQ(doC.exitCode, 0) << doC.err;
  const std::vector<std::string> respostas = doC.lines();
  // Answers are matched to requests by position, so a lost or extra line must stop the test before
  // the loop indexes them.
  ASSERT_EQ(respostas.size(), leituras.size()) << doC.out;
  for (size_t i = 0; i < leituras.size(); ++i) {
    const Leitura& l = leituras[i];
    // The tool's output is the model for both others: it sets the expected text and decides which
    // columns are compared.
    const json::Value daFerramenta = jsonDaFerramenta(l.ferramenta);
    const std::string esperado = json::dump(daFerramenta);
    EXPECT_EQ(comoNoModelo(comoJson(l.fachada()), daFerramenta), esperado) << l.c;
    EXPECT_EQ(comoNoModelo(jsonLido(respostas[i]), daFerramenta), esperado) << l.c;
  }
}

// Each test above runs once for each of these seeds, on a ledger of its own.
INSTANTIATE_TEST_SUITE_P(Sementes, RelatoriosAleatorios, ::testing::Values(11u, 23u, 47u));

}  // namespace
}  // namespace fluxora::testing

// The balances in force at a place, as the posting and the settlement read them (before their
// transaction and again inside it), against a naive reference that follows the definition row by
// row: the stored balance of r (the last qualifying row of exactly the code) plus the amounts of
// the counting rows after r whose code lies strictly under the code. Random ledgers with deep code
// chains, codes in mixed case, rows settled as not realised, transfer-type rows, many entries on
// one date, and keys left aside.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "frame/text.h"
#include "ledger/saldos.h"
#include "ledger/verificacao.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

using engine::Sql;

struct Row {
  int32_t id = 0;
  std::string dataId, conta, tipo;
  std::optional<std::string> centro;
  int32_t parceiro = 0;  // 0: none
  int64_t valor = 0;
  std::string realizado = "?";
  int64_t saldo[5] = {0, 0, 0, 0, 0};  // conta, tipo, centro, parceiro, global
  bool conta_() const { return realizado != "N"; }
};

enum Dim { kConta, kTipo, kCentro, kParceiro, kGlobal };

bool isTransfer(const std::string& code) {
  return text::equalsNoCase(code, "001");
}

// Whether row x counts in the balance of a row (or query) of code c, dimension d, as the
// invariant reads it; `strict` asks for codes strictly under c.
bool under(const Row& x, Dim d, const std::string& c, int32_t parceiro, bool strict) {
  auto prefix = [&](const std::string& code) {
    if (!text::startsWithNoCase(code, c)) return false;
    return !strict || code.size() > c.size();
  };
  switch (d) {
    case kConta:
      return prefix(x.conta);
    case kTipo:
      if (isTransfer(x.tipo) && !isTransfer(c)) return false;
      return prefix(x.tipo);
    case kCentro:
      return x.centro && prefix(*x.centro);
    case kParceiro:
      return x.parceiro != 0 && x.parceiro == parceiro;
    default:
      return true;
  }
}

// The stored balances the invariant gives, recomputed naively (every row against every row).
void applyInvariant(std::vector<Row>& rows) {
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.dataId < b.dataId; });
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& r = rows[i];
    const std::string codes[3] = {r.conta, r.tipo, r.centro.value_or("")};
    for (int d = 0; d < 5; ++d) {
      int64_t s = 0;
      const bool has = (d != kCentro || r.centro) && (d != kParceiro || r.parceiro != 0);
      for (size_t j = 0; has && j <= i; ++j)
        if (rows[j].conta_() && under(rows[j], Dim(d), d < 3 ? codes[d] : "", r.parceiro, false))
          s += rows[j].valor;
      r.saldo[d] = s;
    }
  }
}

const std::string& codeOf(const Row& x, Dim d) {
  static const std::string none;
  return d == kConta ? x.conta : d == kTipo ? x.tipo : (x.centro ? *x.centro : none);
}

// The definition, row by row, over the rows as they stand.
struct Expected {
  int64_t saldo = 0;
  std::string chave;
};
Expected reference(const std::vector<Row>& rows, Dim d, const std::string& code, int32_t parceiro,
                   const std::function<bool(const std::string&)>& qualifies) {
  Expected e;
  if (d == kCentro && code.empty()) return e;  // no centre: no balance
  const Row* r = nullptr;
  for (const Row& x : rows) {
    if (!qualifies(x.dataId)) continue;
    const bool exact =
        d == kGlobal ||
        (d == kParceiro ? x.parceiro != 0 && x.parceiro == parceiro
                        : (d != kCentro || x.centro) && text::equalsNoCase(codeOf(x, d), code));
    if (exact && (!r || x.dataId > r->dataId)) r = &x;
  }
  if (r) {
    e.saldo = r->saldo[d];
    e.chave = r->dataId;
  }
  if (d == kParceiro || d == kGlobal) return e;
  for (const Row& x : rows)
    if (qualifies(x.dataId) && (!r || x.dataId > r->dataId) && x.conta_() &&
        under(x, d, code, 0, true))
      e.saldo += x.valor;
  return e;
}

std::string key(int day, int32_t id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "202403%02d%09d", day, id);
  return buf;
}

class SaldosRapidos : public LedgerTest {
 protected:
  // Code pools: deep chains, parents without rows of their own, mixed case, and the characters
  // a pattern would take for wildcards.
  std::vector<std::string> contas_ = {
      "A", "a.1", "A.1.x", "A.1.X.1", "a.1.x.1.z", "A.1.X.1.Z9", "A.1.x.2", "A.2", "A.2.b",
      "B", "B.1", "b.1.1", "B.1.1.1", "C",         "C_%",        "C_%1",    "C%"};
  std::vector<std::string> contasSemLinhas_ = {"A.1.X.1.z9Q", "B.1.1.1.", "Z", "A.1.X."};
  std::vector<std::string> tipos_ = {"0", "00", "001", "0011", "00111", "002",
                                     "1", "11", "111", "1111", "2",     "21"};
  // "@@@" and "$@#" are codes like any other: no centre is the absence of one.
  std::vector<std::string> centros_ = {"01", "010",  "0101", "01011", "010110",
                                       "02", "0201", "@@@",  "$@#"};

  std::mt19937 rng_{20240317};
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <class T>
  const T& pickOf(const std::vector<T>& v) {
    return v[pick(static_cast<int>(v.size()))];
  }
  // A code as stored: the same code in another case now and then.
  std::string variant(std::string code) {
    if (pick(4) == 0)
      for (char& c : code)
        c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    return code;
  }

  std::vector<Row> randomLedger(int n, int days) {
    std::vector<int32_t> ids(n);
    for (int i = 0; i < n; ++i) ids[i] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng_);
    std::vector<Row> rows(n);
    for (int i = 0; i < n; ++i) {
      Row& r = rows[i];
      r.id = ids[i];
      r.dataId = key(1 + pick(days), r.id);
      r.conta = variant(pickOf(contas_));
      r.tipo = pick(5) == 0 ? "001" : pickOf(tipos_);
      if (pick(3) != 0) r.centro = variant(pickOf(centros_));
      if (pick(2) == 0) r.parceiro = 1 + pick(4);
      r.valor = (pick(2) ? 1 : -1) * (1 + pick(100000));
      const int s = pick(10);
      r.realizado = s == 0 ? "N" : s < 3 ? "S" : "?";
    }
    applyInvariant(rows);
    return rows;
  }

  void store(const std::vector<Row>& rows) {
    engine::Connection& db = raw();
    db.execute(Sql("DELETE FROM Lancamentos"));
    db.beginLevel();
    for (const Row& r : rows) {
      Sql sql(
          "INSERT INTO Lancamentos (Id, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, "
          "Valor, Data, Historico, DataId, SaldoConta, SaldoRecDesp, SaldoCentroCusto, "
          "SaldoParceiroComl, SaldoGlobal, Realizado) VALUES (");
      sql.bind(int64_t{r.id}) << ", ";
      sql.bind(r.conta) << ", ";
      sql.bind(r.tipo) << ", ";
      sql.bind(r.centro ? engine::Value(*r.centro) : engine::nullValue()) << ", ";
      sql.bind(r.parceiro ? engine::Value(int64_t{r.parceiro}) : engine::nullValue()) << ", ";
      sql.bind(r.valor) << ", '2024-03-01', 'X', ";
      sql.bind(r.dataId);
      for (int64_t s : r.saldo) sql << ", ", sql.bind(s);
      sql << ", ";
      sql.bind(r.realizado) << ")";
      db.execute(sql);
    }
    db.commitLevel();
  }

  // Compares both stored queries with the reference for one set of codes and one place.
  void compare(const std::vector<Row>& rows, const std::string& novaChave,
               const std::string& chaveAntiga, const std::string& conta, const std::string& tipo,
               const std::string& centro, int32_t parceiro) {
    const std::string antiga = text::trim(chaveAntiga);
    auto before = [&](const std::string& k) { return k < novaChave && k != antiga; };
    const ledger::SaldosAnteriores got = ledger::ParQryLastSaldosByDataId(
        raw(), novaChave, chaveAntiga, conta, tipo, centro, parceiro);
    check(rows, got, before, conta, tipo, centro, parceiro,
          "antes de " + novaChave + " sem " + chaveAntiga);
  }

  void compareAtDate(const std::vector<Row>& rows, int day, const std::string& conta,
                     const std::string& tipo, const std::string& centro, int32_t parceiro) {
    const std::string limite = key(day, 999999999);
    auto before = [&](const std::string& k) { return k <= limite; };
    const ledger::SerialESaldos got =
        ledger::ParQrySerialESaldos(raw(), parceiro, centro, conta, tipo, D(2024, 3, day));
    check(rows, got.saldos, before, conta, tipo, centro, parceiro, "no dia " + std::to_string(day));
  }

  void check(const std::vector<Row>& rows, const ledger::SaldosAnteriores& got,
             const std::function<bool(const std::string&)>& before, const std::string& conta,
             const std::string& tipo, const std::string& centro, int32_t parceiro,
             const std::string& where) {
    const Expected e[5] = {
        reference(rows, kConta, conta, 0, before), reference(rows, kTipo, tipo, 0, before),
        reference(rows, kCentro, centro, 0, before),
        reference(rows, kParceiro, "", parceiro, before), reference(rows, kGlobal, "", 0, before)};
    const Currency saldos[5] = {got.conta, got.recDesp, got.centro, got.parceiro, got.global};
    const std::string* chaves[5] = {&got.chaveConta, &got.chaveRecDesp, &got.chaveCentro,
                                    &got.chaveParceiro, &got.chaveGlobal};
    const std::string ctx = where + " conta " + conta + " tipo " + tipo + " centro " + centro +
                            " parceiro " + std::to_string(parceiro);
    for (int d = 0; d < 5; ++d) {
      ASSERT_EQ(saldos[d], Currency::fromCents(e[d].saldo)) << "dimensão " << d << ", " << ctx;
      ASSERT_EQ(*chaves[d], e[d].chave) << "dimensão " << d << ", " << ctx;
    }
  }

  // Codes to ask about: the pools, codes without rows, other cases, a centre no row has.
  std::string anyConta() {
    return variant(pick(5) == 0 ? pickOf(contasSemLinhas_) : pickOf(contas_));
  }
  std::string anyTipo() { return pick(6) == 0 ? "001" : pickOf(tipos_); }
  std::string anyCentro() { return pick(4) == 0 ? "" : variant(pickOf(centros_)); }
};

TEST_F(SaldosRapidos, AgreeWithTheDefinitionOnRandomLedgers) {
  for (int ledger = 0; ledger < 6; ++ledger) {
    const int days = ledger % 2 ? 3 : 25;  // few dates: many entries share one
    const std::vector<Row> rows = randomLedger(250 + 50 * ledger, days);
    store(rows);
    // Index look-ups without limit, with a tight one, and none at all (row by row).
    for (int limite : {1 << 20, 7, 0}) {
      const int antes = ledger::limitarBuscasPorSaldo(limite);
      for (int q = 0; q < 60; ++q) {
        const Row& e = pickOf(rows);
        const std::string nova =
            pick(3) == 0 ? pickOf(rows).dataId : key(1 + pick(days + 1), 1 + pick(400));
        std::string antiga = " ";
        if (const int a = pick(4); a == 1)
          antiga = e.dataId;  // the entry's own row
        else if (a == 2)
          antiga = pickOf(rows).dataId;  // any row
        else if (a == 3)
          antiga = key(1 + pick(days), 999);  // a key no row has
        // Mostly the entry's own codes (as the operations ask), sometimes any codes.
        const bool own = pick(3) != 0;
        SCOPED_TRACE("limite " + std::to_string(limite));
        compare(rows, nova, antiga, own ? e.conta : anyConta(), own ? e.tipo : anyTipo(),
                own ? e.centro.value_or("") : anyCentro(), own ? e.parceiro : pick(6));
        compareAtDate(rows, 1 + pick(days + 1), anyConta(), anyTipo(), anyCentro(), pick(6));
        if (HasFatalFailure()) return;
      }
      ledger::limitarBuscasPorSaldo(antes);
    }
  }
}

// The balances at a moved entry's new place, with its old key left aside, read on a ledger where
// the entry row already stands at the new place while the rows between its old and new place
// still hold the old amount: the result must still be the definition's, on the rows as they stand.
TEST_F(SaldosRapidos, AgreeWhileAMovedEntryAwaitsTheRewrite) {
  for (int round = 0; round < 40; ++round) {
    std::vector<Row> rows = randomLedger(200, 20);
    Row& e = rows[pick(static_cast<int>(rows.size()) / 2)];
    const std::string antiga = e.dataId;
    const int day = std::stoi(antiga.substr(6, 2)) + 1 + pick(10);
    e.dataId = key(day, e.id);
    if (pick(2)) e.valor /= 2;  // a partial settlement also changes the amount
    e.realizado = "S";
    store(rows);
    SCOPED_TRACE("rodada " + std::to_string(round));
    compare(rows, e.dataId, antiga, e.conta, e.tipo, e.centro.value_or(""), e.parceiro);
    if (HasFatalFailure()) return;
  }
}

// A read scope may hold another (the verification and a balance read, say); once both end, the
// connection is out of any transaction and can begin writing.
TEST_F(SaldosRapidos, ReadScopesNest) {
  engine::Connection& db = raw();
  {
    const ledger::LeituraConsistente fora(db);
    const ledger::SerialESaldos s = ledger::ParQrySerialESaldos(db, 0, "", "1", "3", D(2024, 1, 1));
    EXPECT_EQ(s.saldos.global, Currency());
  }
  db.beginLevel();
  db.commitLevel();
}

// Postings across a deep chart, in mixed case, with and without centre and partner, many on one
// date: every returned entry's balances and every stored balance agree with the invariant, and
// the from-scratch recomputation finds nothing to list.
TEST_F(SaldosRapidos, RandomPostingsKeepTheInvariant) {
  engine::Connection& db = raw();
  for (const char* c : {"1.0101.1", "1.0101.1.A", "1.0101.1.A.1", "1.0101.2", "1.03", "2.01.9"}) {
    Sql sql("INSERT INTO Contas (Codigo, DesConta) VALUES (");
    sql.bind(c) << ", 'CONTA')";
    db.execute(sql);
  }
  for (const char* c : {"010101", "0101011", "02011"}) {
    Sql sql("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) VALUES (");
    sql.bind(c) << ", 'CENTRO')";
    db.execute(sql);
  }
  const std::vector<std::string> contas = {"1",          "1.01",         "1.0101",   "1.0101.1",
                                           "1.0101.1.a", "1.0101.1.A.1", "1.0101.2", "1.02",
                                           "1.0201",     "1.03",         "2.01",     "2.01.9"};
  const std::vector<std::string> tipos = {"3", "001", "1.01", "2.02"};
  const std::vector<std::string> centros = {"", "01", "0101", "010101", "0101011", "02", "02011"};
  for (int i = 0; i < 150; ++i) {
    const std::string& tipo = pickOf(tipos);
    const char* valor = tipo[0] == '2' ? "-12.34" : (pick(2) ? "56.785" : "-7.005");
    if (tipo[0] == '1' && valor[0] == '-') valor = "8.50";
    const CLancamento e = post(D(2024, 5, 1 + pick(6)), valor, pickOf(contas), tipo,
                               variant(pickOf(centros)), pick(3) ? 0 : 1 + pick(3));
    // The returned entry keeps the exact sum B + V; its row stores B + V rounded once.
    EXPECT_EQ((e.SaldoGlobal() - M(valor)).cents() + M(valor).cents(),
              scalar("SELECT SaldoGlobal FROM Lancamentos WHERE Id = " + std::to_string(e.Id())));
  }
  for (const OracleDifference& d : recomputeFromScratch(db))
    ADD_FAILURE() << "Id " << d.id << " " << d.column << ": " << d.stored << " != " << d.expected;
  const ledger::ResultadoVerificacao v = ledger::verificarSaldos(db);
  EXPECT_EQ(v.linhas, 150);
  EXPECT_EQ(v.linhasDivergentes, 0);
}

}  // namespace
}  // namespace fluxora::testing

/*
 * Works out ledger balances by brute force from the entry rows, to compare with the stored ones.
 * Both calculations use rows loaded by readLedgerRows, match codes by prefix without regard to
 * case, and leave out rows marked "N". One checks the balances stored on each row, the other sums
 * a single code up to a date.
 */
#include "support/oracle.h"

#include <cctype>

namespace fluxora::testing {

namespace {
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// A plain text prefix: "1.0101" begins with "1.01", a shorter s never matches, and an empty p
// matches everything.
bool beginsWith(const std::string& s, const std::string& p) {
  return lower(s).compare(0, p.size(), lower(p)) == 0 && s.size() >= p.size();
}
}  // namespace

std::vector<OracleDifference> recomputeFromScratch(engine::Connection& db) {
  const std::vector<LedgerRow> rows = readLedgerRows(db);
  static const char* const kColumns[5] = {"SaldoConta", "SaldoRecDesp", "SaldoCentroCusto",
                                          "SaldoParceiroComl", "SaldoGlobal"};
  std::vector<OracleDifference> out;
  for (const LedgerRow& r : rows) {
    int64_t expected[5] = {0, 0, 0, 0, 0};
    for (const LedgerRow& x : rows) {
      // Keys compare as text, and an equal key counts, so a row includes its own amount. An "N"
      // row adds nothing but still has its own balances checked.
      if (x.realizado == "N" || x.key > r.key) continue;
      // The direction matters: a row on "1.01" sums entries of "1.0101", not the reverse.
      if (beginsWith(x.conta, r.conta)) expected[0] += x.valor;
      // Transfers count only towards rows of type "001" itself; a row of a shorter prefix such as
      // "0" leaves them out.
      const bool transfer = lower(x.tipo) == "001";
      if (beginsWith(x.tipo, r.tipo) && (!transfer || lower(r.tipo) == "001"))
        expected[1] += x.valor;
      if (r.hasCentre && x.hasCentre && beginsWith(x.centro, r.centro)) expected[2] += x.valor;
      if (r.hasPartner && x.hasPartner && x.partner == r.partner) expected[3] += x.valor;
      expected[4] += x.valor;
    }
    // One difference per wrong balance, so an empty result means every stored balance agrees.
    for (int k = 0; k < 5; ++k)
      if (expected[k] != r.stored[k]) out.push_back({r.id, kColumns[k], r.stored[k], expected[k]});
  }
  return out;
}

std::vector<LedgerRow> readLedgerRows(engine::Connection& db) {
  std::vector<LedgerRow> rows;
  // The reads below go by position: a change to this column list means renumbering them. There is
  // no ORDER BY, as the sums do not depend on row order.
  auto cur = db.open(engine::Sql(
      "SELECT DataId, Data, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, "
      "Realizado, Id, SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, "
      "Historico, Documento FROM Lancamentos"));
  while (cur->next()) {
    LedgerRow r;
    r.id = cur->integer(8);
    for (int k = 0; k < 5; ++k) r.stored[k] = cur->integer(9 + k);
    r.key = cur->text(0);
    r.date = cur->text(1);
    r.conta = cur->text(2);
    r.tipo = cur->text(3);
    r.hasCentre = !cur->isNull(4);
    r.centro = r.hasCentre ? cur->text(4) : "";
    r.hasPartner = !cur->isNull(5);
    r.partner = r.hasPartner ? cur->integer(5) : 0;
    r.valor = cur->integer(6);
    r.realizado = cur->text(7);
    r.historico = cur->text(14);
    r.documento = cur->isNull(15) ? "" : cur->text(15);
    rows.push_back(r);
  }
  return rows;
}

int64_t balanceAtEndOf(const std::vector<LedgerRow>& rows, OracleDimension dim,
                       const std::string& code, const std::string& isoDate, bool ownCodeOnly) {
  auto matches = [&](const std::string& rowCode) {
    return ownCodeOnly ? lower(rowCode) == lower(code) : beginsWith(rowCode, code);
  };
  int64_t sum = 0;
  for (const LedgerRow& x : rows) {
    // Dates compare as text, which works for ISO order, and the given day itself is included.
    if (x.realizado == "N" || x.date > isoDate) continue;
    bool in = false;
    switch (dim) {
      case OracleDimension::account:
        in = matches(x.conta);
        break;
      case OracleDimension::type:
        in = matches(x.tipo) && (lower(x.tipo) != "001" || lower(code) == "001");
        break;
      case OracleDimension::centre:
        in = x.hasCentre && matches(x.centro);
        break;
      // The partner number is compared as decimal text, so "7" matches 7 but "07" does not.
      case OracleDimension::partner:
        in = x.hasPartner && std::to_string(x.partner) == code;
        break;
      case OracleDimension::global:
        in = true;
        break;
    }
    if (in) sum += x.valor;
  }
  return sum;
}

}  // namespace fluxora::testing

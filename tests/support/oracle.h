// An independent recomputation of every running balance by its definition, summing over the
// whole history for each row (quadratic; for ledgers of a few hundred rows).
#pragma once

#include <string>
#include <vector>

#include "frame/engine.h"

namespace fluxora::testing {

struct OracleDifference {
  int64_t id;
  std::string column;
  int64_t stored, expected;
};

// Every stored balance that differs from its definition.
std::vector<OracleDifference> recomputeFromScratch(engine::Connection& db);

// A row of Lancamentos as the definitions read it, with its stored balances.
struct LedgerRow {
  int64_t id = 0;
  std::string key, date, conta, tipo, centro, realizado;  // date as "YYYY-MM-DD"
  std::string historico, documento;
  bool hasCentre = false, hasPartner = false;
  int64_t partner = 0, valor = 0;
  int64_t stored[5] =
      {};  // SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal
};
std::vector<LedgerRow> readLedgerRows(engine::Connection& db);

enum class OracleDimension { account, type, centre, partner, global };

// The balance of `code` in `dim` at the end of the day `isoDate`, by definition: the sum of the
// rows dated up to that day that are not settled as not realised and whose code begins with
// `code` (case-insensitively; a row of type exactly "001" only under "001"; a partner by its Id
// in decimal digits; every row for the global dimension). With `ownCodeOnly`, the rows of exactly
// `code`.
int64_t balanceAtEndOf(const std::vector<LedgerRow>& rows, OracleDimension dim,
                       const std::string& code, const std::string& isoDate,
                       bool ownCodeOnly = false);

}  // namespace fluxora::testing

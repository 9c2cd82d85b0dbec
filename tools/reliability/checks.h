// The checks after a stress run, on the database file as the workstations left it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ledger_model.h"

namespace fluxora::reliability {

struct CheckResult {
  explicit CheckResult(std::string n) : name(std::move(n)) {}
  std::string name;
  bool ok = true;
  std::string figure;                 // what was checked, in numbers
  std::vector<std::string> problems;  // the first differences found
};

struct LedgerFigures {
  int64_t entries = 0, historyRows = 0, transfers = 0, counterEntries = 0, serial = 0;
};

// Runs every check: the tool's from-scratch recomputation (`fluxora verificar`), the engine's
// integrity check, an independent recomputation of every balance, the history rows of every
// committed operation, the ids and the serial, whole transfers, and the state every committed
// operation left on its entries.
std::vector<CheckResult> checkLedger(const std::string& binary, const std::string& db,
                                     const LedgerModel& model, LedgerFigures& figures);

}  // namespace fluxora::reliability

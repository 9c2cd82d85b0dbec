// The register: entries in ledger order with their amounts and a running balance.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "fluxora/datetime.h"
#include "frame/engine.h"

namespace fluxora::cli {

struct RegisterFilter {
  std::string conta;  // account code; its sub-accounts are included ("" for every account)
  std::optional<DateTime> de, ate;
};

// Prints the entries that pass the filter; the running balance is that of the filter's account
// (with its sub-accounts), or the global balance without one. Returns the rows printed.
int printRegister(engine::Connection& db, const RegisterFilter& filter, std::FILE* out);

}  // namespace fluxora::cli

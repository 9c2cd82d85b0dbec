// The register: entries in ledger order with their amounts and a running balance, as a table of
// the output layer (saida.h).
#pragma once

#include <optional>
#include <string>

#include "comum/saida.h"
#include "fluxora/datetime.h"
#include "interno/banco.h"

namespace fluxora::cli {

struct RegisterFilter {
  std::string conta;  // account code; its sub-accounts are included ("" for every account)
  std::optional<DateTime> de, ate;
};

struct Register {
  comum::Tabela tabela;
  size_t lancamentos = 0;  // entry rows (the opening balance row is not one)
};

// The entries that pass the filter; the running balance is that of the filter's account (with
// its sub-accounts), or the global balance without one; a settled-as-not-realised row shows its
// amount but does not count. With `de`, the first row is the balance before that day ("saldo
// anterior").
Register lerRegister(engine::Connection& db, const RegisterFilter& filter);

}  // namespace fluxora::cli

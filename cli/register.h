// The register: entries in ledger order with their amounts and a running balance, as a table of
// the output layer (saida.h).
#pragma once

#include <optional>
#include <string>

#include "comum/saida.h"
#include "fluxora/datetime.h"
#include "interno/banco.h"
#include "interno/relatorios.h"

namespace fluxora::cli {

struct RegisterFilter {
  std::string conta;  // account code; its sub-accounts are included ("" for every account)
  std::optional<DateTime> de, ate;
  reports::FiltroDeLinhas linhas;  // the other filters; their `hoje` also marks overdue rows
  reports::OrdemDoRazao ordem = reports::OrdemDoRazao::data;
  int nivel = 0;  // codes shown at most this deep (0: as they are)
};

struct Register {
  comum::Tabela tabela;
  size_t lancamentos = 0;  // entry rows (the opening balance row is not one)
};

// The entries that pass the filter; the running balance is that of the filter's account (with
// its sub-accounts), or the global balance without one, or with other filters the balance of the
// rows listed; a settled-as-not-realised row shows its amount but does not count. With `de`, the
// first row is the balance before that day ("saldo anterior"). Rows still forecast and dated
// before `linhas.hoje` stand out as overdue.
Register lerRegister(engine::Connection& db, const RegisterFilter& filter);

}  // namespace fluxora::cli

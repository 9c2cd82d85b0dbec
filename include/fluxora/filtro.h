// FiltroDeLeitura: what the filtered reads of the facade (Saldos, Razao) show of the ledger's
// rows.
#pragma once

#include <cstdint>
#include <string>

#include "fluxora/datetime.h"

namespace fluxora {

// What the filtered reads show of the rows beyond their own code: each member left empty (0, the
// zero date) lets every row through. A filtered read's balances are those of the rows it lets
// through (summed from the history, since no stored running balance holds them).
struct FiltroDeLeitura {
  std::string conta, tipo, centro;  // a code, with its sub-codes
  int32_t parceiro = 0;             // a partner's Id
  // "previsto", "realizado", "nao-realizado", "vencido" (a forecast still open, dated before
  // `hoje`) or "estornado"
  std::string situacao;
  std::string texto;  // held by the history or the document, case and accents aside
  DateTime hoje;      // the zero date: today
};

}  // namespace fluxora

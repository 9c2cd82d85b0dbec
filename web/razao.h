// The register as the web face shows it: the entries of one code of a dimension (with its
// sub-codes) in ledger order, filtered by period and state, a page at a time, each with the
// running balance of that code after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "interno/banco.h"
#include "interno/relatorios.h"

namespace fluxora::web {

using ledger::DimensaoDoSaldo;
using LinhaDoRazao = reports::LinhaDoRazao;

struct FiltroDoRazao {
  DimensaoDoSaldo dimensao = DimensaoDoSaldo::global;
  std::string codigo;  // with its sub-codes; a partner's Id; ignored for the global dimension
  std::optional<DateTime> de, ate;
  std::string situacao;  // "" every state, or one of "?", "S", "N", "E"
  int pagina = 1;        // from 1
  int porPagina = 50;
};

struct Razao {
  Currency saldoAnterior;  // the balance before the page's first row
  Currency saldoFinal;     // the balance after the last row of the period shown
  std::vector<LinhaDoRazao> linhas;
  int64_t total = 0;  // rows of every page
  int paginas = 1;
};

// The page of rows of the filter's code, read by the library's register reader
// (reports::LeitorDoRazao). Without a state filter only the period's rows are read, the balance
// before it coming from the stored running balances, and the running balance is the code's. With
// a state filter it is the running balance of the rows of that state alone, from their sum before
// the period; a row settled as not realised counts in no balance. Raises error 5 with a
// Portuguese message for a partner code that is not a number.
Razao lerRazao(engine::Connection& db, const FiltroDoRazao& f);

}  // namespace fluxora::web

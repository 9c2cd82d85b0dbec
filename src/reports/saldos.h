// The balance tree at the end of a day: each code of a dimension with the balance of its own rows
// and of its whole subtree, read from the stored running balances.
#pragma once

#include <string>
#include <vector>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "frame/engine.h"
#include "ledger/saldos.h"
#include "reports/razao.h"

namespace fluxora::reports {

struct OpcoesSaldos {
  DateTime data;
  ledger::DimensaoDoSaldo dimensao = ledger::DimensaoDoSaldo::conta;
  int nivel = 0;  // the deepest level listed (1: codes under no other); 0 lists every level
};

struct SaldoDeCodigo {
  std::string codigo, nome, situacao;  // as in Codigo (cadastros.h)
  int nivel = 1;
  Currency proprio;  // the counting rows of exactly this code
  Currency saldo;    // the counting rows of the code and every code that begins with it
};

struct ArvoreDeSaldos {
  std::vector<SaldoDeCodigo> codigos;  // in code order, parents before their sub-codes
  Currency global;                     // the balance of every counting row (that passes the filter)
};

// The tree at the end of `o.data`, from one consistent read: each balance is the library's
// balance at the end of the day (ledger::saldoAoFimDoDia), so rows settled as not realised do
// not count and the transfer type counts only under itself. The cost follows the number of codes;
// with a row filter `linhas` the balances are instead sums of the rows up to that day that pass
// it, and a code of the tree's own dimension in it limits the tree to that code's subtree.
ArvoreDeSaldos calcularSaldos(engine::Connection& db, const OpcoesSaldos& o,
                              const FiltroDeLinhas& linhas = {});

}  // namespace fluxora::reports

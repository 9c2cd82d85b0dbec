// Which rows of Lancamentos share the balances of an entry, as assignments of one update: a row
// belongs to a dimension of the entry when its code is a prefix of the entry's code (equal codes
// included, compared without regard to case), to the partner dimension when it has the same
// partner, and every row belongs to the global dimension. A type of exactly "001" takes only rows
// of type exactly "001".
#pragma once

#include "frame/engine.h"
#include "ledger/saldos.h"

namespace fluxora::ledger {

// "SaldoConta = SaldoConta + CASE WHEN <the row belongs> THEN <valor> ELSE 0 END, ...,
// SaldoGlobal = SaldoGlobal + <valor>": adds the expression `valor` (repeated, with its bound
// values, in each column) to every balance of a dimension of `d` the row belongs to, in the
// order SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal. A missing
// centre or partner leaves its column out.
engine::Sql acrescimosNasDimensoes(const Dimensoes& d, const engine::Sql& valor);

}  // namespace fluxora::ledger

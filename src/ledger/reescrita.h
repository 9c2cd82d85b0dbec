// The rewrite of the other rows' running balances when an entry already in the ledger changes
// its date (and with it its key) or its amount, and the calendar arithmetic it rests on.
#pragma once

#include <cstdint>

#include "fluxora/datetime.h"
#include "fluxora/lancamento.h"
#include "fluxora/variant.h"
#include "frame/engine.h"

namespace fluxora::ledger {

// An entry's date value as a date: empty is the zero date, a number counts whole days from it;
// anything that does not read as a date raises the platform's type mismatch (13).
DateTime dataDoLancamento(const Variant& v);
// Whole calendar days from `de` to `ate` (time of day ignored); raises as dataDoLancamento.
int64_t diasEntre(const Variant& de, const Variant& ate);

// The assignments of the one update that rewrites the balances of the rows the caller selects
// when entry `o` (its state before the change) becomes `n` (same codes; new date, key or
// amount). Moved later, it expects the rows keyed after o's key other than n's; otherwise the
// rows keyed after n's key. Each balance of a dimension the row shares with the entry, and its
// SaldoGlobal, gains what the entry's move changes there (amounts rounded to two decimals):
//   moved later:   -vO between the two keys, vN - vO after n's key;
//   moved earlier: +vN between the two keys, vN - vO after o's key;
//   same day:      vN - vO after the key.
// The centre (partner) column is rewritten only when the entry has a centre (partner).
// A failure is stamped "em Fluxora.MontaCriteriosParaAtualizarSaldos".
engine::Sql MontaCriteriosParaAtualizarSaldos(const CLancamento& n, const CLancamento& o);

}  // namespace fluxora::ledger

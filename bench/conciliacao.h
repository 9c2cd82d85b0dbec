// The bank reconciliation: a statement of 10,000 lines against 100,000 open forecasts of its
// account, imported, matched (every line's proposals, by look-ups in the forecasts indexed by
// amount and day) and applied.
#pragma once

#include <string>
#include <vector>

namespace fluxora::bench {

// Prints the figures on ledgers built in `dir` (the quick run: 1,000 lines, 10,000 forecasts)
// and adds its verdicts to `metas`.
void conciliacao(const std::string& dir, bool quick, std::vector<std::string>& metas);

}  // namespace fluxora::bench

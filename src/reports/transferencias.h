// The transfers between the company's own accounts: both halves of each, as they stand.
#pragma once

#include <optional>
#include <vector>

#include "fluxora/datetime.h"
#include "frame/engine.h"
#include "reports/razao.h"

namespace fluxora::reports {

struct TransferenciaLida {
  LinhaDoRazao saida, entrada;  // the outgoing and the incoming half (their balances unset)
};

// The transfers whose outgoing half is dated from `de` to `ate` (each optional, both included),
// in the ledger order of that half, from one consistent read: settled and reversed ones too, in
// the state their halves are in. A transfer whose halves were deleted is not one any more.
std::vector<TransferenciaLida> lerTransferencias(engine::Connection& db, std::optional<DateTime> de,
                                                 std::optional<DateTime> ate);

}  // namespace fluxora::reports

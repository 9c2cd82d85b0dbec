// An independent recomputation of every running balance by its definition, summing over the
// whole history for each row (quadratic; for ledgers of a few hundred rows).
#pragma once

#include <string>
#include <vector>

#include "frame/engine.h"

namespace fluxora::testing {

struct OracleDifference {
  int64_t id;
  std::string column;
  int64_t stored, expected;
};

// Every stored balance that differs from its definition.
std::vector<OracleDifference> recomputeFromScratch(engine::Connection& db);

}  // namespace fluxora::testing

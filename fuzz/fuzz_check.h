// The fuzz targets' assertion: a broken property stops the run, so libFuzzer keeps the input.
#pragma once

#include <cstdlib>

namespace fluxora::fuzzing {

inline void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace fluxora::fuzzing

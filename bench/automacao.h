// The automation interface's round trip: a request line answered by `fluxora run`'s dispatcher
// (read, operation, response written), and the JSON reading and writing alone.
#pragma once

#include <string>

namespace fluxora::bench {

// Prints the figures of the round trip on a ledger built in `dir`; `quick` takes fewer samples.
// Returns a posting's request against the bare transaction of the same writes.
double automacao(const std::string& dir, bool quick);

}  // namespace fluxora::bench

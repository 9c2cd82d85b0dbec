// The tool's JSON output as the tests read it.
#pragma once

#include <string>
#include <vector>

#include "comum/json.h"

namespace fluxora::testing {

// The JSON text `texto`, read; fails the test (and gives null) when it is not JSON.
json::Value jsonLido(const std::string& texto);

// What `fluxora ARGS` writes on standard output, read as JSON; fails the test when the tool
// fails.
json::Value jsonDaFerramenta(const std::vector<std::string>& args);

}  // namespace fluxora::testing

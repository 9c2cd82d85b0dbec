/*
 * Runs the tool and parses its output as JSON; the checks are non-fatal, so after a bad exit code
 * or bad text the caller still gets a value.
 */
#include "support/json_da_ferramenta.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/tool.h"

namespace fluxora::testing {

json::Value jsonLido(const std::string& texto) {
  std::string erro;
  const std::optional<json::Value> v = json::parse(texto, erro);
  EXPECT_TRUE(v) << erro << ": " << texto;
  return v.value_or(json::Value());
}

json::Value jsonDaFerramenta(const std::vector<std::string>& args) {
  const ToolResult r = runTool(args);
  EXPECT_EQ(r.exitCode, 0) << args.front() << ": " << r.err;
  return jsonLido(r.out);
}

}  // namespace fluxora::testing

// Runs the `fluxora` executable as a subprocess, as a host or a person would.
#pragma once

#include <string>
#include <vector>

namespace fluxora::testing {

struct ToolResult {
  int exitCode = -1;
  std::string out, err;
  std::vector<std::string> lines() const;  // standard output split into lines
};

// Runs `fluxora ARGS` with `input` on standard input and `env` ("NAME=value") added to the
// environment.
ToolResult runTool(const std::vector<std::string>& args, const std::string& input = "",
                   const std::vector<std::string>& env = {});

}  // namespace fluxora::testing

// Runs the `fluxora` executable as a subprocess, as a host or a person would: in a session of its
// own, so that it has no terminal unless the run gives it one.
#pragma once

#include <string>
#include <vector>

namespace fluxora::testing {

struct ToolResult {
  int exitCode = -1;
  std::string out, err;
  std::string terminal;       // what the tool wrote on its terminal (prompts), when it had one
  bool terminalEcho = false;  // whether the terminal echoes typing once the tool is gone
  std::vector<std::string> lines() const;  // standard output split into lines
};

struct ToolRun {
  std::string program = FLUXORA_BINARY;  // what runs: the tool, or a shell running a session
  std::vector<std::string> args;
  std::string input;  // standard input
  // Changes to the environment, applied in turn: "NAME=value" sets, "NAME" alone removes.
  std::vector<std::string> env;
  // With lines here the tool runs at a pseudo-terminal of its own: each line is typed, without
  // its line feed, once the tool has asked for it (a prompt ending in ": ").
  std::vector<std::string> typed;
  // Standard input, standard output: at that terminal too (what the tool writes there is then in
  // `terminal`), as when a person runs it by hand. Either gives the tool the terminal.
  bool inputAtTerminal = false, outputAtTerminal = false;
  std::string cwd;  // the working directory ("" for the test's own)
};

ToolResult runTool(const ToolRun& run);

// Runs `fluxora ARGS` with `input` on standard input and `env` added to the environment.
ToolResult runTool(const std::vector<std::string>& args, const std::string& input = "",
                   const std::vector<std::string>& env = {});

}  // namespace fluxora::testing

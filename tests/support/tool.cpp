#include "support/tool.h"

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/ledger_fixture.h"

namespace fluxora::testing {

namespace {
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

std::vector<std::string> ToolResult::lines() const {
  std::vector<std::string> v;
  std::stringstream ss(out);
  for (std::string l; std::getline(ss, l);) v.push_back(l);
  return v;
}

ToolResult runTool(const std::vector<std::string>& args, const std::string& input,
                   const std::vector<std::string>& env) {
  TempDir io;
  {
    std::ofstream in(io.file("in"), std::ios::binary);
    in << input;
  }
  std::string cmd = "env";
  for (const auto& e : env) cmd += " " + quoted(e);
  cmd += " " + quoted(FLUXORA_BINARY);
  for (const auto& a : args) cmd += " " + quoted(a);
  cmd += " < " + quoted(io.file("in")) + " > " + quoted(io.file("out")) + " 2> " +
         quoted(io.file("err"));
  ToolResult r;
  const int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(io.file("out"));
  r.err = slurp(io.file("err"));
  return r;
}

}  // namespace fluxora::testing

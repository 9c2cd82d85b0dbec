// The host tool's commands: each registers itself under its name.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fluxora::cli {

struct Command {
  const char* name;
  const char* usage;    // arguments, as shown in the help
  const char* summary;  // one line
  std::function<int(const std::vector<std::string>& args)> run;
};

// Registers a command; used from static objects in each command's file.
struct RegisterCommand {
  explicit RegisterCommand(Command c);
};

int runCommand(int argc, char** argv);

}  // namespace fluxora::cli

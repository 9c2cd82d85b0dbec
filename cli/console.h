// Console helpers of the host tool: options, credentials and money formatting.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/fluxora.h"
#include "frame/engine.h"

namespace fluxora::cli {

// "--name value" options and "--flag" switches after the positional arguments.
struct Options {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  bool has(const std::string& name) const { return values.count(name) != 0; }
  std::string get(const std::string& name, const std::string& def = "") const;
};
// `flags` lists the options that take no value.
Options parseOptions(const std::vector<std::string>& args,
                     const std::vector<std::string>& flags = {});

// A secret from the environment variable `envName`, or typed at the terminal without echo.
// Raises when neither is available (no terminal).
std::string secret(const char* envName, const char* prompt);
// The login from FLUXORA_USUARIO, or typed at the terminal.
std::string login();
// Logs in on `db` with the credentials of the environment or the terminal.
void logInFromConsole(Fluxora& fx, const std::string& db);

// A direct engine connection for the tool's own maintenance commands.
std::unique_ptr<engine::Connection> openForMaintenance(const std::string& path,
                                                       bool create = false);

// "1.234,56" style for people (the automation interface keeps plain decimals).
std::string moneyBr(Currency c);
DateTime requireDate(const std::string& text, const char* what);
Currency requireAmount(const std::string& text, const char* what);

}  // namespace fluxora::cli

/*
 * Keeps a table of commands by name and runs the one that the first argument picks.
 * RegisterCommand objects fill the table during static initialisation, so it must be complete
 * before runCommand looks anything up. What a command returns becomes the result; an exception
 * becomes a message on standard error and the result 1.
 */
#include "commands.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "fluxora/errors.h"

namespace fluxora::cli {

namespace {
std::map<std::string, Command>& registry() {
  // A local static is built on first use, so registering works whatever order the files' static
  // objects are initialised in.
  static std::map<std::string, Command> r;
  return r;
}

int usage() {
  std::fprintf(stderr, "Uso: fluxora COMANDO [ARGUMENTOS]\n\nComandos:\n");
  for (const auto& [name, c] : registry())
    std::fprintf(stderr, "  %-10s %-34s %s\n", name.c_str(), c.usage, c.summary);
  std::fprintf(stderr,
               "\nCredenciais: FLUXORA_USUARIO e FLUXORA_SENHA (ou digitadas sem eco).\n"
               "Senha do banco de dados: FLUXORA_DB_PASSWORD ou FLUXORA_DB_PASSWORD_FILE.\n");
  return 2;
}
}  // namespace

RegisterCommand::RegisterCommand(Command c) {
  // A second command of the same name replaces the first.
  registry()[c.name] = std::move(c);
}

int runCommand(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "ajuda") == 0)
    return usage();
  auto it = registry().find(argv[1]);
  if (it == registry().end()) {
    std::fprintf(stderr, "fluxora: comando desconhecido '%s'\n\n", argv[1]);
    return usage();
  }
  // May be empty, but the range is valid, as argc is at least 2 here.
  std::vector<std::string> args(argv + 2, argv + argc);
  try {
    return it->second.run(args);
  } catch (const FluxoraError& e) {
    std::fprintf(stderr, "fluxora: %s (erro %d, %s)\n", e.descricao().c_str(), e.numero(),
                 e.origem().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fluxora: %s\n", e.what());
    return 1;
  }
}

}  // namespace fluxora::cli

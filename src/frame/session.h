// The connection state of the calling thread: its open database and logged-in user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/engine.h"

namespace fluxora {

struct Session {
  std::unique_ptr<engine::Connection> db;  // none until InicializarFX succeeds
  int32_t userId = 0;
  std::string userName;
  int pointer = 0;  // the mouse pointer the library last set (for the message box)
};

// The calling thread's state; every Fluxora object of the thread shares it.
Session& threadSession();
// The initialisation check: the thread's open database, or RaiseError(numero,
// "Componente do Fluxora não inicializado.").
engine::Connection& requireDatabase(int32_t numero);
// Closes the thread's database, ignoring any failure.
void CloseDatabase() noexcept;

// The database password setting: FLUXORA_DB_PASSWORD, or the first line of the file named by
// FLUXORA_DB_PASSWORD_FILE (which must not be readable by group or others); another `variable`
// reads that one and its _FILE form. Empty means a plain file (on a server: libpq's own
// password sources). The value is never logged or shown.
std::string databasePasswordSetting(const std::string& variable = "FLUXORA_DB_PASSWORD");
// True when `variable` or its _FILE form is set.
bool isSet(const std::string& variable);

// How the library opens the database `target` (a file path or a server URI) with its settings:
// the database password, and on a server the role hosts' queries run under
// (FLUXORA_DB_READ_ROLE, "fluxora_leitura" when unset); on either engine the time limit of hosts'
// queries in milliseconds (FLUXORA_DB_QUERY_TIMEOUT_MS, 30000 when unset) and the size of their
// answers in MiB (FLUXORA_DB_QUERY_MAX_MB, 64 when unset).
engine::OpenOptions databaseOptions(const std::string& target,
                                    const std::string& passwordVariable = "FLUXORA_DB_PASSWORD");

}  // namespace fluxora

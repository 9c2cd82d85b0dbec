// The connection state of the calling thread: its open database and logged-in user.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/engine.h"

namespace fluxora {

// A host's cursor open on the thread's database. Its reader lives on the connection and is
// released on the connection's thread only: by the host's release of the cursor there, when the
// connection closes, or, once its host let it go on another thread (a garbage collector's),
// at this thread's next call.
struct CursorAberto {
  std::unique_ptr<engine::Cursor> leitor;  // none once released or its connection closed
  std::atomic<bool> abandonado{false};
};

struct Session {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();  // the cursors' readers go before the connection

  std::unique_ptr<engine::Connection> db;  // none until InicializarFX succeeds
  int32_t userId = 0;
  std::string userName;
  int pointer = 0;  // the mouse pointer the library last set (for the message box)
  std::vector<std::shared_ptr<CursorAberto>> cursores;  // the host's cursors open on `db`
  bool emOperacao = false;        // a facade operation is running on the thread
  bool fecharAoTerminar = false;  // a Fluxora object was released while it ran
};

// The calling thread's state; every Fluxora object of the thread shares it.
Session& threadSession();
// The initialisation check: the thread's open database, or RaiseError(numero,
// "Componente do Fluxora não inicializado.").
engine::Connection& requireDatabase(int32_t numero);
// Closes the thread's database, ignoring any failure; the host's cursors on it end.
void CloseDatabase() noexcept;

// Keeps `leitor`, a reader of the thread's database, as a host's cursor.
std::shared_ptr<CursorAberto> registrarCursor(std::unique_ptr<engine::Cursor> leitor);
// Releases the reader of the thread's cursor `c` (a host releasing it on this thread).
void liberarCursor(const std::shared_ptr<CursorAberto>& c) noexcept;
// Releases the readers of the cursors that their hosts let go on other threads.
void recolherCursores() noexcept;

// The frame of a facade operation, for its life: the thread is marked as running it, the
// message box text of the previous operation is forgotten and the cursors let go on other
// threads are released. The library calls the host's
// callbacks in the middle of its operations, with a transaction open; an operation the host
// calls from inside one would run in that transaction and report what its rollback undoes, so
// it is refused: raised with `numero`, the source `carimbo` and the class Validacao.
class OperacaoDaFachada {
 public:
  OperacaoDaFachada(int32_t numero, const char* carimbo);
  ~OperacaoDaFachada();
  OperacaoDaFachada(const OperacaoDaFachada&) = delete;
  OperacaoDaFachada& operator=(const OperacaoDaFachada&) = delete;
};
// The refusal of OperacaoDaFachada alone, for a call that uses the connection without being an
// operation of its own (a row of a host's cursor).
void exigirForaDeOperacao(int32_t numero, const char* carimbo);
// The release of a Fluxora object: closes the thread's database, or, when it comes from inside
// an operation (a host callback releasing an object), once that operation has ended.
void liberarFachada() noexcept;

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
// The same with `password` in place of the database password setting.
engine::OpenOptions databaseOptionsWithPassword(const std::string& target, std::string password);

}  // namespace fluxora

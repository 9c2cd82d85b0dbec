// The database engine interface: the few operations the library needs from an engine, behind
// which the engine's own API stays. Two engines implement it: SQLite (a database file, through
// SQLCipher) and PostgreSQL (a server shared by workstations on many machines). Statements use
// "?" placeholders and SQL both engines read the same way; every value is bound, never pasted
// into the text. Engine failures are raised as FluxoraError with the engine's result code (for
// the server, the number its SQLSTATE class maps to) and message and an empty source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fluxora/errors.h"

namespace fluxora::engine {

// A bound or read value: NULL, integer, real, flag or text. Cursors read flags back as the
// integers 0 and 1, as the file stores them.
using Value = std::variant<std::monostate, int64_t, double, bool, std::string>;
using Params = std::vector<Value>;

inline Value nullValue() {
  return std::monostate{};
}
inline bool isNull(const Value& v) {
  return std::holds_alternative<std::monostate>(v);
}
// A result value read as a cursor's integer() and text() read it: null is 0 and "", a number's
// text its digits.
int64_t integerOf(const Value& v);
std::string textOf(const Value& v);

// A statement text with its bound values, built piece by piece so that optional parts of a
// statement keep their values in step with their placeholders.
class Sql {
 public:
  Sql() = default;
  explicit Sql(std::string_view text) : text_(text) {}
  Sql& operator<<(std::string_view fragment) {
    text_ += fragment;
    return *this;
  }
  // Appends "?" and binds `v` to it.
  Sql& bind(Value v) {
    text_ += '?';
    params_.push_back(std::move(v));
    return *this;
  }
  // Appends "(?, ?, ...)" binding each value in turn.
  Sql& values(std::initializer_list<Value> vs) {
    text_ += '(';
    for (const Value& v : vs) {
      if (text_.back() != '(') text_ += ", ";
      bind(v);
    }
    text_ += ')';
    return *this;
  }
  Sql& append(const Sql& other) {
    text_ += other.text_;
    params_.insert(params_.end(), other.params_.begin(), other.params_.end());
    return *this;
  }
  const std::string& text() const { return text_; }
  const Params& params() const { return params_; }
  // Marks a statement whose best plan does not depend on its values (a look-up by a key and a
  // bound, a write of rows chosen by their keys): an engine that plans statements for their
  // values may plan it once. Range writes over the ledger (the shifts) are not so marked.
  Sql& planOnce() {
    planOnce_ = true;
    return *this;
  }
  bool plannedOnce() const { return planOnce_; }

 private:
  std::string text_;
  Params params_;
  bool planOnce_ = false;
};

struct Column {
  std::string name;
  std::string declType;  // the column's declared type (CURRENCY, DATE...), empty for expressions
};

// One prepared statement being read row by row; finalized when destroyed.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // Advances to the next row; false at the end.
  virtual bool next() = 0;
  virtual int columnCount() const = 0;
  virtual Column column(int i) const = 0;
  virtual Value value(int i) const = 0;
  virtual bool isNull(int i) const = 0;
  virtual int64_t integer(int i) const = 0;
  virtual std::string text(int i) const = 0;
};

struct ResultSet {
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
};

// One statement of a batch (Connection::runBatch), and what came of it.
struct Batched {
  Sql sql;
  bool query = false;                   // a query: its rows are kept
  int64_t changed = 0;                  // the rows it inserted, updated or deleted
  ResultSet rows;                       // a query's rows (columns by the engine's own names)
  std::optional<FluxoraError> failure;  // its own, or, not run, the one that stopped the batch
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Runs one statement that returns no rows; returns the number of rows it inserted, updated
  // or deleted. Any failure raises and leaves no partial change of that statement.
  virtual int64_t execute(const Sql& sql) = 0;
  // Opens a statement for reading row by row.
  virtual std::unique_ptr<Cursor> open(const Sql& sql) = 0;
  // Reads every row of a query.
  ResultSet query(const Sql& sql);
  // Runs the statements of `batch` in order, each as if run alone, and keeps what came of each:
  // on a server they travel together, in one round trip; a file runs them one after the other
  // (outside a transaction in one read). Once one fails, those after it are not run and carry
  // its failure; inside a transaction the transaction is then to be rolled back, as after any
  // failure. Raises only when the connection itself fails.
  virtual void runBatch(std::vector<Batched>& batch);
  // Reads a host's query, refusing anything that is not one read-only statement: a write, a
  // second statement, ATTACH, PRAGMA, transaction control, functions with side effects.
  virtual ResultSet queryReadOnly(const std::string& sql) = 0;
  // Opens a host's query, refused as queryReadOnly refuses, for reading row by row: the rows
  // come a few at a time, so that memory stays flat however many there are, and they are those
  // of the moment it was opened. Any other statement on the connection before its end first
  // reads the rest of its rows into it (the connection reads one statement at a time); when the
  // connection closes, its next() raises.
  virtual std::unique_ptr<Cursor> openReadOnly(const std::string& sql) = 0;

  // Transaction levels: the outermost begins as the single writer of the ledger (so the
  // operation never fails later because it read before it wrote, and reads inside it see every
  // committed write), inner levels are savepoints.
  virtual void beginLevel() = 0;
  // Begins the outermost level as beginLevel does and, where that costs no round trip of its own
  // (on a server), runs `batch` once the writer's lock is had, in the same trip; returns whether
  // it ran `batch`. A failure of `batch` is the batch's; one of the beginning raises, as
  // beginLevel's.
  virtual bool beginLevelWith(std::vector<Batched>& batch);
  // True when beginLevelWith runs a batch (so that one is worth making beforehand).
  virtual bool beginCarriesBatch() const { return false; }
  virtual void commitLevel() = 0;
  virtual void rollbackLevel() = 0;
  virtual int depth() const = 0;

  // One read state for the statements until the matching endSnapshot, when no transaction is
  // open (inside one the statements already read one state). Scopes nest.
  virtual void beginSnapshot() = 0;
  virtual void endSnapshot() noexcept = 0;

  // The query whose one value marks the committed state the statements after it read (outside a
  // transaction; on a file, inside a read scope or batch it is that read's state).
  virtual Sql stateMarkQuery() const = 0;
  // Inside the outermost transaction: true when no other connection committed anything between
  // the state marked `mark` and the start of the transaction, so that whatever was read from the
  // marked state still holds for the transaction's writes. False when unsure.
  virtual bool unchangedSince(const std::string& mark) = 0;

  // The least text that sorts after every text beginning with `prefix`, as the engine compares
  // texts (without regard to case): codes under C lie between C and it.
  virtual std::string prefixEnd(const std::string& prefix) const = 0;

  enum class Kind { File, Server };
  virtual Kind kind() const = 0;
};

// Statements gathered for Connection::runBatch, each read back by its place in the batch.
class Batch {
 public:
  explicit Batch(Connection& db) : db_(db) {}
  // Adds a statement that returns no rows, or a query; returns its place.
  size_t add(Sql sql);
  size_t addQuery(Sql sql);
  bool empty() const { return items_.empty(); }
  // Runs the statements added (once).
  void run();
  // Begins the connection's outermost level (Connection::beginLevelWith), running the statements
  // with it where that costs nothing more.
  void runWithBegin();
  bool ran() const { return ran_; }
  // What statement `i` changed, or its rows; both raise its failure.
  int64_t changed(size_t i) const;
  const ResultSet& rows(size_t i) const;

 private:
  const Batched& item(size_t i) const;
  Connection& db_;
  std::vector<Batched> items_;
  bool ran_ = false;
};

struct OpenOptions {
  std::string path;      // a file path, or a postgresql:// (postgres://) connection URI
  std::string password;  // file: empty for a plain, unencrypted file; server: the role's password
                         // (empty: the URI's, PGPASSWORD or ~/.pgpass)
  bool create = false;   // a new ledger: a new file (refused when it exists), or an existing,
                         // empty server database (refused when it holds the ledger's tables)
  int busyTimeoutMs = 5000;
  int hostQueryTimeoutMs = 30000;            // how long a host's query may run
  size_t hostAnswerMaxBytes = 64u << 20;     // the largest answer of a host's query (see below)
  std::string readRole = "fluxora_leitura";  // server: the role a host's query runs under
};

// True when `target` names a server (postgresql:// or postgres://) rather than a file.
bool isServerUri(std::string_view target);
// `target` as it may be shown: a URI without its credentials (everything between "//" and the
// last "@" before the host) and without a password= parameter; a path unchanged.
std::string shownTarget(std::string_view target);
// What is wrong in a connection URI that the client library would read as something else and
// quote back, password and all, in its messages: a "%" that encodes nothing, an "@", "/", "?",
// "#" not encoded in the credentials. nullopt when nothing is.
std::optional<std::string> uriFault(std::string_view target);
// `text`, a message of the client library about `target`, with every password the URI or the
// setting `password` carries replaced by "***".
std::string redactedMessage(std::string text, std::string_view target, const std::string& password);

// Opens the database `options.path` names: a PostgreSQL server for a connection URI, else a
// SQLite/SQLCipher file shared with other processes.
std::unique_ptr<Connection> open(const OpenOptions& options);
std::unique_ptr<Connection> openSqlite(const OpenOptions& options);
std::unique_ptr<Connection> openPostgres(const OpenOptions& options);

// What opening a file that holds no ledger says (nothing is written to the file).
constexpr const char* kArquivoSemRazao =
    "O arquivo não é um banco do Fluxora: não tem as tabelas do razão. Confira o caminho do "
    "banco; nada foi gravado no arquivo.";
// Server connections the calling thread opens from now on write libpq's trace of the protocol to
// `destino` (nullptr: no trace), each message a line; tests count round trips with it.
void traceServerProtocol(std::FILE* destino);

// What the guard of a host's query says when it denies a statement, on either engine (SQLite's
// own text is "not authorized").
constexpr const char* kSomenteLeitura = "Consulta somente de leitura: o comando não é permitido.";

// The column no host's query reads: the users' password hashes. The file reads it as NULL in a
// host's query; on the server the role of hosts' queries has no privilege on it.
constexpr const char* kSecretTable = "Usuarios";
constexpr const char* kSecretColumn = "Senha";

// Reads the rows of a host's query into memory. An answer larger than `maxBytes`, counted as its
// values take it (16 bytes a value plus the bytes of a text), is refused with kCodeTooBig once it
// passes the limit, before the rest is read.
ResultSet readHostAnswer(Cursor& cursor, size_t maxBytes);

// Registers, for its lifetime, how to interrupt a host's query running on this thread; the
// interruption must be safe to call from any thread while the registration lives.
class RunningHostQuery {
 public:
  explicit RunningHostQuery(std::function<void()> interrupt);
  ~RunningHostQuery();
  RunningHostQuery(const RunningHostQuery&) = delete;
  RunningHostQuery& operator=(const RunningHostQuery&) = delete;

 private:
  friend void interruptHostQueries();
  std::function<void()> interrupt_;
};
// Interrupts every host's query running in the process now (a server that is stopping); each
// fails with kCodeInterrupted. Safe from any thread; queries started later run as usual.
void interruptHostQueries();
// The description of a host's query the engine interrupted: past its time limit, or stopped.
std::string hostQueryInterrupted(bool stopped, int timeoutMs);

// The test hook point every engine reaches before each statement it runs for the library
// (execute, open, the begin and the commit of a level): a test can pause a workstation there.
constexpr const char* kStatementPoint = "engine.instrucao";

// An engine's failure with its result code and message, classed by the code: 5 and 6 (a lock)
// are Concorrencia, 13 is the engine's full disk, not the platform's type mismatch.
FluxoraError engineFailure(int32_t code, std::string message);

// The engine's result codes the library names.
constexpr int32_t kCodeError = 1;
constexpr int32_t kCodeBusy = 5;
constexpr int32_t kCodeLocked = 6;
constexpr int32_t kCodeNoMemory = 7;
constexpr int32_t kCodeReadOnly = 8;
constexpr int32_t kCodeInterrupted = 9;
constexpr int32_t kCodeFull = 13;
constexpr int32_t kCodeCantOpen = 14;
constexpr int32_t kCodeTooBig = 18;
constexpr int32_t kCodeConstraint = 19;
constexpr int32_t kCodeMisuse = 21;
constexpr int32_t kCodeMismatch = 20;
constexpr int32_t kCodeAuth = 23;
constexpr int32_t kCodeNotADatabase = 26;

}  // namespace fluxora::engine

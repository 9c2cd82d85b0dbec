// The PostgreSQL engine, through libpq: one ledger on a server shared by workstations on many
// machines.
//
// Every write transaction of the library begins as the ledger's single writer: BEGIN (READ
// COMMITTED) takes a transaction-scoped advisory lock of the ledger's schema, waiting at most the
// busy timeout (lock_timeout). While one transaction holds it no other library transaction can
// begin, and each statement of the holder reads a snapshot taken after the lock was granted, so
// it sees every write committed before; transactions therefore run as if one after the other, as
// on the file with BEGIN IMMEDIATE. Reads outside a transaction may be overtaken by another
// workstation: the snapshot they read (stateMarkQuery) tells the writer whether any was
// committed since, and the operation then reads again under the lock, as on the file.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "fluxora/errors.h"
#include "frame/engine.h"
#include "frame/sql_lexer.h"
#include "frame/testhook.h"
#include "frame/text.h"

namespace fluxora::engine {

namespace {

// Type OIDs of the server's built-in types (pg_type.h).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Where the calling thread's new connections write libpq's protocol trace (none: nowhere).
thread_local std::FILE* rastro = nullptr;

// The first key of the writer lock; the second is the ledger schema's identity.
constexpr int32_t kWriterLockKey = 0x466C7578;

using Result = std::shared_ptr<PGresult>;
Result own(PGresult* r) {
  return Result(r, PQclear);
}

// The library's error number for a SQLSTATE: the SQLite result code of the same situation, so
// that a host sees one number whatever the engine. The README lists the table.
int32_t numberOf(std::string_view state) {
  if (state.size() != 5) return kCodeError;
  const std::string_view cls = state.substr(0, 2);
  if (cls == "08") return kCodeCantOpen;  // connection exception
  if (cls == "28") return kCodeAuth;      // invalid authorization
  if (cls == "3D") return kCodeCantOpen;  // no such database
  if (cls == "40") return kCodeBusy;      // serialization failure, deadlock
  if (cls == "55") return state == "55P03" || state == "55006" ? kCodeBusy : kCodeError;
  if (cls == "57") {
    if (state == "57014") return kCodeInterrupted;          // statement timeout, cancel
    if (state.substr(0, 3) == "57P") return kCodeCantOpen;  // server shut down or restarting
    return kCodeError;
  }
  if (cls == "23") return kCodeConstraint;  // integrity constraint violation
  if (cls == "22") return state == "22001" || state == "22003" ? kCodeConstraint : kCodeMismatch;
  if (cls == "25") return state == "25006" ? kCodeReadOnly : kCodeError;
  if (cls == "42") return state == "42501" ? kCodeAuth : kCodeError;
  if (cls == "53") {
    if (state == "53200") return kCodeNoMemory;
    if (state == "53300") return kCodeCantOpen;
    return kCodeFull;
  }
  if (cls == "P0") return kCodeConstraint;  // raised by a trigger, as SQLite's RAISE(ABORT)
  return kCodeError;
}

std::string trimmed(const char* s) {
  std::string out = s ? s : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The least text above every text beginning with `prefix` as a citext column compares them in
// a database of LC_CTYPE C: ASCII letters folded to lower case, then byte order (which is code
// point order in UTF-8). The last character of the folded prefix is raised by one; upper-case
// letters never occur folded, so a raise into them goes on to "[".
std::string successorOfPrefix(const std::string& prefix) {
  std::u32string cps;
  const std::string folded = text::lowerAscii(prefix);
  for (size_t i = 0; i < folded.size();) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < len && i + k < folded.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(folded[i + k]) & 0x3F);
    cps.push_back(cp);
    i += len;
  }
  while (!cps.empty() && cps.back() >= 0x10FFFF) cps.pop_back();
  if (cps.empty()) return std::string(32, '\x7F') + "\xF4\x8F\xBF\xBF";
  char32_t& last = cps.back();
  ++last;
  if (last >= 'A' && last <= 'Z') last = '[';
  if (last >= 0xD800 && last <= 0xDFFF) last = 0xE000;
  std::string out;
  for (char32_t cp : cps) text::appendUtf8(out, cp);
  return out;
}

// The declared type of a table column as the file names it, so that a host reads amounts,
// dates and flags the same way from both engines.
std::string declaredType(const std::string& typname) {
  if (typname == "currency") return "CURRENCY";
  if (typname == "bool") return "BOOLEAN";
  if (typname == "date") return "DATE";
  if (typname == "timestamp") return "DATETIME";
  if (typname == "int2" || typname == "int4" || typname == "int8") return "INTEGER";
  if (typname == "citext" || typname == "text" || typname == "varchar") return "TEXT";
  std::string up = typname;
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return up;
}

// Functions a host's query may not call: they act outside the query's own rows (on other
// sessions, files, settings, locks, large objects, sequences, other databases) or run SQL text
// of their own.
bool isForbiddenName(const std::string& name) {
  static const char* const kNames[] = {"set_config",
                                       "pg_terminate_backend",
                                       "pg_cancel_backend",
                                       "pg_reload_conf",
                                       "pg_rotate_logfile",
                                       "pg_notify",
                                       "nextval",
                                       "setval",
                                       "query_to_xml",
                                       "query_to_xml_and_xmlschema",
                                       "query_to_xmlschema",
                                       "cursor_to_xml",
                                       "cursor_to_xmlschema",
                                       "ts_stat",
                                       "ts_rewrite",
                                       "pg_read_file",
                                       "pg_read_binary_file",
                                       "pg_stat_file",
                                       "pg_file_write",
                                       "pg_file_rename",
                                       "pg_file_unlink",
                                       "pg_switch_wal",
                                       "pg_promote",
                                       "pg_create_restore_point",
                                       "pg_export_snapshot",
                                       "pg_import_system_collations",
                                       "pg_log_backend_memory_contexts",
                                       "pg_logical_emit_message",
                                       "pg_current_xact_id",
                                       "txid_current",
                                       "pg_backup_start",
                                       "pg_backup_stop",
                                       "pg_start_backup",
                                       "pg_stop_backup",
                                       "pg_drop_replication_slot",
                                       "pg_copy_physical_replication_slot",
                                       "pg_copy_logical_replication_slot",
                                       "pg_sleep_until"};
  static const char* const kPrefixes[] = {
      "lo_",           "dblink",         "pg_advisory_",    "pg_try_advisory_",
      "pg_ls_",        "pg_create_",     "pg_replication_", "pg_logical_",
      "pg_stat_reset", "pg_wal_replay_", "binary_upgrade_", "pg_catalog.lo"};
  for (const char* n : kNames)
    if (name == n) return true;
  for (const char* p : kPrefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

// The first words of the statements that are not queries: they write, change the schema, the
// session or the transaction, or reach outside the database.
bool isActingStatement(const std::string& word) {
  static const char* const kWords[] = {
      "insert",     "update",  "delete",   "merge",      "replace", "upsert",  "create",
      "drop",       "alter",   "truncate", "grant",      "revoke",  "comment", "security",
      "begin",      "start",   "commit",   "rollback",   "abort",   "end",     "savepoint",
      "release",    "prepare", "execute",  "deallocate", "declare", "fetch",   "move",
      "close",      "set",     "reset",    "discard",    "lock",    "listen",  "notify",
      "unlisten",   "copy",    "vacuum",   "analyze",    "analyse", "reindex", "cluster",
      "checkpoint", "refresh", "import",   "load",       "do",      "call",    "reassign",
      "pragma",     "attach",  "detach"};
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [&](const char* w) { return word == w; });
}

// The value of column `col` of row `row` of `data`, typed by the columns of `types` (the same
// result, or the first one of a statement read row by row).
Value valueAt(const PGresult* types, const PGresult* data, int row, int col) {
  if (PQgetisnull(data, row, col)) return std::monostate{};
  const char* s = PQgetvalue(data, row, col);
  switch (PQftype(types, col)) {
    case kBool:
      return int64_t{*s == 't'};
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return static_cast<int64_t>(std::strtoll(s, nullptr, 10));
    case kFloat4:
    case kFloat8:
      return std::strtod(s, nullptr);
    case kNumeric: {
      // A sum of integers is an integer, as the file gives it; anything with decimals a real.
      if (std::strpbrk(s, ".eEN") == nullptr) {
        errno = 0;
        const long long n = std::strtoll(s, nullptr, 10);
        if (errno == 0) return static_cast<int64_t>(n);
      }
      return std::strtod(s, nullptr);
    }
    default:
      return std::string(s, static_cast<size_t>(PQgetlength(data, row, col)));
  }
}

// The rows of a whole result, its columns by the server's names.
ResultSet rowsOf(const PGresult* r) {
  ResultSet rs;
  const int n = PQnfields(r);
  for (int c = 0; c < n; ++c) rs.columns.push_back(Column{PQfname(r, c), ""});
  const int rows = PQntuples(r);
  rs.rows.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    std::vector<Value> v;
    v.reserve(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) v.push_back(valueAt(r, r, row, c));
    rs.rows.push_back(std::move(v));
  }
  return rs;
}

class PgConnection;
class PgHeldCursor;

// A statement's rows: read from the server one by one as they come (single-row mode), or, once
// another statement needs the connection, kept in memory.
class PgCursor final : public Cursor {
 public:
  PgCursor(PgConnection* c, std::string text, Result first, bool streaming)
      : c_(c), text_(std::move(text)), meta_(first), streaming_(streaming) {
    if (PQntuples(first.get()) > 0) results_.push_back(std::move(first));
  }
  ~PgCursor() override;

  bool next() override;
  int columnCount() const override { return PQnfields(meta_.get()); }
  Column column(int i) const override;
  Value value(int i) const override;
  bool isNull(int i) const override { return PQgetisnull(row(), row_, i) != 0; }
  int64_t integer(int i) const override;
  std::string text(int i) const override;

  // Reads the rest of the rows from the connection into memory.
  void bufferRest() noexcept;
  // The connection is closing: nothing more comes from it.
  void detach() noexcept;

 private:
  PGresult* row() const {
    if (!current_) throw FluxoraError(3021, "Nenhum registro atual.");
    return current_.get();
  }
  const char* raw(int i) const { return PQgetvalue(row(), row_, i); }
  void resolveNames() const;

  PgConnection* c_;
  std::string text_;
  Result meta_;                 // the first result: column names and types
  std::deque<Result> results_;  // rows not yet read
  Result current_;              // the result holding the current row
  int row_ = -1;                // the current row within it
  bool streaming_;
  std::optional<FluxoraError> failure_;  // met while the rest was being kept
  mutable std::vector<Column> columns_;  // resolved on first use
};

class PgConnection final : public Connection {
 public:
  explicit PgConnection(const OpenOptions& o)
      : target_(shownTarget(o.path)),
        busyTimeoutMs_(o.busyTimeoutMs),
        hostQueryTimeoutMs_(o.hostQueryTimeoutMs),
        hostAnswerMaxBytes_(o.hostAnswerMaxBytes),
        readRole_(o.readRole) {
    connect(o);
    try {
      startSession(o.create);
    } catch (...) {
      PQfinish(conn_);
      conn_ = nullptr;
      throw;
    }
  }

  ~PgConnection() override;

  int64_t execute(const Sql& sql) override {
    testhook::reach(kStatementPoint);
    Result r = run(sql);
    const char* n = PQcmdTuples(r.get());
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
  }

  std::unique_ptr<Cursor> open(const Sql& sql) override {
    testhook::reach(kStatementPoint);
    size_t count = 0;
    std::string text = sql::numberPlaceholders(sql.text(), count);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
      throw FluxoraError(kCodeError, "Instrução SQL vazia.");
    Bound b(sql.params());
    freeLine();
    const std::string* name = prepared(text, b);
    const int sent =
        name ? PQsendQueryPrepared(conn_, name->c_str(), b.count(), b.values(), nullptr, nullptr, 0)
             : PQsendQueryParams(conn_, text.c_str(), b.count(), b.types(), b.values(), nullptr,
                                 nullptr, 0);
    if (!sent) raiseLost();
    PQsetSingleRowMode(conn_);
    // The first result carries the columns; a failure ends the statement here.
    Result first = nextResult();
    const ExecStatusType st = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
      raiseFailure(first);
    const bool streaming = st == PGRES_SINGLE_TUPLE;
    if (!streaming)
      while (Result rest = nextResult()) {
      }
    auto c = std::make_unique<PgCursor>(this, std::move(text), first, streaming);
    if (streaming) streaming_ = c.get();
    return c;
  }

  ResultSet queryReadOnly(const std::string& text) override;
  std::unique_ptr<Cursor> openReadOnly(const std::string& text) override;
  // The host's cursor `c` is done with the connection.
  void forget(PgHeldCursor* c) noexcept {
    held_.erase(std::remove(held_.begin(), held_.end(), c), held_.end());
  }
  // The next `count` rows of the host's cursor `name`.
  Result fetch(const std::string& name, int count) {
    return simple("FETCH FORWARD " + std::to_string(count) + " FROM " + name);
  }
  // Runs a statement of the library's own, ignoring any failure.
  void quietly(const std::string& text) noexcept {
    try {
      freeLine();
    } catch (...) {
      return;  // the connection is lost: the server ends what the statement would have
    }
    PQclear(PQexec(conn_, text.c_str()));
  }

  void beginLevel() override {
    testhook::reach(kStatementPoint);
    if (depth_ == 0) {
      if (snapshotOpen_)
        throw FluxoraError(kCodeError, "Uma transação não pode começar dentro de uma leitura.");
      beginAsWriter();
    } else {
      simple("SAVEPOINT nivel" + std::to_string(depth_ + 1));
    }
    ++depth_;
  }

  void commitLevel() override {
    testhook::reach(kStatementPoint);
    if (depth_ == 0) throw FluxoraError(kCodeError, "Nenhuma transação aberta.");
    if (depth_ == 1) {
      committing_ = true;
      struct Done {
        bool& flag;
        ~Done() { flag = false; }
      } done{committing_};
      Result r = simple("COMMIT");
      // A transaction the server had already given up ends in a ROLLBACK, not in an error.
      if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0) {
        --depth_;
        throw FluxoraError(kCodeError, "O servidor desfez a transação em vez de confirmá-la.");
      }
    } else {
      simple("RELEASE SAVEPOINT nivel" + std::to_string(depth_));
    }
    --depth_;
  }

  void rollbackLevel() override {
    if (depth_ == 0) return;
    const int level = depth_--;
    if (broken_) return;  // the server has rolled back what the lost connection left open
    if (level == 1) {
      simple("ROLLBACK");
    } else {
      const std::string name = "nivel" + std::to_string(level);
      simple("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name);
    }
  }

  int depth() const override { return depth_; }

  void runBatch(std::vector<Batched>& batch) override { pipeline(batch, nullptr); }
  void pipeline(std::vector<Batched>& batch, std::optional<FluxoraError>* inicio);

  bool beginCarriesBatch() const override { return true; }

  // The writer's beginning and `batch` in one round trip: the batch's statements run once the
  // lock is had.
  bool beginLevelWith(std::vector<Batched>& batch) override {
    if (depth_ > 0 || snapshotOpen_ || batch.empty()) {
      beginLevel();
      return false;
    }
    testhook::reach(kStatementPoint);
    std::optional<FluxoraError> falhaDoInicio;
    pipeline(batch, &falhaDoInicio);
    if (falhaDoInicio) {
      if (!broken_) PQclear(PQexec(conn_, "ROLLBACK"));
      throw *falhaDoInicio;
    }
    ++depth_;
    return true;
  }

  // The snapshot of the statement: the transactions it sees as committed. Two equal snapshots
  // see the same committed state; any transaction that got an identity or ended in between (on
  // any database of the server) makes them differ.
  Sql stateMarkQuery() const override { return Sql("SELECT pg_current_snapshot()::text"); }

  bool unchangedSince(const std::string& mark) override {
    return depth_ > 0 && !writerMark_.empty() && writerMark_ == mark;
  }

  // Outside a transaction a read-only REPEATABLE READ transaction holds one snapshot.
  void beginSnapshot() override {
    const bool opens = depth_ == 0 && !snapshotOpen_;
    if (opens) {
      simple("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      snapshotOpen_ = true;
    }
    snapshots_.push_back(opens);
  }

  void endSnapshot() noexcept override {
    if (snapshots_.empty()) return;
    const bool opened = snapshots_.back();
    snapshots_.pop_back();
    if (!opened) return;
    snapshotOpen_ = false;
    if (broken_) return;
    try {
      freeLine();
      PQclear(PQexec(conn_, "COMMIT"));
    } catch (...) {
    }
  }

  std::string prefixEnd(const std::string& prefix) const override {
    return successorOfPrefix(prefix);
  }

  Kind kind() const override { return Kind::Server; }

  // The declared type and the spelling of the columns of table `relid`, by attribute number.
  struct TableColumn {
    std::string name, declType;
  };
  const std::map<int, TableColumn>& tableColumns(Oid relid);

  // The next result of the statement in flight; null at its end.
  Result nextResult() {
    Result r = own(PQgetResult(conn_));
    if (!r && PQstatus(conn_) == CONNECTION_BAD) raiseLost();
    return r;
  }
  // Raises the statement's failure, after reading what is left of it.
  [[noreturn]] void raiseFailure(const Result& r) {
    const FluxoraError e = failureOf(r.get());
    while (Result rest = own(PQgetResult(conn_))) {
    }
    throw e;
  }
  void endStream(PgCursor* c) {
    if (streaming_ == c) streaming_ = nullptr;
  }
  [[noreturn]] void raiseLost() {
    broken_ = true;
    std::string why = trimmed(PQerrorMessage(conn_));
    std::replace(why.begin(), why.end(), '\n', ' ');
    std::replace(why.begin(), why.end(), '\t', ' ');
    throw FluxoraError(
        kCodeCantOpen,
        committing_
            ? "A conexão com o servidor de banco de dados caiu durante a confirmação da "
              "transação: a operação pode ter sido gravada ou não; confira antes de repeti-la. (" +
                  why + ")"
            : "A conexão com o servidor de banco de dados caiu; entre novamente (InicializarFX). "
              "(" +
                  why + ")");
  }

 private:
  // The host's text as the one statement it must be; anything else is refused before it reaches
  // the server.
  std::string hostStatement(const std::string& text);
  // Begins the read-only transaction a host's query runs in, under the role that can only read,
  // with the time limit.
  void beginHostRead();
  void commitHostCursor();
  // The reading role's privilege on the secret column: (can read it, is a member of the table's
  // owner); nullopt when the database holds no such table.
  std::optional<std::pair<bool, bool>> secretPrivilege();
  void guardSecretColumn(const std::string& quotedRole);
  ResultSet readHostStatement(const std::string& statement);

  // The bound values of a statement as libpq takes them: texts, with the types the server must
  // not guess (integers, reals, flags); a text is typed by its place in the statement.
  class Bound {
   public:
    explicit Bound(const Params& params) {
      texts_.reserve(params.size());
      for (const Value& v : params) {
        if (isNull(v)) {
          types_.push_back(0);
          texts_.emplace_back();
          nulls_.push_back(true);
          continue;
        }
        nulls_.push_back(false);
        if (auto i = std::get_if<int64_t>(&v)) {
          types_.push_back(kInt8);
          texts_.push_back(std::to_string(*i));
        } else if (auto d = std::get_if<double>(&v)) {
          types_.push_back(kFloat8);
          texts_.push_back(realText(*d));
        } else if (auto b = std::get_if<bool>(&v)) {
          types_.push_back(kBool);
          texts_.push_back(*b ? "t" : "f");
        } else {
          const std::string& s = std::get<std::string>(v);
          if (s.find('\0') != std::string::npos)
            throw FluxoraError(kCodeMismatch,
                               "Um texto com o caractere nulo não pode ser gravado no servidor.");
          types_.push_back(0);
          texts_.push_back(s);
        }
      }
      for (size_t i = 0; i < texts_.size(); ++i)
        values_.push_back(nulls_[i] ? nullptr : texts_[i].c_str());
    }
    int count() const { return static_cast<int>(texts_.size()); }
    const Oid* types() const { return types_.data(); }
    const char* const* values() const { return values_.data(); }
    // The statement's cache key: its text and the types of its values.
    std::string key(const std::string& text) const {
      std::string k = text;
      k += '\x01';
      for (Oid t : types_) k += std::to_string(t) + ",";
      return k;
    }

   private:
    static std::string realText(double d) {
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", d);
      return buf;
    }
    std::vector<Oid> types_;
    std::vector<std::string> texts_;
    std::vector<bool> nulls_;
    std::vector<const char*> values_;
  };

  void connect(const OpenOptions& o) {
    if (const std::optional<std::string> fault = uriFault(o.path))
      throw FluxoraError(kCodeCantOpen, "Não foi possível conectar ao servidor de banco de dados " +
                                            target_ + ": " + *fault + ".");
    // Defaults first, so that the URI's own settings win; the password setting, when there is
    // one, and the client encoding last.
    std::vector<const char*> keys = {"connect_timeout", "fallback_application_name", "dbname",
                                     "client_encoding"};
    std::vector<const char*> values = {"10", "fluxora", o.path.c_str(), "UTF8"};
    if (!o.password.empty()) {
      keys.push_back("password");
      values.push_back(o.password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!conn_) throw FluxoraError(kCodeNoMemory, "Memória insuficiente.");
    // The library writes no log: the server's notices (also one that comes while the connection
    // is still being made, a server shutting down) are not libpq's to print.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    if (!finishConnecting()) {
      const FluxoraError e = connectionFailure(o);
      PQfinish(conn_);
      conn_ = nullptr;
      throw e;
    }
    PQsetErrorVerbosity(conn_, PQERRORS_DEFAULT);
    traceIfAsked();
  }

  void traceIfAsked() {
    if (!rastro) return;
    PQtrace(conn_, rastro);
    PQsetTraceFlags(conn_, PQTRACE_SUPPRESS_TIMESTAMPS);
  }

  // Drives the connection attempt to its end, within its connect_timeout; the server's refusal
  // then names its SQLSTATE (verbose messages), which tells a wrong password from a server that
  // cannot be reached.
  bool finishConnecting() {
    if (PQstatus(conn_) == CONNECTION_BAD) return false;
    PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
    int timeoutSeconds = 10;
    if (PQconninfoOption* opts = PQconninfo(conn_)) {
      for (PQconninfoOption* op = opts; op->keyword; ++op)
        if (std::strcmp(op->keyword, "connect_timeout") == 0 && op->val && *op->val)
          timeoutSeconds = std::max(2, std::atoi(op->val));
      PQconninfoFree(opts);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (PostgresPollingStatusType st = PGRES_POLLING_WRITING;;) {
      if (st == PGRES_POLLING_OK) return true;
      if (st == PGRES_POLLING_FAILED) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{PQsocket(conn_), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT),
               0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
        timedOut_ = true;
        return false;
      }
      st = PQconnectPoll(conn_);
    }
  }

  // The failure of a connection attempt: the number of the server's SQLSTATE when it refused
  // (class 28, a wrong password: 23), 23 when a password was asked for and none given, else 14;
  // libpq's text without its LOCATION lines and without any password.
  FluxoraError connectionFailure(const OpenOptions& o) const {
    std::string why;
    std::string state;
    std::istringstream lines(PQerrorMessage(conn_));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("LOCATION:", 0) == 0) continue;
      // "...failed: FATAL:  28P01: password authentication failed..."
      for (size_t i = line.find(":  "); state.empty() && i != std::string::npos;
           i = line.find(":  ", i + 1)) {
        const std::string code = line.substr(i + 3, 5);
        if (code.size() == 5 && line.compare(i + 8, 2, ": ") == 0 &&
            std::all_of(code.begin(), code.end(),
                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); })) {
          state = code;
          line.erase(i + 3, 7);
        }
      }
      line = trimmed(line.c_str());
      line.erase(0, line.find_first_not_of(" \t"));
      if (!line.empty()) why += (why.empty() ? "" : " ") + line;
    }
    if (timedOut_) why += (why.empty() ? "" : " ") + std::string("(tempo de conexão esgotado)");
    const int32_t numero = !state.empty()                     ? numberOf(state)
                           : PQconnectionNeedsPassword(conn_) ? kCodeAuth
                                                              : kCodeCantOpen;
    return FluxoraError(numero, "Não foi possível conectar ao servidor de banco de dados " +
                                    target_ + ": " + redactedMessage(why, o.path, o.password) +
                                    (state.empty() ? "" : " (SQLSTATE " + state + ")"));
  }

  void startSession(bool create) {
    const std::string setup =
        "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; "
        "SET extra_float_digits = 3; SET plan_cache_mode = force_custom_plan; "
        "SET lock_timeout = " +
        std::to_string(busyTimeoutMs_) +
        "; "
        "SET idle_in_transaction_session_timeout = 60000; "
        "SELECT d.datctype, pg_encoding_to_char(d.encoding), "
        "coalesce((SELECT n.oid::int4 FROM pg_namespace n WHERE n.nspname = current_schema()), 0), "
        "(SELECT count(*) FROM pg_tables t WHERE t.schemaname = current_schema()) "
        "FROM pg_database d WHERE d.datname = current_database()";
    Result r = simple(setup);
    const std::string ctype = PQgetvalue(r.get(), 0, 0);
    const std::string encoding = PQgetvalue(r.get(), 0, 1);
    schemaKey_ = std::atoi(PQgetvalue(r.get(), 0, 2));
    if ((ctype != "C" && ctype != "POSIX") || encoding != "UTF8")
      throw FluxoraError(
          kCodeCantOpen,
          "O banco de dados " + target_ + " usa LC_CTYPE '" + ctype + "' e a codificação " +
              encoding +
              "; o razão exige LC_CTYPE 'C' e UTF8, para comparar códigos sem distinção de "
              "maiúsculas como o arquivo (CREATE DATABASE ... LOCALE 'C' ENCODING 'UTF8' "
              "TEMPLATE template0).");
    if (create && std::atoll(PQgetvalue(r.get(), 0, 3)) > 0)
      throw FluxoraError(kCodeCantOpen, "O banco de dados já contém tabelas: " + target_ +
                                            ". O razão é criado num banco de dados vazio.");
  }

  // Begins the outermost transaction as the ledger's single writer, and keeps the snapshot its
  // first statement after the lock sees: the state every other writer had left by then. All in
  // one round trip.
  void beginAsWriter() {
    writerMark_.clear();
    const std::vector<std::string> inicio = inicioDoEscritor();
    Result r = simple(inicio[0] + "; " + inicio[1] + "; " + inicio[2], /*rollbackOnFailure=*/true);
    writerMark_ = PQgetvalue(r.get(), 0, 0);
  }

  // The statements that begin a write transaction: the transaction, the writer's lock, the mark
  // of the state the transaction then sees.
  std::vector<std::string> inicioDoEscritor() const {
    return {"BEGIN ISOLATION LEVEL READ COMMITTED",
            "SELECT pg_advisory_xact_lock(" + std::to_string(kWriterLockKey) + ", " +
                std::to_string(schemaKey_) + ")",
            stateMarkQuery().text()};
  }

  // The next result of a batch in flight; the connection's loss raises.
  Result batchResult() {
    Result r = own(PQgetResult(conn_));
    if (!r && PQstatus(conn_) == CONNECTION_BAD) raiseLost();
    return r;
  }

  // Reads what is left of one statement of a batch, up to the end of its results.
  void endOfBatchStatement() {
    while (Result rest = batchResult()) {
    }
  }

  void ensureUsable() {
    if (broken_ || PQstatus(conn_) == CONNECTION_BAD) raiseLost();
  }

  // Gives the connection free for a new statement: a cursor still reading keeps its rest.
  void freeLine() {
    ensureUsable();
    if (streaming_) streaming_->bufferRest();
    streaming_ = nullptr;
  }

  // Runs a text of the library's own (several statements allowed, no values) and returns the
  // last result.
  Result simple(const std::string& text, bool rollbackOnFailure = false) {
    freeLine();
    Result r = own(PQexec(conn_, text.c_str()));
    if (!r) raiseLost();
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      const FluxoraError e = failureOf(r.get());
      if (rollbackOnFailure && !broken_) PQclear(PQexec(conn_, "ROLLBACK"));
      throw e;
    }
    return r;
  }

  // The name of the prepared form of a statement with values, prepared on first use; none for a
  // statement without values, which is sent as it is.
  const std::string* prepared(const std::string& text, const Bound& b) {
    if (b.count() == 0) return nullptr;
    const std::string key = b.key(text);
    auto it = statements_.find(key);
    if (it != statements_.end()) return &it->second;
    if (statements_.size() >= kMaxStatements) {
      PQclear(PQexec(conn_, "DEALLOCATE ALL"));
      statements_.clear();
    }
    const std::string name = "fx" + std::to_string(++statementCount_);
    Result r = own(PQprepare(conn_, name.c_str(), text.c_str(), b.count(), b.types()));
    if (!r) raiseLost();
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw failureOf(r.get());
    return &statements_.emplace(key, name).first->second;
  }

  Result run(const Sql& sql) {
    size_t count = 0;
    const std::string text = sql::numberPlaceholders(sql.text(), count);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
      return own(PQmakeEmptyPGresult(conn_, PGRES_COMMAND_OK));
    Bound b(sql.params());
    freeLine();
    const std::string* name = prepared(text, b);
    Result r =
        own(name ? PQexecPrepared(conn_, name->c_str(), b.count(), b.values(), nullptr, nullptr, 0)
                 : PQexecParams(conn_, text.c_str(), b.count(), b.types(), b.values(), nullptr,
                                nullptr, 0));
    if (!r) raiseLost();
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw failureOf(r.get());
    return r;
  }

  // The session is gone: the server ended it, or its socket closed (libpq's own error, without
  // a SQLSTATE, that the next read confirms).
  bool sessionEnded(const char* state) {
    if (PQstatus(conn_) == CONNECTION_BAD) return true;
    if (state) return std::strncmp(state, "57P", 3) == 0 || std::strncmp(state, "08", 2) == 0;
    return PQconsumeInput(conn_) == 0 || PQstatus(conn_) == CONNECTION_BAD;
  }

  FluxoraError failureOf(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (sessionEnded(state)) {
      try {
        raiseLost();
      } catch (const FluxoraError& e) {
        return e;
      }
    }
    if (!state) return FluxoraError(kCodeError, trimmed(PQresultErrorMessage(r)));
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return engineFailure(numberOf(state), trimmed(primary ? primary : PQresultErrorMessage(r)) +
                                              " (SQLSTATE " + state + ")");
  }

  static constexpr size_t kMaxStatements = 1024;

  PGconn* conn_ = nullptr;
  std::string target_;  // the URI without its password, for messages
  int busyTimeoutMs_;
  int hostQueryTimeoutMs_;
  size_t hostAnswerMaxBytes_;
  std::string readRole_;
  bool secretGuarded_ = false;  // the reading role is known not to read the secret column
  int32_t schemaKey_ = 0;
  int depth_ = 0;
  bool snapshotOpen_ = false;
  std::vector<bool> snapshots_;  // per open read scope: whether it began the read
  bool broken_ = false;
  bool committing_ = false;
  bool timedOut_ = false;            // the connection attempt ran out of its connect_timeout
  std::string writerMark_;           // the snapshot the open write transaction began with
  PgCursor* streaming_ = nullptr;    // the cursor the connection is still sending rows to
  std::vector<PgHeldCursor*> held_;  // the host's cursors open on the server
  size_t heldCount_ = 0;
  std::unordered_map<std::string, std::string> statements_;
  size_t statementCount_ = 0;
  std::map<Oid, std::map<int, TableColumn>> tables_;
};

// A host's query whose rows the server computed when it was opened, into a cursor that outlives
// the read-only transaction it ran in (WITH HOLD): the rows are fetched a batch at a time, and
// other statements may run on the connection between batches.
class PgHeldCursor final : public Cursor {
 public:
  PgHeldCursor(PgConnection* c, std::string name, std::string statement,
               std::vector<Column> columns)
      : c_(c),
        name_(std::move(name)),
        statement_(std::move(statement)),
        columns_(std::move(columns)) {}
  ~PgHeldCursor() override {
    if (!c_) return;
    c_->forget(this);
    if (!ended_) c_->quietly("CLOSE " + name_);
  }

  bool next() override {
    if (batch_ && batch_->next()) return true;
    batch_.reset();
    if (ended_) return false;
    if (!c_) throw FluxoraError(kCodeMisuse, "A conexão em que a consulta foi aberta foi fechada.");
    Result r = c_->fetch(name_, kBatch);
    if (PQntuples(r.get()) < kBatch) {
      ended_ = true;
      c_->forget(this);
      c_->quietly("CLOSE " + name_);
    }
    if (PQntuples(r.get()) == 0) return false;
    batch_ = std::make_unique<PgCursor>(c_, statement_, std::move(r), false);
    return batch_->next();
  }
  int columnCount() const override { return static_cast<int>(columns_.size()); }
  Column column(int i) const override { return columns_.at(static_cast<size_t>(i)); }
  Value value(int i) const override { return current().value(i); }
  bool isNull(int i) const override { return current().isNull(i); }
  int64_t integer(int i) const override { return current().integer(i); }
  std::string text(int i) const override { return current().text(i); }

  // The connection closes: the server drops the cursor with the session.
  void detach() noexcept {
    batch_.reset();
    c_ = nullptr;
  }

 private:
  static constexpr int kBatch = 1000;
  const PgCursor& current() const {
    if (!batch_) throw FluxoraError(3021, "Nenhum registro atual.");
    return *batch_;
  }

  PgConnection* c_;
  std::string name_, statement_;
  std::vector<Column> columns_;
  std::unique_ptr<PgCursor> batch_;  // the rows fetched last, read one by one
  bool ended_ = false;
};

PgConnection::~PgConnection() {
  for (PgHeldCursor* c : held_) c->detach();
  // A cursor may outlive its connection: it keeps the rest of its rows.
  if (streaming_) {
    streaming_->bufferRest();
    streaming_->detach();
  }
  if (conn_ && !broken_ && (depth_ > 0 || snapshotOpen_)) {
    PGresult* r = PQexec(conn_, "ROLLBACK");
    PQclear(r);
  }
  if (conn_) PQuntrace(conn_);
  PQfinish(conn_);
}

// The statements of a batch go to the server together in libpq's pipeline mode: one round trip
// for all of them, each prepared on its first use within the same trip. The server runs them in
// order; after a failure it skips the rest up to the end of the batch. With `inicio`, the
// writer's beginning goes first (its failure, kept there, stops the batch too).
void PgConnection::pipeline(std::vector<Batched>& batch, std::optional<FluxoraError>* inicio) {
  if (batch.empty()) return;
  struct Pedido {
    std::string text;
    Bound bound;
    std::string name;       // the prepared form; empty for a statement without values
    std::string preparing;  // its cache key, when it is prepared in this trip
  };
  std::vector<Pedido> pedidos;
  pedidos.reserve(batch.size());
  for (size_t i = 0; i < batch.size(); ++i) {
    testhook::reach(kStatementPoint);
    size_t count = 0;
    try {
      pedidos.push_back(Pedido{sql::numberPlaceholders(batch[i].sql.text(), count),
                               Bound(batch[i].sql.params()),
                               {},
                               {}});
    } catch (const FluxoraError& e) {  // a value the server cannot take: not sent
      for (size_t k = i; k < batch.size(); ++k) batch[k].failure = e;
      break;
    }
  }
  if (pedidos.empty()) return;
  freeLine();
  if (statements_.size() + pedidos.size() >= kMaxStatements) {
    PQclear(PQexec(conn_, "DEALLOCATE ALL"));
    statements_.clear();
  }
  if (PQenterPipelineMode(conn_) != 1) raiseLost();
  struct Leave {
    PGconn* c;
    ~Leave() { PQexitPipelineMode(c); }
  } leave{conn_};
  const std::vector<std::string> inicioDoEscritor =
      inicio ? this->inicioDoEscritor() : std::vector<std::string>();
  if (inicio) {
    writerMark_.clear();
    for (const std::string& t : inicioDoEscritor)
      if (!PQsendQueryParams(conn_, t.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        raiseLost();
  }
  std::unordered_map<std::string, std::string> nestaViagem;  // prepared in this trip
  // The session plans each statement for its values; a run of statements marked planOnce goes
  // with their plans made once (the session's mode switched around them, in the same trip).
  std::vector<bool> modos;  // before each statement: whether a switch of mode was sent
  bool umaVez = false;
  auto mudarModo = [&](bool paraUmaVez) {
    umaVez = paraUmaVez;
    return PQsendQueryParams(conn_,
                             paraUmaVez ? "SET plan_cache_mode = force_generic_plan"
                                        : "SET plan_cache_mode = force_custom_plan",
                             0, nullptr, nullptr, nullptr, nullptr, 0);
  };
  for (size_t i = 0; i < pedidos.size(); ++i) {
    Pedido& p = pedidos[i];
    const bool muda = batch[i].sql.plannedOnce() != umaVez;
    modos.push_back(muda);
    if (muda && !mudarModo(!umaVez)) raiseLost();
    int sent = 1;
    if (p.bound.count() > 0) {
      const std::string key = p.bound.key(p.text);
      if (auto it = statements_.find(key); it != statements_.end()) {
        p.name = it->second;
      } else if (auto jt = nestaViagem.find(key); jt != nestaViagem.end()) {
        p.name = jt->second;
      } else {
        p.name = "fx" + std::to_string(++statementCount_);
        p.preparing = key;
        nestaViagem.emplace(key, p.name);
        sent =
            PQsendPrepare(conn_, p.name.c_str(), p.text.c_str(), p.bound.count(), p.bound.types());
      }
      sent = sent && PQsendQueryPrepared(conn_, p.name.c_str(), p.bound.count(), p.bound.values(),
                                         nullptr, nullptr, 0);
    } else {
      sent = PQsendQueryParams(conn_, p.text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
    if (!sent) raiseLost();
  }
  const bool restaura = umaVez;
  if (restaura && !mudarModo(false)) raiseLost();
  if (PQpipelineSync(conn_) != 1) raiseLost();

  std::optional<FluxoraError> stop;
  auto failed = [&](const PGresult* r) {
    FluxoraError e = failureOf(r);
    if (broken_) throw e;
    if (!stop) stop = e;
    return e;
  };
  if (inicio) {
    for (const std::string& t : inicioDoEscritor) {
      Result r = batchResult();
      const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
      if (st == PGRES_TUPLES_OK && &t == &inicioDoEscritor.back() && PQntuples(r.get()) == 1)
        writerMark_ = PQgetvalue(r.get(), 0, 0);
      else if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && !*inicio)
        *inicio = st == PGRES_PIPELINE_ABORTED && stop ? *stop : failed(r.get());
      endOfBatchStatement();
    }
  }
  // A switch of the planning mode: it fails only with the statements after it.
  auto modo = [&] {
    Result r = batchResult();
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_PIPELINE_ABORTED) failed(r.get());
    endOfBatchStatement();
  };
  for (size_t i = 0; i < pedidos.size(); ++i) {
    Pedido& p = pedidos[i];
    Batched& b = batch[i];
    if (modos[i]) modo();
    if (!p.preparing.empty()) {
      Result r = batchResult();
      const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
      if (st == PGRES_COMMAND_OK) {
        statements_.emplace(p.preparing, p.name);
      } else if (st != PGRES_PIPELINE_ABORTED) {
        failed(r.get());
      }
      endOfBatchStatement();
    }
    Result r = batchResult();
    // libpq may still be in the single-row mode of the connection's last cursor for the first
    // statement of a pipeline: its rows then come one result each, then an empty one.
    std::vector<Result> linhas;
    while (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
      linhas.push_back(std::move(r));
      r = batchResult();
    }
    switch (r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR) {
      case PGRES_COMMAND_OK: {
        const char* n = PQcmdTuples(r.get());
        b.changed = n && *n ? std::strtoll(n, nullptr, 10) : 0;
        break;
      }
      case PGRES_TUPLES_OK:
        b.rows = rowsOf(r.get());
        for (const Result& l : linhas) {
          ResultSet um = rowsOf(l.get());
          if (b.rows.columns.empty()) b.rows.columns = um.columns;
          for (auto& v : um.rows) b.rows.rows.push_back(std::move(v));
        }
        break;
      case PGRES_PIPELINE_ABORTED:
        b.failure = stop ? *stop : FluxoraError(kCodeError, "Instrução não executada.");
        break;
      default:
        b.failure = failed(r.get());
    }
    if (!b.failure && stop) b.failure = stop;  // after a failure nothing more counts
    endOfBatchStatement();
  }
  if (restaura) modo();
  Result sync = batchResult();
  if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) raiseLost();
}

PgCursor::~PgCursor() {
  if (streaming_ && c_) {
    try {
      while (Result r = c_->nextResult()) {
      }
    } catch (...) {
    }
    c_->endStream(this);
  }
}

bool PgCursor::next() {
  if (current_ && row_ + 1 < PQntuples(current_.get())) {
    ++row_;
    return true;
  }
  current_.reset();
  row_ = -1;
  if (results_.empty() && streaming_) {
    Result r = c_->nextResult();
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_TUPLES_OK;
    if (st == PGRES_SINGLE_TUPLE) {
      results_.push_back(std::move(r));
    } else {
      streaming_ = false;
      c_->endStream(this);
      if (st != PGRES_TUPLES_OK) c_->raiseFailure(r);
      while (Result rest = c_->nextResult()) {
      }
    }
  }
  if (results_.empty()) {
    if (failure_) {
      const FluxoraError e = *failure_;
      failure_.reset();
      throw e;
    }
    return false;
  }
  current_ = std::move(results_.front());
  results_.pop_front();
  row_ = 0;
  return true;
}

void PgCursor::bufferRest() noexcept {
  try {
    while (streaming_) {
      Result r = c_->nextResult();
      const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_TUPLES_OK;
      if (st == PGRES_SINGLE_TUPLE) {
        results_.push_back(std::move(r));
        continue;
      }
      streaming_ = false;
      if (st != PGRES_TUPLES_OK) {
        try {
          c_->raiseFailure(r);
        } catch (const FluxoraError& e) {
          failure_ = e;
        }
      } else {
        while (Result rest = c_->nextResult()) {
        }
      }
    }
  } catch (const FluxoraError& e) {
    streaming_ = false;
    failure_ = e;
  }
}

void PgCursor::detach() noexcept {
  streaming_ = false;
  c_ = nullptr;
}

Value PgCursor::value(int i) const {
  return valueAt(meta_.get(), row(), row_, i);
}

int64_t PgCursor::integer(int i) const {
  if (isNull(i)) return 0;
  const char* s = raw(i);
  switch (PQftype(meta_.get(), i)) {
    case kBool:
      return *s == 't';
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return static_cast<int64_t>(std::strtod(s, nullptr));
    default:
      return std::strtoll(s, nullptr, 10);
  }
}

std::string PgCursor::text(int i) const {
  if (isNull(i)) return {};
  if (PQftype(meta_.get(), i) == kBool) return *raw(i) == 't' ? "1" : "0";
  return std::string(raw(i), static_cast<size_t>(PQgetlength(row(), row_, i)));
}

Column PgCursor::column(int i) const {
  if (columns_.empty()) resolveNames();
  return columns_.at(static_cast<size_t>(i));
}

// The names the file gives a result's columns: a table column's own spelling, an alias or a
// name as the statement writes it, an expression's source text.
void PgCursor::resolveNames() const {
  const int n = PQnfields(meta_.get());
  const std::vector<sql::SelectItem> items = sql::selectList(text_, sql::tokenize(text_));
  // Which select item each column comes from: items map one to one, a single "*" takes the
  // columns between those written before and after it.
  std::vector<const sql::SelectItem*> from(static_cast<size_t>(n), nullptr);
  const auto star = std::find_if(items.begin(), items.end(), [](const sql::SelectItem& s) {
    return s.kind == sql::SelectItem::Kind::Star;
  });
  const bool oneStar = star != items.end() &&
                       std::count_if(items.begin(), items.end(), [](const sql::SelectItem& s) {
                         return s.kind == sql::SelectItem::Kind::Star;
                       }) == 1;
  if (star == items.end() && static_cast<int>(items.size()) == n) {
    for (int k = 0; k < n; ++k) from[static_cast<size_t>(k)] = &items[static_cast<size_t>(k)];
  } else if (oneStar && static_cast<int>(items.size()) - 1 <= n) {
    const size_t before = static_cast<size_t>(star - items.begin());
    const size_t after = items.size() - before - 1;
    for (size_t k = 0; k < before; ++k) from[k] = &items[k];
    for (size_t k = 0; k < after; ++k)
      from[static_cast<size_t>(n) - after + k] = &items[before + 1 + k];
  }
  for (int k = 0; k < n; ++k) {
    const Oid table = PQftable(meta_.get(), k);
    const int attnum = PQftablecol(meta_.get(), k);
    const PgConnection::TableColumn* tc = nullptr;
    if (table != InvalidOid && attnum > 0 && c_) {
      const auto& cols = c_->tableColumns(table);
      auto it = cols.find(attnum);
      if (it != cols.end()) tc = &it->second;
    }
    const sql::SelectItem* item = from[static_cast<size_t>(k)];
    std::string name = PQfname(meta_.get(), k);
    if (item && item->kind != sql::SelectItem::Kind::Star &&
        (item->aliased || item->kind == sql::SelectItem::Kind::Expression || !tc)) {
      name = item->text;
    } else if (tc && text::equalsNoCase(tc->name, name)) {
      name = tc->name;
    }
    columns_.push_back(Column{name, tc ? tc->declType : std::string()});
  }
}

const std::map<int, PgConnection::TableColumn>& PgConnection::tableColumns(Oid relid) {
  auto it = tables_.find(relid);
  if (it != tables_.end()) return it->second;
  freeLine();
  const std::string id = std::to_string(relid);
  const char* values[] = {id.c_str()};
  Result r = own(PQexecParams(
      conn_,
      "SELECT a.attnum, a.attname, t.typname, coalesce(col_description(a.attrelid, a.attnum), '') "
      "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
      "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped",
      1, nullptr, values, nullptr, nullptr, 0));
  if (!r) raiseLost();
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) throw failureOf(r.get());
  std::map<int, TableColumn> cols;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const std::string attname = PQgetvalue(r.get(), i, 1);
    const std::string spelled = PQgetvalue(r.get(), i, 3);
    // The ledger's tables record each column's spelling as its comment.
    cols[std::atoi(PQgetvalue(r.get(), i, 0))] =
        TableColumn{text::equalsNoCase(spelled, attname) ? spelled : attname,
                    declaredType(PQgetvalue(r.get(), i, 2))};
  }
  return tables_.emplace(relid, std::move(cols)).first->second;
}

std::string PgConnection::hostStatement(const std::string& text) {
  if (text.find('\0') != std::string::npos)
    throw FluxoraError(kCodeError, "O texto da consulta contém um caractere nulo.");
  const std::vector<sql::Token> tokens = sql::tokenize(text);
  if (tokens.empty() || tokens.front().kind == sql::Token::Kind::Semicolon)
    throw FluxoraError(kCodeError, "Instrução SQL vazia.");
  if (sql::holdsSecondStatement(tokens))
    throw FluxoraError(kCodeReadOnly, "A consulta deve conter uma única instrução.");
  // A statement that writes or acts on the session is refused before it reaches the server; a
  // text that is no statement at all gets the server's syntax error.
  const sql::Token& first = tokens.front();
  if (first.kind == sql::Token::Kind::Word && isActingStatement(first.name))
    throw FluxoraError(kCodeAuth, kSomenteLeitura);
  for (const sql::Token& t : tokens) {
    if (t.unicodeEscapes && t.kind == sql::Token::Kind::QuotedName)
      throw FluxoraError(kCodeAuth, "Nomes com escapes Unicode não são aceitos em consultas.");
    if ((t.kind == sql::Token::Kind::Word || t.kind == sql::Token::Kind::QuotedName) &&
        isForbiddenName(t.name))
      throw FluxoraError(kCodeAuth, "Função não permitida numa consulta: " + t.name + ".");
  }
  if (depth_ > 0 || snapshotOpen_)
    throw FluxoraError(kCodeError, "Uma consulta do hospedeiro não roda dentro de uma transação.");
  const auto semicolon = std::find_if(tokens.begin(), tokens.end(), [](const sql::Token& t) {
    return t.kind == sql::Token::Kind::Semicolon;
  });
  return semicolon == tokens.end() ? text : text.substr(0, semicolon->begin);
}

void PgConnection::beginHostRead() {
  freeLine();
  std::unique_ptr<char, decltype(&PQfreemem)> role(
      PQescapeIdentifier(conn_, readRole_.c_str(), readRole_.size()), PQfreemem);
  if (!role) raiseLost();
  guardSecretColumn(role.get());
  try {
    simple("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SET LOCAL statement_timeout = " +
               std::to_string(hostQueryTimeoutMs_) + "; SET LOCAL ROLE " + role.get(),
           /*rollbackOnFailure=*/true);
  } catch (const FluxoraError& e) {
    if (broken_) throw;
    throw FluxoraError(kCodeAuth, "As consultas do hospedeiro rodam no papel '" + readRole_ +
                                      "' do servidor, que só lê o razão; crie-o e conceda-o ao "
                                      "usuário do banco de dados (veja o README). " +
                                      e.descricao());
  }
}

ResultSet PgConnection::queryReadOnly(const std::string& text) {
  const std::string statement = hostStatement(text);
  // A read-only transaction, under the role that can only read, with a time limit; rolled back
  // afterwards, so that nothing the query might set outlives it.
  beginHostRead();
  snapshotOpen_ = true;
  struct Undo {
    PgConnection* c;
    ~Undo() {
      c->snapshotOpen_ = false;
      if (!c->broken_) PQclear(PQexec(c->conn_, "ROLLBACK"));
    }
  } undo{this};
  return readHostStatement(statement);
}

// The rows come one by one (single-row mode), so that an answer past the size limit is refused
// before it is all in memory; the statement is cancelled then, and when the process stops.
ResultSet PgConnection::readHostStatement(const std::string& statement) {
  if (!PQsendQueryParams(conn_, statement.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
    raiseLost();
  PQsetSingleRowMode(conn_);
  std::unique_ptr<PGcancel, decltype(&PQfreeCancel)> cancel(PQgetCancel(conn_), PQfreeCancel);
  auto interrupt = [c = cancel.get()] {
    char why[256];
    if (c) PQcancel(c, why, sizeof why);
  };
  const RunningHostQuery registration(interrupt);
  Result first = nextResult();
  const ExecStatusType st = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
  if (st == PGRES_COMMAND_OK) {
    while (Result rest = nextResult()) {
    }
    throw FluxoraError(kCodeReadOnly, "Somente consultas de leitura são permitidas.");
  }
  if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK) raiseFailure(first);
  const bool streaming = st == PGRES_SINGLE_TUPLE;
  if (!streaming)
    while (Result rest = nextResult()) {
    }
  PgCursor cursor(this, statement, first, streaming);
  if (streaming) streaming_ = &cursor;
  try {
    return readHostAnswer(cursor, hostAnswerMaxBytes_);
  } catch (...) {
    interrupt();  // the rest of the rows is not wanted: the cursor drains what is on its way
    throw;
  }
}

std::optional<std::pair<bool, bool>> PgConnection::secretPrivilege() {
  Sql sql(
      "SELECT has_column_privilege(r.oid, c.oid, a.attname, 'SELECT'), "
      "pg_has_role(r.oid, c.relowner, 'MEMBER') FROM pg_class c JOIN pg_attribute a ON a.attrelid "
      "= c.oid JOIN pg_roles r ON r.rolname = ");
  sql.bind(readRole_) << " WHERE c.oid = to_regclass(";
  sql.bind(text::lowerAscii(kSecretTable)) << ") AND a.attname = ";
  sql.bind(text::lowerAscii(kSecretColumn));
  Result r = run(sql);
  if (PQntuples(r.get()) == 0) return std::nullopt;
  return std::make_pair(*PQgetvalue(r.get(), 0, 0) == 't', *PQgetvalue(r.get(), 0, 1) == 't');
}

// A ledger made when the reading role could read the whole table of users gets that privilege
// replaced by one on its other columns, by the connection's own role (the ledger's owner, as a
// rule). Where that cannot be done, hosts' queries are refused.
void PgConnection::guardSecretColumn(const std::string& quotedRole) {
  if (secretGuarded_) return;
  std::optional<std::pair<bool, bool>> p = secretPrivilege();
  if (p && p->first && !p->second) {
    Result cols = run(Sql(
        "SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute WHERE "
        "attrelid = to_regclass('" +
        text::lowerAscii(kSecretTable) + "') AND attnum > 0 AND NOT attisdropped AND attname <> '" +
        text::lowerAscii(kSecretColumn) + "'"));
    const std::string outras = PQgetvalue(cols.get(), 0, 0);
    try {
      simple(std::string("BEGIN; REVOKE SELECT ON ") + kSecretTable + " FROM " + quotedRole +
                 "; GRANT SELECT (" + outras + ") ON " + kSecretTable + " TO " + quotedRole +
                 "; COMMIT",
             /*rollbackOnFailure=*/true);
    } catch (const FluxoraError&) {
      if (broken_) throw;
    }
    p = secretPrivilege();
  }
  if (p && p->first)
    throw FluxoraError(
        kCodeAuth,
        "O papel '" + readRole_ + "' das consultas do hospedeiro pode ler as senhas dos " +
            "usuários (" + kSecretTable + "." + kSecretColumn +
            "), e este usuário do banco de dados não pode retirar esse acesso: peça ao "
            "administrador do servidor REVOKE SELECT ON " +
            kSecretTable + " FROM " + quotedRole + "; e GRANT SELECT nas outras colunas.");
  secretGuarded_ = true;
}

// The statement is described first, in the read-only transaction, for its columns' names and
// types; the rows are computed at the commit, still under the role that only reads and the time
// limit, and kept by the server for the cursor.
// The server computes a held cursor's rows at the commit, where statement_timeout does not
// reach: the time limit is kept from this side, by cancelling the commit once it passes (and on
// a stop, as every host's query). A cancelled commit ends the transaction as a rollback.
void PgConnection::commitHostCursor() {
  if (!PQsendQuery(conn_, "COMMIT")) raiseLost();
  std::unique_ptr<PGcancel, decltype(&PQfreeCancel)> cancel(PQgetCancel(conn_), PQfreeCancel);
  std::atomic<bool> stopped{false};
  auto interrupt = [c = cancel.get()] {
    char why[256];
    if (c) PQcancel(c, why, sizeof why);
  };
  const RunningHostQuery registration([&] {
    stopped = true;
    interrupt();
  });
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(hostQueryTimeoutMs_);
  bool cancelled = false;
  while (PQisBusy(conn_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 && !cancelled) {
      interrupt();
      cancelled = true;
    }
    pollfd p{PQsocket(conn_), POLLIN, 0};
    ::poll(&p, 1, cancelled ? 1000 : static_cast<int>(std::min<long long>(left, 1000)));
    if (!PQconsumeInput(conn_)) raiseLost();
  }
  Result r = nextResult();
  while (Result rest = nextResult()) {
  }
  if (!r) raiseLost();
  if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) return;
  const FluxoraError e = failureOf(r.get());
  if (e.numero() != kCodeInterrupted) throw e;
  throw FluxoraError(kCodeInterrupted, hostQueryInterrupted(stopped, hostQueryTimeoutMs_));
}

std::unique_ptr<Cursor> PgConnection::openReadOnly(const std::string& text) {
  const std::string statement = hostStatement(text);
  beginHostRead();
  struct RollbackUnlessCommitted {
    PgConnection* c;
    bool committed = false;
    ~RollbackUnlessCommitted() {
      if (!committed) c->quietly("ROLLBACK");
    }
  } read{this};
  Result prepared = own(PQprepare(conn_, "", statement.c_str(), 0, nullptr));
  if (!prepared) raiseLost();
  if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) throw failureOf(prepared.get());
  Result meta = own(PQdescribePrepared(conn_, ""));
  if (!meta) raiseLost();
  if (PQresultStatus(meta.get()) != PGRES_COMMAND_OK) throw failureOf(meta.get());
  std::vector<Column> columns;
  const PgCursor described(this, statement, meta, false);
  for (int i = 0; i < described.columnCount(); ++i) columns.push_back(described.column(i));

  const std::string name = "fluxora_consulta_" + std::to_string(++heldCount_);
  // The extended protocol takes a single statement, whatever the text holds.
  const std::string declare = "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + statement;
  Result r = own(PQexecParams(conn_, declare.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
  if (!r) raiseLost();
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) throw failureOf(r.get());
  read.committed = true;
  commitHostCursor();
  auto cursor = std::make_unique<PgHeldCursor>(this, name, statement, std::move(columns));
  held_.push_back(cursor.get());
  return cursor;
}

}  // namespace

void traceServerProtocol(std::FILE* destino) {
  rastro = destino;
}

std::unique_ptr<Connection> openPostgres(const OpenOptions& options) {
  return std::make_unique<PgConnection>(options);
}

}  // namespace fluxora::engine

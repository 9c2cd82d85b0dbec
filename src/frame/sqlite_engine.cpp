// The SQLite engine, through SQLCipher so that a database password means encryption at rest.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <unordered_map>

#include "fluxora/errors.h"
#include "frame/engine.h"
#include "frame/testhook.h"

namespace fluxora::engine {

namespace {

[[noreturn]] void raiseEngine(sqlite3* db, int rc) {
  const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw engineFailure(rc & 0xFF, text ? text : "erro do banco de dados");
}

[[noreturn]] void raiseRefused(int32_t code, const char* description) {
  throw FluxoraError(code, description);
}

// Prepared statements kept for reuse, by text: an operation runs the same few statements (the
// balance look-ups above all) many times, and preparing costs more than running them. A
// statement in use remembers the list it goes back to, so its text is looked up once.
class StatementCache {
 public:
  using List = std::vector<sqlite3_stmt*>;
  // The kept statements of `text` (an empty list at first); none, so that nothing of it is kept,
  // once as many texts are known as the cache holds statements.
  List* listOf(const std::string& text) {
    auto it = free_.find(text);
    if (it != free_.end()) return &it->second;
    if (free_.size() >= kMaxKept) return nullptr;
    return &free_[text];
  }
  sqlite3_stmt* take(List* list) {
    if (closed_ || !list || list->empty()) return nullptr;
    sqlite3_stmt* s = list->back();
    list->pop_back();
    --kept_;
    return s;
  }
  // Takes a statement back: reset (so it holds no read open) and unbound. False when the cache is
  // closed or full, and the caller finalizes it.
  bool keep(sqlite3_stmt* s, List* list) {
    if (closed_ || !list || kept_ >= kMaxKept) return false;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    list->push_back(s);
    ++kept_;
    return true;
  }
  // Finalizes what it holds; statements still in use are finalized when released.
  void close() {
    for (auto& [text, list] : free_)
      for (sqlite3_stmt* s : list) sqlite3_finalize(s);
    free_.clear();
    closed_ = true;
  }

 private:
  static constexpr size_t kMaxKept = 256;
  std::unordered_map<std::string, List> free_;
  size_t kept_ = 0;
  bool closed_ = false;
};

struct StatementDeleter {
  std::shared_ptr<StatementCache> cache;  // none: finalize at once
  StatementCache::List* list = nullptr;   // where it goes back to
  void operator()(sqlite3_stmt* s) const {
    if (!cache || !cache->keep(s, list)) sqlite3_finalize(s);
  }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const Params& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int idx = static_cast<int>(i + 1);
    const Value& v = params[i];
    int rc;
    if (std::holds_alternative<std::monostate>(v)) {
      rc = sqlite3_bind_null(stmt, idx);
    } else if (auto p = std::get_if<int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, idx, *p);
    } else if (auto d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, idx, *d);
    } else if (auto b = std::get_if<bool>(&v)) {
      rc = sqlite3_bind_int64(stmt, idx, *b ? 1 : 0);
    } else {
      const std::string& s = std::get<std::string>(v);
      rc = sqlite3_bind_text64(stmt, idx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) raiseEngine(db, rc);
  }
}

// The current row's value of column `i`.
Value columnValue(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
      return std::monostate{};
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(s, i);
    default: {
      const unsigned char* p = sqlite3_column_text(s, i);
      const int n = sqlite3_column_bytes(s, i);
      return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
               : std::string();
    }
  }
}

class SqliteCursor final : public Cursor {
 public:
  SqliteCursor(sqlite3* db, StatementPtr stmt) : db_(db), stmt_(std::move(stmt)) {}

  bool next() override {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    raiseEngine(db_, rc);
  }
  int columnCount() const override { return sqlite3_column_count(stmt_.get()); }
  Column column(int i) const override {
    const char* name = sqlite3_column_name(stmt_.get(), i);
    const char* decl = sqlite3_column_decltype(stmt_.get(), i);
    return Column{name ? name : "", decl ? decl : ""};
  }
  Value value(int i) const override { return columnValue(stmt_.get(), i); }
  bool isNull(int i) const override { return sqlite3_column_type(stmt_.get(), i) == SQLITE_NULL; }
  int64_t integer(int i) const override { return sqlite3_column_int64(stmt_.get(), i); }
  std::string text(int i) const override {
    const unsigned char* p = sqlite3_column_text(stmt_.get(), i);
    const int n = sqlite3_column_bytes(stmt_.get(), i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
             : std::string();
  }

 private:
  sqlite3* db_;
  StatementPtr stmt_;
};

// Functions a host query may not call: they reach outside the query's own rows.
bool isForbiddenFunction(const char* name) {
  static const char* const kForbidden[] = {"load_extension", "sqlcipher_export", "fts3_tokenizer",
                                           "readfile",       "writefile",        "edit",
                                           "sqlite_dbpage"};
  if (!name) return true;
  for (const char* f : kForbidden)
    if (strcasecmp(name, f) == 0) return true;
  return false;
}

// A column a host's query reads as NULL, wherever the query names it (a result, a condition).
bool isSecretColumn(const char* table, const char* column) {
  return table && column && strcasecmp(table, kSecretTable) == 0 &&
         strcasecmp(column, kSecretColumn) == 0;
}

int readOnlyAuthorizer(void*, int action, const char* a1, const char* a2, const char*,
                       const char*) {
  switch (action) {
    case SQLITE_READ:
      return isSecretColumn(a1, a2) ? SQLITE_IGNORE : SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return isForbiddenFunction(a2 ? a2 : a1) ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_DENY;  // writes, ATTACH, PRAGMA, transactions, schema changes
  }
}

class SqliteConnection;

// A host's query read a batch at a time, with the engine refusing writes (query_only) while it
// reads: the statement stays open between batches, holding the read it began with.
class SqliteReader final : public Cursor {
 public:
  SqliteReader(SqliteConnection* c, sqlite3* db, StatementPtr stmt);
  ~SqliteReader() override;

  bool next() override;
  int columnCount() const override { return static_cast<int>(columns_.size()); }
  Column column(int i) const override { return columns_.at(static_cast<size_t>(i)); }
  Value value(int i) const override { return row_.at(static_cast<size_t>(i)); }
  bool isNull(int i) const override { return engine::isNull(value(i)); }
  int64_t integer(int i) const override {
    const Value v = value(i);
    if (const int64_t* n = std::get_if<int64_t>(&v)) return *n;
    if (const double* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    return 0;
  }
  std::string text(int i) const override {
    const Value v = value(i);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const int64_t* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    return {};
  }

  // Reads every remaining row into memory: another statement needs the connection. A failure
  // is raised by the next next().
  void keepRest() noexcept;
  // The connection closes: nothing more comes from it.
  void detach() noexcept;

 private:
  static constexpr size_t kBatch = 256;
  // Reads up to `limit` more rows; at the statement's end releases it (and the read it held).
  void read(size_t limit);

  SqliteConnection* c_;
  sqlite3* db_;
  StatementPtr stmt_;
  std::vector<Column> columns_;
  std::deque<std::vector<Value>> pending_;
  std::vector<Value> row_;
  std::optional<FluxoraError> failure_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const OpenOptions& o) {
    if (o.create) {
      struct stat st;
      if (::stat(o.path.c_str(), &st) == 0)
        throw FluxoraError(kCodeCantOpen, "O arquivo já existe: " + o.path);
    }
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (o.create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(o.path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      FluxoraError e = engineFailure(rc & 0xFF, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close(db_);
      db_ = nullptr;
      throw e;
    }
    try {
      if (!o.password.empty()) {
        const int krc = sqlite3_key(db_, o.password.data(), static_cast<int>(o.password.size()));
        if (krc != SQLITE_OK) raiseEngine(db_, krc);
        // The page size of a plain file: the engine's smaller default for encrypted files makes
        // every look-up read and decrypt more pages.
        execute(Sql("PRAGMA cipher_page_size = 4096"));
      }
      busyTimeout_ = waitLimit_ = std::chrono::milliseconds(o.busyTimeoutMs);
      hostQueryTimeoutMs_ = o.hostQueryTimeoutMs;
      hostAnswerMaxBytes_ = o.hostAnswerMaxBytes;
      sqlite3_busy_handler(db_, &SqliteConnection::waitForTurn, this);
      sqlite3_wal_hook(db_, &SqliteConnection::afterCommit, this);
      sqlite3_extended_result_codes(db_, 0);
      // Reading the schema proves the password: a wrong one fails here with the engine's error.
      execute(Sql("SELECT count(*) FROM sqlite_master"));
      prepararArquivo(o.create);
      // Every commit reaches the disk before it returns: a committed operation survives a crash
      // or a power loss.
      execute(Sql("PRAGMA synchronous=FULL"));
    } catch (...) {
      cache_->close();
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
  }

  ~SqliteConnection() override {
    for (SqliteReader* r : readers_) r->detach();
    while (depth_ > 0) {
      try {
        rollbackLevel();
      } catch (...) {
        break;
      }
    }
    cache_->close();
    sqlite3_close_v2(db_);
  }

  int64_t execute(const Sql& sql) override {
    testhook::reach(kStatementPoint);
    keepReaders();
    StatementPtr stmt = prepare(sql.text());
    if (!stmt) return 0;  // blank text
    bindAll(db_, stmt.get(), sql.params());
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) raiseEngine(db_, rc);
    return sqlite3_changes(db_);
  }

  std::unique_ptr<Cursor> open(const Sql& sql) override {
    testhook::reach(kStatementPoint);
    keepReaders();
    StatementPtr stmt = prepare(sql.text());
    if (!stmt) raiseRefused(kCodeError, "Instrução SQL vazia.");
    bindAll(db_, stmt.get(), sql.params());
    return std::make_unique<SqliteCursor>(db_, std::move(stmt));
  }

  ResultSet queryReadOnly(const std::string& sql) override {
    keepReaders();
    HostQueryGuard guard(*this);
    SqliteCursor cursor(db_, prepareReadOnly(sql));
    return guard.watched([&] { return readHostAnswer(cursor, hostAnswerMaxBytes_); });
  }

  std::unique_ptr<Cursor> openReadOnly(const std::string& sql) override {
    keepReaders();
    StatementPtr stmt;
    {
      HostQueryGuard guard(*this);
      stmt = prepareReadOnly(sql);
    }
    auto r = std::make_unique<SqliteReader>(this, db_, std::move(stmt));
    readers_.push_back(r.get());
    return r;
  }

  void forget(SqliteReader* r) noexcept {
    readers_.erase(std::remove(readers_.begin(), readers_.end(), r), readers_.end());
  }

  void beginLevel() override {
    if (depth_ == 0) {
      execute(Sql("BEGIN IMMEDIATE"));
    } else {
      execute(Sql("SAVEPOINT nivel" + std::to_string(depth_ + 1)));
    }
    ++depth_;
  }

  void commitLevel() override {
    if (depth_ == 0) raiseRefused(kCodeError, "Nenhuma transação aberta.");
    execute(Sql(depth_ == 1 ? std::string("COMMIT") : "RELEASE nivel" + std::to_string(depth_)));
    --depth_;
  }

  void rollbackLevel() override {
    if (depth_ == 0) return;
    const int level = depth_--;
    if (sqlite3_get_autocommit(db_)) return;  // the engine already rolled the whole thing back
    if (level == 1) {
      execute(Sql("ROLLBACK"));
    } else {
      const std::string name = "nivel" + std::to_string(level);
      execute(Sql("ROLLBACK TO " + name));
      execute(Sql("RELEASE " + name));
    }
  }

  int depth() const override { return depth_; }

  // A savepoint opened outside a transaction begins a read; a scope inside another reads the
  // same state.
  void beginSnapshot() override {
    const bool opens =
        depth_ == 0 && std::find(snapshots_.begin(), snapshots_.end(), true) == snapshots_.end();
    if (opens) execute(Sql("SAVEPOINT leitura"));
    snapshots_.push_back(opens);
  }

  void endSnapshot() noexcept override {
    if (snapshots_.empty()) return;
    const bool opened = snapshots_.back();
    snapshots_.pop_back();
    if (!opened) return;
    try {
      execute(Sql("RELEASE leitura"));
    } catch (...) {  // a read that cannot be released ends with the connection
    }
  }

  // The connection's count of the commits other connections made, as the read it is in sees it:
  // it changes whenever another connection has committed since the last read began.
  Sql stateMarkQuery() const override { return Sql("PRAGMA data_version"); }

  bool unchangedSince(const std::string& mark) override {
    if (depth_ == 0) return false;
    auto cur = open(stateMarkQuery());
    return cur->next() && std::to_string(cur->integer(0)) == mark;
  }

  // No text holds the byte 0xFF, which compares above every other.
  std::string prefixEnd(const std::string& prefix) const override { return prefix + '\xFF'; }

  Kind kind() const override { return Kind::File; }

 private:
  friend class SqliteReader;  // its reads run under the host's query guard

  // The host's readers still reading keep the rest of their rows: the statement about to run
  // would otherwise share their read (on a snapshot other workstations may have moved past).
  void keepReaders() noexcept {
    const std::vector<SqliteReader*> reading = std::move(readers_);
    readers_.clear();
    for (SqliteReader* r : reading) r->keepRest();
  }

  // While a host's query runs, the engine's progress handler interrupts it once it passes its
  // time limit or once the process asks every host's query to stop (interruptHostQueries).
  class HostQueryWatch {
   public:
    explicit HostQueryWatch(SqliteConnection& c)
        : c_(c),
          deadline_(std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(c.hostQueryTimeoutMs_)),
          registration_([this] { stop_ = true; }) {
      sqlite3_progress_handler(c_.db_, kSteps, &HostQueryWatch::check, this);
    }
    ~HostQueryWatch() { sqlite3_progress_handler(c_.db_, 0, nullptr, nullptr); }
    HostQueryWatch(const HostQueryWatch&) = delete;
    HostQueryWatch& operator=(const HostQueryWatch&) = delete;
    bool stopped() const { return stop_; }

   private:
    static constexpr int kSteps = 1000;  // virtual machine steps between two looks at the clock
    static int check(void* self) {
      auto* w = static_cast<HostQueryWatch*>(self);
      return w->stop_ || std::chrono::steady_clock::now() >= w->deadline_;
    }
    SqliteConnection& c_;
    const std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    RunningHostQuery registration_;
  };

  // What a host's query runs under whenever the engine works on it (its prepare, every step):
  // writes refused (query_only), the read-only authorizer, which also reads the password column
  // as NULL (the engine may prepare the statement again when it first runs it, and judges it
  // again then), and the watch of its time limit.
  class HostQueryGuard {
   public:
    explicit HostQueryGuard(SqliteConnection& c)
        : db_(c.db_), watch_(c), timeoutMs_(c.hostQueryTimeoutMs_) {
      sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
      sqlite3_set_authorizer(db_, readOnlyAuthorizer, nullptr);
    }
    ~HostQueryGuard() {
      sqlite3_set_authorizer(db_, nullptr, nullptr);
      sqlite3_exec(db_, "PRAGMA query_only=0", nullptr, nullptr, nullptr);
    }
    HostQueryGuard(const HostQueryGuard&) = delete;
    HostQueryGuard& operator=(const HostQueryGuard&) = delete;

    // Runs `read`; the engine's interruption is told as the limit or the stop that caused it.
    template <class F>
    auto watched(F&& read) -> decltype(read()) {
      try {
        return read();
      } catch (const FluxoraError& e) {
        if (e.numero() != SQLITE_INTERRUPT) throw;
        throw FluxoraError(kCodeInterrupted, hostQueryInterrupted(watch_.stopped(), timeoutMs_));
      }
    }

   private:
    sqlite3* db_;
    HostQueryWatch watch_;
    int timeoutMs_;
  };

  StatementPtr prepare(const std::string& text) {
    StatementCache::List* list = cache_->listOf(text);
    if (sqlite3_stmt* kept = cache_->take(list))
      return StatementPtr(kept, StatementDeleter{cache_, list});
    sqlite3_stmt* raw = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &raw, nullptr);
    if (rc != SQLITE_OK) raiseEngine(db_, rc);
    return StatementPtr(raw, StatementDeleter{cache_, list});
  }

  // A new ledger gets the write-ahead log, which the file then keeps: workstations read while
  // another writes. An existing file is only read here: one that holds no ledger (another
  // program's database, an empty file) is refused before anything is written to it, and a
  // ledger keeps the journal mode it has.
  void prepararArquivo(bool novo) {
    if (novo) {
      execute(Sql("PRAGMA journal_mode=WAL"));
      return;
    }
    auto cur =
        open(Sql("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                 "'Lancamentos'"));
    if (!cur->next() || cur->integer(0) == 0) raiseRefused(kCodeNotADatabase, kArquivoSemRazao);
  }

  // Prepares a host's query under its guard (HostQueryGuard, held by the caller).
  StatementPtr prepareReadOnly(const std::string& text) {
    if (text.find('\0') != std::string::npos)
      raiseRefused(kCodeError, "O texto da consulta contém um caractere nulo.");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &raw, &tail);
    if (rc == SQLITE_AUTH) raiseRefused(kCodeAuth, kSomenteLeitura);
    if (rc != SQLITE_OK) raiseEngine(db_, rc);
    StatementPtr stmt(raw);
    if (!stmt) raiseRefused(kCodeError, "Instrução SQL vazia.");
    // Whatever follows the first statement must be blanks or comments: a second statement is
    // refused without running the first.
    sqlite3_stmt* second = nullptr;
    rc = sqlite3_prepare_v2(db_, tail, -1, &second, nullptr);
    sqlite3_finalize(second);
    if (rc != SQLITE_OK || second != nullptr)
      raiseRefused(kCodeReadOnly, "A consulta deve conter uma única instrução.");
    if (!sqlite3_stmt_readonly(stmt.get()))
      raiseRefused(kCodeReadOnly, "Somente consultas de leitura são permitidas.");
    return stmt;
  }

  // Waits for another workstation's lock in short steps, up to the busy timeout. The engine's
  // own waiting sleeps up to 100 ms at a time, which leaves the file idle while the writers of
  // several workstations queue for it; here a waiter looks again within a fifth of a millisecond.
  static int waitForTurn(void* self, int attempts) {
    auto* c = static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) c->busySince_ = now;
    if (now - c->busySince_ >= c->waitLimit_) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(25 << std::min(attempts, 3)));
    return 1;
  }

  // After each commit, the log's pages are copied back into the database once there are 1,000
  // of them, as the engine does by itself. While other workstations keep reading, that copy can
  // never start the log afresh and the log grows without end (and every read and commit with
  // it); past 4,000 pages the copy waits a moment for the readers of the moment and starts it
  // afresh. The wait is short because writers wait behind it: a long reader only makes the
  // attempt fail, to be made again after a later commit. The commit has happened: a copy that
  // cannot finish is no failure of it.
  static int afterCommit(void* self, sqlite3* db, const char* schema, int pages) {
    if (pages < 1000) return SQLITE_OK;
    auto* c = static_cast<SqliteConnection*>(self);
    const bool afresh = pages >= 4000;
    if (afresh) c->waitLimit_ = std::chrono::milliseconds(2);
    sqlite3_wal_checkpoint_v2(db, schema,
                              afresh ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE,
                              nullptr, nullptr);
    c->waitLimit_ = c->busyTimeout_;
    return SQLITE_OK;
  }

  sqlite3* db_ = nullptr;
  int depth_ = 0;
  std::vector<bool> snapshots_;  // per open read scope: whether it began the read
  std::chrono::steady_clock::duration busyTimeout_{};
  std::chrono::steady_clock::duration waitLimit_{};  // the busy timeout, or less for a moment
  std::chrono::steady_clock::time_point busySince_{};
  int hostQueryTimeoutMs_ = 30000;
  size_t hostAnswerMaxBytes_ = 0;
  std::shared_ptr<StatementCache> cache_ = std::make_shared<StatementCache>();
  std::vector<SqliteReader*> readers_;  // the host's readers whose statements are still open
};

SqliteReader::SqliteReader(SqliteConnection* c, sqlite3* db, StatementPtr stmt)
    : c_(c), db_(db), stmt_(std::move(stmt)) {
  for (int i = 0; i < sqlite3_column_count(stmt_.get()); ++i) {
    const char* name = sqlite3_column_name(stmt_.get(), i);
    const char* decl = sqlite3_column_decltype(stmt_.get(), i);
    columns_.push_back(Column{name ? name : "", decl ? decl : ""});
  }
}

SqliteReader::~SqliteReader() {
  if (c_ && stmt_) c_->forget(this);
}

bool SqliteReader::next() {
  if (pending_.empty() && stmt_ && c_) read(kBatch);
  if (pending_.empty()) {
    if (failure_) {
      const FluxoraError e = *failure_;
      failure_.reset();
      throw e;
    }
    if (!c_) throw FluxoraError(kCodeMisuse, "A conexão em que a consulta foi aberta foi fechada.");
    row_.clear();
    return false;
  }
  row_ = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

void SqliteReader::read(size_t limit) {
  SqliteConnection::HostQueryGuard guard(*c_);
  guard.watched([&] {
    const int n = static_cast<int>(columns_.size());
    for (size_t k = 0; k < limit; ++k) {
      const int rc = sqlite3_step(stmt_.get());
      if (rc != SQLITE_ROW) {
        std::optional<FluxoraError> e;
        if (rc != SQLITE_DONE) e = engineFailure(rc & 0xFF, sqlite3_errmsg(db_));
        c_->forget(this);
        stmt_.reset();
        if (e) throw *e;
        return;
      }
      std::vector<Value> row;
      row.reserve(columns_.size());
      for (int i = 0; i < n; ++i) row.push_back(columnValue(stmt_.get(), i));
      pending_.push_back(std::move(row));
    }
  });
}

void SqliteReader::keepRest() noexcept {
  try {
    while (stmt_) read(kBatch);
  } catch (const FluxoraError& e) {
    failure_ = e;
  } catch (...) {
    failure_ = FluxoraError(kCodeNoMemory, "Memória insuficiente.");
  }
}

void SqliteReader::detach() noexcept {
  stmt_.reset();
  pending_.clear();
  c_ = nullptr;
}

}  // namespace

std::unique_ptr<Connection> openSqlite(const OpenOptions& options) {
  return std::make_unique<SqliteConnection>(options);
}

}  // namespace fluxora::engine

/*
 * Gives each test a private ledger and the small helpers that drive it. A ledger is named by a
 * string, a file path or a server URI, and TempDir hands these out and removes what stands behind
 * them. LedgerTest builds one template per process with createLedger, copies it for each test and
 * logs its facade in on the copy. The server branch sends its CREATE and DROP DATABASE statements
 * through one shared administrative connection, guarded by a mutex. A template must have no open
 * connection when it is copied, so createLedger closes its own before returning.
 */
#include "support/ledger_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "frame/testhook.h"
#include "model/schema.h"

namespace fluxora::testing {

// An unset variable or any other value means files.
bool onServer() {
  const char* e = std::getenv("FLUXORA_TEST_ENGINE");
  return e && std::string(e) == "servidor";
}

namespace {

// The test server's base URI, split where the database name goes.
struct ServerUri {
  std::string before, after;  // "postgresql://host/" and "?query"
  std::string with(const std::string& database) const { return before + database + after; }
};

// Parsed on first use and then kept; if parsing throws, the static stays uninitialised and the
// next call tries again.
const ServerUri& serverUri() {
  static const ServerUri uri = [] {
    const char* base = std::getenv("FLUXORA_TEST_POSTGRES");
    if (!base || !engine::isServerUri(base))
      throw std::runtime_error(
          "FLUXORA_TEST_POSTGRES não aponta um servidor PostgreSQL (scripts/test o inicia)");
    const std::string b = base;
    const size_t slash = b.find('/', b.find("://") + 3);
    const size_t q = b.find('?', slash);
    return ServerUri{b.substr(0, slash + 1), q == std::string::npos ? "" : b.substr(q)};
  }();
  return uri;
}

// Runs a statement on the connection that creates and drops the tests' databases. It lives as
// long as the process (a template is dropped while statics are destroyed) and serves one
// thread at a time.
void onServerAdmin(const std::string& sql) {
  static std::mutex m;
  static engine::Connection* admin = nullptr;
  const std::lock_guard<std::mutex> lock(m);
  // If opening throws, admin is still null and the next call tries again.
  if (!admin) {
    engine::OpenOptions o;
    o.path = std::getenv("FLUXORA_TEST_POSTGRES");
    admin = engine::open(o).release();
  }
  admin->execute(engine::Sql(sql));
}

// The process id keeps test processes running side by side on one server apart, and the atomic
// counter keeps names apart within a process.
std::string uniqueDatabaseName() {
  static std::atomic<int> counter{0};
  return "fx_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// The inverse of ServerUri::with: it expects a URI built from the same before part, and cuts at
// the query, if there is one.
std::string databaseOf(const std::string& uri) {
  const std::string& before = serverUri().before;
  const std::string rest = uri.substr(before.size());
  return rest.substr(0, rest.find('?'));
}

// Runs from ~TempDir, where an escaping exception would end the process, so failures are
// swallowed. FORCE disconnects sessions still on the database, which would otherwise make the
// server refuse the drop.
void dropDatabase(const std::string& name) {
  try {
    onServerAdmin("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
  } catch (...) {
  }
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer and the name
  // must end in them.
  std::string tmpl = (std::filesystem::temp_directory_path() / "fluxora-teste-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  for (const std::string& d : databases_) dropDatabase(d);
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::ledger(const std::string& name, const std::string& templ) {
  if (!onServer()) return file(name);
  const std::string db = uniqueDatabaseName();
  std::string sql = "CREATE DATABASE \"" + db + "\"";
  // template0 is the template for which PostgreSQL accepts a locale and encoding other than the
  // template's own. Copying another database fails while any session is connected to it.
  sql += templ.empty() ? " TEMPLATE template0 LOCALE 'C' ENCODING 'UTF8'"
                       : " TEMPLATE \"" + databaseOf(templ) + "\" STRATEGY FILE_COPY";
  onServerAdmin(sql);
  // Recorded after the CREATE has succeeded, so the destructor drops just the databases made here.
  databases_.push_back(db);
  return serverUri().with(db);
}

std::unique_ptr<engine::Connection> openLedger(const std::string& target) {
  engine::OpenOptions o;
  o.path = target;
  const char* pw = std::getenv("FLUXORA_DB_PASSWORD");
  if (!engine::isServerUri(target)) o.password = pw ? pw : "";
  return engine::open(o);
}

void createLedger(const std::string& target) {
  engine::OpenOptions o;
  o.path = target;
  o.create = true;
  const char* pw = std::getenv("FLUXORA_DB_PASSWORD");
  if (!engine::isServerUri(target)) o.password = pw ? pw : "";
  // This connection closes on return, which leaves the new ledger free to be copied as a template.
  auto db = engine::open(o);
  schema::create(*db);
  schema::addSampleMasterData(*db);
  schema::addUser(*db, 1, kLogin, kSenha, "USUÁRIO DE TESTE");
}

// The two engines split the work differently: the file engine takes condition and action inside
// the trigger, while PostgreSQL needs a function for the trigger to call. The names go into the
// SQL unquoted, so they must be plain identifiers, and acao comes without its final semicolon,
// which is added here.
void criarGatilho(engine::Connection& db, const std::string& nome, const std::string& momento,
                  const std::string& tabela, const std::string& condicao, const std::string& acao) {
  if (db.kind() == engine::Connection::Kind::File) {
    db.execute(engine::Sql("CREATE TRIGGER " + nome + " " + momento + " ON " + tabela +
                           (condicao.empty() ? "" : " WHEN " + condicao) + " BEGIN " +
                           (acao.empty() ? "SELECT RAISE(IGNORE)" : acao) + "; END"));
    return;
  }
  // RETURN NULL skips the row in a BEFORE row trigger; PostgreSQL ignores the result of an AFTER
  // trigger, so an empty acao needs a BEFORE momento.
  const std::string corpo = acao.empty() ? "RETURN NULL;" : acao + ";";
  db.execute(engine::Sql(
      "CREATE FUNCTION " + nome + "_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " +
      (condicao.empty() ? "true" : condicao) + " THEN " + corpo + " END IF; RETURN NEW; END $$"));
  db.execute(engine::Sql("CREATE TRIGGER " + nome + " " + momento + " ON " + tabela +
                         " FOR EACH ROW EXECUTE FUNCTION " + nome + "_f()"));
}

// Other exception types pass through and fail the test by themselves. When nothing is raised, the
// failure is recorded and an error numbered 0 is returned, so the caller's comparisons still run.
FluxoraError refusalOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FluxoraError& e) {
    return e;
  }
  ADD_FAILURE() << "the operation was accepted";
  return FluxoraError(0, "");
}

DateTime D(int y, int m, int d, int hh, int mi, int ss) {
  auto v = DateTime::fromCivil(y, m, d, hh, mi, ss);
  if (!v) throw std::runtime_error("data impossível no teste");
  return *v;
}

Currency M(const char* text) {
  auto v = Currency::parse(text);
  if (!v) throw std::runtime_error(std::string("valor inválido no teste: ") + text);
  return *v;
}

void LedgerTest::SetUp() {
  // One template per process: hashing the user's password is slow on purpose.
  static TempDir templateDir;
  // templateDir is declared first because this initialiser uses it. The path stays valid for the
  // tests that follow, since both statics last until the process ends.
  static const std::string templ = [] {
    const std::string p = templateDir.ledger("modelo.db");
    createLedger(p);
    return p;
  }();
  if (onServer()) {
    db_ = dir_.ledger("razao", templ);
  } else {
    db_ = dir_.file("razao.db");
    std::filesystem::copy_file(templ, db_);
  }
  fx_.InicializarFX(db_, kLogin, kSenha);
}

void LedgerTest::TearDown() {
  // Hooks installed by tests capture their local variables by reference, so one left in place
  // would reach dead objects in the next test.
  testhook::install({});
}

engine::Connection& LedgerTest::raw() {
  if (!raw_) raw_ = openLedger(db_);
  return *raw_;
}

// Blocks until body is done, so a caller inside a hook sees the other workstation's work finished.
void LedgerTest::otherWorkstation(const std::function<void(Fluxora&)>& body) {
  std::exception_ptr failure;
  std::thread t([&] {
    try {
      Fluxora other;
      other.InicializarFX(db_, kLogin, kSenha);
      body(other);
    } catch (...) {
      // An exception leaving the thread's function would terminate the process, so it is carried
      // over and rethrown after the join.
      failure = std::current_exception();
    }
  });
  t.join();
  if (failure) std::rethrow_exception(failure);
}

int64_t LedgerTest::scalar(const std::string& sql) {
  auto cur = raw().open(engine::Sql(sql));
  if (!cur->next()) throw std::runtime_error("consulta sem linha: " + sql);
  return cur->integer(0);
}

// The one date is passed for both date parameters of the posting.
CLancamento LedgerTest::post(DateTime date, const char* amount, const std::string& conta,
                             const std::string& tipo, const std::string& centro, int32_t parceiro) {
  return fx_.FazerLancamentoFX(date, date, M(amount), "lançamento de teste", conta, tipo, centro,
                               parceiro);
}

}  // namespace fluxora::testing

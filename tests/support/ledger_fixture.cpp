#include "support/ledger_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "frame/testhook.h"
#include "model/schema.h"

namespace fluxora::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "fluxora-teste-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void createLedger(const std::string& path) {
  engine::OpenOptions o;
  o.path = path;
  o.create = true;
  const char* pw = std::getenv("FLUXORA_DB_PASSWORD");
  o.password = pw ? pw : "";
  auto db = engine::openSqlite(o);
  schema::create(*db);
  schema::addSampleMasterData(*db);
  schema::addUser(*db, 1, kLogin, kSenha, "USUÁRIO DE TESTE");
}

std::unique_ptr<engine::Connection> openLedger(const std::string& path) {
  engine::OpenOptions o;
  o.path = path;
  const char* pw = std::getenv("FLUXORA_DB_PASSWORD");
  o.password = pw ? pw : "";
  return engine::openSqlite(o);
}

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
  static const std::string templ = [] {
    const std::string p = templateDir.file("modelo.db");
    createLedger(p);
    return p;
  }();
  db_ = dir_.file("razao.db");
  std::filesystem::copy_file(templ, db_);
  fx_.InicializarFX(db_, kLogin, kSenha);
}

void LedgerTest::TearDown() {
  testhook::install({});
}

engine::Connection& LedgerTest::raw() {
  if (!raw_) raw_ = openLedger(db_);
  return *raw_;
}

void LedgerTest::otherWorkstation(const std::function<void(Fluxora&)>& body) {
  std::exception_ptr failure;
  std::thread t([&] {
    try {
      Fluxora other;
      other.InicializarFX(db_, kLogin, kSenha);
      body(other);
    } catch (...) {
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

CLancamento LedgerTest::post(DateTime date, const char* amount, const std::string& conta,
                             const std::string& tipo, const std::string& centro, int32_t parceiro) {
  return fx_.FazerLancamentoFX(date, date, M(amount), "lançamento de teste", conta, tipo, centro,
                               parceiro);
}

}  // namespace fluxora::testing

// A real database per test, created with the schema and sample master data, and a logged-in
// Fluxora facade on it: a file, or, when the tests run on the server (FLUXORA_TEST_ENGINE=
// servidor, with FLUXORA_TEST_POSTGRES the URI of a database on a PostgreSQL server whose role
// may create databases, as scripts/test sets them), a database of its own on that server.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/fluxora.h"
#include "frame/engine.h"

namespace fluxora::testing {

// Sets an environment variable for the scope, restoring its old value (or its absence) after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// True when the tests run on the PostgreSQL server rather than on files.
bool onServer();

// A fresh directory under the system's temporary folder, removed with the object, together with
// the server databases made for it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Where a new ledger goes: on files the path `name` in the directory (not created); on the
  // server the URI of a new, empty database (dropped with the object), or with `templ` one
  // copied from the database that URI names.
  std::string ledger(const std::string& name, const std::string& templ = "");

 private:
  std::string path_;
  std::vector<std::string> databases_;
};

// An engine connection to `target` (file or URI) with the test's database password setting.
std::unique_ptr<engine::Connection> openLedger(const std::string& target);

inline const char* const kLogin = "teste";
inline const char* const kSenha = "senha-de-teste";

// A row trigger written in the engine's own language: `momento` ("BEFORE INSERT", "AFTER
// INSERT") on `tabela`; where `condicao` (over NEW, empty for always) holds, it runs `acao` (one
// statement over NEW), or with an empty `acao` silently drops the row being inserted.
void criarGatilho(engine::Connection& db, const std::string& nome, const std::string& momento,
                  const std::string& tabela, const std::string& condicao,
                  const std::string& acao = "");

// Creates a ledger at `target` (a new file, or an empty server database made by
// TempDir::ledger) with the schema, the sample master data and one user (kLogin/kSenha).
void createLedger(const std::string& target);

// The error `f` raised; fails the test when it raised none.
FluxoraError refusalOf(const std::function<void()>& f);

// Builds a date, failing the test on an impossible one.
DateTime D(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0);
// Parses an amount, failing the test on bad text.
Currency M(const char* text);

class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A plain connection of the test's own to the same file (a second workstation's reader).
  engine::Connection& raw();
  // Runs `body` on another thread with its own Fluxora connection to the same file: a second
  // workstation.
  void otherWorkstation(const std::function<void(Fluxora&)>& body);
  // Integer value of a one-value query on the test's own connection.
  int64_t scalar(const std::string& sql);
  // Posts with sensible defaults; returns the entry.
  CLancamento post(DateTime date, const char* amount, const std::string& conta = "1.0101",
                   const std::string& tipo = "3", const std::string& centro = "",
                   int32_t parceiro = 0);

  TempDir dir_;
  std::string db_;
  Fluxora fx_;

 private:
  std::unique_ptr<engine::Connection> raw_;
};

}  // namespace fluxora::testing

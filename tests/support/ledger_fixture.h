// A real database file per test, created with the schema and sample master data, and a
// logged-in Fluxora facade on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fluxora/fluxora.h"
#include "frame/engine.h"

namespace fluxora::testing {

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline const char* const kLogin = "teste";
inline const char* const kSenha = "senha-de-teste";

// Creates a database with the schema, the sample master data and one user (kLogin/kSenha).
void createLedger(const std::string& path);
// A plain connection to the database at `path`, with the database password of the environment.
std::unique_ptr<engine::Connection> openLedger(const std::string& path);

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

// A ledger file for the fuzz targets that need one: the schema, the sample master data, a user,
// some entries, and a logged-in facade on it. Made once per fuzzing process, in memory-backed
// storage when the machine has it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fluxora/fluxora.h"
#include "frame/engine.h"
#include "frame/session.h"
#include "model/schema.h"

namespace fluxora::fuzzing {

inline const char* const kLogin = "fuzz";
inline const char* const kSenha = "senha-do-fuzz";

struct FuzzLedger {
  std::string dir, db;
  Fluxora fx;

  FuzzLedger() {
    const bool shm = ::access("/dev/shm", W_OK) == 0;
    std::string tmpl =
        (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
        "/fluxora-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    db = dir + "/razao.db";
    {
      engine::OpenOptions o;
      o.path = db;
      o.create = true;
      auto conn = engine::openSqlite(o);
      schema::create(*conn);
      schema::addSampleMasterData(*conn);
      schema::addUser(*conn, 1, kLogin, kSenha, "FUZZ");
    }
    fx.InicializarFX(db, kLogin, kSenha);
    const char* const contas[] = {"1", "1.01", "1.0101", "1.02", "2.01"};
    for (int i = 0; i < 30; ++i) {
      const DateTime d = *DateTime::fromCivil(2027, 1 + i % 3, 1 + i % 28);
      fx.FazerLancamentoFX(d, d, Currency::fromCents((i % 2 ? -1 : 1) * (100 + 37 * i)),
                           "lançamento " + std::to_string(i), contas[i % 5], "3",
                           i % 3 ? "0101" : "", i % 4);
    }
    // Closing the last connection moves the log into the file: the targets start from a file
    // whose log is empty.
    CloseDatabase();
    fx.InicializarFX(db, kLogin, kSenha);
  }
  ~FuzzLedger() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// What a read-only query may still do is take time and memory; a query that asks for more rows
// or bytes than a host could want is left out of the search, so the fuzzer looks for writes
// and faults rather than for slow queries.
inline bool unboundedQuery(const std::string& sql) {
  std::string lower;
  for (char c : sql) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* word : {"recursive", "randomblob", "zeroblob", "printf", "format", "replace"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace fluxora::fuzzing

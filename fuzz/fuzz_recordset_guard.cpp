// AbrirRecordsetFX's read-only guard: the fuzzer's text runs as the host's query on a ledger with
// rows, and afterwards the file (and its write-ahead log) holds exactly the bytes it held, and no
// file has appeared beside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "fuzz_ledger.h"

using namespace fluxora;

namespace {

using fluxora::fuzzing::check;

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> files(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::FuzzLedger ledger;
  static const std::string contentBefore = bytes(ledger.db) + bytes(ledger.db + "-wal");
  static const std::set<std::string> filesBefore = files(ledger.dir);
  if (size == 0) return 0;
  const int32_t tipo = int32_t{1} << (data[0] % 5);  // 1, 2, 4, 8, 16
  const std::string sql(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (fuzzing::unboundedQuery(sql)) return 0;
  try {
    ledger.fx.AbrirRecordsetFX(sql, tipo);
  } catch (const FluxoraError&) {
  }
  check(bytes(ledger.db) + bytes(ledger.db + "-wal") == contentBefore);
  check(files(ledger.dir) == filesBefore);
  return 0;
}

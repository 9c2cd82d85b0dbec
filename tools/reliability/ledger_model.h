// What the workstations of a stress run know of the ledger, and the record of every operation
// they got committed: the expected state the final checks compare with the database.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace fluxora::reliability {

// An entry as the workstations last saw it.
struct KnownEntry {
  int32_t id = 0;
  int32_t idConcorrencia = 0;
  int64_t valorCents = 0;  // as stored
  std::string data;        // YYYY-MM-DD as stored
  int transferencia = 0;   // 0 ordinary, 1 outgoing half, 2 incoming half
  int32_t par = 0;         // the other half of a transfer
  std::string realizado = "?";
  bool gone = false;  // a committed deletion removed it
};

enum class Kind { Post, Transfer, Delete, Reverse, Settle, Read };

// One operation that was committed, with what the final state must show of it.
struct Committed {
  Kind kind = Kind::Read;
  int32_t userId = 0;
  std::vector<int32_t> ids;  // created ids (post, transfer), or the halves acted on
  std::string tag;           // the unique history text of a created entry or counter-entry
  int32_t tipoBaixa = 0;
  int64_t valorBaixadoCents = 0;
  std::string dataRealizacao;  // YYYY-MM-DD
  int64_t valorCents = 0;      // posted amount (post, transfer: outgoing half)
  std::string data;            // forecast date of a created entry, YYYY-MM-DD
};

// The history rows an operation leaves: (entry Id, action code). Counter-entries of a reversal
// are found by their tag at check time, so they are not listed here.
std::vector<std::pair<int32_t, int32_t>> historyRowsOf(const Committed& c);

// The knowledge shared by all workstations (they act on each other's entries) and the log of
// committed operations. Thread-safe.
class LedgerModel {
 public:
  void remember(const KnownEntry& e);
  // A random entry to act on, if any; `staleChance` of the time its IdConcorrencia is off by one.
  std::optional<KnownEntry> pick(std::mt19937_64& rng, double staleChance);
  // The same among the open forecasts that are no transfer halves of the `recent` entries
  // remembered last; any of them when a few tries find none.
  std::optional<KnownEntry> pickOpen(std::mt19937_64& rng, double staleChance, size_t recent);
  void update(int32_t id, const std::function<void(KnownEntry&)>& change);

  void commit(const Committed& c);
  std::vector<Committed> committed() const;
  std::map<int32_t, KnownEntry> entries() const;
  // Committed history rows (Id, action) of one user so far: how many the database must hold.
  int64_t committedRows(int32_t userId, int32_t id, int32_t acao) const;

 private:
  std::optional<KnownEntry> pickLocked(std::mt19937_64& rng, double staleChance, bool open,
                                       size_t recent);

  mutable std::mutex mu_;
  std::map<int32_t, KnownEntry> entries_;
  std::vector<int32_t> ids_;  // every id known, for picking
  std::vector<Committed> log_;
  std::map<std::tuple<int32_t, int32_t, int32_t>, int64_t> rows_;  // (user, id, acao) -> count
};

}  // namespace fluxora::reliability

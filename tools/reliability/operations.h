// The operations of the stress mix. Each builds a seeded random request from what the
// workstations know (ids and IdConcorrencia they got back, sometimes stale on purpose), learns
// from a successful response, and, when its workstation was killed with the request in flight,
// finds out from the database whether it was committed, wholly or not at all.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/engine.h"
#include "comum/json.h"
#include "ledger_model.h"

namespace fluxora::reliability {

// The workstation an operation runs on.
struct OpContext {
  int ws = 0;          // 1..N
  int32_t userId = 0;  // every workstation logs in as its own user
  int64_t seq = 0;     // the operation's number on its workstation
  std::mt19937_64* rng = nullptr;
  LedgerModel* model = nullptr;
};

struct Request {
  Kind kind = Kind::Read;
  std::string op;                 // the facade operation
  std::string line;               // the JSON request
  Committed effect;               // what a commit leaves (created ids are learnt from the response)
  std::vector<std::string> tags;  // history texts that find created entries after a crash
};

const char* kindName(Kind k);

// The general mix spreads every operation over the whole chart, two months and amounts of every
// size. The adversarial one makes the coincidences a re-check can miss: odd workstations settle
// entries across a few days, even ones post, delete, reverse and settle in place inside those
// days, in two accounts and two types, with amounts that mirror each other (100.00, 60.00,
// 40.00 of either sign, and a cent off).
enum class Mix { General, Adversarial };

class Workload {
 public:
  // `staleChance`: chance that an operation names an entry with an outdated IdConcorrencia.
  Workload(double staleChance, Mix mix) : staleChance_(staleChance), mix_(mix) {}

  Request next(OpContext& c);
  void confirmed(OpContext& c, Request& r, const json::Value& response);
  // Whether `r`, in flight when its workstation died, was committed; records it when it was.
  // A result found half-written is described in `problem`.
  bool resolve(engine::Connection& reader, OpContext& c, Request& r, std::string& problem);

  // An operation the library does not offer yet leaves the mix.
  void markUnavailable(Kind k) { unavailable_[static_cast<size_t>(k)] = true; }
  bool available(Kind k) const { return !unavailable_[static_cast<size_t>(k)]; }

 private:
  struct Settlement {
    int32_t tipo = 1;
    std::string data;
    int64_t baixadoCents = 0;
  };

  Kind nextKind(OpContext& c) const;
  Request post(OpContext& c);
  Request transfer(OpContext& c);
  Request onEntry(OpContext& c, Kind k);
  Settlement settlement(OpContext& c, const KnownEntry& e) const;

  double staleChance_;
  Mix mix_;
  std::array<std::atomic<bool>, 6> unavailable_{};
};

// Refreshes what the model knows of `ids` from the database (gone when absent).
void refreshFromDatabase(engine::Connection& reader, LedgerModel& model,
                         const std::vector<int32_t>& ids);

}  // namespace fluxora::reliability

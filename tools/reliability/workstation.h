// One workstation of a stress run: a `fluxora run` process fed a seeded random mix of requests,
// killed at random moments in the middle of an operation and started again.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ledger_model.h"
#include "operations.h"

namespace fluxora::reliability {

struct WorkstationConfig {
  int ws = 1;
  int32_t userId = 0;
  std::string login, password;
  std::string binary, db;
  int64_t operations = 0;
  double killChance = 0;  // per operation: kill -9 the process while it is in flight
  uint64_t seed = 0;
  std::string stderrLog;                 // the processes' standard error, appended
  std::vector<std::string> secrets;      // texts that must never appear in a response
  std::atomic<int64_t>* sent = nullptr;  // counts the operations of every workstation
};

struct WorkstationStats {
  std::map<std::string, int64_t> attempted, committed;  // by operation
  std::map<std::string, int64_t> refused;               // by reason
  std::vector<std::string> undocumented;                // failures without a documented message
  std::vector<std::string> problems;  // half-written results, hangs, crashes, leaks
  int64_t killsInFlight = 0, killsCommitted = 0, killsRolledBack = 0;
  int64_t crashesTogether = 0;  // every workstation killed at once, the file reopened after
  int64_t connectionsLost = 0;  // operations under which the server went down
  // Kills by when they came, in quarters of twice the operation's usual duration (0-50%,
  // 50-100%, 100-150%, 150-200%), and how many of those found the operation committed.
  std::array<int64_t, 4> killsByMoment{}, committedByMoment{};
  void add(const WorkstationStats& o);
};

// Learns from one response line to `r`: a success teaches the workload, a refusal is counted by
// its reason (or kept when its message is not a documented one), a leaked secret is a problem.
void recordAnswer(const WorkstationConfig& config, Workload& workload, OpContext& ctx,
                  WorkstationStats& stats, Request& r, const std::string& line);

void runWorkstation(const WorkstationConfig& config, Workload& workload, LedgerModel& model,
                    WorkstationStats& stats);

// Every workstation starts an operation and all are killed at once, with no other connection
// to the file open: the next connection reopens the file as they left it (the engine recovers
// its log), and each operation is found committed wholly or not at all.
void crashTogether(const std::vector<WorkstationConfig>& configs, Workload& workload,
                   LedgerModel& model, WorkstationStats& stats, int round);

// Opens a connection of the harness's own to the database (with the configured password),
// waiting for a server that is restarting.
std::unique_ptr<engine::Connection> openReader(const std::string& db);

// The error of an operation whose server connection dropped under it.
bool isConnectionLost(int32_t numero, const std::string& descricao);

}  // namespace fluxora::reliability

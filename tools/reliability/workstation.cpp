/*
 * Drives one client process with generated requests and settles what became of each.
 * runWorkstation builds a Station, whose loop sends a request and then gets an answer, kills the
 * process or times out. Answers end in recordAnswer, while interrupted requests go to afterCrash,
 * which asks the database over a separate connection. crashTogether uses the same class for a
 * single request per workstation. A new process must log in before it gets a request, so start()
 * follows each death.
 */
#include "workstation.h"

#include <chrono>
#include <memory>
#include <thread>

#include "catalog.h"
#include "cli/run_process.h"
#include "fluxora/errors.h"
#include "frame/session.h"

namespace fluxora::reliability {

namespace {

using json::Value;
using testing::RunProcess;

constexpr int kResponseTimeoutMs = 60000;  // far beyond any busy wait: no answer means a hang
// An operation the library or the tool does not offer yet: it leaves the mix.
const char* const kNotYetAvailable = "Operação ainda não disponível.";
const char* const kUnknownOperation = "Operação desconhecida:";

// The response of an operation whose server connection dropped under it.
bool lostItsConnection(const std::string& line) {
  // A line that does not parse or lacks either error field is not a lost connection; it goes on to
  // recordAnswer, which reports a malformed one.
  std::string error;
  const std::optional<Value> v = json::parse(line, error);
  const Value* e = v ? v->find("erro") : nullptr;
  if (!e || !e->find("numero") || !e->find("descricao")) return false;
  return isConnectionLost(static_cast<int32_t>(std::stol(e->find("numero")->text())),
                          e->find("descricao")->text());
}

std::string loginLine(const WorkstationConfig& c) {
  Value q = Value::object();
  q.set("op", Value::string("InicializarFX"));
  q.set("IdUsuario", Value::string(c.login));
  q.set("SenhaUsuario", Value::string(c.password));
  return json::dump(q);
}

class Station {
 public:
  // Keeps references to the configuration, workload and stats, which must outlive the station.
  // Adding the workstation number gives stations with the same seed different streams: seed 7 on
  // workstation 2 starts from 7000023.
  Station(const WorkstationConfig& c, Workload& w, LedgerModel& m, WorkstationStats& s)
      : config_(c), workload_(w), stats_(s), rng_(c.seed * 1000003 + static_cast<uint64_t>(c.ws)) {
    ctx_.ws = c.ws;
    ctx_.userId = c.userId;
    // The context points into this object, so a Station must stay at one address; moving it would
    // leave the pointer on the old generator.
    ctx_.rng = &rng_;
    ctx_.model = &m;
  }

  void run() {
    if (!start()) return;
    for (ctx_.seq = 1; ctx_.seq <= config_.operations; ++ctx_.seq) {
      Request r = workload_.next(ctx_);
      if (config_.sent) ++*config_.sent;
      if (!process_->send(r.line)) {
        afterCrash(r, "the process stopped reading its input");
        if (!start()) return;
        continue;
      }
      std::optional<std::string> response;
      const auto began = std::chrono::steady_clock::now();
      // This draws from the generator the workload also uses, so adding or removing a draw here
      // changes the requests that follow for a given seed.
      if (std::uniform_real_distribution<double>(0, 1)(rng_) < config_.killChance) {
        // Somewhere inside the operation: up to twice its usual duration after the request.
        const double typical = latencyUs_.count(r.op) ? latencyUs_[r.op] : 2000.0;
        const double delay = std::uniform_real_distribution<double>(0, 2 * typical)(rng_);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(delay)));
        // A last look without waiting: if the answer is already there, the process lives on and
        // the request is handled as an ordinary answer.
        response = process_->receive(0);
        if (!response) {
          process_->kill();
          ++stats_.killsInFlight;
          // With a usual duration of 2000 µs, a delay of 2500 µs gives 2.5 and so index 2, the
          // 100-150% quarter. The cap keeps the index inside the four slots.
          const size_t moment = std::min<size_t>(3, static_cast<size_t>(2 * delay / typical));
          ++stats_.killsByMoment[moment];
          if (afterCrash(r, "")) ++stats_.committedByMoment[moment];
          if (!start()) return;
          continue;
        }
      } else {
        response = process_->receive(kResponseTimeoutMs);
      }
      if (!response) {
        // Killed before the outcome is looked up, so a process that merely hung cannot commit
        // after the lookup.
        process_->kill();
        afterCrash(r, "no response (the process died or hung) to " + r.line.substr(0, 200));
        if (!start()) return;
        continue;
      }
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
              .count();
      double& avg = latencyUs_[r.op];
      // The first sample is taken whole and later ones weigh a tenth: an average of 2000 µs and a
      // sample of 3000 µs give 2100 µs.
      avg = avg == 0 ? us : 0.9 * avg + 0.1 * us;
      answered(r, *response);
    }
    process_->finish();
  }

  // The next operation, sent and left in flight.
  Request sendNext(int64_t seq) {
    ctx_.seq = seq;
    Request r = workload_.next(ctx_);
    process_->send(r.line);
    return r;
  }
  void killNow() { process_->kill(); }

  // Replaces any earlier process with a fresh one. On false, logIn has already recorded the
  // problem, so callers just stop.
  bool start() {
    process_ = std::make_unique<RunProcess>(config_.binary, processTarget(),
                                            std::vector<std::string>{}, config_.stderrLog);
    return logIn();
  }

  // Logs the running process in; a server that is restarting is waited for.
  bool logIn() {
    for (int attempt = 0; attempt < 600; ++attempt) {
      const std::optional<std::string> r =
          process_->request(loginLine(config_), kResponseTimeoutMs);
      // The answer is searched as raw text; the comma after the error number keeps 5 from matching
      // 50.
      if (r && r->find("\"ok\":true") != std::string::npos) return true;
      if (r && r->find("\"numero\":5,") != std::string::npos) continue;  // busy: try again
      // Only a server is waited for, with up to 600 pauses of 100 ms, about a minute; with a file,
      // 14 fails the login at once.
      if (r && r->find("\"numero\":14,") != std::string::npos && engine::isServerUri(config_.db)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      stats_.problems.push_back("workstation " + std::to_string(config_.ws) +
                                " could not log in: " + (r ? *r : "no response"));
      return false;
    }
    stats_.problems.push_back("workstation " + std::to_string(config_.ws) +
                              " stayed busy at login");
    return false;
  }

  // The workstation died (or lost its server) with `r` in flight: was it committed, and wholly?
  bool afterCrash(Request& r, const std::string& why, bool killed = true) {
    if (!why.empty()) stats_.problems.push_back(why);
    ++stats_.attempted[r.op];
    waitForServerSession();
    std::string problem;
    const bool committed = workload_.resolve(reader(), ctx_, r, problem);
    if (!problem.empty()) stats_.problems.push_back(problem);
    if (committed) ++stats_.committed[r.op];
    if (why.empty() && killed) ++(committed ? stats_.killsCommitted : stats_.killsRolledBack);
    return committed;
  }

  void answered(Request& r, const std::string& line) {
    if (lostItsConnection(line)) {
      // The server went down under the operation: found committed wholly or not at all, and the
      // workstation logs in again.
      ++stats_.connectionsLost;
      // The old connection may have gone down with the server, so the lookup opens a new one
      // through openReader, which waits out the restart.
      reader_.reset();
      afterCrash(r, "", /*killed=*/false);
      // The process itself survived to report the error, so only its login is repeated.
      if (!logIn()) throw std::runtime_error("could not log in again after the server restarted");
      return;
    }
    recordAnswer(config_, workload_, ctx_, stats_, r, line);
  }

 private:
  // What the workstation's processes open: on a server, named after the workstation, so that
  // their sessions can be told apart.
  std::string processTarget() const {
    if (!engine::isServerUri(config_.db)) return config_.db;
    // A target that already has a query part gets `&`. Workstation 3 becomes estacao3, the exact
    // name waitForServerSession looks for; reader() connects without it and so does not count
    // itself.
    return config_.db + (config_.db.find('?') == std::string::npos ? "?" : "&") +
           "application_name=estacao" + std::to_string(config_.ws);
  }

  // A killed process's server session may still be reading what the process sent before it
  // died (a COMMIT among it): until the server has ended the session, the operation's outcome
  // is not settled.
  void waitForServerSession() {
    if (!engine::isServerUri(config_.db)) return;
    // Gives up after 3000 pauses of 10 ms, about 30 s. That only records a problem; afterCrash
    // still goes on to resolve the request.
    for (int attempt = 0; attempt < 3000; ++attempt) {
      try {
        engine::Sql sql("SELECT count(*) FROM pg_stat_activity WHERE application_name = ");
        sql.bind("estacao" + std::to_string(config_.ws));
        auto cur = reader().open(sql);
        cur->next();
        if (cur->integer(0) == 0) return;
      } catch (const FluxoraError&) {
        reader_.reset();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stats_.problems.push_back("the server kept the session of workstation " +
                              std::to_string(config_.ws) + " after its process died");
  }

  // The harness's own connection, opened when first needed (after a crash, it is what reopens
  // the file).
  engine::Connection& reader() {
    if (!reader_) reader_ = openReader(config_.db);
    return *reader_;
  }

  const WorkstationConfig& config_;
  Workload& workload_;
  WorkstationStats& stats_;
  std::mt19937_64 rng_;
  std::unique_ptr<engine::Connection> reader_;
  std::unique_ptr<RunProcess> process_;
  OpContext ctx_;
  std::map<std::string, double> latencyUs_;
};

}  // namespace

void crashTogether(const std::vector<WorkstationConfig>& configs, Workload& workload,
                   LedgerModel& model, WorkstationStats& stats, int round) {
  try {
    std::vector<std::unique_ptr<Station>> stations;
    std::vector<Request> inFlight;
    // Every station logs in before the first request goes out, so logins do not use up the short
    // delay before the kill.
    for (const WorkstationConfig& c : configs) {
      stations.push_back(std::make_unique<Station>(c, workload, model, stats));
      if (!stations.back()->start()) return;
    }
    // Numbers continue after those run() uses: with 500 operations, round 3 sends number 503.
    for (size_t i = 0; i < stations.size(); ++i)
      inFlight.push_back(stations[i]->sendNext(configs[i].operations + round));
    std::mt19937_64 rng(static_cast<uint64_t>(round));
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(500, 15000)(rng)));
    // All processes are killed before the first afterCrash opens a reader; merging this loop with
    // the next would let it look at the database while other processes still run.
    for (auto& s : stations) s->killNow();
    ++stats.crashesTogether;
    for (size_t i = 0; i < stations.size(); ++i) {
      ++stats.killsInFlight;
      stations[i]->afterCrash(inFlight[i], "");
    }
  } catch (const std::exception& e) {
    stats.problems.push_back(std::string("crash of every workstation: ") + e.what());
  }
}

void recordAnswer(const WorkstationConfig& config, Workload& workload, OpContext& ctx,
                  WorkstationStats& stats, Request& r, const std::string& line) {
  // Checked on the raw line before parsing, so malformed answers are covered too. An empty secret
  // is skipped because it would be found in any text.
  for (const auto& s : config.secrets) {
    if (!s.empty() && line.find(s) != std::string::npos)
      stats.problems.push_back("a password appeared in a response to " + r.op);
  }
  std::string error;
  const std::optional<Value> v = json::parse(line, error);
  const Value* ok = v ? v->find("ok") : nullptr;
  if (!ok || ok->type() != Value::Type::Bool) {
    stats.problems.push_back("malformed response: " + line.substr(0, 300));
    return;
  }
  if (ok->asBool()) {
    ++stats.attempted[r.op];
    ++stats.committed[r.op];
    workload.confirmed(ctx, r, *v);
    return;
  }
  const Value* e = v->find("erro");
  const Value* m = v->find("mensagem");
  // A missing number becomes 0, but text that is not a number makes std::stol throw to the caller.
  const int32_t numero =
      e && e->find("numero") ? static_cast<int32_t>(std::stol(e->find("numero")->text())) : 0;
  const std::string descricao = e && e->find("descricao") ? e->find("descricao")->text() : "";
  const std::string mensagem = m ? m->text() : "";
  // Returns before anything is counted, so an operation that is not offered does not show up as
  // attempted. The mark affects each station using this workload.
  if (descricao == kNotYetAvailable || descricao.rfind(kUnknownOperation, 0) == 0) {
    workload.markUnavailable(r.kind);
    return;
  }
  ++stats.attempted[r.op];
  if (isDocumentedRefusal(numero, descricao, mensagem)) {
    ++stats
          .refused[isEngineBusy(numero, descricao) ? "engine busy (5) in " + r.op + ": " + descricao
                                                   : refusalReason(descricao, mensagem)];
  } else {
    stats.undocumented.push_back(r.line.substr(0, 300) + " -> " + line.substr(0, 300));
  }
}

// Merges field by field, so a new counter must be added here too or it is lost from the totals.
// Keys found only in `o` start from zero.
void WorkstationStats::add(const WorkstationStats& o) {
  for (const auto& [k, v] : o.attempted) attempted[k] += v;
  for (const auto& [k, v] : o.committed) committed[k] += v;
  for (const auto& [k, v] : o.refused) refused[k] += v;
  undocumented.insert(undocumented.end(), o.undocumented.begin(), o.undocumented.end());
  problems.insert(problems.end(), o.problems.begin(), o.problems.end());
  killsInFlight += o.killsInFlight;
  connectionsLost += o.connectionsLost;
  killsCommitted += o.killsCommitted;
  killsRolledBack += o.killsRolledBack;
  crashesTogether += o.crashesTogether;
  for (size_t i = 0; i < killsByMoment.size(); ++i) {
    killsByMoment[i] += o.killsByMoment[i];
    committedByMoment[i] += o.committedByMoment[i];
  }
}

std::unique_ptr<engine::Connection> openReader(const std::string& db) {
  // While a server restarts it refuses connections for a moment.
  for (int attempt = 0;; ++attempt) {
    try {
      return engine::open(databaseOptions(db));
    } catch (const FluxoraError& e) {
      // Other errors, and a file that cannot be opened, are rethrown at once. For a server, the
      // error reaches the caller after 600 pauses, about a minute.
      if (e.numero() != engine::kCodeCantOpen || !engine::isServerUri(db) || attempt >= 600) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// The code alone is not enough, since openReader gets the same one when a connection cannot be
// opened at all, so the message decides. It must keep matching the library's wording, or lost
// connections would be recorded as ordinary answers.
bool isConnectionLost(int32_t numero, const std::string& descricao) {
  return numero == engine::kCodeCantOpen &&
         descricao.find("A conexão com o servidor de banco de dados caiu") != std::string::npos;
}

void runWorkstation(const WorkstationConfig& config, Workload& workload, LedgerModel& model,
                    WorkstationStats& stats) {
  // An exception ends this workstation's run and is kept as a problem in its stats instead of
  // reaching the caller.
  try {
    Station(config, workload, model, stats).run();
  } catch (const std::exception& e) {
    stats.problems.push_back("workstation " + std::to_string(config.ws) + " stopped: " + e.what());
  }
}

}  // namespace fluxora::reliability

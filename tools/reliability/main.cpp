// fluxora_reliability: the "bank" test of the ledger. Several workstations (`fluxora run`
// processes) work on one database at once (a file, or with --postgres a new database on a
// PostgreSQL server) with seeded random mixes of every operation, some of them killed at random
// moments in the middle of an operation, and with --crash-server the server itself shut down
// at once and restarted in the middle of the run; afterwards every check of checks.h runs on the
// database and the figures are printed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "catalog.h"
#include "checks.h"
#include "cli/run_process.h"
#include "fluxora/errors.h"
#include "frame/engine.h"
#include "comum/json.h"
#include "navegadores.h"
#include "workstation.h"

namespace fluxora::reliability {
namespace {

using json::Value;

struct Options {
  std::string binary = FLUXORA_BINARY;
  std::string dir = "reliability-out";
  int workstations = 4;
  int64_t operations = 500;  // per workstation
  double killChance = 0.03;
  double staleChance = 0.1;
  uint64_t seed = 1;
  bool encrypted = false;
  bool adversarial = false;
  bool web = false;     // browsers of `fluxora servir` instead of `fluxora run` workstations
  int slowClients = 0;  // with web: slow clients dripping, and the hostile ones beside them
  bool toggleMasters = true;
  int loginSamples = 0;
  std::string figures;      // JSON file for the figures, when given
  std::string postgres;     // a server database's URI: the run's ledger is a new database there
  std::string crashServer;  // a command that shuts the server down at once and restarts it
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "Usage: fluxora_reliability [--dir DIR] [--workstations N] [--operations M]\n"
               "         [--kill-chance P] [--stale-chance P] [--seed S] [--encrypted]\n"
               "         [--adversarial] [--web [--slow-clients N]]\n"
               "         [--no-master-changes] [--login-samples K] [--figures FILE.json]\n"
               "         [--binary PATH/fluxora] [--postgres URI [--crash-server COMMAND]]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--dir")
      o.dir = value();
    else if (a == "--binary")
      o.binary = value();
    else if (a == "--workstations")
      o.workstations = std::stoi(value());
    else if (a == "--operations")
      o.operations = std::stoll(value());
    else if (a == "--kill-chance")
      o.killChance = std::stod(value());
    else if (a == "--stale-chance")
      o.staleChance = std::stod(value());
    else if (a == "--seed")
      o.seed = std::stoull(value());
    else if (a == "--encrypted")
      o.encrypted = true;
    else if (a == "--adversarial")
      o.adversarial = true;
    else if (a == "--web")
      o.web = true;
    else if (a == "--slow-clients")
      o.slowClients = std::stoi(value());
    else if (a == "--no-master-changes")
      o.toggleMasters = false;
    else if (a == "--login-samples")
      o.loginSamples = std::stoi(value());
    else if (a == "--figures")
      o.figures = value();
    else if (a == "--postgres")
      o.postgres = value();
    else if (a == "--crash-server")
      o.crashServer = value();
    else
      usage();
  }
  if (o.workstations < 1 || o.operations < 1) usage();
  if (!o.postgres.empty() && (!engine::isServerUri(o.postgres) || o.encrypted)) usage();
  if (!o.crashServer.empty() && (o.postgres.empty() || o.web)) usage();
  if (o.slowClients < 0 || (o.slowClients > 0 && !o.web)) usage();
  if (o.web) o.killChance = 0;  // a browser's death ends no transaction of the server
  return o;
}

// The command goes through the shell, so callers put their own quotes around paths and names in
// `args`. The tool's standard output is dropped but its standard error stays visible. A nonzero
// status ends the whole run, and since `args` appears in that message, passwords travel in the
// environment instead.
void runTool(const Options& o, const std::string& args) {
  const std::string cmd = "'" + o.binary + "' " + args + " >/dev/null";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: fluxora " + args);
}

// Computed from the seed and the number alone, so createLedger, the configs and measureLogins
// arrive at the same password without passing it around.
std::string passwordOf(const Options& o, int ws) {
  return "senha-" + std::to_string(o.seed) + "-" + std::to_string(ws) + "-estacao";
}

// Where the run's ledger goes: a file in the run's folder, or a new, empty database on the
// server (named after the seed and the process).
std::string ledgerTarget(const Options& o) {
  ::mkdir(o.dir.c_str(), 0700);
  if (o.postgres.empty()) {
    const std::string db = o.dir + "/razao.db";
    // Leftovers of an earlier run in the same folder go first, companions of the database file
    // included. On a first run there is nothing to remove, and that failure is ignored.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
    return db;
  }
  // The process id keeps two runs with the same seed apart. The name holds only lowercase letters,
  // digits and underscores, so it can stand unquoted in the SQL below.
  const std::string name =
      "confiabilidade_" + std::to_string(o.seed) + "_" + std::to_string(::getpid());
  engine::OpenOptions admin;
  admin.path = o.postgres;
  // PostgreSQL wants template0 when the locale or encoding may differ from those of its default
  // template. With 'C', text sorts by byte value whatever the server's own locale is.
  engine::open(admin)->execute(
      engine::Sql("CREATE DATABASE " + name + " TEMPLATE template0 LOCALE 'C' ENCODING 'UTF8'"));
  // The search starts behind "://", so the slashes of the scheme are not taken for the one before
  // the database name. Only that name is exchanged: of HOST/old?opt=1 the host and ?opt=1 stay,
  // and `name` replaces old.
  const size_t slash = o.postgres.find('/', o.postgres.find("://") + 3);
  const size_t q = o.postgres.find('?', slash);
  return o.postgres.substr(0, slash + 1) + name +
         (q == std::string::npos ? "" : o.postgres.substr(q));
}

// The user Id of a workstation's login: Id 1 is the admin that `init --exemplo` creates.
int32_t userIdOf(int ws) {
  return ws + 1;
}

// A fresh ledger with the sample master data, its admin, and one user per workstation.
void createLedger(const Options& o, const std::string& db) {
  ::setenv("FLUXORA_SENHA", ("senha-" + std::to_string(o.seed) + "-admin").c_str(), 1);
  // The child process inherits FLUXORA_SENHA, so each password has to be in place just before the
  // call that needs it. It is unset at the end, and processes started later do not see it.
  runTool(o, "init '" + db + "' --exemplo");
  for (int ws = 1; ws <= o.workstations; ++ws) {
    ::setenv("FLUXORA_SENHA", passwordOf(o, ws).c_str(), 1);
    // The Id is given explicitly so that it equals the userId put into the workstation's config,
    // whatever Id the tool would choose itself.
    runTool(o, "usuario '" + db + "' estacao" + std::to_string(ws) + " 'ESTACAO " +
                   std::to_string(ws) + "' --id " + std::to_string(userIdOf(ws)));
  }
  ::unsetenv("FLUXORA_SENHA");
}

// Meanwhile an administrator deactivates and reactivates master rows the workstations use, so
// the gates on usable master rows refuse some operations (and must change nothing when they do).
void changeMasters(const std::string& db, const std::atomic<bool>& stop, int64_t& changes) {
  auto conn = openReader(db);
  // Each pair is the statement's text before and after the bound flag.
  static const char* const kRows[][2] = {
      {"UPDATE CentrosDeCusto SET Inativo = ", " WHERE Codigo = '0201'"},
      {"UPDATE ParceirosComerciais SET Inativo = ", " WHERE Id = 3"},
      {"UPDATE Contas SET Inativa = ", " WHERE Codigo = '2.01'"},
  };
  // Repeats the update until it goes through. Once `stop` is set, a deactivation is given up but a
  // reactivation is still retried, so no row is left inactive when the thread ends. That must
  // hold, because the later crash rounds and checks work on the same database.
  auto set = [&](const char* const(&row)[2], int inactive) {
    for (;;) {
      try {
        engine::Sql sql(row[0]);
        sql.bind(inactive == 1) << row[1];
        conn->execute(sql);
        return;
      } catch (const FluxoraError& e) {
        if (stop && inactive == 1) return;                               // busy: leave it active
        if (e.numero() == engine::kCodeCantOpen) conn = openReader(db);  // the server restarted
      } catch (const std::exception&) {
        if (stop && inactive == 1) return;
      }
    }
  };
  // `stop` is tested only between rounds, so each deactivation is followed by its reactivation
  // before the loop can end. One row at a time is inactive, for about 30 ms in a round of at least
  // 180 ms, and the three take turns.
  for (size_t i = 0; !stop; i = (i + 1) % 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    set(kRows[i], 1);
    ++changes;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    set(kRows[i], 0);
  }
}

// With `samples` 0 nothing was measured, and run leaves the timings out of its report and its
// JSON.
struct LoginTiming {
  double wrongPasswordMs = 0, unknownLoginMs = 0, rightPasswordMs = 0;
  int samples = 0;
};

// Sorts its own copy. With an even count it takes the upper of the two middle values: 1, 2, 3, 4
// gives 3. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// How long a refused login takes for a wrong password and for an unknown login (they must not be
// told apart by their time), beside a successful one; each the first login of a new process, as
// a host's usually is.
LoginTiming measureLogins(const Options& o, const std::string& db) {
  // The process is created before the clock starts, so the figure covers the login request and the
  // encoding of its JSON but not the constructor. Each call makes a new process, which keeps one
  // login from warming up the next.
  auto timed = [&](const std::string& login, const std::string& password) {
    testing::RunProcess p(o.binary, db);
    Value q = Value::object();
    q.set("op", Value::string("InicializarFX"));
    q.set("IdUsuario", Value::string(login));
    q.set("SenhaUsuario", Value::string(password));
    const auto t0 = std::chrono::steady_clock::now();
    p.request(json::dump(q));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  std::vector<double> wrong, unknown, right;
  // The three kinds alternate within each round, so a change in the machine's load touches all of
  // them alike. Both refused logins send the same password and differ only in the login.
  for (int i = 0; i < o.loginSamples; ++i) {
    wrong.push_back(timed("estacao1", "senha-errada"));
    unknown.push_back(timed("ninguem", "senha-errada"));
    right.push_back(timed("estacao1", passwordOf(o, 1)));
  }
  // The values are assigned by position and must follow the order of LoginTiming's fields.
  return {median(wrong), median(unknown), median(right), o.loginSamples};
}

// A single byte in one of the logs fails the check. A log that does not exist counts as empty. At
// most the first 400 characters of each go into the report. run deletes old logs before it starts,
// so only output of this run is counted.
CheckResult quietProcesses(const std::vector<std::string>& logs) {
  CheckResult c{"workstations wrote nothing to standard error"};
  int64_t bytes = 0;
  for (const auto& path : logs) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    bytes += static_cast<int64_t>(s.str().size());
    if (!s.str().empty()) {
      c.ok = false;
      c.problems.push_back(path + ": " + s.str().substr(0, 400));
    }
  }
  c.figure = std::to_string(bytes) + " bytes";
  return c;
}

Value countsJson(const std::map<std::string, int64_t>& m) {
  Value o = Value::object();
  for (const auto& [k, v] : m) o.set(k, Value::number(v));
  return o;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// With slow and hostile clients beside the browsers: the pages answered within a second at p99,
// the slow clients cut at their requests' deadline, each hostile request refused by its limit,
// and no line of the access log forged.
void addHostileChecks(const WebFigures& w, std::vector<CheckResult>& checks) {
  const HostileFigures& h = w.hostile;
  CheckResult pages{"pages answered within 1 s at p99 while " + std::to_string(h.slowClients) +
                    " slow clients dripped"};
  const double p99 = percentile(w.pageLatencyMs, 0.99);
  pages.ok = !w.pageLatencyMs.empty() && p99 < 1000;
  char text[200];
  std::snprintf(text, sizeof text, "%zu pages, p99 %.1f ms, max %.1f ms", w.pageLatencyMs.size(),
                p99, percentile(w.pageLatencyMs, 1.0));
  pages.figure = text;
  checks.push_back(pages);
  // A run shorter than the server's deadline for a request (10 s) cuts none.
  CheckResult cut{"the slow clients cut at their requests' deadline (408)"};
  cut.ok = h.slowAnswered > 0 || w.seconds < 11;
  cut.figure = std::to_string(h.drops) + " bytes dripped, " + std::to_string(h.cut) +
               " connections cut, " + std::to_string(h.slowAnswered) + " with 408" +
               (w.seconds < 11 ? " (a run shorter than the 10 s deadline)" : "");
  checks.push_back(cut);
  const std::map<std::string, std::set<int>> expected = {{"oversized head", {431}},
                                                         {"oversized body", {413}},
                                                         {"connections of one address", {503}},
                                                         {"password guess", {401, 429}},
                                                         {"forged log line", {404}}};
  CheckResult refused{"every hostile request refused by its limit"};
  for (const auto& [what, statuses] : h.answers) {
    refused.figure += (refused.figure.empty() ? "" : "; ") + what + ":";
    for (const auto& [status, n] : statuses) {
      refused.figure += " " + std::to_string(n) + "x" + std::to_string(status);
      if (!expected.count(what) || !expected.at(what).count(status)) refused.ok = false;
    }
  }
  const auto guesses = h.answers.find("password guess");
  if (h.answers.size() != expected.size() || guesses == h.answers.end() ||
      !guesses->second.count(429))
    refused.ok = false;
  checks.push_back(refused);
  CheckResult forged{"no line of the access log forged by a request"};
  forged.ok = w.serverLog.find("\n127.0.0.1 GET /forjado") == std::string::npos &&
              w.serverLog.find('\x1b') == std::string::npos;
  checks.push_back(forged);
}

// Through the web face: every request answered within the server's time limit, the server
// stopped cleanly by SIGTERM, and its access log free of passwords.
void addWebChecks(const WebFigures& w, const std::vector<WorkstationConfig>& configs,
                  std::vector<CheckResult>& checks) {
  CheckResult limit{"every HTTP request answered within the server's time limit"};
  limit.ok = w.overLimit == 0 && w.requests > 0;
  char text[160];
  std::snprintf(text, sizeof text, "%lld requests, %lld over the limit, slowest %.0f ms",
                static_cast<long long>(w.requests), static_cast<long long>(w.overLimit),
                percentile(w.latencyMs, 1.0));
  limit.figure = text;
  checks.push_back(limit);
  CheckResult stop{"the server stopped cleanly on SIGTERM"};
  stop.ok = w.serverExit == 0;
  stop.figure = "exit status " + std::to_string(w.serverExit);
  checks.push_back(stop);
  CheckResult log{"no password in the server's access log"};
  for (const auto& c : configs)
    if (w.serverLog.find(c.password) != std::string::npos) log.ok = false;
  log.figure = std::to_string(w.serverLog.size()) + " bytes of log";
  checks.push_back(log);
  if (w.hostile.slowClients > 0) addHostileChecks(w, checks);
}

void printWebFigures(const WebFigures& w) {
  std::printf(
      "Web face: %lld HTTP requests (%lld pages) in %.1f s, %.0f requests/s; latency p50 %.1f "
      "ms, p95 %.1f ms, p99 %.1f ms, max %.1f ms; pages p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
      static_cast<long long>(w.requests), static_cast<long long>(w.pages), w.seconds,
      w.seconds > 0 ? static_cast<double>(w.requests) / w.seconds : 0, percentile(w.latencyMs, 0.5),
      percentile(w.latencyMs, 0.95), percentile(w.latencyMs, 0.99), percentile(w.latencyMs, 1.0),
      percentile(w.pageLatencyMs, 0.5), percentile(w.pageLatencyMs, 0.99),
      percentile(w.pageLatencyMs, 1.0));
  if (w.hostile.slowClients > 0)
    std::printf(
        "  beside them: %d slow clients dripping (%lld bytes, %lld connections cut by the "
        "server), hostile requests refused by their limits\n",
        w.hostile.slowClients, static_cast<long long>(w.hostile.drops),
        static_cast<long long>(w.hostile.cut));
}

Value webJson(const WebFigures& w) {
  Value v = Value::object();
  v.set("requests", Value::number(w.requests));
  v.set("pages", Value::number(w.pages));
  v.set("overLimit", Value::number(w.overLimit));
  v.set("seconds", Value::number(std::to_string(w.seconds)));
  v.set("p50Ms", Value::number(std::to_string(percentile(w.latencyMs, 0.5))));
  v.set("p95Ms", Value::number(std::to_string(percentile(w.latencyMs, 0.95))));
  v.set("p99Ms", Value::number(std::to_string(percentile(w.latencyMs, 0.99))));
  v.set("maxMs", Value::number(std::to_string(percentile(w.latencyMs, 1.0))));
  v.set("pageP99Ms", Value::number(std::to_string(percentile(w.pageLatencyMs, 0.99))));
  v.set("slowClients", Value::number(w.hostile.slowClients));
  v.set("slowCut", Value::number(w.hostile.cut));
  return v;
}

int64_t sum(const std::map<std::string, int64_t>& m) {
  int64_t s = 0;
  for (const auto& [k, v] : m) s += v;
  return s;
}

int run(int argc, char** argv) {
  const Options o = parse(argc, argv);
  if (o.encrypted)
    ::setenv("FLUXORA_DB_PASSWORD", ("chave-do-banco-" + std::to_string(o.seed)).c_str(), 1);
  const std::string db = ledgerTarget(o);
  createLedger(o, db);

  LedgerModel model;
  Workload workload(o.staleChance, o.adversarial ? Mix::Adversarial : Mix::General);
  std::vector<WorkstationConfig> configs(static_cast<size_t>(o.workstations));
  std::vector<WorkstationStats> stats(configs.size());
  std::vector<std::string> logs;
  const char* dbPassword = std::getenv("FLUXORA_DB_PASSWORD");
  std::atomic<int64_t> sent{0};
  for (int ws = 1; ws <= o.workstations; ++ws) {
    WorkstationConfig& c = configs[static_cast<size_t>(ws - 1)];
    c.ws = ws;
    c.userId = userIdOf(ws);
    c.login = "estacao" + std::to_string(ws);
    c.password = passwordOf(o, ws);
    c.binary = o.binary;
    c.db = db;
    c.operations = o.operations;
    c.killChance = o.killChance;
    c.seed = o.seed;
    c.stderrLog = o.dir + "/estacao" + std::to_string(ws) + ".stderr";
    std::remove(c.stderrLog.c_str());
    logs.push_back(c.stderrLog);
    c.secrets = {c.password};
    c.sent = &sent;
    if (dbPassword) c.secrets.push_back(dbPassword);
  }

  std::printf(
      "Fluxora reliability run: %d %s x %lld operations, seed %llu, kill chance "
      "%.3f, %s database%s, %s mix\n",
      o.workstations, o.web ? "browsers of fluxora servir" : "workstations",
      static_cast<long long>(o.operations), static_cast<unsigned long long>(o.seed), o.killChance,
      o.postgres.empty() ? (o.encrypted ? "encrypted" : "plain") : "PostgreSQL",
      o.crashServer.empty() ? "" : ", server shut down at once and restarted halfway",
      o.adversarial ? "adversarial" : "general");
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  int64_t masterChanges = 0;
  std::thread admin;
  if (o.toggleMasters) admin = std::thread([&] { changeMasters(db, stop, masterChanges); });
  std::vector<std::thread> threads;
  WebFigures web;
  if (o.web) {
    web = runBrowsers(o.binary, db, configs, workload, model, stats, o.slowClients);
  } else {
    for (size_t i = 0; i < configs.size(); ++i)
      threads.emplace_back([&, i] { runWorkstation(configs[i], workload, model, stats[i]); });
  }
  // Halfway, the server goes down at once (as if its processes crashed) and comes back.
  std::thread serverCrash;
  int serverCrashes = 0;
  double serverDownSeconds = 0;
  if (!o.crashServer.empty())
    serverCrash = std::thread([&] {
      const int64_t half = o.workstations * o.operations / 2;
      while (!stop && sent < half) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (stop) return;
      const auto down = std::chrono::steady_clock::now();
      if (std::system(o.crashServer.c_str()) == 0) ++serverCrashes;
      serverDownSeconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - down).count();
    });
  for (auto& t : threads) t.join();
  stop = true;
  if (serverCrash.joinable()) serverCrash.join();
  if (admin.joinable()) admin.join();
  // Last, the whole office goes down at once, a few times.
  WorkstationStats together;
  for (int round = 1; o.killChance > 0 && round <= 3; ++round)
    crashTogether(configs, workload, model, together, round);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  WorkstationStats all;
  for (const auto& s : stats) all.add(s);
  all.add(together);
  LedgerFigures ledger;
  std::vector<CheckResult> checks = checkLedger(o.binary, db, model, ledger);
  checks.push_back(quietProcesses(logs));
  if (o.web) addWebChecks(web, configs, checks);
  CheckResult documented{"every refusal carries a documented message"};
  documented.figure = std::to_string(sum(all.refused)) + " refusals, " +
                      std::to_string(all.undocumented.size()) + " undocumented";
  documented.ok = all.undocumented.empty();
  documented.problems = all.undocumented;
  if (documented.problems.size() > 20) documented.problems.resize(20);
  checks.push_back(documented);
  CheckResult whole{"no crash, hang, half-written result or leaked password"};
  whole.ok = all.problems.empty();
  whole.figure = std::to_string(all.problems.size()) + " problems";
  whole.problems = all.problems;
  if (whole.problems.size() > 20) whole.problems.resize(20);
  checks.push_back(whole);
  const LoginTiming timing = o.loginSamples > 0 ? measureLogins(o, db) : LoginTiming{};

  std::printf("\nOperations (%.1f s, %.0f operations/s):\n", elapsed, sum(all.attempted) / elapsed);
  std::printf("  %-22s %10s %10s\n", "", "attempted", "succeeded");
  for (const auto& [op, n] : all.attempted)
    std::printf("  %-22s %10lld %10lld\n", op.c_str(), static_cast<long long>(n),
                static_cast<long long>(all.committed[op]));
  std::printf("  %-22s %10lld %10lld\n", "total", static_cast<long long>(sum(all.attempted)),
              static_cast<long long>(sum(all.committed)));
  std::map<std::string, int64_t> causes;
  for (const auto& [r, n] : all.refused) causes[refusalCause(r)] += n;
  std::printf("Refused by cause (%lld):\n", static_cast<long long>(sum(all.refused)));
  for (const auto& [c, n] : causes)
    std::printf("  %8lld  %s\n", static_cast<long long>(n), c.c_str());
  std::printf("Refused by reason (%lld):\n", static_cast<long long>(sum(all.refused)));
  std::vector<std::pair<int64_t, std::string>> reasons;
  for (const auto& [r, n] : all.refused) reasons.emplace_back(n, r);
  std::sort(reasons.rbegin(), reasons.rend());
  for (const auto& [n, r] : reasons)
    std::printf("  %8lld  %s\n", static_cast<long long>(n), r.c_str());
  std::printf(
      "Crashes: %lld workstations killed in the middle of an operation (%lld committed, %lld "
      "rolled back), all reopened\n",
      static_cast<long long>(all.killsInFlight), static_cast<long long>(all.killsCommitted),
      static_cast<long long>(all.killsRolledBack));
  std::printf("  and %lld times every workstation at once, the database reopened after them\n",
              static_cast<long long>(all.crashesTogether));
  if (!o.crashServer.empty())
    std::printf(
        "Server shut down at once and restarted %d time(s) (%.1f s down): %lld operations lost "
        "their connection under them, all found whole or absent, every workstation logged in "
        "again\n",
        serverCrashes, serverDownSeconds, static_cast<long long>(all.connectionsLost));
  std::printf("  killed at      ");
  for (const char* q : {"0-50%", "50-100%", "100-150%", "150-200%"}) std::printf("%12s", q);
  std::printf("  of the operation's usual duration\n  kills         ");
  for (int64_t n : all.killsByMoment) std::printf("%12lld", static_cast<long long>(n));
  std::printf("\n  committed     ");
  for (int64_t n : all.committedByMoment) std::printf("%12lld", static_cast<long long>(n));
  std::printf("\n");
  std::printf("Master rows deactivated/reactivated meanwhile: %lld times\n",
              static_cast<long long>(masterChanges));
  std::printf(
      "Ledger: %lld entries, %lld history rows, %lld transfers, %lld counter-entries, Serial "
      "%lld\n",
      static_cast<long long>(ledger.entries), static_cast<long long>(ledger.historyRows),
      static_cast<long long>(ledger.transfers), static_cast<long long>(ledger.counterEntries),
      static_cast<long long>(ledger.serial));
  if (o.web) printWebFigures(web);
  if (timing.samples)
    std::printf(
        "First login of a process (median of %d): wrong password %.1f ms, unknown login %.1f ms, "
        "right %.1f ms\n",
        timing.samples, timing.wrongPasswordMs, timing.unknownLoginMs, timing.rightPasswordMs);
  bool allOk = true;
  std::printf("Checks:\n");
  for (const auto& c : checks) {
    allOk &= c.ok;
    std::printf("  [%s] %s: %s\n", c.ok ? " ok " : "FAIL", c.name.c_str(), c.figure.c_str());
    for (const auto& p : c.problems) std::printf("         %s\n", p.c_str());
  }

  if (!o.figures.empty()) {
    Value f = Value::object();
    f.set("workstations", Value::number(o.workstations));
    f.set("operationsPerWorkstation", Value::number(o.operations));
    f.set("seed", Value::number(static_cast<int64_t>(o.seed)));
    f.set("encrypted", Value::boolean(o.encrypted));
    f.set("adversarial", Value::boolean(o.adversarial));
    f.set("seconds", Value::number(std::to_string(elapsed)));
    f.set("attempted", countsJson(all.attempted));
    f.set("committed", countsJson(all.committed));
    f.set("refused", countsJson(all.refused));
    f.set("refusedByCause", countsJson(causes));
    f.set("killsInFlight", Value::number(all.killsInFlight));
    f.set("killsCommitted", Value::number(all.killsCommitted));
    f.set("killsRolledBack", Value::number(all.killsRolledBack));
    f.set("crashesTogether", Value::number(all.crashesTogether));
    f.set("engine", Value::string(o.postgres.empty() ? "arquivo" : "postgresql"));
    f.set("serverCrashes", Value::number(serverCrashes));
    f.set("connectionsLost", Value::number(all.connectionsLost));
    Value& moments = f.set("killsByMoment", Value::array());
    for (int64_t n : all.killsByMoment) moments.push(Value::number(n));
    Value& committedMoments = f.set("committedByMoment", Value::array());
    for (int64_t n : all.committedByMoment) committedMoments.push(Value::number(n));
    f.set("masterChanges", Value::number(masterChanges));
    f.set("entries", Value::number(ledger.entries));
    f.set("historyRows", Value::number(ledger.historyRows));
    f.set("transfers", Value::number(ledger.transfers));
    f.set("serial", Value::number(ledger.serial));
    if (o.web) f.set("web", webJson(web));
    if (timing.samples) {
      Value& t = f.set("loginMedianMs", Value::object());
      t.set("wrongPassword", Value::number(std::to_string(timing.wrongPasswordMs)));
      t.set("unknownLogin", Value::number(std::to_string(timing.unknownLoginMs)));
      t.set("rightPassword", Value::number(std::to_string(timing.rightPasswordMs)));
    }
    Value& list = f.set("checks", Value::array());
    for (const auto& c : checks) {
      Value& item = list.push(Value::object());
      item.set("name", Value::string(c.name));
      item.set("ok", Value::boolean(c.ok));
      item.set("figure", Value::string(c.figure));
    }
    std::ofstream(o.figures) << json::dump(f) << "\n";
  }
  std::printf("%s\n", allOk ? "RESULT: all checks passed" : "RESULT: FAILED");
  return allOk ? 0 : 1;
}

}  // namespace
}  // namespace fluxora::reliability

// Failures while preparing the run, such as a tool call that runTool reports, end here with the
// same status 1 as a failed check. An exception that leaves a std::thread's function does not
// arrive here but ends the process, so the thread bodies must deal with their own.
int main(int argc, char** argv) {
  try {
    return fluxora::reliability::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fluxora_reliability: %s\n", e.what());
    return 1;
  }
}

/*
 * Starts the server as a child process, drives it with one thread per configuration and gathers
 * what they measured into a single result. The port read from the child's output is handed to the
 * browsers and to the optional hostile clients. Each browser logs in, alternates page loads with
 * API operations, and keeps its measurements to itself until its loop ends. Teardown runs in
 * order: browsers joined, hostile clients stopped, server stopped, and only then its log read.
 */
#include "navegadores.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "web/cliente.h"

extern char** environ;

namespace fluxora::reliability {

namespace {

using Clock = std::chrono::steady_clock;

// `fluxora servir` as a child process: its first line of output names the port.
class Server {
 public:
  Server(const std::string& binary, const std::string& db, const std::string& logPath) {
    int out[2];
    // O_CLOEXEC keeps both original pipe ends out of the child; the dup2 copy on descriptor 1 does
    // not carry the flag and survives exec. Once the parent closes its own write end, a child that
    // dies silently gives fgets end of file instead of blocking it.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string bin = binary, cmd = "servir", path = db, opt = "--porta", zero = "0";
    char* argv[] = {bin.data(), cmd.data(), path.data(), opt.data(), zero.data(), nullptr};
    const int rc = posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) throw std::runtime_error("could not start fluxora servir");
    out_ = ::fdopen(out[0], "r");
    char line[512];
    if (!std::fgets(line, sizeof line, out_))
      throw std::runtime_error("fluxora servir said nothing");
    const std::string l = line;
    // The last colon counts, so earlier ones in the line do no harm: "a:b:8123\n" leaves "8123\n",
    // and stoi stops at the newline.
    const size_t colon = l.rfind(':');
    port_ = std::stoi(l.substr(colon + 1));
  }
  ~Server() {
    // Reaps the child when an exception skips the explicit stop. The pipe is closed afterwards, so
    // the child never writes to one without a reader.
    if (pid_ > 0) stop();
    if (out_) std::fclose(out_);
  }
  int port() const { return port_; }
  // SIGTERM, then the exit status (-1 when it did not exit normally).
  int stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Tells the destructor that the child is already reaped, so it is neither signalled nor waited
    // for twice.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::FILE* out_ = nullptr;
};

class Browser {
 public:
  Browser(const WorkstationConfig& c, int port, Workload& w, LedgerModel& m, WorkstationStats& s)
      : config_(c),
        workload_(w),
        stats_(s),
        http_(port),
        rng_(c.seed * 7919 + static_cast<uint64_t>(c.ws)) {
    ctx_.ws = c.ws;
    ctx_.userId = c.userId;
    // Points into this same object, so a copied or moved Browser would still use the generator of
    // the old one.
    ctx_.rng = &rng_;
    ctx_.model = &m;
  }

  void run(WebFigures& figures, std::mutex& m) {
    if (http_.entrar(config_.login, config_.password) != 303) {
      stats_.problems.push_back("browser " + std::to_string(config_.ws) +
                                " could not log in: " + http_.ultimaEntrada.substr(0, 200));
      return;
    }
    token_ = http_.token();
    std::vector<double> latencies, pageLatencies;
    int64_t pages = 0, overLimit = 0;
    for (ctx_.seq = 1; ctx_.seq <= config_.operations; ++ctx_.seq) {
      // Now and then the person looks at a page, as browsers do between operations.
      if (ctx_.seq % 4 == 0) {
        // Pages rotate with the sequence number: operation 4 loads index 1, operation 8 index 2,
        // operation 16 index 0 again. The API operation still follows.
        static const char* const kPages[] = {"/", "/razao", "/razao?dimensao=conta&codigo=1.02",
                                             "/saldos"};
        const auto t0 = Clock::now();
        auto r = http_.get(kPages[(ctx_.seq / 4) % 4]);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // A page's time goes into both lists, which is why the request total, taken from the size
        // of the first, includes pages.
        pageLatencies.push_back(latencies.back());
        ++pages;
        if (!r || r->status != 200) {
          // A 503 is counted here and also reported as a problem below.
          if (r && r->status == 503) ++overLimit;
          stats_.problems.push_back("page answered " + std::to_string(r ? r->status : -1));
        }
      }
      Request q = workload_.next(ctx_);
      const auto t0 = Clock::now();
      auto r = http_.api(q.line, token_);
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!r) {
        stats_.problems.push_back("no answer over HTTP to " + q.line.substr(0, 200));
        continue;
      }
      if (r->status == 503) ++overLimit;
      if (r->status != 200) {
        stats_.problems.push_back("HTTP " + std::to_string(r->status) + " to " + q.op + ": " +
                                  r->body.substr(0, 200));
        continue;
      }
      std::string line = r->body;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      recordAnswer(config_, workload_, ctx_, stats_, q, line);
    }
    // The figures are shared by all browser threads; merging once at the end keeps the lock out of
    // the timed requests.
    std::lock_guard<std::mutex> l(m);
    figures.requests += static_cast<int64_t>(latencies.size());
    figures.pages += pages;
    figures.overLimit += overLimit;
    figures.latencyMs.insert(figures.latencyMs.end(), latencies.begin(), latencies.end());
    figures.pageLatencyMs.insert(figures.pageLatencyMs.end(), pageLatencies.begin(),
                                 pageLatencies.end());
  }

 private:
  const WorkstationConfig& config_;
  Workload& workload_;
  WorkstationStats& stats_;
  testing::Navegador http_;
  std::mt19937_64 rng_;
  OpContext ctx_;
  std::string token_;
};

}  // namespace

WebFigures runBrowsers(const std::string& binary, const std::string& db,
                       const std::vector<WorkstationConfig>& configs, Workload& workload,
                       LedgerModel& model, std::vector<WorkstationStats>& stats, int slowClients) {
  WebFigures f;
  const std::string logPath = db + ".servir.log";
  Server server(binary, db, logPath);
  std::mutex m;
  // Declared after the server, so that it is destroyed first if an exception unwinds this
  // function.
  std::unique_ptr<HostileClients> hostile;
  if (slowClients > 0) hostile = std::make_unique<HostileClients>(server.port(), slowClients);
  const auto t0 = Clock::now();
  std::vector<std::thread> threads;
  for (size_t i = 0; i < configs.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // to its own stats element, so stats needs at least as many elements as configs.
    threads.emplace_back([&, i] {
      try {
        Browser(configs[i], server.port(), workload, model, stats[i]).run(f, m);
      } catch (const std::exception& e) {
        // An exception leaving a thread would terminate the whole process. A browser that ends
        // here has not merged its figures, so they are absent from the totals.
        std::lock_guard<std::mutex> l(m);
        stats[i].problems.push_back("browser " + std::to_string(configs[i].ws) +
                                    " stopped: " + e.what());
      }
    });
  }
  for (auto& t : threads) t.join();
  f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (hostile) f.hostile = hostile->stop();
  f.serverExit = server.stop();
  std::ifstream in(logPath);
  std::stringstream s;
  s << in.rdbuf();
  f.serverLog = s.str();
  return f;
}

}  // namespace fluxora::reliability

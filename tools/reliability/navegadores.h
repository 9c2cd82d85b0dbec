// The web face under load: simulated browsers, each a session of its own user, send the stress
// mix through POST /api of one `fluxora servir` process and load its pages meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostis.h"
#include "workstation.h"

namespace fluxora::reliability {

struct WebFigures {
  int64_t requests = 0, pages = 0;
  int64_t overLimit = 0;              // answered 503: waited past the server's time limit
  std::vector<double> latencyMs;      // of every request, pages included
  std::vector<double> pageLatencyMs;  // of the pages alone
  double seconds = 0;
  int serverExit = -1;    // the server's exit status after SIGTERM
  std::string serverLog;  // what it wrote on standard error (its access log)
  HostileFigures hostile;
};

// Starts `binary servir db` on a free loopback port, runs one browser per config on its own
// thread, with `slowClients` slow clients dripping and the hostile ones beside them when it is
// not 0, then stops the server with SIGTERM and waits for it.
WebFigures runBrowsers(const std::string& binary, const std::string& db,
                       const std::vector<WorkstationConfig>& configs, Workload& workload,
                       LedgerModel& model, std::vector<WorkstationStats>& stats, int slowClients);

}  // namespace fluxora::reliability

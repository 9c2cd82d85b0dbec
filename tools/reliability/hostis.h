// Clients of the web face that no browser would be, run beside the browsers of `--web`: slow
// ones dripping a request head a byte at a time from addresses of their own (each reconnects
// when the server cuts it), and hostile ones sending oversized heads and bodies, opening more
// connections from one address than allowed, guessing a password, writing control characters
// into paths.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace fluxora::reliability {

struct HostileFigures {
  int slowClients = 0;
  int64_t drops = 0;         // bytes dripped
  int64_t cut = 0;           // slow connections the server cut (408, or closed)
  int64_t slowAnswered = 0;  // ... of them with a 408 answer
  // The status of every answer to a hostile request, by what it tried.
  std::map<std::string, std::map<int, int64_t>> answers;
};

class HostileClients {
 public:
  // Starts `slow` dripping clients and the hostile ones against the server on `port`; returns
  // once the slow ones hold their connections (or after 3 s), so that whoever comes after them
  // finds them there.
  HostileClients(int port, int slow);
  ~HostileClients();
  HostileClients(const HostileClients&) = delete;
  HostileClients& operator=(const HostileClients&) = delete;

  // Stops them all, once the login the guesses try is blocked; their figures.
  HostileFigures stop();

 private:
  void dripLoop();
  void hostileLoop();

  const int port_;
  HostileFigures figures_;
  std::atomic<bool> running_{true};
  std::atomic<bool> blocked_{false};  // a guess was answered 429: the login is blocked
  std::atomic<int> connected_{0};     // slow clients connected in the first round
  std::thread drip_, hostile_;
};

}  // namespace fluxora::reliability

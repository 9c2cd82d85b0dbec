#include "hostis.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "web/cliente.h"

namespace fluxora::reliability {

namespace {

using testing::Soquete;
using namespace std::chrono_literals;

// The status of the answer to `request` on a new connection from `source` (0 for none).
int ask(int port, const std::string& source, const std::string& request) {
  Soquete s(port, source);
  s.enviar(request);  // may be cut short: the answer has come before it was all sent
  const std::string r = s.resposta(5s);
  return r.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(r.c_str() + 9) : 0;
}

struct Slow {
  std::string source;
  std::unique_ptr<Soquete> s;
  size_t sent = 0;
};

}  // namespace

HostileClients::HostileClients(int port, int slow) : port_(port) {
  figures_.slowClients = slow;
  drip_ = std::thread([this] { dripLoop(); });
  for (int i = 0; i < 60 && connected_ < slow; ++i) std::this_thread::sleep_for(50ms);
  hostile_ = std::thread([this] { hostileLoop(); });
}

HostileClients::~HostileClients() {
  stop();
}

HostileFigures HostileClients::stop() {
  // The guesses go on until the guessed login is blocked (a few seconds at most).
  for (int i = 0; i < 200 && !blocked_ && hostile_.joinable(); ++i)
    std::this_thread::sleep_for(50ms);
  running_ = false;
  if (drip_.joinable()) drip_.join();
  if (hostile_.joinable()) hostile_.join();
  return figures_;
}

// Each slow client sends the next byte of a head that never ends, every 200 ms; a connection
// the server cuts is counted and opened again.
void HostileClients::dripLoop() {
  const std::string head = "GET / HTTP/1.1\r\nHost: fluxora\r\nX-Devagar: ";
  std::vector<Slow> slow(static_cast<size_t>(figures_.slowClients));
  for (size_t i = 0; i < slow.size(); ++i)
    slow[i].source = "127.0." + std::to_string(10 + i / 200) + "." + std::to_string(1 + i % 200);
  while (running_) {
    for (Slow& c : slow) {
      if (!c.s) {
        c.s = std::make_unique<Soquete>(port_, c.source);
        c.sent = 0;
        if (!c.s->conectado()) {
          c.s.reset();
          continue;
        }
        ::fcntl(c.s->fd(), F_SETFL, ::fcntl(c.s->fd(), F_GETFL) | O_NONBLOCK);
        ++connected_;
      }
      char buf[4096];
      const ssize_t n = ::recv(c.s->fd(), buf, sizeof buf, 0);
      if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {  // an answer, or the end
        ++figures_.cut;
        if (n > 0 && std::string(buf, static_cast<size_t>(n)).rfind("HTTP/1.1 408", 0) == 0)
          ++figures_.slowAnswered;
        c.s.reset();
        continue;
      }
      const char b = c.sent < head.size() ? head[c.sent] : 'a';
      if (::send(c.s->fd(), &b, 1, MSG_NOSIGNAL) == 1) {
        ++c.sent;
        ++figures_.drops;
      }
    }
    std::this_thread::sleep_for(200ms);
  }
}

// Every quarter of a second a password guess, and one of the other hostile requests in turn.
void HostileClients::hostileLoop() {
  std::string bigHead = "GET / HTTP/1.1\r\nHost: fluxora\r\n";
  while (bigHead.size() < 80 * 1024) bigHead += "X-Enchimento: " + std::string(1000, 'a') + "\r\n";
  const std::string bigBody =
      "POST /api HTTP/1.1\r\nHost: fluxora\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(2 << 20) + "\r\n\r\n";
  std::mt19937 rng(7);
  auto& a = figures_.answers;
  for (int round = 0; running_; ++round) {
    const std::string source = "127.0.20." + std::to_string(1 + round % 200);
    const int guess =
        testing::entrarDe(port_, source, "intruso", "chute-" + std::to_string(rng())).status;
    ++a["password guess"][guess];
    if (guess == 429) blocked_ = true;
    switch (round % 4) {
      case 0:
        ++a["oversized head"][ask(port_, source, bigHead)];
        break;
      case 1:
        ++a["oversized body"][ask(port_, source, bigBody)];
        break;
      case 2: {  // more connections from one address than it may hold
        std::vector<std::unique_ptr<Soquete>> many;
        for (int i = 0; i < 40; ++i) many.push_back(std::make_unique<Soquete>(port_, "127.0.30.1"));
        for (size_t i = 32; i < many.size(); ++i) {  // those past the server's 32 an address
          const std::string r = many[i]->resposta(1s);
          ++a["connections of one address"][r.empty() ? 0 : std::atoi(r.c_str() + 9)];
        }
        break;
      }
      case 3:
        ++a["forged log line"][ask(port_, source,
                                   "GET /x%0a127.0.0.1%20GET%20/forjado%20200%1b%5b2J HTTP/1.1\r\n"
                                   "Host: fluxora\r\n\r\n")];
        break;
    }
    for (int i = 0; i < 5 && running_; ++i) std::this_thread::sleep_for(50ms);
  }
}

}  // namespace fluxora::reliability

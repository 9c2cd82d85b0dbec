// The web face's HTTP server: pages for finance staff and POST /api, the automation contract of
// `fluxora run` over HTTP, on one ledger, for several users at once.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "fluxora/datetime.h"
#include "web/porteiro.h"
#include "web/sessoes.h"

namespace fluxora::web {

struct ConfiguracaoDoServidor {
  std::string banco;  // the database file (or server URI) every session opens
  std::string endereco = "127.0.0.1";
  int porta = 8080;                           // 0: any free port (see Servidor::porta)
  std::string certificado, chave;             // PEM files: HTTPS when both are given
  std::chrono::seconds inatividade{30 * 60};  // a session idle this long is closed
  // How long a request may wait for its session's workstation before it is answered 503 (the
  // work itself, once started, always runs to its end, bounded by the engine's busy timeout).
  std::chrono::seconds limiteDaRequisicao{30};
  LimitesDasConexoes conexoes;  // what a connection may take: time, size, how many per address
  int threads = 32;             // requests answered at the same time
  size_t maximoDeSessoes = 256;
  size_t sessoesPorUsuario = 4;  // a user's next login closes the user's oldest session
  size_t pedidosPorSessao = 3;   // a session's requests waiting or running at once (503 beyond)
  LimitesDeEntrada entradas;     // failed logins: per login and per address
  // After a stop, how long the requests in flight have before the hosts' queries among them are
  // interrupted (the library's operations always run to their end).
  std::chrono::milliseconds prazoDeEncerramento{10000};
  std::FILE* registro = stderr;    // one line per request (never a body); nullptr for none
  std::function<DateTime()> hoje;  // today's date (the workstation's clock when empty)
};

class Servidor {
 public:
  explicit Servidor(ConfiguracaoDoServidor c);
  ~Servidor();
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;

  // Binds the address and port; throws std::runtime_error with a Portuguese message when the
  // certificate cannot be loaded or the port cannot be bound.
  void abrir();
  int porta() const;
  bool https() const;
  // Serves until parar(); returns once the requests in flight have been answered and every
  // session has been closed.
  void servir();
  // Safe from any thread, also before servir() has started listening.
  void parar();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fluxora::web

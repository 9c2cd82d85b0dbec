// The web face's HTTP server: pages for finance staff and POST /api, the automation contract of
// `fluxora run` over HTTP, on one ledger, for several users at once.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "fluxora/datetime.h"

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
  std::chrono::seconds limiteDeLeitura{10};  // to receive a request and to send its response
  size_t tamanhoMaximo = 1u << 20;           // request bodies larger than this get 413
  int threads = 32;                          // requests served at the same time
  size_t maximoDeSessoes = 256;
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

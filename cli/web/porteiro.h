// The web face's doorkeeper: every connection is read on one thread of its own, without
// blocking, until it holds a whole request within its limits (time, size, connections per
// address); only then does a worker take the request, and the answer it makes is sent back by
// the doorkeeper again. A slow, stalled or hostile client thus costs a buffer, never a worker:
// the workers answer the requests that have arrived, whoever else is connected.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace fluxora::web {

struct LimitesDasConexoes {
  // To receive a whole request (request line, headers and body), from its first byte: 408 then.
  std::chrono::milliseconds prazoDoPedido{10000};
  std::chrono::milliseconds prazoDaResposta{10000};  // to send an answer
  // A connection without a byte of a request this long (since it was accepted, the TLS handshake
  // included, or since its last answer) is closed.
  std::chrono::milliseconds ociosidade{5000};
  size_t maximoDoCabecalho = 64 * 1024;  // request line and headers: 431 beyond
  size_t maximoDoCorpo = 1u << 20;       // 413 beyond
  size_t conexoesPorEndereco = 32;       // 503 beyond, for that address only
  size_t maximoDeConexoes = 512;         // 503 beyond
  size_t pedidosPorConexao = 1000;       // then the connection is closed
};

class Porteiro {
 public:
  // The answer to one request, as the bytes to send.
  struct Atendimento {
    std::string resposta;
    bool fechar = false;  // close the connection once it is sent
  };
  // Answers one whole request (its bytes as they came, head and body); `ultimo` when the
  // connection closes after it. Runs on a worker.
  using Atender = std::function<Atendimento(const std::string& pedido, const std::string& endereco,
                                            int porta, bool ultimo)>;
  // The whole answer to a request refused by a limit (400, 408, 411, 413, 431, 503) before it
  // reached a worker; `metodo` and `alvo` are empty when its request line had not come.
  using Recusar = std::function<std::string(int status, const std::string& metodo,
                                            const std::string& alvo, const std::string& endereco)>;

  // `tls`: serve TLS on every connection with this context (not owned), or plain TCP when null.
  Porteiro(LimitesDasConexoes limites, size_t trabalhadores, SSL_CTX* tls, Atender atender,
           Recusar recusar);
  // encerrar(), then the threads are joined.
  ~Porteiro();
  Porteiro(const Porteiro&) = delete;
  Porteiro& operator=(const Porteiro&) = delete;

  // Takes an accepted connection (its socket is owned from here); safe from any thread.
  void receber(int socket);
  // Stops: connections waiting for or sending a request are closed, the requests being answered
  // are answered and sent (within their time), then every connection is closed. Returns then.
  void encerrar();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fluxora::web

// The sessions of the web face: who is logged in through which cookie, each with the workstation
// that holds its own library connection, and the slowing of repeated failed logins per client.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "web/estacao.h"

namespace fluxora::web {

using Relogio = std::chrono::steady_clock;

// A new random token: 32 bytes from the system's secure generator, in hexadecimal.
std::string tokenAleatorio();
// Compares two tokens in time that does not depend on where they differ.
bool tokensIguais(const std::string& a, const std::string& b);

struct Sessao {
  std::string id;    // the value of the session cookie
  std::string csrf;  // the token every form and every POST /api must carry
  std::string login, nome;
  int32_t idUsuario = 0;
  std::unique_ptr<Estacao> estacao;  // logged in as this session's user, and only as it
  std::atomic<Relogio::rep> ultimoUso{0};
};

class Sessoes {
 public:
  Sessoes(std::chrono::seconds inatividade, size_t maximo);

  // Keeps a session whose workstation has just logged in; nullptr when there are already as
  // many sessions as allowed.
  std::shared_ptr<Sessao> abrir(std::unique_ptr<Estacao> estacao, const std::string& login,
                                const std::string& nome, int32_t idUsuario);
  // The session of the cookie value `id`, its inactivity clock restarted; nullptr when there is
  // none or it has expired (an expired one is closed).
  std::shared_ptr<Sessao> achar(const std::string& id);
  void fechar(const std::string& id);
  // Closes every session idle for longer than allowed; returns how many.
  size_t expirarOciosas();
  // Closes every session (the server is stopping).
  void fecharTodas();
  size_t abertas();

 private:
  bool ociosa(const Sessao& s, Relogio::time_point agora) const;

  const std::chrono::seconds inatividade_;
  const size_t maximo_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Sessao>> porId_;
};

// Failed logins per client: after a few failures in a row, the client's next attempt must wait
// a delay that doubles with every further failure (up to a ceiling); an attempt made before then
// is refused without the password being tried. A successful login clears the client's count.
class Tentativas {
 public:
  // How long the client must still wait; nullopt when it may try now.
  std::optional<std::chrono::seconds> espera(const std::string& cliente);
  void falhou(const std::string& cliente);
  void acertou(const std::string& cliente);

  static constexpr int kLivres = 3;  // failures in a row before the delays start
  static constexpr std::chrono::seconds kTeto{300};

 private:
  struct Registro {
    int falhas = 0;
    Relogio::time_point liberada;
  };
  void podar(Relogio::time_point agora);

  std::mutex mutex_;
  std::map<std::string, Registro> porCliente_;
};

}  // namespace fluxora::web

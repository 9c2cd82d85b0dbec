// The sessions of the web face: who is logged in through which cookie, each with the workstation
// that holds its own library connection, and the counting of failed logins per login and per
// client address.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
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
  // The stored hash of the password the user logged in with: once the user's row holds another
  // (the password changed) or the user is deactivated, the session ends.
  std::string senhaGuardada;
  std::unique_ptr<Estacao> estacao;  // logged in as this session's user, and only as it
  Relogio::time_point aberta;
  std::atomic<Relogio::rep> ultimoUso{0};
};

class Sessoes {
 public:
  // At most `maximo` sessions at once, and `porUsuario` of one user.
  Sessoes(std::chrono::seconds inatividade, size_t maximo, size_t porUsuario);

  // Keeps a session whose workstation has just logged in (`s` without its cookie's value and
  // clocks, which are given here, and with the forms' token it keeps, or none for a new one). A
  // user already at the limit of sessions loses the oldest of them.
  // nullptr when the server holds as many sessions as allowed.
  std::shared_ptr<Sessao> abrir(std::unique_ptr<Sessao> s);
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
  const size_t maximo_, porUsuario_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Sessao>> porId_;
};

// How failed logins are counted.
struct LimitesDeEntrada {
  // A login that failed this many times within the window is blocked for the length of a window
  // from the last of them, the right password included.
  int falhasPorLogin = 5;
  std::chrono::seconds janela{15 * 60};
  // An address's failures within the window before its next attempts must wait, 1 s after the
  // last attempt, then 2, 4, ... up to the ceiling.
  int falhasLivresPorEndereco = 3;
  std::chrono::seconds tetoPorEndereco{300};
};

// Failed logins, counted per login (whatever the address it came from) and per client address.
// An attempt is reserved before its password is tried, under one lock, and counts against its
// login as a failure until it is judged, so that attempts made at once cannot pass the login's
// limit together; an attempt refused here is not tried at all. A success clears the failures of
// its own login only (at its address, those of that login).
class Tentativas {
 public:
  explicit Tentativas(LimitesDeEntrada limites) : limites_(limites) {}

  struct Recusa {
    bool doLogin;  // the login is blocked; else the address must wait
    std::chrono::seconds espera;
  };
  // Reserves an attempt of `login` from `endereco`: nullopt when it may be tried now (the
  // attempt must then be concluded), else why not and for how long.
  std::optional<Recusa> reservar(const std::string& login, const std::string& endereco);
  enum class Resultado { falhou, acertou, indefinido };  // indefinido: the password was not judged
  void concluir(const std::string& login, const std::string& endereco, Resultado r);

 private:
  struct Registro {
    std::deque<std::pair<Relogio::time_point, std::string>> falhas;  // when, and which login
    int emCurso = 0;
    Relogio::time_point ultima;        // the last attempt reserved
    Relogio::time_point bloqueadaAte;  // logins only
  };
  void esquecer(Registro& r, Relogio::time_point agora) const;
  void podar(std::map<std::string, Registro>& m, Relogio::time_point agora) const;
  std::optional<std::chrono::seconds> esperaDoLogin(Registro& r, Relogio::time_point agora) const;
  std::optional<std::chrono::seconds> esperaDoEndereco(Registro& r,
                                                       Relogio::time_point agora) const;

  const LimitesDeEntrada limites_;
  std::mutex mutex_;
  std::map<std::string, Registro> porLogin_, porEndereco_;
};

}  // namespace fluxora::web

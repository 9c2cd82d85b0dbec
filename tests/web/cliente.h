// A browser's part of the HTTP conversation, for the tests of the web face: a cpp-httplib client
// that keeps the cookies it is given and reads the tokens the pages carry; and a raw connection
// from any address of the loopback, for what no browser would send.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

namespace fluxora::testing {

class Navegador {
 public:
  explicit Navegador(int porta) : http_("127.0.0.1", porta) { http_.set_read_timeout(60); }

  httplib::Result get(const std::string& caminho) {
    auto r = http_.Get(caminho.c_str(), cabecalhos());
    guardarCookies(r);
    return r;
  }
  httplib::Result postar(const std::string& caminho, const httplib::Params& campos) {
    auto r = http_.Post(caminho.c_str(), cabecalhos(), campos);
    guardarCookies(r);
    return r;
  }
  // One request of the automation contract; `token` is sent as X-CSRF-Token unless empty. A
  // form's request carries its amounts as people type them (the pages' script sends them so).
  httplib::Result api(const std::string& linha, const std::string& token,
                      bool doFormulario = false) {
    httplib::Headers h = cabecalhos();
    if (!token.empty()) h.emplace("X-CSRF-Token", token);
    if (doFormulario) h.emplace("X-Fluxora-Valores", "pt-BR");
    return http_.Post("/api", h, linha, "application/json");
  }

  // Logs in through the form; returns the status of POST /entrar.
  int entrar(const std::string& usuario, const std::string& senha) {
    auto form = get("/entrar");
    if (!form) return -1;
    auto r = postar("/entrar",
                    {{"usuario", usuario}, {"senha", senha}, {"csrf", campoCsrf(form->body)}});
    ultimaEntrada = r ? r->body : "";
    return r ? r->status : -1;
  }
  // The session's token, as every page carries it.
  std::string token() {
    auto r = get("/");
    return r ? aspasDepoisDe(r->body, R"(<meta name="csrf-token" content=")") : "";
  }
  static std::string campoCsrf(const std::string& html) {
    return aspasDepoisDe(html, R"(name="csrf" value=")");
  }
  // The text between `marca` and the next double quote ("" without `marca`).
  static std::string aspasDepoisDe(const std::string& html, const std::string& marca) {
    const size_t i = html.find(marca);
    if (i == std::string::npos) return "";
    const size_t a = i + marca.size();
    return html.substr(a, html.find('"', a) - a);
  }

  std::map<std::string, std::string> cookies;
  std::string ultimaEntrada;  // the body of the last POST /entrar

 private:
  httplib::Headers cabecalhos() const {
    std::string c;
    for (const auto& [k, v] : cookies) c += (c.empty() ? "" : "; ") + k + "=" + v;
    return c.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c}};
  }
  void guardarCookies(const httplib::Result& r) {
    if (!r) return;
    for (size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
      const std::string s = r->get_header_value("Set-Cookie", i);
      const size_t igual = s.find('='), fim = s.find(';');
      const std::string nome = s.substr(0, igual), valor = s.substr(igual + 1, fim - igual - 1);
      if (valor.empty())
        cookies.erase(nome);
      else
        cookies[nome] = valor;
    }
  }

  httplib::Client http_;
};

// A raw TCP connection to the server, from a loopback address of its own choosing (the whole of
// 127.0.0.0/8 is this machine's): each address counts apart at the server.
class Soquete {
 public:
  explicit Soquete(int porta, const std::string& origem = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(static_cast<uint16_t>(porta));
    ::inet_pton(AF_INET, "127.0.0.1", &destino.sin_addr);
    conectado_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&destino), sizeof destino) == 0;
  }
  ~Soquete() { ::close(fd_); }
  Soquete(const Soquete&) = delete;
  Soquete& operator=(const Soquete&) = delete;

  bool conectado() const { return conectado_; }
  int fd() const { return fd_; }
  // False once the server has closed the connection.
  bool enviar(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // What the server sends until it closes (fechou then true) or `espera` passes without a byte.
  std::string receber(std::chrono::milliseconds espera, bool* fechou = nullptr) {
    std::string r;
    if (fechou) *fechou = false;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(espera.count())) <= 0) return r;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (fechou) *fechou = true;
        return r;
      }
      r.append(buf, static_cast<size_t>(n));
      if (!fechou && respostaInteira(r)) return r;
    }
  }
  // One answer: its head and the body its Content-Length declares, or what came within `espera`.
  std::string resposta(std::chrono::milliseconds espera) { return receber(espera); }
  // Nothing more will be sent; true when the server then closes its side within `espera`.
  bool fechaDepoisDoFimDoEnvio(std::chrono::milliseconds espera) {
    ::shutdown(fd_, SHUT_WR);
    bool fechou = false;
    receber(espera, &fechou);
    return fechou;
  }

  static bool respostaInteira(const std::string& r) {
    const size_t fim = r.find("\r\n\r\n");
    if (fim == std::string::npos) return false;
    const size_t cl = r.find("Content-Length: ");
    const size_t corpo = cl == std::string::npos || cl > fim ? 0 : std::stoul(r.substr(cl + 16));
    return r.size() >= fim + 4 + corpo;
  }

 private:
  int fd_ = -1;
  bool conectado_ = false;
};

// A login through the form, from `origem`, as a browser there would post it.
struct Entrada {
  int status = 0;
  std::string corpo, retryAfter, cookieDaSessao;
};

// The value of the header `nome` in an answer's head ("" when absent).
inline std::string cabecalho(const std::string& resposta, const std::string& nome) {
  const std::string head = resposta.substr(0, resposta.find("\r\n\r\n"));
  const size_t i = head.find("\r\n" + nome + ": ");
  if (i == std::string::npos) return "";
  const size_t a = i + 4 + nome.size();
  return head.substr(a, head.find("\r\n", a) - a);
}

inline Entrada entrarDe(int porta, const std::string& origem, const std::string& usuario,
                        const std::string& senha) {
  Soquete s(porta, origem);
  s.enviar("GET /entrar HTTP/1.1\r\nHost: fluxora\r\n\r\n");
  const std::string form = s.resposta(std::chrono::seconds(30));
  const std::string cookie = cabecalho(form, "Set-Cookie");
  const std::string marca = R"(name="csrf" value=")";
  if (form.find(marca) == std::string::npos) return {};  // no form came: status 0
  const size_t t = form.find(marca) + marca.size();
  const std::string corpo = "usuario=" + httplib::detail::encode_query_param(usuario) +
                            "&senha=" + httplib::detail::encode_query_param(senha) +
                            "&csrf=" + form.substr(t, form.find('"', t) - t);
  s.enviar(
      "POST /entrar HTTP/1.1\r\nHost: fluxora\r\nCookie: " + cookie.substr(0, cookie.find(';')) +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(corpo.size()) + "\r\n\r\n" + corpo);
  const std::string r = s.resposta(std::chrono::seconds(30));
  Entrada e;
  e.status = r.size() > 12 ? std::atoi(r.c_str() + 9) : 0;
  e.corpo = r.substr(std::min(r.size(), r.find("\r\n\r\n") + 4));
  e.retryAfter = cabecalho(r, "Retry-After");
  const std::string marcaDaSessao = "\r\nSet-Cookie: fluxora_sessao=";
  if (const size_t i = r.find(marcaDaSessao); i != std::string::npos && i < r.find("\r\n\r\n")) {
    const size_t a = i + marcaDaSessao.size();
    e.cookieDaSessao = r.substr(a, r.find(';', a) - a);
  }
  return e;
}

}  // namespace fluxora::testing

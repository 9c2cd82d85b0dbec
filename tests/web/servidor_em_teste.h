// What the tests of the web face share: a ledger with three users, a server on a free port of
// the loopback in the test's own process, and a raw connection for what no browser would send.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "model/schema.h"
#include "support/ledger_fixture.h"
#include "web/servidor.h"

namespace fluxora::testing {

inline const char* const kSenhaMaria = "senha-da-maria-no-teste";
inline const char* const kSenhaJoao = "senha-do-joao-no-teste";

// A ledger of its own with three users: the fixture's (Id 1), maria (2) and joao (3).
inline std::string novoRazao(const TempDir& dir, const std::string& nome) {
  const std::string db = dir.file(nome);
  createLedger(db);
  engine::OpenOptions o;
  o.path = db;
  auto c = engine::openSqlite(o);
  schema::addUser(*c, 2, "maria", kSenhaMaria, "MARIA SILVA");
  schema::addUser(*c, 3, "joao", kSenhaJoao, "JOÃO SOUZA");
  return db;
}

inline web::ConfiguracaoDoServidor configuracao(const std::string& db) {
  web::ConfiguracaoDoServidor c;
  c.banco = db;
  c.threads = 8;
  return c;
}

// A server on a free port of the loopback, serving on a thread of its own until destroyed; its
// access log goes to a file beside the ledger.
class ServidorEmTeste {
 public:
  explicit ServidorEmTeste(web::ConfiguracaoDoServidor c) : servidor_(prepara(std::move(c))) {
    servidor_.abrir();
    thread_ = std::thread([this] { servidor_.servir(); });
  }
  ~ServidorEmTeste() {
    parar();
    if (registro_) std::fclose(registro_);
  }
  void parar() {
    servidor_.parar();
    if (thread_.joinable()) thread_.join();
  }
  int porta() const { return servidor_.porta(); }
  std::string registro() const {
    std::fflush(registro_);
    std::ifstream in(caminhoDoRegistro_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  web::ConfiguracaoDoServidor prepara(web::ConfiguracaoDoServidor c) {
    caminhoDoRegistro_ = c.banco + ".acessos";
    registro_ = std::fopen(caminhoDoRegistro_.c_str(), "w");
    c.registro = registro_;
    c.porta = 0;
    return c;
  }
  std::FILE* registro_ = nullptr;
  std::string caminhoDoRegistro_;
  web::Servidor servidor_;
  std::thread thread_;
};

inline std::string lancamento(const char* data, const char* valor, const std::string& historico,
                              const char* conta = "1.0101", const char* tipo = "1.01") {
  return std::string(R"({"op":"FazerLancamentoFX","DataPrevisao":")") + data +
         R"(","DataReferencia":")" + data + R"(","Valor":")" + valor + R"(","Historico":")" +
         historico + R"(","CodConta":")" + conta + R"(","CodRecDesp":")" + tipo + R"("})";
}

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
  e.status = r.size() > 12 ? std::atoi(r.c_str() + 9) : -1;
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

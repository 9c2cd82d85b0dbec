// What the tests of the web face share: a ledger with three users and a server on a free port of
// the loopback in the test's own process.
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
#include "web/cliente.h"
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

}  // namespace fluxora::testing

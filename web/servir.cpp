// `fluxora servir DB`: the web face, until SIGTERM or SIGINT.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/falhas.h"
#include "web/servidor.h"

namespace fluxora::web {

using namespace comum;
namespace {

// Stops the server on the first SIGTERM or SIGINT. The signals are blocked in every thread
// (the server's threads inherit the mask) and taken here by sigwait, so nothing runs in a
// signal handler.
class Sinais {
 public:
  explicit Sinais(web::Servidor& s) {
    sigemptyset(&conjunto_);
    sigaddset(&conjunto_, SIGTERM);
    sigaddset(&conjunto_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &conjunto_, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([this, &s] {
      int sinal = 0;
      sigwait(&conjunto_, &sinal);
      if (!fim_) std::fprintf(stderr, "Encerrando: terminando os pedidos em andamento...\n");
      s.parar();
    });
  }
  ~Sinais() {
    fim_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  sigset_t conjunto_;
  std::atomic<bool> fim_{false};
  std::thread thread_;
};

class Servir final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, c_.banco);
    declararTexto(app, "--endereco", c_.endereco, "ENDERECO",
                  "o endereço em que escuta (127.0.0.1, só esta máquina, se não for dado)");
    declararNumero(app, "--porta", porta_, "a porta (8080 se não for dada; 0: qualquer livre)", 0,
                   65535);
    declararTexto(app, "--certificado", c_.certificado, "ARQUIVO",
                  "certificado PEM: serve por HTTPS (com --chave)");
    declararTexto(app, "--chave", c_.chave, "ARQUIVO", "chave privada PEM do certificado");
  }

  int executar() override {
    if (c_.certificado.empty() != c_.chave.empty())
      throw UsoIncorreto("--certificado e --chave vão juntos");
    if (porta_) c_.porta = *porta_;
    abrirBanco(c_.banco);  // a database that cannot be opened is refused before serving
    web::Servidor servidor(c_);
    try {
      servidor.abrir();
    } catch (const std::runtime_error& e) {
      throw Recusa(e.what());
    }
    Sinais sinais(servidor);
    const bool v6 = c_.endereco.find(':') != std::string::npos;
    std::printf("Fluxora servindo %s em %s://%s%s%s:%d/ (Ctrl+C encerra)\n", c_.banco.c_str(),
                servidor.https() ? "https" : "http", v6 ? "[" : "", c_.endereco.c_str(),
                v6 ? "]" : "", servidor.porta());
    std::fflush(stdout);
    servidor.servir();
    std::printf("Servidor encerrado.\n");
    return 0;
  }

 private:
  web::ConfiguracaoDoServidor c_;
  std::optional<int32_t> porta_;
};

const RegistroDeComando<Servir> kServir(
    {"servir", "serve as páginas e a API web do razão, para vários usuários", Grupo::Automacao,
     "fluxora servir razao.db --porta 8080"});

}  // namespace
}  // namespace fluxora::web

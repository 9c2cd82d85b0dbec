// `fluxora servir DB`: the web face, until SIGTERM or SIGINT.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <thread>

#include "commands.h"
#include "console.h"
#include "web/servidor.h"

namespace fluxora::cli {
namespace {

int uso() {
  std::fprintf(stderr,
               "Uso: fluxora servir BANCO [--endereco 127.0.0.1] [--porta 8080]\n"
               "       [--certificado CERT.pem --chave CHAVE.pem]\n");
  return 2;
}

// Stops the server on the first SIGTERM or SIGINT. The signals are blocked in every thread
// (the server's threads inherit the mask) and taken here by sigwait, so nothing runs in a
// signal handler.
class Sinais {
 public:
  // Blocks the signals before starting the thread, which inherits the mask, as does every thread
  // created later. The object must therefore exist before servir() runs: a thread with SIGTERM
  // unblocked could take it with the default action and end the process.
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
  // Also runs when servir() returns without a signal. fim_ is set first so that the SIGTERM sent
  // here only wakes sigwait and prints no message; parar() is then called on a server that still
  // exists, because Sinais is declared after it and destroyed before it.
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

int servir(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1) return uso();
  for (const auto& [k, v] : o.values)
    if (k != "endereco" && k != "porta" && k != "certificado" && k != "chave") return uso();
  web::ConfiguracaoDoServidor c;
  c.banco = o.positional[0];
  c.endereco = o.get("endereco", c.endereco);
  if (o.has("porta")) {
    const std::string t = o.get("porta");
    // The whole text must be a number: "80a" stops at the "a" and an empty value gives an error,
    // while "70000" parses but fails the range check.
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), c.porta);
    if (erro != std::errc() || fim != t.data() + t.size() || c.porta < 0 || c.porta > 65535) {
      std::fprintf(stderr, "fluxora: --porta deve ser um número de 0 a 65535.\n");
      return 2;
    }
  }
  c.certificado = o.get("certificado");
  c.chave = o.get("chave");
  web::Servidor servidor(c);
  try {
    servidor.abrir();
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "fluxora: %s\n", e.what());
    return 1;
  }
  Sinais sinais(servidor);
  const bool v6 = c.endereco.find(':') != std::string::npos;
  std::printf("Fluxora servindo %s em %s://%s%s%s:%d/ (Ctrl+C encerra)\n", c.banco.c_str(),
              servidor.https() ? "https" : "http", v6 ? "[" : "", c.endereco.c_str(), v6 ? "]" : "",
              servidor.porta());
  // Stdout is fully buffered when redirected, so without this the address would stay unseen while
  // servir() blocks.
  std::fflush(stdout);
  servidor.servir();
  std::printf("Servidor encerrado.\n");
  return 0;
}

const RegisterCommand kServir({"servir", "BANCO [--endereco E] [--porta P]",
                               "serve as páginas e a API web sobre o banco", servir});

}  // namespace
}  // namespace fluxora::cli

#include "comum/console.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "comum/falhas.h"
#include "interno/texto.h"

namespace fluxora::comum {

namespace {

// While the echo is off, an interruption (Ctrl-C, a kill) first gives the terminal its echo back,
// then ends the tool as the signal would have.
int terminalSemEco = -1;
termios estadoAnterior{};

void devolverEco(int sinal) {
  if (terminalSemEco >= 0) tcsetattr(terminalSemEco, TCSANOW, &estadoAnterior);
  std::signal(sinal, SIG_DFL);
  std::raise(sinal);
}

class EcoDesligado {
 public:
  EcoDesligado(int fd, const termios& antes) {
    estadoAnterior = antes;
    terminalSemEco = fd;
    for (int s : kSinais) std::signal(s, devolverEco);
    termios quieto = antes;
    quieto.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSANOW, &quieto);
  }
  ~EcoDesligado() {
    tcsetattr(terminalSemEco, TCSANOW, &estadoAnterior);
    terminalSemEco = -1;
    for (int s : kSinais) std::signal(s, SIG_DFL);
  }
  EcoDesligado(const EcoDesligado&) = delete;
  EcoDesligado& operator=(const EcoDesligado&) = delete;

 private:
  static constexpr int kSinais[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
};

// The controlling terminal, opened for one question; closed with the object.
class Terminal {
 public:
  Terminal() : tty_(std::fopen("/dev/tty", "r+")) {}
  ~Terminal() {
    if (tty_) std::fclose(tty_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool aberto() const { return tty_ != nullptr; }

  // Asks `pergunta` and reads one line. Without echo, the echo is off before the question is
  // shown, so nothing typed after the question is ever echoed or thrown away.
  std::string perguntar(const std::string& pergunta, bool eco) {
    const int fd = fileno(tty_);
    termios antes{};
    std::optional<EcoDesligado> semEco;
    if (!eco && tcgetattr(fd, &antes) == 0) semEco.emplace(fd, antes);
    std::fputs(pergunta.c_str(), tty_);
    std::fflush(tty_);
    char buf[1024];
    std::string linha = std::fgets(buf, sizeof buf, tty_) ? buf : "";
    if (semEco) {
      semEco.reset();
      std::fputs("\n", tty_);  // the line feed the person typed was not echoed
      std::fflush(tty_);
    }
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
    return linha;
  }

 private:
  std::FILE* tty_;
};

const char* ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  return v && *v ? v : nullptr;
}

[[noreturn]] void semTerminal(const std::string& oQue, const char* variavel) {
  throw Recusa("sem terminal para pedir " + oQue + ": defina " + variavel);
}

}  // namespace

std::string loginDoConsole() {
  if (const char* v = ambiente("FLUXORA_USUARIO")) return v;
  Terminal t;
  if (!t.aberto()) semTerminal("o usuário", "FLUXORA_USUARIO");
  return t.perguntar("Usuário: ", true);
}

std::string senhaDoConsole() {
  if (const char* v = ambiente("FLUXORA_SENHA")) return v;
  Terminal t;
  if (!t.aberto()) semTerminal("a senha", "FLUXORA_SENHA");
  return t.perguntar("Senha: ", false);
}

std::string senhaNova(const std::string& quem) {
  if (const char* v = ambiente("FLUXORA_SENHA")) return v;
  Terminal t;
  if (!t.aberto()) semTerminal("a senha de " + quem, "FLUXORA_SENHA");
  const std::string senha = t.perguntar("Senha nova de " + quem + ": ", false);
  if (senha.empty()) throw Recusa("a senha não pode ser vazia: nada foi gravado");
  if (t.perguntar("Repita a senha: ", false) != senha)
    throw Recusa("as duas senhas digitadas não conferem: nada foi gravado");
  return senha;
}

std::optional<bool> confirmar(const std::string& pergunta) {
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  Terminal t;
  if (!t.aberto()) return std::nullopt;
  const std::string r = text::lowerAscii(text::trim(t.perguntar(pergunta + " [s/N]: ", true)));
  return r == "s" || r == "sim";
}

}  // namespace fluxora::comum

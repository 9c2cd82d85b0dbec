/*
 * Decides whether a listing is coloured and sends standard output through a pager while a
 * Paginador lives. The constructor puts a pipe to the pager in place of standard output, and the
 * destructor undoes this and waits for the pager to end. With no terminal, no pager command, or a
 * failed pipe or fork, output goes straight out.
 */
#include "comum/terminal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fluxora::comum {

namespace {

const char* variavel(const char* nome) {
  const char* v = std::getenv(nome);
  // A variable set to nothing counts as unset.
  return v && *v ? v : nullptr;
}

// Whether `programa` is a file that can run in a folder of PATH.
bool noCaminho(const char* programa) {
  const char* caminho = std::getenv("PATH");
  if (!caminho) return false;
  const std::string c = caminho;
  for (size_t i = 0; i <= c.size();) {
    const size_t fim = c.find(':', i);
    const std::string pasta = c.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
    if (!pasta.empty() && ::access((pasta + "/" + programa).c_str(), X_OK) == 0) return true;
    if (fim == std::string::npos) break;
    i = fim + 1;
  }
  return false;
}

// The pager's command line, or "" for none.
std::string comandoDoPaginador() {
  // PAGER wins over less whenever it is set; an empty value or "cat" turns paging off.
  if (const char* p = std::getenv("PAGER")) {
    const std::string c = p;
    return c == "cat" ? std::string() : c;
  }
  return noCaminho("less") ? "less" : "";
}

}  // namespace

bool usarCores(Cores cores, Formato formato) {
  // The form is tested first, so even Cores::sempre puts no colour codes in csv or json.
  if (formato != Formato::Tabela || cores == Cores::nunca) return false;
  if (cores == Cores::sempre) return true;
  const char* term = std::getenv("TERM");
  return ::isatty(STDOUT_FILENO) && !variavel("NO_COLOR") &&
         !(term && std::strcmp(term, "dumb") == 0);
}

Paginador::Paginador() {
  if (!::isatty(STDOUT_FILENO)) return;
  const std::string comando = comandoDoPaginador();
  if (comando.empty()) return;
  int cano[2];
  if (::pipe(cano) != 0) return;
  // Text already buffered must reach the terminal now, or it would come out later through the
  // pipe.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(cano[0]);
    ::close(cano[1]);
    return;
  }
  if (pid == 0) {
    ::dup2(cano[0], STDIN_FILENO);
    ::close(cano[0]);
    ::close(cano[1]);
    if (!std::getenv("LESS")) ::setenv("LESS", "FRX", 1);
    ::execl("/bin/sh", "sh", "-c", comando.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(cano[0]);
  // Kept so the destructor can bring the real output back.
  saidaAnterior_ = ::dup(STDOUT_FILENO);
  ::dup2(cano[1], STDOUT_FILENO);
  ::close(cano[1]);
  pagina_ = pid;
  // The pager takes the keys: Ctrl-C there must not end the tool under it, and a pager that
  // quits before the end only stops the listing.
  struct sigaction ignorar {};
  // Set after the fork because ignored signals stay ignored across exec, and the pager would
  // inherit that.
  ignorar.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignorar, &interrupcao_);
  ::sigaction(SIGQUIT, &ignorar, &saida_);
  ::sigaction(SIGPIPE, &ignorar, &cano_);
}

Paginador::~Paginador() {
  if (pagina_ < 0) return;
  // The order matters: flush into the pipe, then restore the output, which closes the last write
  // end here and gives the pager its end of input. Waiting before that could hang.
  std::fflush(stdout);
  ::dup2(saidaAnterior_, STDOUT_FILENO);
  ::close(saidaAnterior_);
  int status = 0;
  while (::waitpid(pagina_, &status, 0) < 0 && errno == EINTR) {
  }
  // Writes to a pager that quit early leave an error mark on stdout; it is cleared for later
  // output.
  std::clearerr(stdout);
  ::sigaction(SIGINT, &interrupcao_, nullptr);
  ::sigaction(SIGQUIT, &saida_, nullptr);
  ::sigaction(SIGPIPE, &cano_, nullptr);
}

}  // namespace fluxora::comum

/*
 * Runs benchmark work on dedicated threads and in child processes, and measures commands. A
 * workstation thread logs in once, then takes tasks one at a time from a single slot guarded by a
 * mutex; one condition variable signals both a new task and its completion. Child processes talk
 * through two pipes, line by line, and are reaped either by an explicit wait or by the destructor.
 */
#include "estacao.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "razao.h"

namespace fluxora::bench {

namespace {
// The database password is read from the environment at login: one login at a time.
std::mutex ambiente;

// The pointers refer to the strings in args, which must outlive their use; exec needs the closing
// null.
std::vector<char*> argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}
}  // namespace

double agora() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The thread is the last member declared, so the mutex, condition variable and flags exist before
// it starts using them.
Estacao::Estacao(const std::string& path, const std::string& senhaBanco)
    : thread_(&Estacao::laco, this, path, senhaBanco) {
  executar([](Fluxora&) {});  // waits for the login, and raises its failure
}

Estacao::~Estacao() {
  {
    // Set under the mutex, so the thread cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard<std::mutex> l(mu_);
    fim_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Estacao::laco(std::string path, std::string senhaBanco) {
  Fluxora fx;
  std::exception_ptr falhaLogin;
  try {
    std::lock_guard<std::mutex> l(ambiente);
    if (senhaBanco.empty()) {
      unsetenv("FLUXORA_DB_PASSWORD");
    } else {
      setenv("FLUXORA_DB_PASSWORD", senhaBanco.c_str(), 1);
    }
    fx.InicializarFX(path, kLogin, kSenha);
    unsetenv("FLUXORA_DB_PASSWORD");
  } catch (...) {
    unsetenv("FLUXORA_DB_PASSWORD");
    // Kept rather than thrown, as an exception leaving a thread ends the program; each later task
    // rethrows it instead of running.
    falhaLogin = std::current_exception();
  }
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    cv_.wait(l, [&] { return fim_ || static_cast<bool>(tarefa_); });
    if (fim_) return;
    try {
      if (falhaLogin) std::rethrow_exception(falhaLogin);
      tarefa_(fx);
    } catch (...) {
      falha_ = std::current_exception();
    }
    // Emptied so that the loop waits again instead of repeating the task.
    tarefa_ = nullptr;
    pronta_ = true;
    cv_.notify_all();
  }
}

// There is one slot, so calls must come one at a time, and a task must not call executar on its
// own workstation: the mutex is held while it runs.
void Estacao::executar(const std::function<void(Fluxora&)>& tarefa) {
  std::unique_lock<std::mutex> l(mu_);
  tarefa_ = tarefa;
  pronta_ = false;
  falha_ = nullptr;
  cv_.notify_all();
  cv_.wait(l, [&] { return pronta_; });
  if (falha_) std::rethrow_exception(falha_);
}

Processo::Processo(const std::vector<std::string>& args, const std::string& programa) {
  int in[2], out[2];
  // Close-on-exec: a later child must not hold this child's pipes open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The duplicates on 0 and 1 do not inherit close-on-exec, so they survive the exec.
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    std::vector<char*> v = argv(args);
    execv(programa.c_str(), v.data());
    // Reached only if exec fails; _exit skips the parent's exit handlers and buffered output
    // copied by the fork.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this end, reading would not see end of file after the child's death.
  close(out[1]);
  entrada_ = in[1];
  saida_ = out[0];
}

Processo::~Processo() {
  if (entrada_ >= 0) close(entrada_);
  if (saida_ >= 0) close(saida_);
  // After esperar the pid is -1, so a reaped child is not signalled or waited for again.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string Processo::lerLinha() {
  for (;;) {
    const size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string linha = buffer_.substr(0, nl);
      // Bytes after the newline stay for the next call: "a\nb" returns "a" and keeps "b".
      buffer_.erase(0, nl + 1);
      return linha;
    }
    char buf[512];
    const ssize_t n = read(saida_, buf, sizeof buf);
    if (n <= 0) throw std::runtime_error("processo de estação terminou sem responder");
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

void Processo::escrever(const std::string& texto) {
  if (write(entrada_, texto.data(), texto.size()) != static_cast<ssize_t>(texto.size()))
    throw std::runtime_error("escrita para processo de estação");
}

int Processo::esperar(long* maxRssKb) {
  // Closed before waiting: a child that reads until end of input would otherwise not finish.
  close(entrada_);
  entrada_ = -1;
  int status = 0;
  struct rusage uso {};
  wait4(pid_, &status, 0, &uso);
  pid_ = -1;
  if (maxRssKb) *maxRssKb = uso.ru_maxrss;
  // An end by signal is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Execucao executarComando(const std::vector<std::string>& args) {
  Execucao e;
  const double t0 = agora();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int nulo = open("/dev/null", O_WRONLY);
    dup2(nulo, 1);
    dup2(nulo, 2);
    std::vector<char*> v = argv(args);
    // No PATH search is done, so the first argument must be a path to the program.
    execv(v[0], v.data());
    _exit(127);
  }
  int status = 0;
  struct rusage uso {};
  wait4(pid, &status, 0, &uso);
  // Includes starting the process, not just its work.
  e.segundos = agora() - t0;
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.maxRssKb = uso.ru_maxrss;
  return e;
}

}  // namespace fluxora::bench

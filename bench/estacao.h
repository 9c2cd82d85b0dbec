// Workstations for the benchmarks: a thread with its own Fluxora connection (the connection
// belongs to the thread), and child processes with stdin/stdout pipes.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fluxora/fluxora.h"

namespace fluxora::bench {

class Estacao {
 public:
  // Logs in to `path` on a thread of its own; `senhaBanco` non-empty opens it as encrypted.
  Estacao(const std::string& path, const std::string& senhaBanco);
  ~Estacao();
  Estacao(const Estacao&) = delete;
  Estacao& operator=(const Estacao&) = delete;

  // Runs `tarefa` on the workstation's thread and waits for it; rethrows its failure.
  void executar(const std::function<void(Fluxora&)>& tarefa);

 private:
  void laco(std::string path, std::string senhaBanco);

  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void(Fluxora&)> tarefa_;
  bool pronta_ = false, fim_ = false;
  std::exception_ptr falha_;
  std::thread thread_;
};

// Seconds of a monotonic clock.
double agora();

// A child process running `programa` (by default this executable) with `args`, its stdin and
// stdout piped.
class Processo {
 public:
  explicit Processo(const std::vector<std::string>& args,
                    const std::string& programa = "/proc/self/exe");
  ~Processo();
  std::string lerLinha();
  void escrever(const std::string& texto);
  // Waits for the end; returns the exit status and the peak resident memory in KiB.
  int esperar(long* maxRssKb = nullptr);

 private:
  pid_t pid_ = -1;
  int entrada_ = -1, saida_ = -1;
  std::string buffer_;
};

// Runs `args` (a program and its arguments) and returns its exit status, its wall time and its
// peak resident memory in KiB; its output is discarded.
struct Execucao {
  int status = 0;
  double segundos = 0;
  long maxRssKb = 0;
};
Execucao executarComando(const std::vector<std::string>& args);

}  // namespace fluxora::bench

// A session's workstation: one thread that owns the session's Fluxora connection.
//
// The library keeps its connection (the open database and the logged-in user) per thread, so a
// session's database work all runs on the thread of its workstation, one task at a time in the
// order the requests came, exactly as one desktop workstation would call the library. Sessions
// run side by side on their own threads; the HTTP threads only wait for their results.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fluxora/fluxora.h"

namespace fluxora::web {

class Estacao {
 public:
  using Relogio = std::chrono::steady_clock;
  using Tarefa = std::function<void(Fluxora&)>;

  // At most `maximoDePedidos` tasks waiting or running at once.
  explicit Estacao(size_t maximoDePedidos = 3);
  // Lets the running task finish, drops the tasks still waiting (their callers get esgotado) and
  // closes the connection on the workstation's own thread.
  ~Estacao();
  Estacao(const Estacao&) = delete;
  Estacao& operator=(const Estacao&) = delete;

  enum class Resultado {
    feito,     // the task ran (its exception, if any, reached the caller)
    esgotado,  // it had not started by its time limit, and never runs
    lotado,    // the workstation already had as many tasks as it takes: it never runs
  };
  // Runs `tarefa` on the workstation's thread and waits for it. A task that has not started by
  // `prazo` (the workstation was busy with the session's earlier requests) is withdrawn; one that
  // would wait behind as many tasks as the workstation takes is refused at once; neither runs. A
  // task that started always runs to its end, and its exception reaches the caller.
  Resultado executar(const Tarefa& tarefa, Relogio::time_point prazo);

 private:
  struct Pedido;
  void laco();

  std::mutex mutex_;
  std::condition_variable haTrabalho_;
  std::deque<std::shared_ptr<Pedido>> fila_;
  const size_t maximoDePedidos_;
  size_t pendentes_ = 0;  // waiting or running
  bool encerrar_ = false;
  std::thread thread_;
};

}  // namespace fluxora::web

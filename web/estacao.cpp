/*
 * Runs callers' tasks one at a time on a thread of its own. executar() queues a Pedido and sleeps
 * on its condition variable; laco() takes it from the front, runs it outside the lock and reports
 * back. mutex_ guards the queue, the count, the closing flag and the state of each Pedido.
 */
#include "web/estacao.h"

#include <algorithm>

namespace fluxora::web {

struct Estacao::Pedido {
  enum class Estado { esperando, rodando, feito, retirado };
  // Points at the caller's own task, not a copy: executar() does not return while the task waits
  // or runs.
  const Tarefa* tarefa;
  Estado estado = Estado::esperando;
  std::exception_ptr falha;
  std::condition_variable mudou;
};

// thread_ is the last member declared, so the ones laco() uses exist before it starts.
Estacao::Estacao(size_t maximoDePedidos)
    : maximoDePedidos_(std::max<size_t>(1, maximoDePedidos)), thread_([this] { laco(); }) {}

Estacao::~Estacao() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    encerrar_ = true;
    for (auto& p : fila_) {
      p->estado = Pedido::Estado::retirado;
      p->mudou.notify_all();
    }
    fila_.clear();
  }
  haTrabalho_.notify_all();
  thread_.join();
}

Estacao::Resultado Estacao::executar(const Tarefa& tarefa, Relogio::time_point prazo) {
  auto p = std::make_shared<Pedido>();
  p->tarefa = &tarefa;
  std::unique_lock<std::mutex> l(mutex_);
  if (encerrar_) return Resultado::esgotado;
  if (pendentes_ >= maximoDePedidos_) return Resultado::lotado;
  ++pendentes_;
  fila_.push_back(p);
  haTrabalho_.notify_one();
  while (p->estado == Pedido::Estado::esperando) {
    // The state is checked again because the task may have started just as the time ran out.
    if (p->mudou.wait_until(l, prazo) == std::cv_status::timeout &&
        p->estado == Pedido::Estado::esperando) {
      p->estado = Pedido::Estado::retirado;
      --pendentes_;
      for (auto it = fila_.begin(); it != fila_.end(); ++it) {
        if (*it == p) {
          fila_.erase(it);
          break;
        }
      }
    }
  }
  p->mudou.wait(l, [&] { return p->estado != Pedido::Estado::rodando; });
  if (p->estado == Pedido::Estado::retirado) return Resultado::esgotado;
  if (p->falha) std::rethrow_exception(p->falha);
  return Resultado::feito;
}

void Estacao::laco() {
  // The connection lives and dies on this thread: releasing it closes this thread's database.
  Fluxora fluxora;
  std::unique_lock<std::mutex> l(mutex_);
  for (;;) {
    haTrabalho_.wait(l, [&] { return encerrar_ || !fila_.empty(); });
    if (fila_.empty()) return;
    std::shared_ptr<Pedido> p = fila_.front();
    fila_.pop_front();
    p->estado = Pedido::Estado::rodando;
    // Unlocked while the task runs, so other callers can still queue, be refused or time out.
    l.unlock();
    std::exception_ptr falha;
    try {
      (*p->tarefa)(fluxora);
    } catch (...) {
      falha = std::current_exception();
    }
    l.lock();
    --pendentes_;
    p->falha = falha;
    p->estado = Pedido::Estado::feito;
    p->mudou.notify_all();
  }
}

}  // namespace fluxora::web

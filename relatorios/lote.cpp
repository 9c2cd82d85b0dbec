#include "relatorios/lote.h"

#include <algorithm>

#include "comum/falhas.h"

namespace fluxora::relatorios {

using namespace comum;

namespace {

// A refusal that undoes only the operation's own level: the library's own checks, and the
// engine's refusal of one statement (a constraint), which the engine rolls back alone. Other
// engine failures (a full disk, an I/O error) may end the whole transaction.
bool recusaDaOperacao(const FluxoraError& e) {
  return e.numero() < 0 || e.numero() == engine::kCodeConstraint;
}

bool antes(const ItemRecusado& a, const ItemRecusado& b) {
  return a.item < b.item;
}

}  // namespace

Lote::Lote(engine::Connection& db, bool simular) : nivel_(db), simular_(simular) {
  nivel_.BegTrans();
}

bool Lote::executar(int64_t item, const std::function<void()>& operacao) {
  try {
    operacao();
    return true;
  } catch (const FluxoraError& e) {
    if (!recusaDaOperacao(e)) throw;
    recusar(item, linhaDeFalha(e));
    return false;
  }
}

// The operations may run in another order than their items (an import posts by date): the
// listed refusals are those of the first items, whichever came first.
void Lote::recusar(int64_t item, std::string mensagem) {
  ++totalDeRecusas_;
  if (recusas_.size() == kListadas) {
    if (item > recusas_.front().item) return;
    std::pop_heap(recusas_.begin(), recusas_.end(), antes);
    recusas_.pop_back();
  }
  recusas_.push_back({item, std::move(mensagem)});
  std::push_heap(recusas_.begin(), recusas_.end(), antes);
}

std::vector<ItemRecusado> Lote::recusas() const {
  std::vector<ItemRecusado> v = recusas_;
  std::sort(v.begin(), v.end(), antes);
  return v;
}

bool Lote::concluir() {
  if (totalDeRecusas_ > 0 || simular_) {
    nivel_.RollBack();
    return false;
  }
  nivel_.ComTrans();
  return true;
}

}  // namespace fluxora::relatorios

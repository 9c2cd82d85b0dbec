#include "relatorios/lote.h"

#include "falhas.h"

namespace fluxora::cli::relatorios {

namespace {

// A refusal that undoes only the operation's own level: the library's own checks, and the
// engine's refusal of one statement (a constraint), which the engine rolls back alone. Other
// engine failures (a full disk, an I/O error) may end the whole transaction.
bool recusaDaOperacao(const FluxoraError& e) {
  return e.numero() < 0 || e.numero() == engine::kCodeConstraint;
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

void Lote::recusar(int64_t item, std::string mensagem) {
  if (recusas_.size() < kListadas) recusas_.push_back({item, std::move(mensagem)});
  ++totalDeRecusas_;
}

bool Lote::concluir() {
  if (totalDeRecusas_ > 0 || simular_) {
    nivel_.RollBack();
    return false;
  }
  nivel_.ComTrans();
  return true;
}

}  // namespace fluxora::cli::relatorios

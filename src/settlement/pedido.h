// What the library keeps behind a settlement request's public properties: the entry the
// dispatcher attaches to it, and the request's validation. Hosts see neither.
#pragma once

#include <memory>

#include "fluxora/baixa.h"
#include "fluxora/lancamento.h"

namespace fluxora::settlement {

struct CBaixaInterno {
  // The entry loaded by the dispatcher (a shared reference: the dispatcher returns this very
  // object, which the settlement operations change in place).
  static const std::shared_ptr<CLancamento>& Lancamento(const CBaixa& b) { return b.lancamento_; }
  static void Lancamento(CBaixa& b, std::shared_ptr<CLancamento> e) {
    b.lancamento_ = std::move(e);
  }
  // Checks the request against its Lancamento (which must be set); raises FX_ERRO_BAIXA with an
  // empty source at the first failing check, returns true otherwise.
  static bool Validar(const CBaixa& b);
};

inline const std::shared_ptr<CLancamento>& Lancamento(const CBaixa& b) {
  return CBaixaInterno::Lancamento(b);
}
inline void Lancamento(CBaixa& b, std::shared_ptr<CLancamento> e) {
  CBaixaInterno::Lancamento(b, std::move(e));
}
inline bool Validar(const CBaixa& b) {
  return CBaixaInterno::Validar(b);
}

}  // namespace fluxora::settlement

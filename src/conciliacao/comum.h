// What the reconciliation's parts share: its refusal, and days and amounts as its messages show
// them.
#pragma once

#include <string>

#include "fluxora/currency.h"
#include "fluxora/datetime.h"
#include "fluxora/errors.h"
#include "frame/text.h"

namespace fluxora::conciliacao {

// Raises FX_ERRO_CONCILIACAO with `descricao`, of the class `classe`, and an empty source (the
// caller's handler stamps it).
[[noreturn]] inline void recusar(std::string descricao,
                                 ClasseDeErro classe = ClasseDeErro::Validacao) {
  throw FluxoraError(FX_ERRO_CONCILIACAO, std::move(descricao), {}, classe);
}

// "05/03/2027".
inline std::string dia(DateTime d) {
  return d.dateOnly().shortBr();
}

// "-1.850,00".
inline std::string valor(Currency c) {
  return text::amountBr(c);
}

}  // namespace fluxora::conciliacao

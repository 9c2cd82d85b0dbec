// An entry as the person sees it now: the version to act on and what the tool shows of it.
// Reading it checks nothing: an entry that does not exist is left to the library's own
// message.
#pragma once

#include <optional>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/variant.h"

namespace fluxora::cli {

struct LancamentoVisto {
  int32_t idConcorrencia = 0;
  bool transferencia = false;
  Variant data;  // the forecast date as stored
  Currency valor;
  std::string realizado;    // "?", "S", "N", "E"
  std::string descricao;    // "05/03/2027, conta 1.0201, -100,00, ALUGUEL"
  std::string outraMetade;  // a transfer's other half: "lançamento 8, conta 2.01, 5.000,00"
};

// The entry `id` of the database `banco`, or nothing when there is none.
std::optional<LancamentoVisto> lerLancamentoVisto(const std::string& banco, int32_t id);

}  // namespace fluxora::cli

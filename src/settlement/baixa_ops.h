// Settling an entry, as the facade hands it the host's call.
#pragma once

#include <memory>

#include "fluxora/baixa.h"
#include "fluxora/lancamento.h"

namespace fluxora::settlement {

// Loads the entry the request names in the version the host saw, validates the request and
// settles it by its kind; returns the request's entry, changed to match its row.
std::shared_ptr<CLancamento> BaixarLancamento(CBaixa& Baixa);

}  // namespace fluxora::settlement

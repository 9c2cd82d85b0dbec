// Making a transfer, as the facade hands it the host's call.
#pragma once

#include <vector>

#include "fluxora/lancamento.h"
#include "fluxora/transferencia.h"

namespace fluxora::transfers {

// Posts both halves of the transfer in one transaction; returns them loaded from their rows,
// outgoing first.
std::vector<CLancamento> FazerTransferencia(const CTransferencia& Transferencia);

}  // namespace fluxora::transfers

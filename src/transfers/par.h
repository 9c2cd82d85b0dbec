// The two halves of a transfer, found through Transferencias.
#pragma once

#include <cstdint>

#include "fluxora/recordset.h"
#include "frame/engine.h"

namespace fluxora::transfers {

// Every row of Lancamentos named by a Transferencias row that names `id` (as either half), with
// all its columns and its account's DesConta, ordered by Transferencia (outgoing half first).
// A row whose account is missing is not returned.
Recordset lerPar(engine::Connection& db, int32_t id);

}  // namespace fluxora::transfers

// A ledger filled by seeded random operations of every kind (postings, transfers, settlements in
// full, in part and as not realised, on their day or another, reversals, deletions) over a chart
// whose codes nest by prefix in the awkward ways too: an account "10" under "1", a type "0" above
// the transfer type and a type "0011" below it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fluxora/fluxora.h"
#include "frame/engine.h"

namespace fluxora::testing {

// Adds the awkward codes to the sample master data of `db`.
void acrescentarCodigosEstranhos(engine::Connection& db);

// Runs `operacoes` random operations through `fx` (logged in on the same file as `db`), dated in
// the 40 days from 1 March 2027. Refusals are part of the game and are ignored.
void preencherAoAcaso(Fluxora& fx, engine::Connection& db, uint32_t semente, int operacoes);

// The codes the random operations use, for the checks.
const std::vector<std::string>& contasDoAcaso();
const std::vector<std::string>& tiposDoAcaso();
const std::vector<std::string>& centrosDoAcaso();

}  // namespace fluxora::testing

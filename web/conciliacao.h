// The reconciliation page: the statement lines of an account beside their proposals (as
// LinhasDoExtratoFX answers them), each accepted or changed, and what is certain applied,
// through the POST /api operations of the automation contract (ConciliarLinhaFX,
// ConciliarComTarifaFX, CriarLancamentoDaLinhaFX, IgnorarLinhaFX, AplicarConciliacaoFX).
#pragma once

#include "web/paginas.h"

namespace fluxora::web {

// The page's values for the account `conta` (the only account with statements when not given),
// its lines from `de` to `ate` and the window `dias`; raises FluxoraError with a Portuguese
// message for a bad filter.
void dadosDaConciliacao(Dados& d, engine::Connection& db, const Parametro& p);

}  // namespace fluxora::web

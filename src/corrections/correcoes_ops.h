// Deleting and reversing entries, as the facade hands them the host's call.
#pragma once

#include <cstdint>
#include <string>

namespace fluxora::corrections {

// Deletes the entry in the version the host saw (both halves of a transfer); source
// " Em Fluxora.ExcluirLancamentoFX" unless a deeper one is kept.
void ExcluirLancamento(int32_t IdLancamento, int32_t IdConcorrencia);
// Reverses the entry (both halves of a transfer) by counter-entries; every failure of its own
// carries FX_ERRO_ESTORNO, source "em Fluxora.EstornarLancamentoFX".
void EstornarLancamento(const std::string& HistoricoDoEstorno, int32_t IdLancamento,
                        int32_t IdConcorrencia);

}  // namespace fluxora::corrections

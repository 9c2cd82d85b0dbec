// The operations of the subsystems, as the facade hands them the host's call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fluxora/baixa.h"
#include "fluxora/lancamento.h"
#include "fluxora/transferencia.h"

namespace fluxora::corrections {
void ExcluirLancamento(int32_t IdLancamento, int32_t IdConcorrencia);
void EstornarLancamento(const std::string& HistoricoDoEstorno, int32_t IdLancamento,
                        int32_t IdConcorrencia);
}  // namespace fluxora::corrections

namespace fluxora::settlement {
std::shared_ptr<CLancamento> BaixarLancamento(CBaixa& Baixa);
}  // namespace fluxora::settlement

namespace fluxora::transfers {
std::vector<CLancamento> FazerTransferencia(const CTransferencia& Transferencia);
}  // namespace fluxora::transfers

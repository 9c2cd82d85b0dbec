// Posting an entry.
#pragma once

#include "fluxora/lancamento.h"

namespace fluxora::ledger {

// A positive `Valor` is money in, a negative one money out. `DataPrevisao` also becomes the due
// date; empty `CodCentroDeCusto` or zero `IdParceiroComl` means none.
CLancamento FazerLancamento(DateTime DataPrevisao, DateTime DataReferencia, Currency Valor,
                            const std::string& Historico, const std::string& CodConta,
                            const std::string& CodRecDesp, const std::string& CodCentroDeCusto,
                            int32_t IdParceiroComl, const std::string& Documento);

}  // namespace fluxora::ledger

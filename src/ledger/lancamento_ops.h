// Posting an entry.
#pragma once

#include "fluxora/lancamento.h"
#include "frame/engine.h"

namespace fluxora::ledger {

// The insert of a posted entry's row with the values `gravado` holds (its balances as stored),
// drawn from its usable master rows: it inserts nothing when one of them is inactive or removed.
engine::Sql insercaoDoLancamento(const CLancamento& gravado);

// A positive `Valor` is money in, a negative one money out. `DataPrevisao` also becomes the due
// date; empty `CodCentroDeCusto` or zero `IdParceiroComl` means none.
CLancamento FazerLancamento(DateTime DataPrevisao, DateTime DataReferencia, Currency Valor,
                            const std::string& Historico, const std::string& CodConta,
                            const std::string& CodRecDesp, const std::string& CodCentroDeCusto,
                            int32_t IdParceiroComl, const std::string& Documento);

}  // namespace fluxora::ledger

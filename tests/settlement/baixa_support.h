// Helpers of the settlement tests: building requests and reading rows and history back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "helpers/linhas.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {

CBaixa pedido(const CLancamento& e, int32_t tipo, const Variant& data, Currency valor);

enum Coluna { kConta, kRecDesp, kCentro, kParceiro, kGlobal };
inline const char* const kColunas[] = {"SaldoConta", "SaldoRecDesp", "SaldoCentroCusto",
                                       "SaldoParceiroComl", "SaldoGlobal"};

// The number of rows of HistoricosDeLancamentos.
int64_t linhasDeHistorico(engine::Connection& db);

// The history rows of entry `id`, as "IdAcao" numbers in insertion order.
std::vector<int64_t> acoesDoHistorico(engine::Connection& db, int32_t id);

}  // namespace fluxora::testing

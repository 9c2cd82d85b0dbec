// The from-scratch recomputation of every row's five running balances, in one pass over the
// ledger in key order, with memory that grows with the number of codes, not of rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/engine.h"

namespace fluxora::ledger {

struct Divergencia {
  int32_t id = 0;
  std::string dataId;
  std::string coluna;  // SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal
  int64_t gravadoCents = 0;
  int64_t esperadoCents = 0;
};

struct ResultadoVerificacao {
  int64_t linhas = 0;                     // rows read
  int64_t linhasDivergentes = 0;          // rows with at least one differing balance
  std::vector<Divergencia> divergencias;  // the first `maxListadas` differences
};

// Reads every row of Lancamentos in DataId order and compares its stored balances with the
// balances the invariant gives. Runs in one read transaction, so it sees one consistent state.
ResultadoVerificacao verificarSaldos(engine::Connection& db, size_t maxListadas = 1000);

}  // namespace fluxora::ledger

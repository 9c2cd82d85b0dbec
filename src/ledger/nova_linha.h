// A new row of Lancamentos written by a correction or a transfer, and the claim of its serial.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fluxora/lancamento.h"
#include "frame/engine.h"
#include "frame/transaction.h"

namespace fluxora::ledger {

// The insert of one new entry row, column by column; a column never given takes the table's
// default (ValorPago, Estornado).
class NovaLinha {
 public:
  // The columns a new row takes from `e`: Id, codes (centre and partner null when none),
  // document (null when empty), amount and balances rounded to two decimals, dates as dates
  // alone, history, Estorno, Realizado, key, user, Transferencia, and IdConcorrencia 0.
  explicit NovaLinha(const CLancamento& e);
  // Gives (or replaces) one column's value.
  NovaLinha& com(const char* coluna, engine::Value valor);
  // "INSERT INTO Lancamentos (...) SELECT ... WHERE `condicao`": nothing is inserted when the
  // condition (a gate on usable master rows) does not hold.
  engine::Sql inserirSe(const engine::Sql& condicao) const;

 private:
  std::vector<std::pair<std::string, engine::Value>> colunas_;
};

// Claims `serial` inside the open transaction of `trans`; when another workstation took it
// meanwhile, rolls back and raises `numeroErro` with the lock message.
void reivindicarOuRecusar(engine::Connection& db, CDaoTrans& trans, int32_t serial,
                          int32_t numeroErro);

}  // namespace fluxora::ledger

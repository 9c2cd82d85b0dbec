// A new row of Lancamentos written by a correction or a transfer, and the claim of its serial.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fluxora/lancamento.h"
#include "frame/engine.h"
#include "frame/transaction.h"
#include "ledger/saldos.h"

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

// A new entry of `cents` (the amount rounded to two decimals) on the dimensions `d`, dated and
// due on `data`, with the Id after the serial read (past nine digits refused with `numeroErro`),
// its key, the logged-in user, and as balances each one read plus its amount, so that a stored
// balance is always the sum of stored amounts (centre and partner 0 where it has none).
CLancamento novaEntrada(const Dimensoes& d, int64_t cents, const SerialESaldos& lidos,
                        DateTime data, const Variant& dataReferencia, int32_t numeroErro);

// Checks the claim of the serial made inside the open transaction of `trans` (`afetadas`, the
// rows the statement of reivindicacaoDoSerial changed): the writer's lock is held, so the counter
// can have moved only by a write from outside the library; then rolls back and raises
// `numeroErro` with the lock message.
void exigirSerialReivindicado(CDaoTrans& trans, int64_t afetadas, int32_t numeroErro);

}  // namespace fluxora::ledger

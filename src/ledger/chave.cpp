/*
 * Builds the text key that orders entries by date and then Id, and advances the serial that
 * supplies those Ids.
 */
#include "ledger/chave.h"

#include <cstdio>

#include "frame/raise.h"

namespace fluxora::ledger {

std::string montarDataId(DateTime data, int32_t id) {
  char digits[16];
  // Zero padding makes text order match numeric order within a day: 000000999 sorts before
  // 000001000.
  std::snprintf(digits, sizeof digits, "%09d", id);
  return data.yyyymmdd() + digits;
}

int32_t proximoId(int32_t serial, int32_t numeroErro) {
  if (serial < 0 || serial >= kMaiorId)
    RaiseError(numeroErro,
               "Limite de identificadores de lançamento atingido: não é possível gerar um novo "
               "número de lançamento.");
  return serial + 1;
}

engine::Sql reivindicacaoDoSerial(int32_t serial) {
  engine::Sql sql("UPDATE Serial SET Serial = Serial + 1 WHERE Serial = ");
  sql.bind(int64_t{serial});
  sql.planOnce();
  return sql;
}

}  // namespace fluxora::ledger

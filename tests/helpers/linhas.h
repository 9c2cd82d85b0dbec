// The rows of Lancamentos as stored, read back by the tests of the operations that write them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "frame/engine.h"

namespace fluxora::testing {

// A row of Lancamentos as stored (amounts in hundredths).
struct Linha {
  int32_t id = 0;
  std::string dataId, conta, tipo, centro, realizado;
  bool temCentro = false, temParceiro = false;
  int64_t parceiro = 0, valor = 0;
  int64_t saldos[5] = {};
  int64_t idConcorrencia = 0, transferencia = 0;
  bool estornado = false, estorno = false;
  std::string data;
};
bool operator==(const Linha& a, const Linha& b);
std::map<int32_t, Linha> lerLinhas(engine::Connection& db);

}  // namespace fluxora::testing

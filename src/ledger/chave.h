// The ordering key DataId and the optimistic claim of a serial.
#pragma once

#include <cstdint>
#include <string>

#include "fluxora/datetime.h"
#include "frame/engine.h"

namespace fluxora::ledger {

constexpr int32_t kMaiorId = 999999999;  // nine digits keep the key at 17 characters

// yyyymmdd of the date followed by the Id in nine digits: 20080305000001234.
std::string montarDataId(DateTime data, int32_t id);
// The Id after `serial`; raises `numeroErro` when it would not fit the nine digits of the key.
int32_t proximoId(int32_t serial, int32_t numeroErro);
// The claim of a serial: increases Serial by one on condition that it still holds `serial`
// (it affects no row when the counter moved).
engine::Sql reivindicacaoDoSerial(int32_t serial);

}  // namespace fluxora::ledger

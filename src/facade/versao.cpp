// The library's version, as the build that made it numbered it.
#include "fluxora/version.h"

namespace fluxora {

const char* Versao() noexcept {
  return FLUXORA_VERSION_STRING;
}

int32_t VersaoNumero() noexcept {
  return FLUXORA_VERSION;
}

}  // namespace fluxora

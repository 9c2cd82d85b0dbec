// What the C interface's other files share with fluxora_c.cpp: its guard, which keeps the
// calling thread's last failure for fluxora_erro_*, the facade behind a handle, and its readers
// and writers of texts, amounts and dates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fluxora/fluxora.h"
#include "fluxora/fluxora_c.h"

namespace fluxora::interfaceC {

// Runs `corpo`: 0 on success, else the failure's number, kept for fluxora_erro_* (a failure
// without a source gets `funcao`). Never throws.
int32_t protegido(const char* funcao, const std::function<void()>& corpo) noexcept;
// The facade of the handle; raises 91 for NULL.
Fluxora& fachada(FluxoraFX* fx);
// A NULL text is the empty text.
std::string texto(const char* t);
// A date parameter: the empty text is the zero date; another that is no date raises 13.
DateTime dataParam(const char* t, const char* nome);
// Writes `texto` to the caller's buffer, cut to fit and NUL-terminated; returns its whole length.
size_t escrever(const std::string& texto, char* destino, size_t tamanho) noexcept;

}  // namespace fluxora::interfaceC

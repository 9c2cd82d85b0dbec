// The library's side of the host callbacks: the pointer, the input queue and the message box.
#pragma once

#include <string>

#include "fluxora/host.h"

namespace fluxora {

void setPointer(int pointer) noexcept;
void discardPendingInput() noexcept;
// Shows a message box (source "em Fluxora_MsgBox"); the default pointer is shown while it is up
// and the pointer shown before is restored afterwards. Without a callback it returns 1 (OK).
// The prompt is kept as the thread's last message (UltimaMensagem).
int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = "");
// Forgets the last message: a new operation begins.
void esquecerUltimaMensagem() noexcept;

}  // namespace fluxora

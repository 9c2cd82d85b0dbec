/*
 * Passes pointer changes, input discarding and message boxes to callbacks the host installs.
 * Callbacks and last message are thread-local, so a thread sees only what was set on it. MsgBox
 * goes through setPointer, which also records the pointer in the thread's session.
 */
#include "fluxora/host.h"

#include "frame/host_internal.h"
#include "frame/raise.h"
#include "frame/session.h"

namespace fluxora {

namespace {
HostCallbacks& callbacks() {
  thread_local HostCallbacks cb;
  return cb;
}
std::string& ultimaMensagem() {
  thread_local std::string texto;
  return texto;
}
}  // namespace

const std::string& UltimaMensagem() {
  return ultimaMensagem();
}

void esquecerUltimaMensagem() noexcept {
  ultimaMensagem().clear();
}

void SetHostCallbacks(HostCallbacks c) {
  callbacks() = std::move(c);
}
const HostCallbacks& CurrentHostCallbacks() {
  return callbacks();
}

// Each callback is called through a copy of it: a callback that installs others is not
// destroyed while it runs.
void setPointer(int pointer) noexcept {
  // Recorded before the callback runs, so the session keeps the new pointer even if the callback
  // throws or none is installed.
  threadSession().pointer = pointer;
  try {
    if (auto f = callbacks().setPointer) f(pointer);
  } catch (...) {
  }
}

void discardPendingInput() noexcept {
  try {
    if (auto f = callbacks().discardPendingInput) f();
  } catch (...) {
  }
}

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  return withStamp("em Fluxora_MsgBox", [&] {
    const int before = threadSession().pointer;
    setPointer(kPointerDefault);
    // Restores the pointer even when the callback throws; setPointer lets no exception out of this
    // destructor.
    struct Restore {
      int p;
      ~Restore() { setPointer(p); }
    } restore{before};
    ultimaMensagem() = prompt;
    auto f = callbacks().messageBox;
    return f ? f(prompt, buttons, title) : 1;
  });
}

}  // namespace fluxora

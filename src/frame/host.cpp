/*
 * Passes pointer changes, input clearing and message boxes to callbacks the host registers
 * separately for each thread.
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
}  // namespace

void SetHostCallbacks(HostCallbacks c) {
  callbacks() = std::move(c);
}
const HostCallbacks& CurrentHostCallbacks() {
  return callbacks();
}

void setPointer(int pointer) noexcept {
  // Recorded before the callback runs, so MsgBox can read the current pointer even if the callback
  // is absent or throws.
  threadSession().pointer = pointer;
  try {
    if (callbacks().setPointer) callbacks().setPointer(pointer);
  } catch (...) {
  }
}

void discardPendingInput() noexcept {
  try {
    if (callbacks().discardPendingInput) callbacks().discardPendingInput();
  } catch (...) {
  }
}

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  return withStamp("em Fluxora_MsgBox", [&] {
    const int before = threadSession().pointer;
    setPointer(kPointerDefault);
    // Restoring from a destructor also covers a messageBox callback that throws.
    struct Restore {
      int p;
      ~Restore() { setPointer(p); }
    } restore{before};
    return callbacks().messageBox ? callbacks().messageBox(prompt, buttons, title) : 1;
  });
}

}  // namespace fluxora

// What the host's desktop provides: a message box and the mouse pointer. Without callbacks
// the library works the same; they change nothing in the data.
#pragma once

#include <functional>
#include <string>

namespace fluxora {

constexpr int kPointerDefault = 0;
constexpr int kPointerHourglass = 11;
constexpr int vbOKOnly = 0;

struct HostCallbacks {
  // Shows a message box; returns the number of the button pressed (1 = OK).
  std::function<int(const std::string& prompt, int buttons, const std::string& title)> messageBox;
  // Sets the screen's mouse pointer (kPointerDefault, kPointerHourglass).
  std::function<void(int pointer)> setPointer;
  // Throws away the keyboard and mouse input queued while the library was busy.
  std::function<void()> discardPendingInput;
};

// Installs the callbacks for the calling thread (each thread is its own desktop client). A
// callback may install others; the one running finishes first.
void SetHostCallbacks(HostCallbacks callbacks);
const HostCallbacks& CurrentHostCallbacks();

// The text of the message box that the calling thread's last operation showed (the reason a
// posting gives after its error, "Não foi possível incluir o lançamento.\nPossível causa:
// ..."), whether or not a messageBox callback is installed; empty when it showed none.
const std::string& UltimaMensagem();

}  // namespace fluxora

// Named points inside the operations where a test on the same thread can act, for example to
// let another workstation write between an operation's reads and its transaction.
#pragma once

#include <functional>

namespace fluxora::testhook {

using Hook = std::function<void(const char* point)>;
// Installs (or, with an empty hook, removes) the calling thread's hook.
void install(Hook hook);
// Calls the calling thread's hook, if any, with `point`.
void reach(const char* point);

}  // namespace fluxora::testhook

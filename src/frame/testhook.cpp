#include "frame/testhook.h"

namespace fluxora::testhook {

namespace {
Hook& current() {
  thread_local Hook hook;
  return hook;
}
}  // namespace

void install(Hook hook) {
  current() = std::move(hook);
}

void reach(const char* point) {
  if (!current()) return;
  const Hook hook = current();  // a copy: the hook may remove itself while it runs
  hook(point);
}

}  // namespace fluxora::testhook

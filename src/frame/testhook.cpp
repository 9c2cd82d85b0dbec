#include "frame/testhook.h"

namespace fluxora::testhook {

namespace {
Hook& current() {
  thread_local Hook hook;
  return hook;
}
}  // namespace

void install(Hook hook) { current() = std::move(hook); }

void reach(const char* point) {
  if (current()) current()(point);
}

}  // namespace fluxora::testhook

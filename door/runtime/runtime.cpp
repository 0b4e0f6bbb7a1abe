// The runtime: its parts built in runtime.h's order and joined here, and
// the exit procedure's call.
#include "door/runtime/runtime.h"

namespace door {

Runtime::Runtime(Platform& platform) : p_(platform) { io_.Join(watch_, keys_); }

void Runtime::RuntimeExit() {
  if (ExitHook) ExitHook();
}

}  // namespace door

// A runtime as GetDorinfo and InitFossil leave it for a remote ANSI caller
// named John Smith, past the first minute tick of the run (the fake clock
// starts at 09:05:03), so session tests start where a real session is.
// pastFirstTick false: the session watch has not looked at the clock yet.
#pragma once

#include "door/runtime/runtime.h"

namespace testing_support {

inline void RemoteAnsiCaller(door::Runtime& rt, bool pastFirstTick = true) {
  rt.session.LocalMode = false;
  rt.session.AnsiGraphics = true;
  rt.session.UserName = "John Smith";
  rt.sessionIo().InitFossil();
  // The first watch of a run counts a minute; start past it.
  if (pastFirstTick) rt.sessionWatch().LookedAt(rt.platform().clock().Now());
}

}  // namespace testing_support

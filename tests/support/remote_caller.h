// A runtime as GetDorinfo and InitFossil leave it for a remote ANSI caller
// named John Smith, past the first minute tick of the run (the fake clock
// starts at 09:05:03), so session tests start where a real session is.
#pragma once

#include "door/runtime/runtime.h"

namespace testing_support {

inline void RemoteAnsiCaller(door::Runtime& rt) {
  rt.session.LocalMode = false;
  rt.session.AnsiGraphics = true;
  rt.session.UserName = "John Smith";
  rt.io.FossilPresent = true;
  // The first watch of a run counts a minute; start past it.
  rt.keys.LastMinute = 9 * 60 + 5;
  rt.keys.LastSlot = (5 * 60 + 3) / 5;
}

}  // namespace testing_support

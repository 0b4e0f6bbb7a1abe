// What the door benchmarks share: a reader that drains the caller's end of
// a socketpair as fast as it can, seconds between two clock readings, and a
// runtime set up as a remote ANSI caller's on a descriptor link.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "door/runtime/runtime.h"

namespace bench {

// Drains a socket until EOF; gives the byte count.
inline size_t Drain(int fd) {
  char buf[1 << 16];
  size_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total;
}

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The real platform with COM1 on descriptor fd and no sysop's terminal.
inline std::unique_ptr<Platform> PlatformOnFd(int fd) {
  ::setenv("FOSSIL_COM1", ("fd:" + std::to_string(fd)).c_str(), 1);
  ::setenv("DOS_CONSOLE", "none", 1);
  return MakeRealPlatform();
}

// A remote ANSI caller with time to spare, the driver initialised; false
// when the link would not open.
inline bool RemoteCaller(door::Runtime& rt) {
  rt.session.LocalMode = false;
  rt.session.AnsiGraphics = true;
  rt.session.TimeLeft = 1000;
  rt.session.UserName = "Bench Caller";
  return rt.sessionIo().InitFossil();
}

}  // namespace bench

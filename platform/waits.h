// The door's waits, which watch the caller's link as well as the sysop's
// keyboard: the one seam of the joined platform a part that waits is given,
// instead of the whole of it.
#pragma once

#include <cstdint>

class LinkWaits {
 public:
  // Sleeps ms: the port's output is flushed and the console drawn first.
  virtual void Delay(int64_t ms, uint16_t port) = 0;
  // Sleeps until input arrives on the port's link or the keyboard, or until
  // deadlineMs (monotonic) has come. Output is flushed and the console drawn
  // first; a call found over returns at once.
  virtual void WaitForInput(int64_t deadlineMs, uint16_t port) = 0;

 protected:
  ~LinkWaits() = default;
};

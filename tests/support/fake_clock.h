// A clock that moves only when told to: Sleep and Advance add to it, Set
// jumps the time of day. Tests and benchmarks run minutes in no time with it.
#pragma once

#include <cstdint>

#include "platform/dos/clock.h"

namespace dos {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(DateTime start = {}) { Set(start); }
  DateTime Now() override { return CivilFromMs(startEpochMs_ + (ms_ - baseMs_)); }
  int64_t MonotonicMs() override { return ms_; }
  void Sleep(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms) { if (ms > 0) ms_ += ms; }
  // Jumps the time of day; monotonic time keeps going.
  void Set(DateTime when) {
    startEpochMs_ = MsFromCivil(when);
    baseMs_ = ms_;
  }

 private:
  int64_t startEpochMs_ = 0;  // civil time at ms_ == baseMs_
  int64_t baseMs_ = 0;
  int64_t ms_ = 0;
};

}  // namespace dos

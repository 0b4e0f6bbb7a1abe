// The clock DOS gives a program: time of day, date, and waits. A monotonic
// millisecond count drives time-outs. Tests use FakeClock, whose Delay
// advances time at once.
#pragma once

#include <cstdint>

namespace dos {

struct DateTime {
  int year = 1992, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;            // local date and time of day
  virtual int64_t MonotonicMs() = 0;     // never goes back
  virtual void Sleep(int64_t ms) = 0;    // plain sleep; Platform::Delay adds the flushing
};

class RealClock final : public Clock {
 public:
  DateTime Now() override;
  int64_t MonotonicMs() override;
  void Sleep(int64_t ms) override;
};

// A clock that moves only when told to: Sleep and Advance add to it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(DateTime start = {});
  DateTime Now() override;
  int64_t MonotonicMs() override { return ms_; }
  void Sleep(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms) { if (ms > 0) ms_ += ms; }
  void Set(DateTime when);  // jumps the time of day; monotonic time keeps going

 private:
  int64_t startEpochMs_ = 0;  // civil time at ms_ == baseMs_
  int64_t baseMs_ = 0;
  int64_t ms_ = 0;
};

}  // namespace dos

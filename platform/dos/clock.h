// The clock DOS gives a program: time of day, date, and waits. A monotonic
// millisecond count drives time-outs. Tests use a fake clock whose Delay
// advances time at once (tests/support/fake_clock.h).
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
  // A plain sleep; the terminal's Delay draws the console first, the door's
  // also flushes the link.
  virtual void Sleep(int64_t ms) = 0;
};

class RealClock final : public Clock {
 public:
  DateTime Now() override;
  int64_t MonotonicMs() override;
  void Sleep(int64_t ms) override;

 private:
  // The local time of the last second asked for: the door asks many times a
  // second, and the zone's rules change only at whole seconds.
  int64_t cachedSecond_ = -1;
  DateTime cached_;
};

// Civil date and time <-> milliseconds since 1970-01-01 00:00 (proleptic
// Gregorian, no time zone): the arithmetic a clock that is set needs.
int64_t MsFromCivil(const DateTime& t);
DateTime CivilFromMs(int64_t ms);

}  // namespace dos

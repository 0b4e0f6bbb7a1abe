// The real clock (local time, CLOCK_MONOTONIC, nanosleep) and the civil
// date arithmetic.
#include "platform/dos/clock.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>

namespace dos {

DateTime RealClock::Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  if (tv.tv_sec != cachedSecond_) {
    time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    cached_ = DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec, 0};
    cachedSecond_ = tv.tv_sec;
  }
  DateTime t = cached_;
  t.hundredths = static_cast<int>(tv.tv_usec / 10000);
  return t;
}

int64_t RealClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void RealClock::Sleep(int64_t ms) {
  if (ms <= 0) return;
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

namespace {
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

DateTime CivilFromMs(int64_t ms) {
  int64_t days = ms / 86400000;
  int64_t rest = ms % 86400000;
  if (rest < 0) { rest += 86400000; --days; }
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  DateTime t;
  t.year = y; t.month = m; t.day = d;
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest % 1000 / 10);
  return t;
}

int64_t MsFromCivil(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400000 +
         ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.hundredths * 10;
}

}  // namespace dos

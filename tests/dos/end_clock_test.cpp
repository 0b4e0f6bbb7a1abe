// Program end (Halt, run-time errors and the address they report) and the
// fake clock's date arithmetic.
#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "platform/dos/end.h"

namespace {

TEST(Crc16, KnownValues) {
  EXPECT_EQ(dos::Crc16("123456789"), 0x31C3);  // CRC-16/XMODEM check value
  EXPECT_EQ(dos::Crc16(""), 0x0000);
  EXPECT_EQ(dos::Crc16("A"), 0x58E5);
}

TEST(ProgramEnd, HaltCarriesTheCodeAlone) {
  try {
    dos::Halt(3);
    FAIL() << "Halt returned";
  } catch (const dos::ProgramEnd& e) {
    EXPECT_EQ(e.code, 3);
    EXPECT_FALSE(e.runtimeError);
  }
}

TEST(ProgramEnd, CheckPointsAtItsCaller) {
  EXPECT_NO_THROW(dos::Check(0));
  unsigned line = 0;
  try {
    line = __LINE__; dos::Check(101);
    FAIL() << "Check returned";
  } catch (const dos::ProgramEnd& e) {
    EXPECT_EQ(e.code, 101);
    EXPECT_TRUE(e.runtimeError);
    EXPECT_EQ(e.segment, dos::Crc16("end_clock_test.cpp"));
    EXPECT_EQ(e.offset, line);
  }
}

TEST(ProgramEnd, BaseName) {
  EXPECT_EQ(dos::BaseName("/work/door/app/main.cpp"), "main.cpp");
  EXPECT_EQ(dos::BaseName("main.cpp"), "main.cpp");
  EXPECT_EQ(dos::BaseName("dir/"), "");
}

struct ClockRow {
  dos::DateTime start;
  int64_t advanceMs;
  dos::DateTime expect;
};

TEST(FakeClock, CarriesAcrossDaysMonthsAndYears) {
  const ClockRow rows[] = {
      {{1992, 2, 28, 23, 59, 59, 50}, 500, {1992, 2, 29, 0, 0, 0, 0}},     // a leap year
      {{1993, 2, 28, 23, 59, 59, 0}, 1000, {1993, 3, 1, 0, 0, 0, 0}},
      {{1900, 2, 28, 12, 0, 0, 0}, 86400000, {1900, 3, 1, 12, 0, 0, 0}},   // no leap day in 1900
      {{2000, 2, 28, 12, 0, 0, 0}, 86400000, {2000, 2, 29, 12, 0, 0, 0}},  // but one in 2000
      {{1999, 12, 31, 23, 59, 59, 99}, 10, {2000, 1, 1, 0, 0, 0, 0}},
      {{1992, 3, 7, 9, 5, 3, 0}, 61 * 60000 + 1230, {1992, 3, 7, 10, 6, 4, 23}},
      {{1992, 1, 31, 0, 0, 0, 0}, 29LL * 86400000, {1992, 2, 29, 0, 0, 0, 0}},
  };
  for (const ClockRow& row : rows) {
    dos::FakeClock clock(row.start);
    clock.Advance(row.advanceMs);
    dos::DateTime t = clock.Now();
    SCOPED_TRACE(std::to_string(row.start.year) + "-" + std::to_string(row.start.month) + "-" +
                 std::to_string(row.start.day) + " + " + std::to_string(row.advanceMs) + " ms");
    EXPECT_EQ(t.year, row.expect.year);
    EXPECT_EQ(t.month, row.expect.month);
    EXPECT_EQ(t.day, row.expect.day);
    EXPECT_EQ(t.hour, row.expect.hour);
    EXPECT_EQ(t.minute, row.expect.minute);
    EXPECT_EQ(t.second, row.expect.second);
    EXPECT_EQ(t.hundredths, row.expect.hundredths);
  }
}

TEST(FakeClock, SleepAdvancesAndSetKeepsMonotonicTime) {
  dos::FakeClock clock({1992, 3, 7, 9, 5, 3, 0});
  clock.Sleep(2500);
  EXPECT_EQ(clock.MonotonicMs(), 2500);
  EXPECT_EQ(clock.Now().second, 5);
  clock.Advance(-1000);  // time never goes back
  EXPECT_EQ(clock.MonotonicMs(), 2500);
  clock.Set({1992, 3, 7, 23, 59, 0, 0});
  EXPECT_EQ(clock.MonotonicMs(), 2500);
  clock.Advance(60000);
  EXPECT_EQ(clock.Now().day, 8);
  EXPECT_EQ(clock.Now().hour, 0);
}

}  // namespace

// DTR held low (FOSSIL 06h) for 500 ms or more hangs up, as a modem would;
// a shorter dip does not. The low time is measured on the clock.
#include <gtest/gtest.h>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Harness;
using fossil_test::ReadFrom;
using fossil_test::SocketPair;

struct DtrRow {
  int64_t lowMs;
  bool raise;  // DTR comes back up; otherwise a status call finds it still low
  bool hangsUp;
};

const DtrRow kDtrRows[] = {
    {0, true, false},     {499, true, false},  {500, true, true},  {700, true, true},
    {499, false, false},  {500, false, true},  {5000, false, true},
};

TEST(Dtr, LowForHalfASecondHangsUpTheSocket) {
  for (const DtrRow& row : kDtrRows) {
    SCOPED_TRACE("low " + std::to_string(row.lowMs) + " ms, " + (row.raise ? "raised" : "status"));
    SocketPair sp;
    Harness h(Harness::Com1(Harness::FdValue(sp.door.get())));
    ASSERT_EQ(h.Init(), kInitAnswer);
    h.Send("bye");  // the parting line, still buffered when DTR drops
    h.d().Dtr(0, false);
    h.clock.Advance(row.lowMs);
    if (row.raise) h.d().Dtr(0, true);
    EXPECT_EQ(h.Carrier(), !row.hangsUp);
    fossil_test::Received got = ReadFrom(sp.caller.get(), row.hangsUp ? 0 : 3);
    EXPECT_EQ(got.bytes, "bye");
    EXPECT_EQ(got.eof, row.hangsUp);
    if (row.hangsUp) {
      EXPECT_EQ(h.d().PollFd(0), -1);
      EXPECT_EQ(h.d().Transmit(0, 'x'), 0);
    } else {
      // The call goes on both ways.
      if (!row.raise) h.d().Dtr(0, true);
      h.Send("on");
      h.d().Flush(0);
      EXPECT_EQ(ReadFrom(sp.caller.get(), 2).bytes, "on");
      fossil_test::WriteTo(sp.caller.get(), "k");
      EXPECT_EQ(h.ReceiveSome(1), "k");
    }
  }
}

TEST(Dtr, TheDoorsHangUpTwiceInARowIsHarmless) {
  SocketPair sp;
  Harness h(Harness::Com1(Harness::FdValue(sp.door.get())));
  ASSERT_EQ(h.Init(), kInitAnswer);
  for (int i = 0; i < 2; ++i) {
    h.d().Dtr(0, false);
    h.clock.Advance(700);
    h.d().Dtr(0, true);
  }
  EXPECT_FALSE(h.Carrier());
  EXPECT_TRUE(ReadFrom(sp.caller.get()).eof);
}

TEST(Dtr, DipsDoNotAddUp) {
  SocketPair sp;
  Harness h(Harness::Com1(Harness::FdValue(sp.door.get())));
  ASSERT_EQ(h.Init(), kInitAnswer);
  for (int i = 0; i < 4; ++i) {
    h.d().Dtr(0, false);
    h.clock.Advance(300);
    h.d().Dtr(0, true);
    h.clock.Advance(300);
  }
  EXPECT_TRUE(h.Carrier());
}

}  // namespace

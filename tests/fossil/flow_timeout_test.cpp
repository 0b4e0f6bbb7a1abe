// A caller that stops reading holds transmits back; after 30 s of clock time
// without the link taking a byte the transmit answers AH bit 7. The clock is
// fake and moved one second per wait slice, so no test waits 30 real seconds.
#include <gtest/gtest.h>

#include "tests/fossil/fossil_harness.h"

namespace {

using fossil::kInitAnswer;
using fossil::kTransmitFailed;
using fossil_test::Harness;
using fossil_test::SocketPair;

constexpr size_t kSafetyBytes = 64u << 20;  // far more than any socket buffer holds

// A caller who never reads, unless told to catch up at a given wait slice.
struct StalledCaller : ::testing::Test {
  SocketPair sp;
  int slices = 0;
  int drainAtSlice = -1;
  std::unique_ptr<Harness> h;

  // The end flushes too, so it needs the clock moving while h still exists.
  void Close() {
    if (h) h->d().Restore();
    h.reset();
  }
  void TearDown() override { Close(); }

  void Open() {
    int small = 4096;
    ::setsockopt(sp.door.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(sp.caller.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    fossil::DriverTuning tuning;
    tuning.waitSliceMs = 1;
    tuning.afterWaitSlice = [this] {
      ++slices;
      h->clock.Advance(1000);
      if (slices == drainAtSlice) fossil_test::ReadyOn(sp.caller.get());
    };
    h = std::make_unique<Harness>(Harness::Com1(Harness::FdValue(sp.door.get())), std::move(tuning));
    ASSERT_EQ(h->Init(), kInitAnswer);
  }

  // Transmits until one call had to wait; gives that call's answer.
  uint8_t TransmitUntilHeldBack() {
    for (size_t i = 0; i < kSafetyBytes; ++i) {
      uint8_t ah = h->d().Transmit(0, 'x');
      if (slices > 0 || ah != 0) return ah;
    }
    ADD_FAILURE() << "the link never held a transmit back";
    return 0;
  }
};

TEST_F(StalledCaller, TransmitFailsAfterThirtySecondsHeldBack) {
  struct Row {
    int drainAtSlice;
    uint8_t answer;
    int slices;
  };
  const Row rows[] = {
      {-1, kTransmitFailed, 30},  // nobody reads: 30 slices of 1 s, then AH bit 7
      {29, 0, 29},                // the caller catches up at 29 s: the byte goes
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.drainAtSlice);
    sp = SocketPair();
    slices = 0;
    drainAtSlice = row.drainAtSlice;
    Open();
    int64_t before = h->clock.MonotonicMs();
    EXPECT_EQ(TransmitUntilHeldBack(), row.answer);
    EXPECT_EQ(slices, row.slices);
    EXPECT_EQ(h->clock.MonotonicMs() - before, row.slices * 1000);
    EXPECT_TRUE(h->Carrier());
    Close();
  }
}

TEST_F(StalledCaller, AfterTheTimeOutNothingWaitsAgain) {
  Open();
  ASSERT_EQ(TransmitUntilHeldBack(), kTransmitFailed);
  slices = 0;
  EXPECT_EQ(h->d().Transmit(0, 'x'), kTransmitFailed);
  h->d().Flush(0);
  h->d().Dtr(0, false);
  h->d().Restore();
  EXPECT_EQ(slices, 0);
}

TEST_F(StalledCaller, LinkMovingAgainEndsTheStall) {
  Open();
  ASSERT_EQ(TransmitUntilHeldBack(), kTransmitFailed);
  std::string got;
  for (int i = 0; i < 1000 && h->d().Transmit(0, 'y') != 0; ++i) got += fossil_test::ReadyOn(sp.caller.get());
  EXPECT_EQ(h->d().Transmit(0, 'y'), 0);
  EXPECT_FALSE(got.empty());
}

// A door without output buffering asks for room before each byte: status
// says no room while the buffer is full, and after 30 s says room again so
// that the transmit itself reports the time-out.
TEST_F(StalledCaller, StatusRoomBitGivesWayAfterThirtySeconds) {
  Open();
  int noRoom = 0;
  uint8_t ah = 0;
  for (size_t i = 0; i < kSafetyBytes && ah == 0 && noRoom <= 40; ++i) {
    uint16_t st = h->d().Status(0);
    ASSERT_NE(st & fossil::kStatusCarrier, 0);
    if (!(st & fossil::kStatusRoom)) {
      ++noRoom;
      h->clock.Advance(1000);
      continue;
    }
    ah = h->d().Transmit(0, 'x');
  }
  EXPECT_EQ(noRoom, 30);
  EXPECT_EQ(ah, kTransmitFailed);
  EXPECT_EQ(slices, 0);
}

}  // namespace

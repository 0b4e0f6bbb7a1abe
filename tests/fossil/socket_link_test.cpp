// An inherited socket as the caller's link (fd:N): bytes both ways, carrier,
// and what happens when the caller goes.
#include <gtest/gtest.h>

#include <thread>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Harness;
using fossil_test::ReadFrom;
using fossil_test::Received;
using fossil_test::SocketPair;

std::string AllBytes() {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  return all;
}

struct SocketLink : ::testing::Test {
  SocketPair sp;
  Harness h{Harness::Com1(Harness::FdValue(sp.door.get()))};
  void SetUp() override { ASSERT_EQ(h.Init(), kInitAnswer); }
};

TEST_F(SocketLink, EveryByteValuePassesUnchangedBothWays) {
  EXPECT_TRUE(h.Carrier());
  EXPECT_EQ(h.d().PollFd(0), sp.door.get());
  h.Send(AllBytes());
  h.d().Flush(0);
  EXPECT_EQ(ReadFrom(sp.caller.get(), 256).bytes, AllBytes());
  fossil_test::WriteTo(sp.caller.get(), AllBytes());
  EXPECT_EQ(h.ReceiveSome(256), AllBytes());
  EXPECT_TRUE(h.Carrier());
}

TEST_F(SocketLink, ReceiveWithNothingWaitingAnswersZero) {
  EXPECT_FALSE(h.DataReady());
  EXPECT_EQ(h.d().Receive(0), 0);
  EXPECT_TRUE(h.Carrier());
}

TEST_F(SocketLink, CallerGoneDropsCarrierForGoodAndDiscardsOutput) {
  fossil_test::WriteTo(sp.caller.get(), "bye");
  sp.caller.Close();
  // Bytes typed before the hang-up are still there to read.
  EXPECT_EQ(h.ReceiveSome(3), "bye");
  h.d().WaitEnded(0);
  EXPECT_FALSE(h.Carrier());
  EXPECT_EQ(h.d().PollFd(0), -1);
  EXPECT_EQ(h.d().Transmit(0, 'x'), 0);  // discarded, not a failure
  h.d().Flush(0);
  h.clock.Advance(10);
  uint16_t st = h.d().Status(0);
  EXPECT_EQ(st & fossil::kStatusCarrier, 0);
  EXPECT_NE(st & fossil::kStatusRoom, 0);  // a door waiting for room does not hang
  EXPECT_EQ(h.d().Init(fossil::kFnInitExt, 0), kInitAnswer);  // the driver is still there
  EXPECT_FALSE(h.Carrier());
}

TEST_F(SocketLink, WriteToAGoneCallerDropsCarrier) {
  sp.caller.Close();
  h.Send("hello");
  h.d().Flush(0);  // the write fails (EPIPE), before any status call reads
  EXPECT_EQ(h.d().PollFd(0), -1);
  EXPECT_FALSE(h.Carrier());
}

TEST_F(SocketLink, RestoreFlushesAndGivesTheDescriptorBack) {
  h.Send("parting line");
  h.d().Restore();
  h.d().Restore();
  EXPECT_EQ(ReadFrom(sp.caller.get(), 12).bytes, "parting line");
  EXPECT_EQ(::fcntl(sp.door.get(), F_GETFL) & O_NONBLOCK, 0);
  // After the end the port carries nothing and the descriptor is left open.
  EXPECT_EQ(h.d().PollFd(0), -1);
  EXPECT_EQ(h.d().Transmit(0, 'x'), 0);
  EXPECT_NE(::fcntl(sp.door.get(), F_GETFD), -1);
  EXPECT_EQ(fossil_test::ReadyOn(sp.caller.get()), "");
}

TEST(SocketLinkEnd, DestroyingTheDriverFlushesAndRestoresFlags) {
  SocketPair sp;
  int flags = ::fcntl(sp.door.get(), F_GETFL);
  {
    Harness h(Harness::Com1(Harness::FdValue(sp.door.get())));
    ASSERT_EQ(h.Init(), kInitAnswer);
    EXPECT_NE(::fcntl(sp.door.get(), F_GETFL) & O_NONBLOCK, 0);
    h.Send("end");
  }
  EXPECT_EQ(::fcntl(sp.door.get(), F_GETFL), flags);
  EXPECT_EQ(ReadFrom(sp.caller.get(), 3).bytes, "end");
}

}  // namespace

// Function 08h waits until the caller has taken everything sent, the
// socket's own queue included, so a key the caller typed while reading it is
// seen by the very next status call; a caller who takes nothing is given up
// on rather than waited for without end.
TEST_F(SocketLink, WaitSentReturnsOnceTheCallerHasTakenEverything) {
  const std::string text(300000, 'x');  // more than the driver and the socket hold
  std::string got;
  std::thread caller([&] {
    for (;;) {
      Received r = ReadFrom(sp.caller.get(), 4096);
      got += r.bytes;
      if (got.size() >= 100000 && got.size() - r.bytes.size() < 100000) fossil_test::WriteTo(sp.caller.get(), "q");
      if (got.size() >= text.size() || r.bytes.empty()) return;
    }
  });
  h.Send(text);
  h.d().WaitSent(0);
  const uint16_t st = h.d().Status(0);
  caller.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_NE(st & fossil::kStatusDataReady, 0);
  EXPECT_EQ(h.d().Receive(0), 'q');

  // Nobody reads now: the wait ends after the queue stopped shrinking.
  h.Send(std::string(1000, 'y'));
  h.d().WaitSent(0);
  EXPECT_TRUE(h.Carrier());
}

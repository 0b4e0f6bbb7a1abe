// Output is buffered and written in large chunks; input is fetched from the
// OS at most once a millisecond of clock time, and at once after a wait.
// The caller's end is a SOCK_SEQPACKET socket, so each write() the driver
// makes arrives as one record.
#include <gtest/gtest.h>

#include <thread>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Harness;
using fossil_test::SocketPair;
using fossil_test::WriteTo;

// The records waiting at the caller's end, one per write() of the driver.
std::vector<std::string> Records(int fd) {
  std::vector<std::string> records;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return records;
    char buf[1 << 17];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return records;
    records.emplace_back(buf, static_cast<size_t>(n));
  }
}

std::vector<size_t> Sizes(const std::vector<std::string>& records) {
  std::vector<size_t> sizes;
  for (const auto& r : records) sizes.push_back(r.size());
  return sizes;
}

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 7 + i / 256));
  return s;
}

// A 16 KiB transmit buffer, so the chunks are easy to count.
fossil::DriverTuning Tuning() {
  fossil::DriverTuning t;
  t.transmitBuffer = 16384;
  return t;
}

struct Buffering : ::testing::Test {
  SocketPair sp{SOCK_SEQPACKET};
  Harness h{Harness::Com1(Harness::FdValue(sp.door.get())), Tuning()};
  void SetUp() override { ASSERT_EQ(h.Init(), kInitAnswer); }
};

TEST_F(Buffering, TransmitsGoOutInChunksWhenTheBufferFillsAndOnFlush) {
  struct Row {
    size_t bytes;
    std::vector<size_t> writes;
  };
  const Row rows[] = {
      {1, {1}},
      {1000, {1000}},
      {16384, {16384}},
      {16385, {16384, 1}},
      {40000, {16384, 16384, 7232}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    std::string text = Pattern(row.bytes);
    h.Send(text);
    std::vector<std::string> early = Records(sp.caller.get());
    h.d().Flush(0);
    std::vector<std::string> late = Records(sp.caller.get());
    early.insert(early.end(), late.begin(), late.end());
    EXPECT_EQ(Sizes(early), row.writes);
    std::string joined;
    for (const auto& r : early) joined += r;
    EXPECT_EQ(joined, text);
  }
}

TEST_F(Buffering, StatusWritesOutputOnceItIsAMillisecondOld) {
  h.Send("ab");
  h.d().Status(0);
  h.d().Status(0);
  EXPECT_TRUE(Records(sp.caller.get()).empty());  // the clock has not moved: still buffered
  h.clock.Advance(1);
  h.d().Status(0);
  EXPECT_EQ(Records(sp.caller.get()), std::vector<std::string>{"ab"});
  h.d().Status(0);
  EXPECT_TRUE(Records(sp.caller.get()).empty());
}

TEST_F(Buffering, InputIsFetchedOncePerMillisecondAndAtOnceAfterAWait) {
  // The first status after opening asks the OS.
  WriteTo(sp.caller.get(), "a");
  EXPECT_TRUE(h.DataReady());
  EXPECT_EQ(h.d().Receive(0), 'a');

  // Within the same millisecond the OS is not asked again...
  WriteTo(sp.caller.get(), "b");
  EXPECT_FALSE(h.DataReady());
  EXPECT_FALSE(h.DataReady());
  // ...unless a wait has just ended.
  h.d().WaitEnded(0);
  EXPECT_TRUE(h.DataReady());
  EXPECT_EQ(h.d().Receive(0), 'b');

  WriteTo(sp.caller.get(), "c");
  EXPECT_FALSE(h.DataReady());
  h.clock.Advance(1);
  EXPECT_TRUE(h.DataReady());
  EXPECT_EQ(h.d().Receive(0), 'c');
  EXPECT_FALSE(h.DataReady());
}

TEST_F(Buffering, KeyWaitingWhenOutputStartsIsSeenAfterTheFirstCharacter) {
  EXPECT_FALSE(h.DataReady());
  h.d().WaitEnded(0);  // the door has just waited for a key...
  WriteTo(sp.caller.get(), "2");  // ...and the caller typed ahead of the menu
  h.d().Transmit(0, 'M');
  EXPECT_TRUE(h.DataReady());
  EXPECT_EQ(h.d().Receive(0), '2');
}

// A block of half the buffer or more goes out from where it lies: whole, in
// order, after what was queued before it, also when the link takes it only
// part by part.
TEST(BufferingLargeBlocks, ArriveWholeAndInOrder) {
  struct Row {
    size_t queuedFirst, block;
  };
  for (const Row& row : {Row{0, 8192}, Row{0, 300000}, Row{5, 300000}, Row{0, 16384 * 3 + 1}}) {
    SCOPED_TRACE(std::to_string(row.queuedFirst) + " then " + std::to_string(row.block));
    SocketPair sp;
    int small = 4096;
    ::setsockopt(sp.door.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    Harness h{Harness::Com1(Harness::FdValue(sp.door.get())), Tuning()};
    ASSERT_EQ(h.Init(), kInitAnswer);
    std::string first = Pattern(row.queuedFirst), block = Pattern(row.block + 3).substr(3);
    std::string got;
    std::thread reader([&] {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(sp.caller.get(), buf, sizeof buf);
        if (n <= 0) return;
        got.append(buf, static_cast<size_t>(n));
      }
    });
    h.Send(first);
    EXPECT_EQ(h.d().TransmitBlock(0, block), 0);
    h.d().Flush(0);
    ::shutdown(sp.door.get(), SHUT_WR);
    reader.join();
    EXPECT_TRUE(got == first + block) << got.size() << " bytes against " << first.size() + block.size();
  }
}

}  // namespace

namespace {

// Before a key wait the driver gives back the pages a burst of output
// reached; what is sent afterwards, and what had not gone out yet, arrives
// whole. A block of a quarter of the buffer or more never reaches its
// pages: it is written from where it lies, however slowly the link takes it.
TEST(BufferingShrink, GivesBackOnlyAnEmptiedBufferAndLosesNoOutput) {
  struct Row {
    size_t burst;
    size_t piece;      // the burst goes to the driver in blocks of this many bytes
    bool callerReads;  // false: the link is full, the burst is still pending
    bool gaveBack;
  };
  // A screen as long as a busy board's who-is-online listing (25 KB) is an
  // ordinary one: its pages are kept for the next.
  for (const Row& row : {Row{1000, 1000, true, false}, Row{25000, 5000, true, false}, Row{100000, 10000, true, true},
                         Row{100000, 50000, true, false}, Row{100000, 10000, false, false}}) {
    SCOPED_TRACE(std::to_string(row.burst) + " in " + std::to_string(row.piece) +
                 (row.callerReads ? " read" : " held"));
    SocketPair sp;
    int small = 4096;
    ::setsockopt(sp.door.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    fossil::DriverTuning t;
    t.transmitBuffer = 131072;
    Harness h{Harness::Com1(Harness::FdValue(sp.door.get())), t};
    ASSERT_EQ(h.Init(), kInitAnswer);
    const std::string burst = Pattern(row.burst), after = Pattern(5000).substr(7);
    std::string got;
    auto readAll = [&] {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(sp.caller.get(), buf, sizeof buf);
        if (n <= 0) return;
        got.append(buf, static_cast<size_t>(n));
      }
    };
    if (row.callerReads) {
      std::thread reader(readAll);
      for (size_t at = 0; at < burst.size(); at += row.piece)
        EXPECT_EQ(h.d().TransmitBlock(0, std::string_view(burst).substr(at, row.piece)), 0);
      h.d().Flush(0);
      EXPECT_EQ(h.d().Shrink(0), row.gaveBack);
      EXPECT_FALSE(h.d().Shrink(0));  // once only, until output reaches the pages again
      h.Send(after);
      h.d().Flush(0);
      ::shutdown(sp.door.get(), SHUT_WR);
      reader.join();
    } else {
      for (size_t at = 0; at < burst.size(); at += row.piece)  // stays buffered: nobody reads and the socket is full
        h.Send(burst.substr(at, row.piece));
      EXPECT_EQ(h.d().Shrink(0), row.gaveBack);
      h.Send(after);
      std::thread reader(readAll);
      h.d().Flush(0);
      ::shutdown(sp.door.get(), SHUT_WR);
      reader.join();
    }
    EXPECT_TRUE(got == burst + after) << got.size() << " bytes against " << burst.size() + after.size();
  }
}

}  // namespace

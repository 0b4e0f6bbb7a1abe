// Links with option words: the telnet, utf8 and utf8in filters inside the
// driver, alone and together (telnet nearest the wire, utf8 nearest the
// door), on a socket as a board hands one over.
#include <gtest/gtest.h>

#include <random>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Harness;
using fossil_test::ReadFrom;
using fossil_test::SocketPair;
using fossil_test::WriteTo;

const std::string kGreeting = "\xff\xfb\x01\xff\xfb\x03";  // IAC WILL ECHO, IAC WILL SGA

struct Filtered {
  SocketPair sp;
  Harness h;
  explicit Filtered(const std::string& options) : h(Harness::Com1(Harness::FdValue(sp.door.get()) + options)) {}
  // What the caller received once the driver wrote all it had.
  std::string Wire(size_t want) {
    h.d().Flush(0);
    return ReadFrom(sp.caller.get(), want).bytes;
  }
};

TEST(FilteredLink, TelnetGreetsFirstAndDoublesIacOnTheWayOut) {
  Filtered f(",telnet");
  ASSERT_EQ(f.h.Init(), kInitAnswer);
  EXPECT_TRUE(f.h.DebugHas("option \"telnet\" on")) << f.h.DebugText();
  f.h.Send("\xff" "A\r\n"s);
  f.h.d().TransmitBlock(0, reinterpret_cast<const uint8_t*>("\xff\xff"), 2);
  EXPECT_EQ(f.Wire(kGreeting.size() + 9), kGreeting + "\xff\xff" "A\r\n\xff\xff\xff\xff");
}

TEST(FilteredLink, TelnetAnswersGoStraightBackAndTheDoorSeesOnlyData) {
  Filtered f(",telnet");
  ASSERT_EQ(f.h.Init(), kInitAnswer);
  EXPECT_EQ(f.Wire(kGreeting.size()), kGreeting);
  WriteTo(f.sp.caller.get(), "\xff\xfd\x18" "a\r\0\xff\xff"s);  // DO TERMINAL-TYPE, then keys
  EXPECT_EQ(f.h.ReceiveSome(3), "a\r\xff");
  EXPECT_EQ(f.Wire(3), "\xff\xfc\x18");  // WONT TERMINAL-TYPE
}

TEST(FilteredLink, Utf8BothWays) {
  Filtered f(",utf8");
  ASSERT_EQ(f.h.Init(), kInitAnswer);
  f.h.Send("\xdb\x82 \x1b[1m\r\n");
  EXPECT_EQ(f.Wire(12), "\xe2\x96\x88\xc3\xa9 \x1b[1m\r\n");
  WriteTo(f.sp.caller.get(), "\xc3\xa9\xe2\x82\xac\r");
  EXPECT_EQ(f.h.ReceiveSome(3), "\x82?\r");
}

TEST(FilteredLink, TelnetAndUtf8TogetherInEitherOrder) {
  for (const char* options : {",telnet,utf8", ",UTF8 , Telnet"}) {
    Filtered f(options);
    ASSERT_EQ(f.h.Init(), kInitAnswer);
    // 0xFF in CP437 is a no-break space: as UTF-8 there is no IAC to double.
    f.h.Send("\xff\xdb");
    EXPECT_EQ(f.Wire(kGreeting.size() + 5), kGreeting + "\xc2\xa0\xe2\x96\x88") << options;
    // Telnet comes off first, then the UTF-8 is decoded, split or not; the
    // answer to DO goes out as telnet bytes, not through the UTF-8 side.
    WriteTo(f.sp.caller.get(), "\xff\xfd\x18\xc3"s);
    WriteTo(f.sp.caller.get(), "\xa9\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0!"s);
    EXPECT_EQ(f.h.ReceiveSome(2), "\x82!") << options;
    EXPECT_EQ(f.Wire(3), "\xff\xfc\x18") << options;
  }
}

TEST(FilteredLink, Utf8InDecodesTheCallersTypingAndLeavesOutputAlone) {
  struct Row {
    const char* options;
    std::string greeting, out, wireOut;
  };
  const Row rows[] = {
      {",utf8in", "", "\xdb\x82 \xff\x1b[1m\r\n", "\xdb\x82 \xff\x1b[1m\r\n"},
      {",telnet,utf8in", kGreeting, "\xdb\xff", "\xdb\xff\xff"},  // telnet still doubles IAC
      {",utf8in,utf8", "", "\xdb", "\xe2\x96\x88"},            // utf8 covers both sides: one decoder
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    Filtered f(row.options);
    ASSERT_EQ(f.h.Init(), kInitAnswer);
    f.h.Send(row.out);
    EXPECT_EQ(f.Wire(row.greeting.size() + row.wireOut.size()), row.greeting + row.wireOut);
    // "Grüße" as a UTF-8 terminal types it, split between two reads.
    WriteTo(f.sp.caller.get(), "Gr\xc3");
    WriteTo(f.sp.caller.get(), "\xbc\xc3\x9f" "e\xe2\x82\xac\r");
    EXPECT_EQ(f.h.ReceiveSome(6), "Gr\x81\xe1" "e?\r");
    EXPECT_FALSE(f.h.DebugHas("unknown option")) << f.h.DebugText();
  }
}

// utf8in serves both kinds of caller through one board entry: a UTF-8
// caller's characters become CP437, a CP437 caller's bytes stay as they are.
TEST(FilteredLink, Utf8InTakesUtf8AndCp437Callers) {
  const std::string stored = "\x47\x72\x81\xe1\x65\x2c\x20\x73\x65\xa4\x6f\x72";  // "Grüße, señor" in CP437
  struct Row {
    const char* caller;
    std::vector<std::string> reads;
    std::string door;
  };
  const Row rows[] = {
      {"UTF-8", {"Gr\xc3\xbc\xc3\x9f" "e, se\xc3\xb1or"}, stored},
      {"CP437", {stored}, stored},
      {"CP437, a key a read", {"G", "r", "\x81", "\xe1", "e", ",", " ", "s", "e", "\xa4", "o", "r"}, stored},
      {"UTF-8 cut between reads", {"Gr\xc3", "\xbc\xc3", "\x9f" "e, se\xc3\xb1or"}, stored},
      // Broken forms pass as CP437 bytes: a lead byte before a plain one,
      // an overlong form, a surrogate; a lone continuation byte.
      {"broken forms", {"\xc3x\xc0\x80\xed\xa0\x80\xbf"}, "\xc3x\xc0\x80\xed\xa0\x80\xbf"},
      // Well-formed but no CP437 form, or a control: as the strict filter has it.
      {"no CP437 form", {"\xe2\x82\xac\xe2\x99\xa5"}, "??"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caller);
    Filtered f(",utf8in");
    ASSERT_EQ(f.h.Init(), kInitAnswer);
    std::string got;
    for (const std::string& r : row.reads) {
      WriteTo(f.sp.caller.get(), r);
      got += f.h.Drain();  // each piece is a read of its own
    }
    WriteTo(f.sp.caller.get(), "\r");
    got += f.h.ReceiveSome(row.door.size() + 1 - got.size());
    EXPECT_EQ(got, row.door + "\r");
  }
}

// A block sent through the filters reaches the caller exactly as the same
// bytes sent one at a time, and in as few writes as plain bytes would take:
// one record per full buffer, not one per character.
TEST(FilteredLink, BlocksGoThroughTheFiltersWholeAndInFewWrites) {
  std::mt19937 rng(7);
  std::string block;
  for (int i = 0; i < 40000; ++i) block.push_back(static_cast<char>(rng() % 256));
  for (const char* options : {",telnet", ",utf8", ",utf8in", ",telnet,utf8", ",telnet,utf8in"}) {
    SCOPED_TRACE(options);
    std::string wire[2];
    size_t records = 0;
    for (int byBlock = 0; byBlock < 2; ++byBlock) {
      SocketPair sp{SOCK_SEQPACKET};
      Harness h(Harness::Com1(Harness::FdValue(sp.door.get()) + options));
      ASSERT_EQ(h.Init(), kInitAnswer);
      if (byBlock) h.d().TransmitBlock(0, block);
      else h.Send(block);
      h.d().Flush(0);
      for (;;) {
        pollfd p{sp.caller.get(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        std::string rec(1 << 17, '\0');
        ssize_t n = ::recv(sp.caller.get(), rec.data(), rec.size(), 0);
        if (n <= 0) break;
        wire[byBlock].append(rec.data(), static_cast<size_t>(n));
        if (byBlock) ++records;
      }
    }
    EXPECT_EQ(wire[1], wire[0]);
    EXPECT_GT(wire[1].size(), block.size() - 1);
    EXPECT_LE(records, wire[1].size() / 16384 + 2);
  }
}

}  // namespace

// Links with option words: the telnet and utf8 filters inside the driver,
// alone and together (telnet nearest the wire, utf8 nearest the door), on a
// socket as a board hands one over.
#include <gtest/gtest.h>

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

}  // namespace

// The initialise calls (FOSSIL 1Ch and 04h): the probe, links that cannot be
// opened, option words, and what the other calls do on a port with no link.
#include <gtest/gtest.h>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Harness;

TEST(Init, ProbeAnswersForEitherFunctionWhateverThePortsAre) {
  for (const char* value : {"stdio", "none", "bogus", "fd:99"}) {
    SCOPED_TRACE(value);
    Harness h({{"FOSSIL_COM1", value}, {"FOSSIL_COM2", value}, {"FOSSIL_COM3", value}, {"FOSSIL_COM4", value}});
    EXPECT_EQ(h.d().Init(fossil::kFnInitExt, fossil::kProbePort), kInitAnswer);
    EXPECT_EQ(h.d().Init(fossil::kFnInit, fossil::kProbePort), kInitAnswer);
    EXPECT_EQ(h.d().PollFd(0), -1);  // a probe opens nothing
  }
}

TEST(Init, LinkThatCannotBeOpenedAnswersNoDriverWithAReason) {
  ::close(99);  // fd:99 must name a descriptor that is not open
  const char* values[] = {
      "none", "NONE", "bogus", "COM1", "/tmp/ttyS0",
      "fd:", "fd:abc", "fd:-1", "fd:3x", "fd:99", "fd:99999999999",
      "tcp:", "tcp:nohost", "tcp::23", "tcp:127.0.0.1", "tcp:127.0.0.1:", "tcp:127.0.0.1:0",
      "tcp:127.0.0.1:65536", "tcp:127.0.0.1:x", "tcp:[::1", "tcp:[::1]", "tcp:[::1]23", "tcp:::1:23",
      "/dev/does-not-exist", "/dev/null", "/dev/",
  };
  for (const char* value : values) {
    SCOPED_TRACE(value);
    Harness h(Harness::Com1(value));
    EXPECT_EQ(h.Init(), 0);
    EXPECT_EQ(h.d().Init(fossil::kFnInit, 0), 0);
    ASSERT_FALSE(h.debug.empty());
    EXPECT_TRUE(h.DebugHas("COM1 (" + std::string(value) + ")")) << h.DebugText();
    // The port stays without a call: nothing breaks, nothing carries.
    EXPECT_EQ(h.d().Transmit(0, 'x'), 0);
    EXPECT_EQ(h.d().Receive(0), 0);
    EXPECT_EQ(h.d().Status(0), fossil::kStatusRoom);
    EXPECT_EQ(h.d().PollFd(0), -1);
    h.d().Dtr(0, false);
    h.d().Dtr(0, true);
    h.d().Flush(0);
  }
}

TEST(Init, DescriptorThatCannotCarryACallIsRefused) {
  fossil_test::Fd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  Harness h(Harness::Com1(Harness::FdValue(readOnly.get())));
  EXPECT_EQ(h.Init(), 0);
  EXPECT_TRUE(h.DebugHas("not open for reading and writing")) << h.DebugText();
}

TEST(Init, PortsAndFunctionsOutsideTheTableAnswerZero) {
  Harness h({});
  EXPECT_EQ(h.d().Init(fossil::kFnInitExt, 4), 0);
  EXPECT_EQ(h.d().Init(fossil::kFnInitExt, 0x1234), 0);
  EXPECT_EQ(h.d().Init(0x05, fossil::kProbePort), 0);
  EXPECT_EQ(h.debug.size(), 3u) << h.DebugText();
  for (uint16_t port : {4, 0x00FF, 0xFFFF}) {
    EXPECT_EQ(h.d().Transmit(port, 'x'), 0);
    EXPECT_EQ(h.d().Status(port), fossil::kStatusRoom);
    EXPECT_EQ(h.d().PollFd(port), -1);
    h.d().Dtr(port, false);
    h.d().FlowControl(port, fossil::kFlowCtsRts);
    h.d().Flush(port);
    h.d().WaitEnded(port);
  }
}

TEST(Init, OpensOnceAndReportsOptionWords) {
  fossil_test::SocketPair sp;
  Harness h(Harness::Com1(Harness::FdValue(sp.door.get()) + ",Bogus"));
  EXPECT_EQ(h.Init(), kInitAnswer);
  EXPECT_EQ(h.d().Init(fossil::kFnInit, 0), kInitAnswer);
  int opened = 0;
  for (const auto& line : h.debug) opened += line.find("link open") != std::string::npos;
  EXPECT_EQ(opened, 1) << h.DebugText();
  EXPECT_TRUE(h.DebugHas("unknown option \"bogus\"")) << h.DebugText();
  // A word that names no filter changes no byte.
  h.Send("\xff\x00\r"s);
  h.d().Flush(0);
  EXPECT_EQ(fossil_test::ReadFrom(sp.caller.get(), 3).bytes, "\xff\x00\r"s);
}

}  // namespace

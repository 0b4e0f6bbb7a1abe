// The tcp link against a socket server the test opens on 127.0.0.1, as a
// board would for its door.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Fd;
using fossil_test::Harness;
using fossil_test::ReadFrom;

// A socket bound to 127.0.0.1 on a free port; listening unless told not to.
struct Server {
  Fd sock;
  int port = 0;
  explicit Server(bool listening = true) {
    sock = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    if (listening && ::listen(sock.get(), 4) != 0) return;
    ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  Fd Accept() { return Fd(::accept4(sock.get(), nullptr, nullptr, SOCK_CLOEXEC)); }
};

TEST(TcpLink, ConnectsAndCarriesBytesBothWays) {
  for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
    SCOPED_TRACE(host);
    Server server;
    ASSERT_NE(server.port, 0);
    Harness h(Harness::Com1("tcp:" + std::string(host) + ":" + std::to_string(server.port)));
    ASSERT_EQ(h.Init(), kInitAnswer) << h.DebugText();
    Fd caller = server.Accept();
    ASSERT_GE(caller.get(), 0);
    h.Send("\x00\xff login: "s);
    h.d().Flush(0);
    EXPECT_EQ(ReadFrom(caller.get(), 9).bytes, "\x00\xff login: "s);
    fossil_test::WriteTo(caller.get(), "\xffZ\r"s);
    EXPECT_EQ(h.ReceiveSome(3), "\xffZ\r"s);
    EXPECT_TRUE(h.Carrier());
    caller.Close();
    h.d().WaitEnded(0);
    EXPECT_FALSE(h.Carrier());
  }
}

TEST(TcpLink, DtrHangUpShutsTheConnectionDown) {
  Server server;
  Harness h(Harness::Com1("tcp:127.0.0.1:" + std::to_string(server.port)));
  ASSERT_EQ(h.Init(), kInitAnswer) << h.DebugText();
  Fd caller = server.Accept();
  h.Send("NO CARRIER");
  h.d().Dtr(0, false);
  h.clock.Advance(700);
  h.d().Dtr(0, true);
  EXPECT_FALSE(h.Carrier());
  fossil_test::Received got = ReadFrom(caller.get());
  EXPECT_EQ(got.bytes, "NO CARRIER");
  EXPECT_TRUE(got.eof);
}

TEST(TcpLink, ServerNotListeningIsALinkThatCannotBeOpened) {
  Server closed(false);
  ASSERT_NE(closed.port, 0);
  Harness h(Harness::Com1("tcp:127.0.0.1:" + std::to_string(closed.port)));
  EXPECT_EQ(h.Init(), 0);
  EXPECT_TRUE(h.DebugHas("refused")) << h.DebugText();
}

}  // namespace

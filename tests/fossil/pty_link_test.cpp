// Terminals as links: a pty slave handed over as fd:N, as stdio (fds 0 and 1
// on the same terminal), and as a serial device path. Boards leave a pty
// cooked; for the session it must be raw 8-bit, and afterwards exactly as
// it was.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/fossil/fossil_harness.h"

using namespace std::string_literals;

namespace {

using fossil::kInitAnswer;
using fossil_test::Harness;
using fossil_test::Pty;
using fossil_test::ReadFrom;
using fossil_test::SameTermios;
using fossil_test::WriteTo;

// A cooked terminal with settings of its own, so a restore that merely
// "makes it cooked again" would be caught.
void MakeCookedWithQuirks(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  t.c_iflag |= ICRNL | IXON | IXANY;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cc[VINTR] = 0x01;
  t.c_cc[VERASE] = 0x08;
  t.c_cc[VMIN] = 3;
  t.c_cc[VTIME] = 7;
  ::tcsetattr(fd, TCSANOW, &t);
}

struct RawCheck {
  const char* what;
  bool ok;
};

// The settings a raw 8-bit session needs, as a list a failure names.
std::vector<RawCheck> RawChecks(const termios& t) {
  return {
      {"no echo", !(t.c_lflag & (ECHO | ECHONL))},
      {"no line editing", !(t.c_lflag & ICANON)},
      {"no signals from keys", !(t.c_lflag & ISIG)},
      {"no IEXTEN", !(t.c_lflag & IEXTEN)},
      {"no CR/LF translation in", !(t.c_iflag & (ICRNL | INLCR | IGNCR))},
      {"no XON/XOFF", !(t.c_iflag & (IXON | IXOFF))},
      {"eighth bit kept", !(t.c_iflag & ISTRIP)},
      {"no output processing", !(t.c_oflag & OPOST)},
      {"8 bits, no parity", (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB)},
      {"VMIN 1", t.c_cc[VMIN] == 1},
      {"VTIME 0", t.c_cc[VTIME] == 0},
  };
}

void ExpectRaw(int fd) {
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  for (const RawCheck& c : RawChecks(t)) EXPECT_TRUE(c.ok) << c.what;
}

// The bytes a cooked terminal would eat or change: CR, ^C, XON, XOFF, DEL, 0xFF.
const std::string kTouchy = "\r\x03\x11\x13\x7f\xff\n\x00"s;

struct PtyFdLink : ::testing::Test {
  Pty pty;
  termios original{};
  int originalFlags = 0;
  std::unique_ptr<Harness> h;

  void SetUp() override {
    ASSERT_GE(pty.slave.get(), 0);
    MakeCookedWithQuirks(pty.slave.get());
    ::tcgetattr(pty.slave.get(), &original);
    originalFlags = ::fcntl(pty.slave.get(), F_GETFL);
    h = std::make_unique<Harness>(Harness::Com1(Harness::FdValue(pty.slave.get())));
    ASSERT_EQ(h->Init(), kInitAnswer);
  }
};

TEST_F(PtyFdLink, RawWhileOpenAndExactlyRestoredAfter) {
  ExpectRaw(pty.slave.get());
  EXPECT_NE(::fcntl(pty.slave.get(), F_GETFL) & O_NONBLOCK, 0);
  h->d().Restore();
  termios now{};
  ::tcgetattr(pty.slave.get(), &now);
  EXPECT_TRUE(SameTermios(now, original));
  EXPECT_EQ(::fcntl(pty.slave.get(), F_GETFL), originalFlags);
  h->d().Restore();  // a second restore changes nothing
  ::tcgetattr(pty.slave.get(), &now);
  EXPECT_TRUE(SameTermios(now, original));
}

TEST_F(PtyFdLink, BytesPassUntranslatedBothWays) {
  WriteTo(pty.master.get(), kTouchy);
  EXPECT_EQ(h->ReceiveSome(kTouchy.size()), kTouchy);
  h->Send(kTouchy);
  h->d().Flush(0);
  // No echo of what the caller typed, no CR added before LF.
  EXPECT_EQ(ReadFrom(pty.master.get(), kTouchy.size()).bytes, kTouchy);
  EXPECT_EQ(fossil_test::ReadyOn(pty.master.get()), "");
}

TEST_F(PtyFdLink, BoardClosingThePtyDropsCarrier) {
  EXPECT_TRUE(h->Carrier());
  pty.master.Close();
  h->d().WaitEnded(0);
  EXPECT_FALSE(h->Carrier());
  EXPECT_EQ(h->d().PollFd(0), -1);
}

TEST_F(PtyFdLink, HangUpRestoresAndClosesTheTerminal) {
  h->d().Dtr(0, false);
  h->clock.Advance(700);
  h->d().Dtr(0, true);
  EXPECT_FALSE(h->Carrier());
  EXPECT_EQ(::fcntl(pty.slave.get(), F_GETFD), -1);  // the driver closed it
  pty.slave.Release();
  // The board's side of the pty sees the line go.
  fossil_test::Received r = ReadFrom(pty.master.get());
  EXPECT_TRUE(r.eof);
}

// The caller on fds 0 and 1, both the same cooked pty, as a board starts a
// stdio door. Runs in a child so the test's own stdio is left alone; the
// child's exit code says what it found (0 = all well).
TEST(PtyStdioLink, RawOnceAndRestoredExactly) {
  Pty pty;
  ASSERT_GE(pty.slave.get(), 0);
  MakeCookedWithQuirks(pty.slave.get());
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pty.slave.get(), 0);
    ::dup2(pty.slave.get(), 1);
    termios before{};
    ::tcgetattr(0, &before);
    int flags = ::fcntl(0, F_GETFL);
    int fail = 0;
    {
      Harness h({});
      if (!h.d().IsStdio(0)) fail |= 1;
      if (h.Init() != kInitAnswer) ::_exit(fail | 2);
      termios raw{};
      ::tcgetattr(0, &raw);
      for (const RawCheck& c : RawChecks(raw)) if (!c.ok) fail |= 4;
      if (h.d().PollFd(0) != 0) fail |= 8;
      h.Send("ready");
      h.d().Flush(0);
      std::string got = h.ReceiveSome(2);
      if (got != "\r\x03") fail |= 16;
      h.Send(got);
      h.d().Restore();
      termios after{};
      ::tcgetattr(0, &after);
      if (!SameTermios(after, before)) fail |= 32;
      if (::fcntl(0, F_GETFL) != flags || ::fcntl(1, F_GETFL) != flags) fail |= 64;
    }
    ::_exit(fail);
  }
  EXPECT_EQ(ReadFrom(pty.master.get(), 5).bytes, "ready");
  WriteTo(pty.master.get(), "\r\x03");
  EXPECT_EQ(ReadFrom(pty.master.get(), 2).bytes, "\r\x03");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not stdio, 2 init, 4 not raw, 8 poll fd, 16 input, "
                                       "32 termios not restored, 64 flags not restored";
  termios after{};
  ::tcgetattr(pty.slave.get(), &after);
  EXPECT_EQ(after.c_cc[VINTR], 0x01);  // the board's own settings are back
}

// A pty slave named by its path stands in for a serial device: raw 8N1 with
// the receiver on, and no modem lines, so carrier lasts until it hangs up.
TEST(SerialPath, PtyDeviceIsRawAndHasCarrierUntilItHangsUp) {
  Pty pty;
  ASSERT_GE(pty.slave.get(), 0);
  MakeCookedWithQuirks(pty.slave.get());
  termios original{};
  ::tcgetattr(pty.slave.get(), &original);
  Harness h(Harness::Com1(pty.slavePath));
  EXPECT_FALSE(h.d().IsStdio(0));
  ASSERT_EQ(h.Init(), kInitAnswer) << h.DebugText();
  ExpectRaw(pty.slave.get());
  termios t{};
  ::tcgetattr(pty.slave.get(), &t);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&original));  // the board's speed stays

  h.d().FlowControl(0, fossil::kFlowCtsRts);
  ::tcgetattr(pty.slave.get(), &t);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  h.d().FlowControl(0, 0);
  ::tcgetattr(pty.slave.get(), &t);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);

  WriteTo(pty.master.get(), kTouchy);
  EXPECT_EQ(h.ReceiveSome(kTouchy.size()), kTouchy);
  h.Send(kTouchy);
  h.d().Flush(0);
  EXPECT_EQ(ReadFrom(pty.master.get(), kTouchy.size()).bytes, kTouchy);
  h.clock.Advance(60000);
  EXPECT_TRUE(h.Carrier());

  pty.master.Close();
  h.d().WaitEnded(0);
  EXPECT_FALSE(h.Carrier());
}

TEST(SerialPath, DeviceWithoutModemLinesHangsUpByClosing) {
  Pty pty;
  ASSERT_GE(pty.slave.get(), 0);
  termios original{};
  ::tcgetattr(pty.slave.get(), &original);
  Harness h(Harness::Com1(pty.slavePath));
  ASSERT_EQ(h.Init(), kInitAnswer) << h.DebugText();
  h.d().Dtr(0, false);
  h.clock.Advance(500);
  EXPECT_FALSE(h.Carrier());
  termios after{};
  ::tcgetattr(pty.slave.get(), &after);
  EXPECT_TRUE(SameTermios(after, original));  // put back before it let go
  pty.slave.Close();  // the last slave descriptor: now the board sees the line go
  EXPECT_TRUE(ReadFrom(pty.master.get()).eof);
}

}  // namespace

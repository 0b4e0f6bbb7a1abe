// The caller on a pty left cooked, as ENiGMA and Synchronet run a stdio door
// (echo, line editing, CR to LF in, LF to CR LF out, signal keys, XON/XOFF):
// for the session the door's keys and output pass untranslated, and however
// the door ends the pty's modes are back exactly as the board left them.
#include <signal.h>
#include <termios.h>

#include "tests/boards/board_run.h"

namespace {

using boards_test::BoardRun;
using testing_support::DoorProcess;

// A board's cooked pty, with a few settings of its own so that a restore
// that merely made it "cooked again" would show.
termios BoardModes() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXANY | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  const cc_t cc[][2] = {{VINTR, 3},  {VQUIT, 28}, {VERASE, 8},  {VKILL, 21}, {VEOF, 4},
                        {VSTART, 17}, {VSTOP, 19}, {VSUSP, 26}, {VMIN, 1},   {VTIME, 0}};
  for (const auto& [i, v] : cc) t.c_cc[i] = v;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

bool Same(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
    return false;
  for (int i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) return false;
  return true;
}

class PtyCaller : public BoardRun {
 protected:
  void SetUp() override {
    cfg.AllowAlias = 1;
    cfg.WriteAscii = 1;
    BoardRun::SetUp();
  }
  // The door on the pty's slave as its standard input and output, TERM as
  // ENiGMA sets it whatever the caller's terminal.
  std::unique_ptr<DoorProcess> StartOnPty() {
    modes = BoardModes();
    auto d = Start(DoorProcess::Link::Pty, {{"TERM", "xterm"}}, {&modes, true}, false);
    ::tcgetattr(d->PtySlave(), &before);
    return d;
  }
  void ExpectModesBack(DoorProcess& d) {
    termios after{};
    ASSERT_EQ(::tcgetattr(d.PtySlave(), &after), 0);
    EXPECT_TRUE(Same(before, after)) << std::hex << "iflag " << after.c_iflag << " oflag " << after.c_oflag
                                     << " lflag " << after.c_lflag;
  }
  // To the menu; the output so far went out untranslated.
  bool ToTheMenu(DoorProcess& d) {
    if (!Then(d, "Press < Enter > to Continue :", "\r") || !Then(d, "Make a Choice Now :")) return false;
    EXPECT_EQ(d.received.find("\r\r\n"), std::string::npos) << "LF became CR LF";
    EXPECT_NE(d.received.find(" PIRAX Version  V4.00 "), std::string::npos);
    EXPECT_NE(d.received.find("\r\n"), std::string::npos);
    return true;
  }

  termios modes{}, before{};
};

TEST_F(PtyCaller, KeysAndOutputPassUntranslatedAndQuitRestoresThePty) {
  auto d = StartOnPty();
  ASSERT_TRUE(ToTheMenu(*d));
  // ^C and ^S are keys, not an interrupt and a stop: the door goes on.
  d->Type("\x03\x13" "2");
  ASSERT_TRUE(Then(*d, "Post with an Alias in Pirax (Y/N) ?", "N"));
  // Each line ends with CR as typed (a cooked pty would have made it LF and
  // the line would never end), and is echoed once, by the door.
  ASSERT_TRUE(Then(*d, "Re: ", "xyzzy\r"));
  ASSERT_TRUE(Then(*d, "01:", "plugh\r"));
  ASSERT_TRUE(Then(*d, "02:", "\r"));
  ASSERT_TRUE(Then(*d, "Do You want to SAVE this Message (Y/N) : ", "Y"));
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
  EXPECT_EQ(d->Wait(), 0);
  EXPECT_EQ(d->received.find("xyzzy"), d->received.rfind("xyzzy"));
  EXPECT_EQ(d->received.find("\r\r\n"), std::string::npos);
  EXPECT_NE(board.Read("TXTFILES/PIRAX.ASC").find("plugh\r\n"), std::string::npos);
  ExpectModesBack(*d);
}

TEST_F(PtyCaller, LogOffRestoresThePty) {
  auto d = StartOnPty();
  ASSERT_TRUE(ToTheMenu(*d));
  d->Type("3");
  EXPECT_EQ(d->Wait(), 99);
  ExpectModesBack(*d);
}

// ENiGMA hangs up with SIGHUP; Synchronet with SIGHUP, then SIGTERM.
TEST_F(PtyCaller, BoardSignalsEndTheDoorAsALostCarrierAndRestoreThePty) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(board / "pira_ERR.LOG");
    auto d = StartOnPty();
    ASSERT_TRUE(ToTheMenu(*d));
    ::kill(d->pid(), sig);
    EXPECT_EQ(d->Wait(), 1);
    EXPECT_NE(Log().find("\r\nCarrier Lost\r\n"), std::string::npos) << Log();
    ExpectModesBack(*d);
  }
}

// The board closes its side of the pty: the door sees the hang-up. The pty
// is gone with it (the kernel answers nothing about a hung-up terminal), so
// what counts is the code, the log and that the door ended at all.
TEST_F(PtyCaller, PtyClosedUnderTheDoorIsALostCarrier) {
  auto d = StartOnPty();
  ASSERT_TRUE(ToTheMenu(*d));
  d->HangUp();
  EXPECT_EQ(d->Wait(), 1);
  EXPECT_NE(Log().find("\r\nCarrier Lost\r\n"), std::string::npos) << Log();
}

}  // namespace

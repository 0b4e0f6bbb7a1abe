// The caller on a pty left cooked, as ENiGMA and Synchronet run a stdio door
// (echo, line editing, CR to LF in, LF to CR LF out, signal keys, XON/XOFF):
// for the session the door's keys and output pass untranslated, and however
// the door ends the pty's modes are back exactly as the board left them.
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>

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
  std::unique_ptr<DoorProcess> StartOnPty(std::map<std::string, std::string> extra = {},
                                          std::vector<std::string> args = {"-C", "PIRAX01.CFG"}) {
    modes = BoardModes();
    before = AsThePtyHoldsThem(modes);
    extra.emplace("TERM", "xterm");
    return Start(DoorProcess::Link::Pty, extra, {&modes, true}, false, std::move(args));
  }
  // The modes as a pty given them holds them (the kernel fills in some
  // bits), read from a pty of its own: the door's pty may be raw already by
  // the time the test could look, since the door makes it raw at once.
  static termios AsThePtyHoldsThem(const termios& t) {
    termios held = t;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, &t, nullptr) == 0) {
      ::tcgetattr(slave, &held);
      ::close(slave);
      ::close(master);
    }
    return held;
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

// ENiGMA hangs up with SIGHUP; Synchronet with SIGHUP, then SIGTERM. A
// board that stops the door while the caller is still there: the caller
// gets the lost-carrier line and the thanks line before the door ends.
// SIGQUIT (a board's or a sysop's kill -QUIT) ends it the same way rather
// than by a core dump that leaves the pty raw.
TEST_F(PtyCaller, BoardSignalsEndTheDoorAsALostCarrierAndRestoreThePty) {
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(board / "pira_ERR.LOG");
    auto d = StartOnPty();
    ASSERT_TRUE(ToTheMenu(*d));
    const size_t before = d->received.size();
    ::kill(d->pid(), sig);
    EXPECT_EQ(d->Wait(), 1);
    EXPECT_NE(Log().find("\r\nCarrier Lost\r\n"), std::string::npos) << Log();
    const std::string last = d->received.substr(before);
    size_t lost = last.find("[ Carrier lost ]");
    EXPECT_NE(lost, std::string::npos) << last;
    EXPECT_NE(last.find("[ Thanks for using PIRAX  V4.00  ]", lost == std::string::npos ? 0 : lost),
              std::string::npos)
        << last;
    ExpectModesBack(*d);
  }
}

// A caller who has stopped reading (the pty full) when the board stops the
// door: the door gives the line up rather than wait the 30 s a held-back
// send may take, so it is gone long before the board's SIGKILL (Synchronet
// sends it 5 s after SIGTERM).
TEST_F(PtyCaller, BoardSignalFindsACallerWhoTakesNothing) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "A line of a long message that nobody reads.\r\n";
  board.Write("TXTFILES/PIRAX.ASC", big);
  auto d = StartOnPty();
  ASSERT_TRUE(ToTheMenu(*d));
  d->Type("1");
  ASSERT_TRUE(d->WaitFor("nobody reads", 10000, from));
  // From here on the caller reads nothing: the door's output stalls.
  ::usleep(300 * 1000);
  ::kill(d->pid(), SIGTERM);
  int code = -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (d->Alive() && std::chrono::steady_clock::now() < end) ::usleep(20 * 1000);
  EXPECT_FALSE(d->Alive()) << "the door still waits 5 s after SIGTERM";
  code = d->Wait();
  EXPECT_EQ(code, 1);
  EXPECT_NE(Log().find("\r\nCarrier Lost\r\n"), std::string::npos) << Log();
  ExpectModesBack(*d);
}

// The earliest ways out, under a board that gives the door a pty and leaves
// DOS_CONSOLE alone: the caller's side receives not one byte (before the
// drop file is read the door does not know a caller, so its parting line is
// the sysop's only); the sysop finds the entry in pira_ERR.LOG. Run as
// `make run` runs it (DOS_CONSOLE=stdio, a sysop at the terminal) the same
// end is shown on that terminal.
TEST_F(PtyCaller, EarlyEndsSendNothingOfTheLocalScreen) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> setUp;
    int code;
    const char* logged;
  };
  auto none = [] {};
  const Row rows[] = {
      {"no configuration", {"-C", "NOPE.CFG"}, none, 11, "\r\n11\r\n"},
      {"-C naming a directory", {"-C", "TXTFILES"}, none, 11, "\r\n11\r\n"},
      {"-C with no name", {"-C"}, none, 11, "\r\n11\r\n"},
      {"no drop file", {"-C", "PIRAX01.CFG"},
       [this] { std::filesystem::remove(board / "DORINFO1.DEF"); }, 4, "Cannot Find Dorinfo1.def"},
      {"-D naming no file", {"-C", "PIRAX01.CFG", "-D", "drop/DORINFO2.DEF"}, none, 4, "Cannot Find Dorinfo1.def"},
      {"a directory that cannot be entered", {"-C", "PIRAX01.CFG"},
       [this] {
         cfg.OutputPath = "C:\\NOT\\THERE";
         testing_support::WriteBoard(board, testing_support::DropFile{}, cfg);
       },
       6, "Directory Change/Read Error"},
  };
  for (const Row& r : rows) {
    for (bool sysopHere : {false, true}) {
      SCOPED_TRACE(std::string(r.what) + (sysopHere ? ", DOS_CONSOLE=stdio" : ""));
      cfg = testing_support::TestNodeConfig();
      testing_support::WriteBoard(board, testing_support::DropFile{}, cfg);
      std::filesystem::remove(board / "pira_ERR.LOG");
      r.setUp();
      auto d = StartOnPty({{"DOS_CONSOLE", sysopHere ? "stdio" : "\x01unset"}}, r.args);
      EXPECT_EQ(d->Wait(), r.code);
      EXPECT_NE(Log().find(r.logged), std::string::npos) << Log();
      if (sysopHere) {
        // drawn word by word: the exit handler's line of the end is there
        EXPECT_NE(d->received.find("Termination"), std::string::npos) << d->received;
      } else {
        EXPECT_EQ(d->received, "");
      }
      ExpectModesBack(*d);
    }
  }
}

// Keys typed while the door is still starting (its one-second start-up
// wait, before it has read a file): the pty is raw already, so the terminal
// driver neither echoes them nor makes Enter into LF; the door takes them
// as typed (the Enter passes the first prompt, the letters are dropped by
// the menu as keys that are not its own).
TEST_F(PtyCaller, RawFromTheFirstMoment) {
  auto d = StartOnPty();
  termios now{};
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::tcgetattr(d->PtySlave(), &now) == 0 && (now.c_lflag & ECHO) && std::chrono::steady_clock::now() < end)
    ::usleep(1000);
  EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG)) << "the pty never went raw";
  EXPECT_FALSE(now.c_iflag & (ICRNL | IXON));
  d->Pump(0);
  ASSERT_EQ(d->received, "") << "the start-up wait was over already";
  d->Type("\rxyzzy");
  ASSERT_TRUE(Then(*d, "Make a Choice Now :", "Q"));
  EXPECT_EQ(d->Wait(), 0);
  EXPECT_EQ(d->received.find("xyzzy"), std::string::npos) << "echoed by the terminal driver";
  EXPECT_EQ(d->received.find("\x1b[2J"), 0u) << "the door's first byte is not the first";
  ExpectModesBack(*d);
}

}  // namespace

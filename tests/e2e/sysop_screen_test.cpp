// The sysop's screen as a person sees it: the door runs with the caller on
// a socketpair and its console on a pty, read through a real terminal
// emulator; the sysop's function keys are typed into that pty.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "tests/support/board.h"
#include "tests/support/door_process.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::DoorProcess;
using testing_support::TempDir;
using testing_support::TermView;

class SysopScreen : public ::testing::Test {
 protected:
  // The sysop's terminal: its size and type.
  explicit SysopScreen(int cols = 80, int rows = 25, std::string type = "xterm")
      : cols(cols), rows(rows), type(std::move(type)), term(rows, cols) {}
  void SetUp() override {
    testing_support::WriteBoard(board);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    door = std::make_unique<DoorProcess>(
        PIRAX_BIN, board.path(), std::vector<std::string>{},
        std::map<std::string, std::string>{{"DOS_CONSOLE", ::ttyname(slave)}, {"TERM", type},
                                           {"DOS_DRIVE_C", board.path()}, {"KX_DEBUG", "\x01unset"},
                                           {"RA", "\x01unset"}, {"QUICK", "\x01unset"}});
  }
  void TearDown() override {
    door.reset();
    ::close(master);
    ::close(slave);
  }
  void PumpConsole(int ms) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) term.Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  // Waits until the emulated screen satisfies ok, reading the console and the caller's link.
  bool Until(const std::function<bool()>& ok, int ms = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ok()) {
      if (std::chrono::steady_clock::now() > end) return false;
      PumpConsole(20);
      door->Pump(0);
    }
    return true;
  }
  void SysopTypes(std::string_view keys) { ASSERT_EQ(::write(master, keys.data(), keys.size()), (ssize_t)keys.size()); }
  bool RowHas(int row, std::string_view text) { return term.Row(row).find(text) != std::string::npos; }
  bool StatusGrey(int row) {
    for (int c : {1, 2, 40, cols})
      if (term.Bg(c, row) != 7) return false;
    return true;
  }
  // The sysop's window changes its size (a console on another terminal gets
  // no signal: the door sees it at its next frame).
  void ResizeConsole(int newCols, int newRows) {
    PumpConsole(50);
    cols = newCols, rows = newRows;
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);
    term.Resize(rows, cols);
  }
  // Past the welcome screen, at the main menu.
  void ToTheMenu() {
    ASSERT_TRUE(door->WaitFor("Continue :"));
    door->Type("\r");
    ASSERT_TRUE(door->WaitFor("Make a Choice Now"));
  }

  int cols, rows;
  std::string type;
  TempDir board;
  int master = -1, slave = -1;
  std::unique_ptr<DoorProcess> door;
  TermView term;
};

TEST_F(SysopScreen, StatusPagesAndFunctionKeys) {
  ASSERT_TRUE(door->WaitFor("Continue :"));
  door->Type("\r");
  ASSERT_TRUE(door->WaitFor("Make a Choice Now"));
  // Page 1 on rows 24-25, black on light grey, text from column 2.
  ASSERT_TRUE(Until([&] { return RowHas(24, " John Smith of Toronto at 300 Bps") && StatusGrey(24); }))
      << term.Row(24);
  EXPECT_TRUE(StatusGrey(25));
  EXPECT_EQ(term.Fg(2, 24), 0);
  EXPECT_TRUE(RowHas(24, "[Line 01]"));
  EXPECT_TRUE(RowHas(25, "Security: 100"));
  EXPECT_LE(term.CursorRow(), 23);

  SysopTypes("\x1b[15~");  // F5: an empty page
  ASSERT_TRUE(Until([&] { return term.Row(24) == std::string(80, ' ') && StatusGrey(24); })) << term.Row(24);
  EXPECT_EQ(term.Row(25), std::string(80, ' '));

  SysopTypes("\x1b[21~");  // F10: the rows are cleared
  ASSERT_TRUE(Until([&] { return term.Bg(2, 24) != 7 && term.Bg(2, 25) != 7; }));

  SysopTypes("\x1bOP");  // F1 brings page 1 back
  ASSERT_TRUE(Until([&] { return RowHas(24, "John Smith") && StatusGrey(24); }));

  SysopTypes("\x1b" "d");  // Alt-D: snoop off in remote mode
  SysopTypes("\x1bOR");    // F3: page 3 shows it
  ASSERT_TRUE(Until([&] { return RowHas(25, "[Snoop OFF]"); })) << term.Row(25);

  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

TEST_F(SysopScreen, LongOutputScrollsRowsOneTo23Only) {
  std::string words;
  for (int i = 1; i <= 40; ++i) words += "WORD" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  board.Write("PIRAX.BAD", words);
  ASSERT_TRUE(door->WaitFor("Continue :"));
  door->Type("\r");
  ASSERT_TRUE(door->WaitFor("Make a Choice Now"));
  door->Type("B");  // the word list: 40 lines through rows 1-23
  ASSERT_TRUE(door->WaitFor("WORD40"));
  ASSERT_TRUE(Until([&] { return RowHas(23, "Press < Enter > to Continue :"); })) << term.Row(23);
  EXPECT_TRUE(RowHas(21, "WORD40")) << term.Row(21);
  EXPECT_TRUE(RowHas(20, "WORD39"));
  EXPECT_EQ(term.CursorRow(), 23);
  // The status rows were never scrolled away.
  EXPECT_TRUE(RowHas(24, "John Smith of Toronto"));
  EXPECT_TRUE(StatusGrey(24));
  EXPECT_TRUE(StatusGrey(25));
  door->Type("\rQ");
  EXPECT_EQ(door->Wait(), 0);
}

// The classic 80 x 24 terminal: the status rows take its last two rows and
// the rows above follow the cursor through rows 1-23.
class SysopScreen80x24 : public SysopScreen {
 protected:
  SysopScreen80x24() : SysopScreen(80, 24) {}
};

TEST_F(SysopScreen80x24, StatusRowsOnTheLastTwoRowsAndTheCursorsPartAbove) {
  std::string words;
  for (int i = 1; i <= 40; ++i) words += "WORD" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  board.Write("PIRAX.BAD", words);
  ToTheMenu();
  ASSERT_TRUE(Until([&] { return RowHas(23, " John Smith of Toronto at 300 Bps") && StatusGrey(23); })) << term.Row(23);
  EXPECT_TRUE(RowHas(24, "Security: 100")) << term.Row(24);
  EXPECT_TRUE(StatusGrey(24));
  EXPECT_LE(term.CursorRow(), 22);
  EXPECT_TRUE(RowHas(term.CursorRow(), "Make a Choice Now")) << term.Row(term.CursorRow());

  door->Type("B");  // 40 lines through rows 1-23: the window shows rows 2-23
  ASSERT_TRUE(door->WaitFor("WORD40"));
  ASSERT_TRUE(Until([&] { return RowHas(22, "Press < Enter > to Continue :"); })) << term.Row(22);
  EXPECT_TRUE(RowHas(20, "WORD40")) << term.Row(20);
  EXPECT_EQ(term.CursorRow(), 22);
  EXPECT_TRUE(RowHas(23, "John Smith of Toronto"));
  EXPECT_TRUE(RowHas(24, "Security: 100"));
  door->Type("\rQ");
  EXPECT_EQ(door->Wait(), 0);
}

TEST_F(SysopScreen, ResizedWhileRunningTheScreenFollows) {
  ToTheMenu();
  ASSERT_TRUE(Until([&] { return RowHas(24, "John Smith") && StatusGrey(24); }));
  ResizeConsole(80, 24);
  SysopTypes("\x1bOP");  // F1: the door draws, and sees the new size
  ASSERT_TRUE(Until([&] { return RowHas(23, "John Smith") && RowHas(24, "Security: 100"); })) << term.Row(23);
  EXPECT_TRUE(StatusGrey(23));
  ResizeConsole(100, 30);  // larger: top left as on an 80 x 25 terminal
  SysopTypes("\x1bOP");
  ASSERT_TRUE(Until([&] { return RowHas(24, "John Smith") && RowHas(25, "Security: 100"); })) << term.Row(24);
  EXPECT_EQ(term.Row(23).substr(80), std::string(20, ' '));
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

class SysopScreenNarrow : public SysopScreen {
 protected:
  SysopScreenNarrow() : SysopScreen(60, 25) {}
};

TEST_F(SysopScreenNarrow, TheLeftPartAndANoticeOnTheStatusRow) {
  ToTheMenu();
  ASSERT_TRUE(Until([&] { return RowHas(24, "[narrow: 60 of 80 cols]") && RowHas(24, "John Smith"); })) << term.Row(24);
  EXPECT_EQ(term.Row(24).find(" John Smith of Toronto at 300 Bps"), 0u) << term.Row(24);
  EXPECT_EQ(term.Row(24).size(), 60u);
  EXPECT_EQ(term.Row(24).substr(37), "[narrow: 60 of 80 cols]");
  EXPECT_TRUE(RowHas(25, "Security: 100"));
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

TEST_F(SysopScreen, CtrlLFromTheSysopRepaintsButNotFromTheCaller) {
  ToTheMenu();
  ASSERT_TRUE(Until([&] { return RowHas(24, "John Smith") && StatusGrey(24); }));
  ASSERT_TRUE(Until([&] { return RowHas(term.CursorRow(), "Make a Choice Now"); }));
  const std::string menuRow = term.Row(term.CursorRow());
  auto scribble = [&] { term.Feed("\x1b[H\x1b[2J"); };
  scribble();
  door->Type("\x0c");  // the caller's Ctrl-L is no sysop key
  PumpConsole(300);
  EXPECT_FALSE(RowHas(24, "John Smith")) << "the caller repainted the sysop's screen";
  SysopTypes("\x0c");
  ASSERT_TRUE(Until([&] { return RowHas(24, "John Smith") && RowHas(25, "Security: 100"); })) << term.Row(24);
  EXPECT_TRUE(Until([&] { return term.Row(term.CursorRow()) == menuRow; })) << term.Row(term.CursorRow());
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

TEST_F(SysopScreen, TheCursorEndsBelowTheDoorsLastLine) {
  ToTheMenu();
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
  PumpConsole(100);
  int last = 0;
  for (int r = 1; r <= 25; ++r)
    if (term.Row(r) != std::string(80, ' ')) last = r;
  ASSERT_GT(last, 0);
  ASSERT_LT(last, 25);
  std::string screen;
  for (int r = 1; r <= 25; ++r) screen += term.Row(r) + "|\n";
  EXPECT_EQ(term.CursorRow(), last + 1) << screen;
  EXPECT_EQ(term.CursorCol(), 1);
}

// vt100 and vt220 have no colours: the status bar is in reverse video.
class SysopScreenVt100 : public SysopScreen {
 protected:
  SysopScreenVt100() : SysopScreen(80, 25, "vt100") {}
};

TEST_F(SysopScreenVt100, TheStatusBarIsReverseVideo) {
  ToTheMenu();
  ASSERT_TRUE(Until([&] { return RowHas(24, "John Smith") && RowHas(25, "Security: 100"); })) << term.Row(24);
  for (int r : {24, 25})
    for (int c : {1, 2, 40, 79}) EXPECT_TRUE(term.Reverse(c, r)) << c << "," << r;
  EXPECT_FALSE(term.Reverse(1, term.CursorRow())) << "the session's text is not";
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

// The log-off hangs up first; the exit handler's lines and the thanks line
// still reach the sysop's screen, below the log-off lines.
TEST_F(SysopScreen, LogOffThanksLineReachesTheSysop) {
  ToTheMenu();
  door->Type("3");
  EXPECT_EQ(door->Wait(), 99);
  auto rowOf = [&](std::string_view text) {
    for (int r = 1; r <= 25; ++r)
      if (RowHas(r, text)) return r;
    return 0;
  };
  ASSERT_TRUE(Until([&] { return rowOf("[ Thanks for using PIRAX  V4.00  ]") > 0; }, 4000))
      << term.Row(rowOf("pira Program Termination") + 4);
  EXPECT_GT(rowOf("[ Thanks for using PIRAX  V4.00  ]"), rowOf("pira Program Termination"));
  EXPECT_GT(rowOf("pira Program Termination"), rowOf("Says : Thank you for calling"));
}

}  // namespace

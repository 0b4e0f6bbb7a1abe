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
  void SetUp() override {
    testing_support::WriteBoard(board);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    door = std::make_unique<DoorProcess>(
        PIRAX_BIN, board.path(), std::vector<std::string>{},
        std::map<std::string, std::string>{{"DOS_CONSOLE", ::ttyname(slave)}, {"TERM", "xterm"},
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
    for (int c : {1, 2, 40, 80})
      if (term.Bg(c, row) != 7) return false;
    return true;
  }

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

}  // namespace

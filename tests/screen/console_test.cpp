// The console on a real terminal: a pty whose other side is read into
// libvterm, a terminal emulator, so the test sees what a sysop would see.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/env.h"
#include "platform/screen/console.h"
#include "platform/screen/cp437.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/writer.h"

namespace {

using namespace screen;

constexpr int kPolls = 200;  // 100 ms each: a generous bound, never a measured time

// A pty pair; the console gets the slave's path, the test reads the master.
struct Pty {
  explicit Pty(int cols = 80, int rows = 25) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::ptsname(master);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master, TIOCSWINSZ, &ws);
    // Held open by the test so the slave's modes can be looked at.
    watch = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (watch >= 0) ::close(watch);
    if (master >= 0) ::close(master);
  }
  bool Echo() const {
    termios t{};
    ::tcgetattr(watch, &t);
    return (t.c_lflag & ECHO) != 0;
  }
  int master = -1, watch = -1;
  std::string slave;
};

// The sysop's terminal emulator.
struct Term {
  Term(int cols = 80, int rows = 25) : vt(vterm_new(rows, cols)) {
    vterm_set_utf8(vt, 1);
    vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
  }
  ~Term() { vterm_free(vt); }
  void Push(std::string_view b) { vterm_input_write(vt, b.data(), b.size()); }
  VTermScreenCell Cell(int col, int row) const {  // 1-based, as the screen counts
    VTermScreenCell c{};
    vterm_screen_get_cell(vs, VTermPos{row - 1, col - 1}, &c);
    return c;
  }
  char32_t Char(int col, int row) const {
    uint32_t ch = Cell(col, row).chars[0];
    return ch == 0 ? U' ' : static_cast<char32_t>(ch);
  }
  // Row text as UTF-8, trailing blanks dropped.
  std::string Row(int row, int cols = 80) const {
    std::string out;
    for (int col = 1; col <= cols; ++col) AppendUtf8(out, Char(col, row));
    return out.erase(out.find_last_not_of(' ') + 1);
  }
  std::pair<int, int> Cursor() const {  // 1-based col, row
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    return {p.col + 1, p.row + 1};
  }
  VTerm* vt;
  VTermScreen* vs;
};

// Reads the master into the emulator until done() holds, calling pump()
// between reads (the door renders before every wait, which is also what
// lets a frame the pty could not take at once finish). False on EOF or
// when the bound runs out.
bool ReadUntil(Pty& pty, Term& term, const std::function<bool()>& done,
               const std::function<void()>& pump = [] {}, std::string* raw = nullptr) {
  for (int i = 0; i < kPolls && !done(); ++i) {
    pump();
    pollfd p{pty.master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(pty.master, buf, sizeof buf);
    if (n <= 0) return done();
    term.Push(std::string_view(buf, static_cast<size_t>(n)));
    if (raw) raw->append(buf, static_cast<size_t>(n));
  }
  return done();
}

std::unique_ptr<Console> ConsoleOn(const std::string& where, const std::string& term = "xterm-256color") {
  return MakeConsole(dos::Environment({{"DOS_CONSOLE", where}, {"TERM", term}}));
}

struct Model {
  TextScreen s;
  ScreenWriter w{s};
};

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour -> ANSI colour

int FgIndex(const VTermScreenCell& c) { return VTERM_COLOR_IS_INDEXED(&c.fg) ? c.fg.indexed.idx : -1; }
int BgIndex(const VTermScreenCell& c) { return VTERM_COLOR_IS_INDEXED(&c.bg) ? c.bg.indexed.idx : -1; }

TEST(Console, FrameShowsEveryGlyphAndColour) {
  Pty pty;
  ASSERT_GE(pty.watch, 0);
  auto console = ConsoleOn(pty.slave);
  Model m;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      int i = (row - 1) * kCols + (col - 1);
      m.w.SetCell(col, row, Cell{static_cast<uint8_t>(i % 256), static_cast<uint8_t>((i * 7 + row) % 256)});
    }
  m.w.SetCursor(33, 12);
  console->AllowAttach(false);
  console->Render(m.s, true);
  ASSERT_TRUE(console->Attached());
  EXPECT_EQ(console->Term(), "xterm-256color");
  Term term;
  std::string raw;
  auto lastCellShown = [&] { return term.Char(80, 25) == Cp437ToUnicode(m.s.At(80, 25).ch); };
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return lastCellShown() && term.Cursor() == std::make_pair(33, 12); },
                        [&] { console->Render(m.s, true); }, &raw));
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      const Cell& want = m.s.At(col, row);
      VTermScreenCell got = term.Cell(col, row);
      char32_t glyph = want.ch == 0 ? U' ' : Cp437ToUnicode(want.ch);
      ASSERT_EQ(term.Char(col, row), glyph) << col << "," << row;
      ASSERT_EQ(FgIndex(got), kAnsi[want.attr & 7] + ((want.attr & 0x08) ? 8 : 0)) << col << "," << row;
      ASSERT_EQ(BgIndex(got), kAnsi[(want.attr >> 4) & 7]) << col << "," << row;
      ASSERT_EQ(got.attrs.blink != 0, (want.attr & 0x80) != 0) << col << "," << row;
    }
  EXPECT_EQ(raw.find("\x1b[?1049h"), std::string::npos) << "switched to the alternate screen";
  EXPECT_FALSE(pty.Echo()) << "raw mode while attached";
  console->Close(m.s);
}

TEST(Console, LaterFramesSendOnlyWhatChanged) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  m.w.WriteAt(1, 1, 0x1E, "Status line");
  m.w.WriteAt(1, 10, 0x07, "Some text in the middle");
  console->AllowAttach(false);
  console->Render(m.s, true);
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(10) == "Some text in the middle"; }));
  m.w.WriteAt(6, 10, 0x4F, "T");
  std::string raw;
  console->Render(m.s, true);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(10) == "Some Text in the middle"; }, [] {}, &raw));
  EXPECT_LT(raw.size(), 64u) << "a one-cell change redrew more than the cell";
  EXPECT_EQ(BgIndex(term.Cell(6, 10)), 1);
  EXPECT_EQ(FgIndex(term.Cell(6, 10)), 15);
  EXPECT_EQ(term.Row(1), "Status line");
  console->Close(m.s);
}

TEST(Console, CloseLeavesTheScreenAndTheCursorBelowIt) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  m.w.WriteAt(1, 1, 0x07, "first");
  m.w.WriteAt(1, 3, 0x0C, "Error 2 at 1A2B:0017");
  m.w.SetCursor(40, 1);
  console->AllowAttach(false);
  console->Render(m.s, true);
  EXPECT_FALSE(pty.Echo());
  console->Close(m.s);
  EXPECT_TRUE(pty.Echo()) << "terminal modes restored";
  EXPECT_FALSE(console->Attached());
  EXPECT_EQ(console->InputFd(), -1);
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Cursor() == std::make_pair(1, 4) && term.Row(3) == "Error 2 at 1A2B:0017"; }));
  EXPECT_EQ(term.Row(1), "first");
  console->Close(m.s);  // a second Close does nothing
  console->Restore();
}

TEST(Console, CloseWithRow25UsedScrollsOneLineIn) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  m.w.WriteAt(1, 2, 0x07, "second");
  m.w.WriteAt(1, 25, 0x07, "bottom");
  console->AllowAttach(false);
  console->Close(m.s);
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(24) == "bottom" && term.Cursor() == std::make_pair(1, 25); }));
  EXPECT_EQ(term.Row(1), "second");
  EXPECT_EQ(term.Row(25), "");
}

TEST(Console, LargerTerminalShowsTheScreenTopLeft) {
  Pty pty(100, 30);
  auto console = ConsoleOn(pty.slave);
  Model m;
  for (int row = 1; row <= kRows; ++row) m.w.WriteAt(1, row, 0x1F, std::string(80, 'X'));
  console->AllowAttach(false);
  console->Render(m.s, true);
  Term term(100, 30);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(25, 100) == std::string(80, 'X'); }));
  for (int row = 1; row <= 25; ++row) ASSERT_EQ(term.Row(row, 100), std::string(80, 'X')) << row;
  for (int row = 26; row <= 30; ++row) ASSERT_EQ(term.Row(row, 100), "") << row;
  console->Close(m.s);
}

// Each model row filled with its own letter, so a terminal row tells which
// model row it shows.
void LetterRows(Model& m) {
  for (int row = 1; row <= kRows; ++row) m.w.WriteAt(1, row, 0x07, std::string(80, static_cast<char>('A' + row - 1)));
}
std::string Letters(int row, int cols) { return std::string(static_cast<size_t>(cols), static_cast<char>('A' + row - 1)); }

// The door's screen on a terminal shorter than 25 rows: the status rows at
// the terminal's bottom, above them the part of rows 1-23 with the cursor;
// a narrow terminal says so on the first status row.
struct ShortCase {
  int cols, rows, cursorRow;
  int firstShown;  // model row on terminal row 1
};
class ShortTerminal : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortTerminal, StatusRowsAtTheBottomAndTheCursorsPartAbove) {
  const ShortCase c = GetParam();
  Pty pty(c.cols, c.rows);
  auto console = ConsoleOn(pty.slave);
  Model m;
  LetterRows(m);
  m.w.SetCursor(5, c.cursorRow);
  console->AllowAttach(false);
  console->Render(m.s, true);
  Term term(c.cols, c.rows);
  const bool narrow = c.cols < 80;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(c.rows, c.cols) == Letters(25, c.cols); }));
  const int body = c.rows - 2;
  for (int t = 1; t <= body; ++t) ASSERT_EQ(term.Row(t, c.cols), Letters(c.firstShown + t - 1, c.cols)) << t;
  std::string status = term.Row(c.rows - 1, c.cols);
  if (narrow) {
    std::string notice = "[narrow: " + std::to_string(c.cols) + " of 80 cols]";
    EXPECT_EQ(status, Letters(24, c.cols - static_cast<int>(notice.size())) + notice);
  } else {
    EXPECT_EQ(status, Letters(24, c.cols));
  }
  EXPECT_EQ(term.Cursor(), std::make_pair(5, c.cursorRow <= 23 ? c.cursorRow - c.firstShown + 1 : c.rows - 25 + c.cursorRow));
  console->Close(m.s);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortTerminal,
                         ::testing::Values(ShortCase{80, 24, 5, 1},     // the classic 80 x 24
                                           ShortCase{80, 24, 23, 2},    // text at the bottom of rows 1-23
                                           ShortCase{80, 24, 25, 2},    // cursor on a status row
                                           ShortCase{80, 12, 14, 5},    // a window on the middle rows
                                           ShortCase{60, 25, 3, 1},     // narrow only
                                           ShortCase{40, 10, 20, 13}),
                         [](const auto& info) {
                           const ShortCase& c = info.param;
                           return std::to_string(c.cols) + "x" + std::to_string(c.rows) + "_cursor_row_" +
                                  std::to_string(c.cursorRow);
                         });

TEST(Console, TheShortTerminalsWindowFollowsTheCursorOnlyWhenItLeaves) {
  Pty pty(80, 12);  // rows 1-10 show a part of rows 1-23
  auto console = ConsoleOn(pty.slave);
  Model m;
  LetterRows(m);
  m.w.SetCursor(1, 15);
  console->AllowAttach(false);
  console->Render(m.s, true);
  Term term(80, 12);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(10) == Letters(15, 80); }));
  m.w.SetCursor(1, 8);  // still inside rows 6-15: nothing moves
  m.w.WriteAt(1, 12, 0x07, "changed");
  console->Render(m.s, true);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Cursor() == std::make_pair(1, 3); }));
  EXPECT_EQ(term.Row(1), Letters(6, 80));
  m.w.SetCursor(1, 1);  // a cleared screen's home: the window goes back to the top
  console->Render(m.s, true);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(1) == Letters(1, 80); }));
  EXPECT_EQ(term.Row(11), Letters(24, 80));
  console->Close(m.s);
}

TEST(Console, WholeScreenFitShowsANoticeUntilTheTerminalIsLargeEnough) {
  Pty pty(60, 20);
  auto console = ConsoleOn(pty.slave);
  console->SetFit(Fit::kWholeScreen, "PIRAXCFG");
  Model m;
  LetterRows(m);
  console->AllowAttach(false);
  console->Render(m.s, true);
  EXPECT_TRUE(console->TooSmall());
  Term term(60, 20);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(1, 60) == "PIRAXCFG needs 80x25: this terminal is 60x20"; }))
      << term.Row(1, 60);
  for (int row = 2; row <= 20; ++row) ASSERT_EQ(term.Row(row, 60), "") << row;

  // Grown to 80 x 25 (no signal reaches a console on another terminal: the
  // next frame looks at the size).
  winsize ws{25, 80, 0, 0};
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  vterm_set_size(term.vt, 25, 80);
  console->Render(m.s, true);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(25) == Letters(25, 80); }, [&] { console->Render(m.s, true); }));
  EXPECT_FALSE(console->TooSmall());
  for (int row = 1; row <= 24; ++row) ASSERT_EQ(term.Row(row), Letters(row, 80)) << row;

  // Shrunk again, then the program ends: its last screen stays, cut to the
  // terminal, and a new line scrolls in below it.
  ws = {10, 40, 0, 0};
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  Term small(40, 10);
  console->Render(m.s, true);
  console->Close(m.s);
  ASSERT_TRUE(ReadUntil(pty, small, [&] { return small.Row(9, 40) == Letters(10, 40); })) << small.Row(9, 40);
  EXPECT_EQ(small.Row(1, 40), Letters(2, 40));
  EXPECT_EQ(small.Row(10, 40), "");
}

TEST(Console, RepaintRedrawsEveryCell) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  LetterRows(m);
  console->AllowAttach(false);
  console->Render(m.s, true);
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(24) == Letters(24, 80); }));
  term.Push("\x1b[H\x1b[2J");  // something else wrote on the terminal
  console->Render(m.s, true);  // nothing changed in the model: nothing is sent
  console->Repaint();
  console->Render(m.s, true);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(24) == Letters(24, 80); }));
  for (int row = 1; row <= 24; ++row) ASSERT_EQ(term.Row(row), Letters(row, 80)) << row;
  console->Close(m.s);
}

// vt100 and vt220 have no colours: bright is bold and a background other
// than black is reverse video, so a highlight and the status bar stand out.
class MonochromeTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(MonochromeTerminal, BackgroundsAreReverseVideoAndBrightIsBold) {
  Pty pty;
  auto console = ConsoleOn(pty.slave, GetParam());
  Model m;
  m.w.WriteAt(1, 1, 0x07, "plain");
  m.w.WriteAt(1, 2, 0x0F, "bright");
  m.w.WriteAt(1, 3, 0x4E, "highlight");  // yellow on red
  m.w.WriteAt(1, 24, 0x70, "status");    // black on light grey
  console->AllowAttach(false);
  console->Render(m.s, true);
  EXPECT_FALSE(console->Colour());
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(24) == "status"; }));
  auto cell = [&](int row) { return term.Cell(1, row).attrs; };
  EXPECT_FALSE(cell(1).reverse || cell(1).bold);
  EXPECT_TRUE(cell(2).bold && !cell(2).reverse);
  EXPECT_TRUE(cell(3).bold && cell(3).reverse);
  EXPECT_TRUE(cell(24).reverse && !cell(24).bold);
  EXPECT_TRUE(term.Cell(7, 24).attrs.reverse == false) << "past the text the row is the model's blank";
  console->Close(m.s);
}

INSTANTIATE_TEST_SUITE_P(Terms, MonochromeTerminal, ::testing::Values("vt100", "vt220"));

TEST(Console, ColourTerminalsSayTheyHaveColour) {
  Pty pty;
  auto console = ConsoleOn(pty.slave, "linux");
  Model m;
  console->AllowAttach(false);
  console->Render(m.s, true);
  EXPECT_TRUE(console->Colour());
  console->Close(m.s);
}

TEST(Console, NothingIsDrawnBeforeAllowAttach) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  m.w.WriteAt(1, 1, 0x07, "hidden");
  console->Render(m.s, true);
  EXPECT_FALSE(console->Attached());
  EXPECT_TRUE(pty.Echo()) << "the terminal is not touched";
  // Another device may attach even when the caller is on standard I/O.
  console->AllowAttach(true);
  console->Render(m.s, true);
  EXPECT_TRUE(console->Attached());
  Term term;
  EXPECT_TRUE(ReadUntil(pty, term, [&] { return term.Row(1) == "hidden"; }));
  console->Close(m.s);
}

TEST(Console, BellsAreSounded) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  console->AllowAttach(false);
  console->Render(m.s, true);
  m.w.Bell();
  m.w.WriteAt(1, 1, 0x07, "ding");
  console->Render(m.s, true);
  Term term;
  std::string raw;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(1) == "ding" && raw.find('\a') != std::string::npos; },
                        [] {}, &raw));
  console->Close(m.s);
}

// The console keeps its own count of the bells it has sounded: each is
// heard once, a burst as a few, and one rung before the terminal was
// attached is not heard late.
TEST(Console, EachBellIsSoundedOnce) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  m.w.Bell();
  console->AllowAttach(false);
  console->Render(m.s, true);
  Term term;
  std::string raw;
  auto shows = [&](const char* text) {
    m.w.WriteAt(1, 1, 0x07, text);
    console->Render(m.s, true);
    return ReadUntil(pty, term, [&] { return term.Row(1) == text; }, [] {}, &raw);
  };
  ASSERT_TRUE(shows("one"));
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\a'), 0);
  for (int i = 0; i < 10; ++i) m.w.Bell();
  ASSERT_TRUE(shows("two"));
  ASSERT_TRUE(shows("three"));  // its frame comes after the bells of the one before
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\a'), 3);
  console->Close(m.s);
}

TEST(Console, RestoreIsIdempotentAndEndsDrawing) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  console->AllowAttach(false);
  console->Render(m.s, true);
  ASSERT_FALSE(pty.Echo());
  console->Restore();
  EXPECT_TRUE(pty.Echo());
  console->Restore();
  EXPECT_TRUE(pty.Echo());
  EXPECT_FALSE(console->Attached());
  console->Render(m.s, true);
  console->Close(m.s);
  EXPECT_FALSE(console->Attached());
}

// A terminal that reads nothing must not hold the door up; once it reads
// again, it catches up with the latest screen.
TEST(Console, StalledTerminalNeverBlocksAndCatchesUp) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  Model m;
  console->AllowAttach(false);
  for (int i = 0; i < 300; ++i) {
    for (int row = 1; row <= kRows; ++row)
      m.w.WriteAt(1, row, static_cast<uint8_t>(i), std::string(80, static_cast<char>('0' + i % 10)));
    console->Render(m.s, true);
  }
  m.w.WriteAt(1, 1, 0x07, "latest");
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(1).substr(0, 6) == "latest" && term.Row(25) == std::string(80, '9'); },
                        [&] { console->Render(m.s, true); }));
  console->Close(m.s);
}

TEST(Console, VanishedTerminalDetachesQuietly) {
  auto pty = std::make_unique<Pty>();
  auto console = ConsoleOn(pty->slave);
  Model m;
  console->AllowAttach(false);
  console->Render(m.s, true);
  ASSERT_TRUE(console->Attached());
  pty.reset();  // the sysop's terminal goes away
  for (int i = 0; i < 50 && console->Attached(); ++i) {
    m.w.WriteAt(1, 1, 0x07, std::to_string(i));
    console->Render(m.s, true);
  }
  EXPECT_FALSE(console->Attached());
  console->Close(m.s);
}

TEST(Console, WhatCannotBeATerminalIsNoConsole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"none", "xterm"}, {"/nonexistent/tty", "xterm"}, {"/dev/null", "xterm"}};
  for (const auto& [where, termName] : cases) {
    auto console = ConsoleOn(where, termName);
    Model m;
    console->AllowAttach(false);
    console->Render(m.s, true);
    EXPECT_FALSE(console->Attached()) << where;
    EXPECT_EQ(console->InputFd(), -1) << where;
    console->Close(m.s);
    console->Restore();
  }
}

TEST(Console, UnknownTermFallsBackToXterm) {
  for (const std::string name : {"no-such-terminal-type", ""}) {
    Pty pty;
    auto console = ConsoleOn(pty.slave, name);
    Model m;
    m.w.WriteAt(1, 1, 0x07, "shown");
    console->AllowAttach(false);
    console->Render(m.s, true);
    ASSERT_TRUE(console->Attached()) << name;
    EXPECT_EQ(console->Term(), "xterm");
    Term term;
    EXPECT_TRUE(ReadUntil(pty, term, [&] { return term.Row(1) == "shown"; })) << name;
    console->Close(m.s);
  }
}

TEST(Keyboard, ReadsTheConsoleTerminalOnlyWhileAttached) {
  Pty pty;
  auto console = ConsoleOn(pty.slave);
  dos::RealClock clock;
  auto kb = MakeKeyboard(*console, clock);
  EXPECT_EQ(kb->PollFd(), -1);
  EXPECT_FALSE(kb->KeyWaiting());
  Model m;
  console->AllowAttach(false);
  console->Render(m.s, true);
  ASSERT_GE(kb->PollFd(), 0);

  auto readCodes = [&](size_t count) {
    std::vector<int> codes;
    for (int i = 0; i < kPolls && codes.size() < count; ++i) {
      while (kb->KeyWaiting()) codes.push_back(kb->ReadCode());
      if (codes.size() >= count) break;
      int64_t wait = 100;
      if (kb->Deadline() >= 0) wait = std::max<int64_t>(0, std::min<int64_t>(wait, kb->Deadline() - clock.MonotonicMs()));
      pollfd p{kb->PollFd(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(wait));
    }
    return codes;
  };
  std::string keys = "\x1b[Ax\xc3\xa9\r";
  ASSERT_EQ(::write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  EXPECT_EQ(readCodes(5), (std::vector<int>{0, kScanUp, 'x', 0x82, 13}));
  ASSERT_EQ(::write(pty.master, "\x1b", 1), 1);
  EXPECT_EQ(readCodes(1), (std::vector<int>{27}));  // a lone Esc, once the time-out has passed

  console->Close(m.s);
  EXPECT_EQ(kb->PollFd(), -1);
  EXPECT_EQ(kb->ReadCode(), 0);
}

TEST(Keyboard, CtrlLRepaintsAndATooSmallTerminalTakesOnlyCtrlC) {
  Pty pty(60, 20);
  auto console = ConsoleOn(pty.slave);
  console->SetFit(Fit::kWholeScreen, "PIRAXCFG");
  dos::RealClock clock;
  auto kb = MakeKeyboard(*console, clock);
  Model m;
  LetterRows(m);
  console->AllowAttach(false);
  console->Render(m.s, true);
  ASSERT_TRUE(console->TooSmall());
  auto codesAfter = [&](std::string_view keys) {
    EXPECT_EQ(::write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    std::vector<int> codes;
    for (int i = 0; i < 10; ++i) {
      pollfd p{kb->PollFd(), POLLIN, 0};
      ::poll(&p, 1, 50);
      while (kb->KeyWaiting()) codes.push_back(kb->ReadCode());
    }
    return codes;
  };
  // The sysop cannot see the screen: keys would act blind. Ctrl-C still ends.
  EXPECT_EQ(codesAfter("ab\x1b[A\r\x03"), (std::vector<int>{3}));

  winsize ws{25, 80, 0, 0};
  ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  console->Render(m.s, true);
  ASSERT_FALSE(console->TooSmall());
  Term term;
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(24) == Letters(24, 80); }));
  // Ctrl-L is the terminal's: no code, and the next frame is whole.
  term.Push("\x1b[H\x1b[2J");
  EXPECT_EQ(codesAfter("x\x0cy"), (std::vector<int>{'x', 'y'}));
  console->Render(m.s, true);
  ASSERT_TRUE(ReadUntil(pty, term, [&] { return term.Row(24) == Letters(24, 80); }));
  EXPECT_EQ(term.Row(1), Letters(1, 80));
  // The second code of a two-code key is never taken for Ctrl-L.
  EXPECT_EQ(codesAfter("\x1b[B"), (std::vector<int>{0, kScanDown}));
  console->Close(m.s);
}

// A child process with the pty as its own terminal (stdin/stdout), as a
// door started from a shell or by a board on a pty.
struct StdioRun {
  bool allowCalled;
  bool callerOnStdio;
  const char* where = "stdio";  // DOS_CONSOLE
  bool stdoutToNull = false;    // the process's output goes elsewhere; the pty stays its terminal
};

std::string RunOnStdio(Pty& pty, StdioRun run, Term& term) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int fd = ::open(pty.slave.c_str(), O_RDWR);  // becomes the controlling terminal
    int out = ::dup(fd);
    ::dup2(fd, 0);
    ::dup2(run.stdoutToNull ? ::open("/dev/null", O_WRONLY) : fd, 1);
    {
      auto console = MakeConsole(dos::Environment({{"DOS_CONSOLE", run.where}, {"TERM", "xterm-256color"}}));
      Model m;
      m.w.WriteAt(1, 1, 0x0E, "sysop screen");
      if (run.allowCalled) console->AllowAttach(run.callerOnStdio);
      console->Render(m.s, true);
      console->Close(m.s);
    }
    ssize_t r = ::write(out, "<END>", 5);
    ::_exit(r == 5 ? 0 : 1);
  }
  std::string raw;
  ReadUntil(pty, term, [&] { return raw.find("<END>") != std::string::npos; }, [] {}, &raw);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return raw;
}

TEST(StdioConsole, CallerOnStdioNeverSeesTheSysopScreen) {
  Pty pty;
  Term term;
  std::string raw = RunOnStdio(pty, {true, true}, term);
  EXPECT_EQ(raw, "<END>");
}

TEST(StdioConsole, LocalDoorDrawsOnItsOwnTerminal) {
  Pty pty;
  Term term;
  RunOnStdio(pty, {true, false}, term);
  EXPECT_EQ(term.Row(1), "sysop screen");
  EXPECT_EQ(term.Row(2), "<END>");  // what comes after the door goes below its screen
}

TEST(StdioConsole, DoorEndingBeforeItKnowsTheCallerStillShowsItsScreen) {
  Pty pty;
  Term term;
  RunOnStdio(pty, {false, false}, term);
  EXPECT_EQ(term.Row(1), "sysop screen");
}

TEST(StdioConsole, TtyIsTheControllingTerminal) {
  Pty pty;
  Term term;
  RunOnStdio(pty, {true, false, "tty", true}, term);
  EXPECT_EQ(term.Row(1), "sysop screen");
}

TEST(StdioConsole, TtyNeverDrawsWhenTheCallerIsOnStdio) {
  Pty pty;
  Term term;
  EXPECT_EQ(RunOnStdio(pty, {true, true, "tty", true}, term), "<END>");
}

}  // namespace

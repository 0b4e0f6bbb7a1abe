// ShowFile: the control codes of a shown file, the .ANS choice, both paging
// prompts, the hot-key stop, the missing-file line, and the local screen
// with the status line kept out of the way.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/messages/door_fixture.h"

namespace door {
namespace {

class ShowFileTest : public DoorTest {
 protected:
  // Shows name from the board's root with no colour and no paging.
  std::string Show(const std::string& bytes, const std::string& name = "CODES.ASC") {
    board.Write(name, bytes);
    ClearSent();
    rt->fileDisplay().ShowFile(0, 0, 0, name, "");
    return Sent();
  }
  static std::string Lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
  }
};

struct CodeCase {
  const char* what;
  std::string file;
  std::string shown;
};

// A caller without ANSI, so that nothing but the file's own bytes is sent.
TEST_F(ShowFileTest, ControlCodes) {
  const CodeCase cases[] = {
      {"fields of the caller and the session", "Hello \x06" "A, you have \x0bO minutes",
       "Hello John Smith, you have 30 minutes\r\n"},
      {"caller fields", "\x06" "B|\x06" "C|\x06W|\x06X", "Toronto|Hidden|John|NO\r\n"},
      {"session fields", "\x0bI|\x0bJ|\x0bL\x0bN\x0bP|\x0bR|\x0bW|\x0bX", "09:05:03|03-07-92|000|2400|JOHN|NO\r\n"},
      {"letters in neither table", "\x06" "D|\x0b" "A|\x06" "a|\x0b?", "N/A|N/A|N/A|N/A\r\n"},
      {"phrases", "\x0b]497 \x0b]496 \x0b]258", "***MESSAGE*** from on node Press (RETURN) to continue:\r\n"},
      {"a phrase number not in the table", "\x0b]123.", "123.\r\n"},
      {"ignored codes and paging switches", "a\x02" "b\x03" "c\x04" "d\x05" "e", "abcde\r\n"},
      {"^L clears the screen", "a\x0c" "b", "a\x0c" "b\r\n"},
      {"ESC[2J clears", "a\x1b[2Jb", "a\x0c" "b\r\n"},
      {"ESC[2j clears too", "a\x1b[2jb", "a\x0c" "b\r\n"},
      {"other sequences pass through", "\x1b[1mb\x1b[2", "\x1b[1mb\x1b[2\r\n"},
      {"a code as the last character", "x\x0c", "x\x0c\r\n"},
      {"^F cut off by the line end", "a\x06", "a\r\n"},
      {"^K cut off", "a\x0b", "a\r\n"},
      {"^K] cut off", "a\x0b]49", "a\r\n"},
      {"^K[ cut off", "a\x0b[1", "a\r\n"},
      {"^K[ with no digits", "a\x0b[", "a\r\n"},
      {"a field at the line end", "left: \x0bO", "left: 30\r\n"},
      {"empty lines and LF line ends", "a\r\n\r\n\nb\n", "a\r\n\r\n\r\nb\r\n"},
      {"a line past 255 characters is cut", std::string(300, 'x') + "\r\ny", std::string(255, 'x') + "\r\ny\r\n"},
  };
  rt->session.AnsiGraphics = false;
  rt->session.BaudText = "2400 BAUD,N,8,1";
  for (const CodeCase& c : cases) EXPECT_EQ(Show(c.file), c.shown) << c.what;
}

struct ColourCase {
  const char* code;
  Color colour;
  const char* sequence;
};

TEST_F(ShowFileTest, ColourCodesSetCurrentColor) {
  const ColourCase cases[] = {
      {"\x0b[1E", {1, 14, 0}, "\x1b[0;1;33;44m"},  // yellow on blue
      {"\x0b[9F", {1, 15, 1}, "\x1b[1;5;37;44m"},  // bright white on blue, blinking
      {"\x0b[07", {0, 7, 0}, "\x1b[0;0;37;40m"},
      {"\x0b[c2", {4, 2, 1}, "\x1b[0;5;32;41m"},  // lower-case digits are hexadecimal too
  };
  for (const ColourCase& c : cases) {
    rt->sessionIo().SetCurrentColor({0, 15, 0});
    EXPECT_EQ(Show(std::string(c.code) + "x"), std::string(c.sequence) + "x\r\n") << c.sequence;
    EXPECT_EQ(rt->sessionIo().CurrentColor(), c.colour) << c.sequence;
  }
  // A digit that is not hexadecimal changes nothing.
  rt->sessionIo().SetCurrentColor({0, 15, 0});
  EXPECT_EQ(Show("\x0b[G1x"), "x\r\n");
  EXPECT_EQ(rt->sessionIo().CurrentColor(), (Color{0, 15, 0}));
}

TEST_F(ShowFileTest, WaitsForEnterAndTwoSeconds) {
  Type("q\rz");
  EXPECT_EQ(Show("x\x01y"), "xy\r\n");
  EXPECT_EQ(rt->keyInput().GetKey(), 'z');  // q and Enter were read by the wait
  int64_t before = p->waitedMs;
  EXPECT_EQ(Show("a\x17" "b"), "ab\r\n");
  EXPECT_EQ(p->waitedMs - before, 2000);
}

TEST_F(ShowFileTest, AnsiFileIsPreferredForAnsiCallers) {
  board.Write("MOTD.ANS", "ans");
  board.Write("MOTD.ASC", "asc");
  // In its own colours and unpaged, whatever the caller asked for.
  ClearSent();
  rt->fileDisplay().ShowFile(7, 2, 14, "motd", "");
  EXPECT_EQ(Sent(), "ans\r\n");
  rt->session.AnsiGraphics = false;
  ClearSent();
  rt->fileDisplay().ShowFile(7, 2, 14, "motd", "");
  EXPECT_EQ(Sent(), "asc\r\n");
  // A name with an extension is shown as named.
  ClearSent();
  rt->fileDisplay().ShowFile(0, 0, 0, "motd.ans", "");
  EXPECT_EQ(Sent(), "ans\r\n");
  // A directory with a dot in its name still gets the extension added.
  board.Write("bbs.d/MOTD.ASC", "dotted");
  ClearSent();
  rt->fileDisplay().ShowFile(0, 0, 0, "motd", ".\\bbs.d");
  EXPECT_EQ(Sent(), "dotted\r\n");
}

TEST_F(ShowFileTest, MissingFileLine) {
  struct Case { const char* name; const char* dir; const char* shown; };
  const Case cases[] = {
      {"motd", "", "MOTD.ASC"},
      {"motd", "c:\\txt", "C:\\TXT\\MOTD.ASC"},
      {"motd", "c:\\txt\\", "C:\\TXT\\MOTD.ASC"},
      // Only the file's own name is looked at for an extension.
      {"motd", "c:\\bbs.dir", "C:\\BBS.DIR\\MOTD.ASC"},
      {"motd", ".\\txt\\", ".\\TXT\\MOTD.ASC"},
      {"motd.txt", "c:\\bbs.dir", "C:\\BBS.DIR\\MOTD.TXT"},
  };
  rt->session.AnsiGraphics = false;
  for (const Case& c : cases) {
    ClearSent();
    rt->fileDisplay().ShowFile(7, 0, 0, c.name, c.dir);
    EXPECT_EQ(Sent(), std::string("ShowFile Error: missing file: ") + c.shown + "\r\n") << c.dir;
  }
  // In blue, then magenta, for an ANSI caller.
  rt->session.AnsiGraphics = true;
  ClearSent();
  rt->fileDisplay().ShowFile(7, 0, 0, "motd", "");
  EXPECT_EQ(Sent(), "\x1b[0;0;34;40mShowFile Error: missing file: \x1b[0;0;35;40mMOTD.ASC\r\n");
}

TEST_F(ShowFileTest, MorePromptEveryScreenful) {
  board.Write("LONG.ASC", Lines(1, 60));
  const std::string more = "More? (Y,n) ";
  const std::string rubOut = [] { std::string r; for (int i = 0; i < 12; ++i) r += "\b \b"; return r; }();
  rt->session.AnsiGraphics = false;

  Type("\r\r");
  rt->fileDisplay().ShowFile(7, 2, 14, "LONG", "");
  EXPECT_EQ(Sent(), Lines(1, 24) + more + rubOut + Lines(25, 48) + more + rubOut + Lines(49, 60));

  // N ends the display at once; other keys are not answers.
  ClearSent();
  Type("xN");
  rt->fileDisplay().ShowFile(7, 2, 14, "LONG", "");
  EXPECT_EQ(Sent(), Lines(1, 24) + more + rubOut);

  // Prompt colour 0: no paging at all.
  ClearSent();
  rt->fileDisplay().ShowFile(7, 2, 0, "LONG", "");
  EXPECT_EQ(Sent(), Lines(1, 60));
}

TEST_F(ShowFileTest, PromptColoursForAnAnsiCaller) {
  board.Write("LONG.ASC", Lines(1, 30));
  Type("y");
  rt->fileDisplay().ShowFile(7, 2, 14, "LONG", "");
  // Text colour first, then the prompt's, then the text colour again.
  EXPECT_EQ(Sent().substr(0, 13), "\x1b[0;0;37;40ml");
  size_t prompt = Sent().find("\x1b[0;1;33;40m\x1b[0;1;33;40m" "More? (Y,n) ");
  EXPECT_EQ(prompt, Sent().find(Lines(24, 24)) + Lines(24, 24).size());
  EXPECT_NE(Sent().find("\b \b\x1b[0;0;37;40mline 25"), std::string::npos);
}

TEST_F(ShowFileTest, PausedPrompt) {
  board.Write("LONG.ASC", Lines(1, 30));
  rt->session.AnsiGraphics = false;
  Type("x");
  rt->fileDisplay().ShowFile(7, 1, 14, "LONG", "");
  std::string rubOut;
  for (int i = 0; i < 12; ++i) rubOut += "\b \b";
  EXPECT_EQ(Sent(), Lines(1, 24) + "---PAUSED---" + rubOut + Lines(25, 30));
}

TEST_F(ShowFileTest, PagingSwitchesAndEmptyLines) {
  rt->session.AnsiGraphics = false;
  Type("\r\r\r\r");
  // ^E at the top: no stop in 60 lines.
  EXPECT_EQ(Count(Show("\x05" + Lines(1, 60)), "More?"), 0);
  // ^E, then ^D on line 30: the count ran on, so the stops come after lines 30 and 54.
  board.Write("SW.ASC", "\x05" + Lines(1, 29) + "\x04line 30\r\n" + Lines(31, 60));
  ClearSent();
  rt->fileDisplay().ShowFile(7, 2, 14, "SW", "");
  EXPECT_EQ(Count(Sent(), "More?"), 2);
  EXPECT_NE(Sent().find("line 30\r\nMore?"), std::string::npos);
  EXPECT_NE(Sent().find("line 54\r\nMore?"), std::string::npos);
  // An empty 24th line is never checked: the stop comes after line 25.
  board.Write("EMPTY.ASC", Lines(1, 23) + "\r\n" + Lines(25, 30));
  ClearSent();
  rt->fileDisplay().ShowFile(7, 2, 14, "EMPTY", "");
  EXPECT_NE(Sent().find("line 25\r\nMore?"), std::string::npos);
}

TEST_F(ShowFileTest, KeptHotKeyStopsTheDisplayMidFile) {
  board.Write("HOT.ASC", "first line\r\nsecond\x17line\r\nthird\r\n");
  rt->sessionIo().SetHotKeys(true, MakeKeySet("S"));
  rt->session.AnsiGraphics = false;
  Type("s", 1000);  // arrives while ^W waits
  rt->fileDisplay().ShowFile(0, 0, 0, "HOT", "");
  EXPECT_EQ(Sent(), "first line\r\nsecondl");
  EXPECT_TRUE(rt->sessionIo().OutputAborted());
  EXPECT_EQ(rt->keyInput().GetKey(), 'S');

  // Any other key is thrown away and the file goes on.
  ClearSent();
  rt->sessionIo().SetHotKeys(true, MakeKeySet("S"));
  Type("x", 3000);
  Type("q", 9000);
  rt->fileDisplay().ShowFile(0, 0, 0, "HOT", "");
  EXPECT_EQ(Sent(), "first line\r\nsecondline\r\nthird\r\n");
  EXPECT_EQ(rt->keyInput().GetKey(), 'q');
}

// Under hot keys a file goes out as the session's other output does: its
// first character alone, then pieces with a look for a key after each, so a
// hot key pressed while a long line goes out stops it after that piece.
TEST_F(ShowFileTest, HotKeyPressedDuringALongLineStopsItAfterThatPiece) {
  board.Write("LONG.ASC", std::string(200, 'x') + "\r\n");
  rt->session.AnsiGraphics = false;
  rt->sessionIo().SetHotKeys(true, MakeKeySet("S"));
  p->caller().TypeAfterSent("s", 10);
  ClearSent();
  rt->fileDisplay().ShowFile(0, 0, 0, "LONG", "");
  EXPECT_EQ(Sent(), std::string(1 + SessionIo::kHotKeyPiece, 'x'));
  EXPECT_TRUE(rt->sessionIo().OutputAborted());
  EXPECT_EQ(rt->keyInput().GetKey(), 'S');
}

TEST_F(ShowFileTest, StatusLineStaysOnTheLocalScreen) {
  rt->statusDisplay().BuildPages();
  rt->statusDisplay().SetOn(true);
  rt->statusDisplay().Redraw();
  const std::string row24 = p->textScreen().RowText(24), row25 = p->textScreen().RowText(25);
  // 40 short lines, then one that wraps past column 80.
  board.Write("LONG.ASC", Lines(1, 40) + std::string(100, 'y') + "\r\n");
  rt->fileDisplay().ShowFile(0, 0, 0, "LONG", "");
  const screen::TextScreen& s = p->textScreen();
  EXPECT_EQ(s.RowText(24), row24);
  EXPECT_EQ(s.RowText(25), row25);
  EXPECT_EQ(s.RowText(20).substr(0, 8), "line 40 ");
  EXPECT_EQ(s.RowText(21), std::string(80, 'y'));
  EXPECT_EQ(s.RowText(22).substr(0, 21), std::string(20, 'y') + " ");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST_F(ShowFileTest, ReadErrorEndsTheProgram) {
  Start(true);
  board.Write("BIG.ASC", Lines(1, 1000));
  faulty.FailFrom(testing_support::FaultyFs::Op::Read, 2, EIO, "BIG.ASC");
  EXPECT_EQ(EndCode([&] { rt->fileDisplay().ShowFile(0, 0, 0, "BIG", ""); }), 161);
}

}  // namespace
}  // namespace door

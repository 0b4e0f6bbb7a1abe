// Who is on which line: the USERON.BBS layout chosen by the file's size, the
// caller's own line, the caller on a given line, and the who-is-online list
// byte for byte.
#include <algorithm>
#include <cstdio>

#include "tests/multinode/multinode_fixture.h"
#include "tests/support/faulty_fs.h"
#include "tests/support/same_screen.h"

namespace multinode_test {
namespace {

const std::string kRule79(79, '\xC4');

// The layout follows the file's size at every call: 208 bytes are two
// 104-byte records, 134 two 67-byte ones; a missing or empty file and a
// size that both divide count as 67-byte.
TEST_F(MultiNodeTest, LayoutChosenBySizeAtEveryCall) {
  struct Case {
    const char* what;
    std::string bytes;
    bool missing;
    bool newLayout;
    std::vector<std::string> names;  // the callers on lines 1, 2, 3
  };
  std::string both = Useron(false, std::vector<Line>(104, Line{"Ann Bee"}));  // 67 x 104 bytes
  std::vector<Case> cases = {
      {"208 bytes", Useron(true, {{"Ann Bee"}, {"Cy Dee"}}), false, true, {"Ann Bee", "Cy Dee", ""}},
      {"134 bytes", Useron(false, {{"Ann Bee"}, {"Cy Dee"}}), false, false, {"Ann Bee", "Cy Dee", ""}},
      {"missing", "", true, false, {"", "", ""}},
      {"empty", "", false, false, {"", "", ""}},
      {"67 x 104 bytes", both, false, false, {"Ann Bee", "Ann Bee", "Ann Bee"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(board / "RA/USERON.BBS");
    if (!c.missing) board.Write("RA/USERON.BBS", c.bytes);
    rt->session.UseronNewLayout = !c.newLayout;
    for (int line = 1; line <= 3; ++line) {
      EXPECT_EQ(rt->nodes().CallerOn(static_cast<int16_t>(line)).name, c.names[line - 1]) << "line " << line;
      EXPECT_EQ(rt->session.UseronNewLayout, c.newLayout);
    }
  }
}

TEST_F(MultiNodeTest, FindUserLine) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    bool missing;
    int16_t line;
  };
  std::vector<Case> cases = {
      {"lines 2 and 5: the last wins", {{""}, {"John Smith"}, {"Ann Bee"}, {""}, {"john smith"}}, false, 5},
      {"case differs", {{"Ann Bee"}, {"JOHN SMITH"}}, false, 2},
      {"not on any line", {{"Ann Bee"}, {""}}, false, -1},
      {"no USERON.BBS", {}, true, 0},
  };
  for (bool newLayout : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (newLayout ? " (104)" : " (67)"));
      std::filesystem::remove(board / "RA/USERON.BBS");
      if (!c.missing) WriteUseron(newLayout, c.lines);
      EXPECT_EQ(rt->nodes().FindUserLine(), c.line);
    }
  }
}

// CallerOn: the name and whether the line takes messages; nothing for a
// line out of range, a free line, or a partial last record.
TEST_F(MultiNodeTest, CallerOn) {
  std::string bytes = Useron(true, {{"Ann Bee", 0, "", 0}, {""}, {"Cy Dee", 0, "", 1}});
  board.Write("RA/USERON.BBS", bytes + Useron(true, {{"Half"}}).substr(0, 50));
  struct Case {
    int16_t line;
    std::string name;
    bool accepts;
  };
  for (const Case& c : std::vector<Case>{{1, "Ann Bee", true}, {2, "", true}, {3, "Cy Dee", false},
                                         {4, "", false}, {0, "", false}, {-1, "", false}}) {
    SCOPED_TRACE(c.line);
    const door::LineCaller got = rt->nodes().CallerOn(c.line);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.acceptsMessages, c.accepts);
  }
}

// A board whose list shows every mark, both speeds of the edge cases, a
// free line, a cut name and city, a door activity from Kestrix.Use, a plain
// "Door" and a status byte past the table.
TEST_F(MultiNodeTest, ListingByteForByte) {
  WriteUseron(false, {
                         {"", 0, "", 0, 0},                                            // 1 free
                         {"John Smith", 300, "Toronto", 0, 0},                         // 2 message waiting
                         {"Mary Jones", 0, "Ottawa", 1, 3},                            // 3 in a door, do not disturb
                         {"Alexander Fitzgerald-Worthington", 14400, "San Francisco California", 1, 9},
                         {"Bob Lee", 2400, "", 0, 3},                                  // 5 in a door, no activity
                     });
  board.Write("RA/Kestrix.Use", Kestrix({"Ghost", "", "Playing Trade Wars", "", ""}));
  board.Write("RA/node02.ra", "x");
  board.Write("RA/node04.ra", "x");  // waiting beats do-not-disturb
  rt->nodes().WhoIsOnline();

  const std::string title = "Callers On-Line to THE TEST BOARD";  // 33 characters
  const std::string pad(23, ' ');
  std::string want = "\x1b[2J" + kC15 + pad + title + pad + "\r\n" +                      //
                     kC12 + pad + std::string(33, '\xC4') + pad + "\r\n" + "\r\n" +        //
                     kC10 + "Name             Msg  Line  BaudRate  Status          Location\r\n" +  //
                     kC2 + kRule79 + "\r\n";
  want += kC11 + "John Smith         " + kC14 + "*" + kC15 + "  2" + "     " + "300    " + "   " +
          "Browsing       " + " " + kC14 + "Toronto           " + "\r\n";
  want += kC11 + "Mary Jones         " + kC14 + "-" + kC15 + "  3" + "     " + "0      " + "   " +
          "Playing Trade W" + " " + kC14 + "Ottawa            " + "\r\n";
  want += kC11 + "Alexander Fitzgera " + kC14 + "*" + kC15 + "  4" + "     " + "14400  " + "   " +
          "               " + " " + kC14 + "San Francisco Cali" + "\r\n";
  want += kC11 + "Bob Lee            " + kC14 + "+" + kC15 + "  5" + "     " + "2400   " + "   " +
          "Door           " + " " + kC14 + "                  " + "\r\n";
  want += kC2 + kRule79 + "\r\n" + kC11 + "          (" + kC14 + "*" + kC11 + ") Msg Waiting (" + kC14 + "-" +
          kC11 + ") Do Not Disturb (" + kC14 + "+" + kC11 + ") Able To Receive Msgs\r\n" + kC2 + kRule79 +
          "\r\n" + "\r\n";
  EXPECT_EQ(Sent(), want);
}

// A busy board of 250 lines as a model of the listing writes it: every
// field's width and cut, each mark, speeds up to 65535, status bytes past
// the table, door activities that carry to later rows showing status 6, and
// a bell in a name (shown as '?': another caller's bytes ring nowhere).
struct BusyBoard {
  std::vector<Line> lines;
  std::vector<std::string> activities;
  std::vector<int> waiting;
};

BusyBoard MakeBusyBoard() {
  BusyBoard b;
  for (int n = 1; n <= 250; ++n) {
    Line l;
    if (n % 6 != 0) {
      l.name = std::string("Caller ") + std::string(static_cast<size_t>(n % 29), static_cast<char>('a' + n % 26)) +
               std::to_string(n);
      if (n == 77) l.name = "Bell\x07Ringer";
      l.baud = static_cast<uint16_t>(n * 263 % 65536);
      if (n == 250) l.baud = 65535;
      l.city = std::string(static_cast<size_t>(n % 27), static_cast<char>('A' + n % 26));
      l.dnd = static_cast<uint8_t>(n % 5 == 0);
      l.status = static_cast<uint8_t>(n % 10);
    }
    b.lines.push_back(l);
    b.activities.push_back(n % 7 == 3 ? "Playing Trade Wars 2002 again on " + std::to_string(n) : "");
    if (n % 9 == 4) b.waiting.push_back(n);
  }
  return b;
}

std::string ModelRows(const BusyBoard& b) {
  static const char* kTexts[] = {"Browsing", "File-Xfer", "Messages", "Door", "Sysop Chat", "Quest'nre"};
  auto pad = [](std::string s, size_t w) {
    s = s.substr(0, w);
    return s + std::string(w - s.size(), ' ');
  };
  std::string out, activity;
  for (int n = 1; n <= 250; ++n) {
    const Line& l = b.lines[n - 1];
    const std::string& a = b.activities[n - 1];
    if (l.name.empty()) continue;
    int status = l.status;
    if (!a.empty()) {
      if (status == 3) status = 6;
      activity = a.substr(0, 30);
    }
    const bool waits = std::find(b.waiting.begin(), b.waiting.end(), n) != b.waiting.end();
    std::string num = std::to_string(n);
    std::string name = l.name;
    std::replace(name.begin(), name.end(), '\x07', '?');
    out += kC11 + pad(name, 18) + " " + kC14 + (waits ? "*" : l.dnd ? "-" : "+") + kC15 +
           std::string(3 - num.size(), ' ') + num + "     " + pad(std::to_string(l.baud), 7) + "   " +
           pad(status < 6 ? kTexts[status] : status == 6 ? activity : "", 15) + " " + kC14 + pad(l.city, 18) +
           "\r\n";
  }
  return out;
}

// The rows of a 250-line listing byte for byte, and what the caller and the
// sysop's screen get the same whether the listing goes out line by line or
// character by character (hot keys on, none typed): status line on and off,
// snoop on and off, local mode.
TEST_F(MultiNodeTest, BusyListingByteForByteAndOnTheSysopsScreen) {
  const BusyBoard b = MakeBusyBoard();
  WriteUseron(false, b.lines);
  board.Write("RA/Kestrix.Use", Kestrix(b.activities));
  for (int n : b.waiting) {
    char name[32];
    std::snprintf(name, sizeof name, "RA/node%02d.ra", n);
    board.Write(name, "x");
  }
  rt->nodes().WhoIsOnline();
  const std::string sent = Sent();
  const std::string header = "Location\r\n" + kC2 + kRule79 + "\r\n";
  const size_t from = sent.find(header) + header.size(), to = sent.find(kC2 + kRule79, from);
  ASSERT_NE(sent.find(header), std::string::npos);
  EXPECT_EQ(sent.substr(from, to - from), ModelRows(b));

  struct Case {
    const char* what;
    bool statusLine, snoop, local;
  };
  for (const Case& c : std::vector<Case>{{"plain", false, true, false},
                                         {"status line", true, true, false},
                                         {"snoop off", false, false, false},
                                         {"snoop off, status line", true, false, false},
                                         {"local", false, true, true}}) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<testing_support::FakePlatform> platforms[2];
    for (int charByChar = 0; charByChar < 2; ++charByChar) {
      auto& q = platforms[charByChar];
      q = testing_support::FakePlatform::Make(board.path(), env);
      door::Runtime r(*q);
      testing_support::RemoteAnsiCaller(r);
      r.session.BbsName = "THE TEST BOARD";
      r.session.MultiNode = r.session.RemoteAccessMode = true;
      r.session.LocalMode = c.local;
      r.statusDisplay().BuildPages();
      r.statusDisplay().SetOn(c.statusLine);
      r.sessionIo().SetSnoop(c.snoop);
      if (charByChar) r.sessionIo().SetHotKeys(false, door::MakeKeySet("\x01"));  // no key of it is ever typed
      // Start where a session is: text on the screen in another colour.
      for (int i = 0; i < 30; ++i) r.sessionIo().SendLine({1, 12, 0}, std::string(static_cast<size_t>(i) * 7 % 79, '#'));
      r.nodes().WhoIsOnline();
      r.sessionIo().SendText({0, 7, 0}, "after");
    }
    EXPECT_EQ(platforms[0]->caller().sent, platforms[1]->caller().sent);
    const screen::TextScreen &a = platforms[0]->textScreen(), &z = platforms[1]->textScreen();
    ASSERT_NO_FATAL_FAILURE(testing_support::ExpectSameScreen(a, z));
  }
}

// Names, cities and door activities are bytes other doors and callers
// wrote: their control bytes reach neither the caller's stream nor the
// sysop's screen (an SGR blink, an OSC title, a bell, a line move), each
// shown as '?' in its place, the columns kept; a broadcast's lines and the
// addressee's name the same.
TEST_F(MultiNodeTest, ControlBytesOfOtherPeoplesRecordsAreMadeHarmless) {
  WriteUseron(false, {{"N02\x1b[5m\x1b]2;X\x07", 300, "Evil\x1b[2J\r\nCity", 0, 3}});
  board.Write("RA/Kestrix.Use", Kestrix({"Door\x1b[31m\x0e"}));
  rt->nodes().WhoIsOnline();
  const std::string sent = Sent();
  const std::string header = "Location\r\n" + kC2 + kRule79 + "\r\n";
  const size_t from = sent.find(header);
  ASSERT_NE(from, std::string::npos);
  const std::string row = sent.substr(from + header.size(), sent.find("\r\n", from + header.size()) + 2 -
                                                                (from + header.size()));
  EXPECT_EQ(row, kC11 + "N02?[5m?]2;X?      " + kC14 + "+" + kC15 + "  1" + "     " + "300    " + "   " +
                     "Door?[31m?     " + " " + kC14 + "Evil?[2J??City    " + "\r\n");
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
  EXPECT_EQ(rt->nodes().CallerOn(1).name, "N02?[5m?]2;X?");
  EXPECT_EQ(p->textScreen().Bells(), 0);
}

// The waiting mark looks for the same names the messages are sent to: two
// digits on a 67-byte board for every line, the semaphore directory and
// plain decimal on a 104-byte one.
TEST_F(MultiNodeTest, WaitingMarkUsesTheMessageFileNames) {
  struct Case {
    bool newLayout;
    std::string sem;
    std::string file;
  };
  std::filesystem::create_directories(board / "SEM");
  for (const Case& c : std::vector<Case>{{false, "", "RA/node12.ra"},
                                         {true, "", "RA/node12.ra"},
                                         {true, "C:\\SEM\\", "SEM/node12.ra"}}) {
    SCOPED_TRACE(c.file);
    std::vector<Line> lines(12, Line{""});
    lines[11] = {"Ann Bee", 2400, "Here", 0, 0};
    WriteUseron(c.newLayout, lines);
    rt->session.SemaphoreDir = c.sem;
    board.Write(c.file, "x");
    ClearSent();
    rt->nodes().WhoIsOnline();
    EXPECT_NE(Sent().find("Ann Bee            " + kC14 + "*" + kC15 + " 12"), std::string::npos);
    std::filesystem::remove(board / c.file);
  }
}

// A line's message file is any entry of its name that can be looked at: a
// directory of that name marks the line, a link to nothing does not.
TEST_F(MultiNodeTest, WaitingMarkOnlyForEntriesThatExist) {
  WriteUseron(false, {{"Ann Bee", 2400, "Here"}, {"Cy Dee", 2400, "There"}, {"Ed Fox", 2400, "Where"}});
  std::filesystem::create_directories(board / "RA/NODE01.RA");
  std::filesystem::create_symlink(board / "RA/nothing", board / "RA/node02.ra");
  board.Write("RA/Node03.Ra", "x");
  rt->nodes().WhoIsOnline();
  EXPECT_NE(Sent().find("Ann Bee            " + kC14 + "*"), std::string::npos);
  EXPECT_NE(Sent().find("Cy Dee             " + kC14 + "+"), std::string::npos);
  EXPECT_NE(Sent().find("Ed Fox             " + kC14 + "*"), std::string::npos);
}

TEST_F(MultiNodeTest, LongBoardNameIsCutAndItsRuleAsLong) {
  rt->session.BbsName = std::string(70, 'B');
  WriteUseron(false, {});
  rt->nodes().WhoIsOnline();
  std::string title = ("Callers On-Line to " + std::string(70, 'B')).substr(0, 80);
  EXPECT_EQ(Sent().substr(0, 4 + kC15.size() + 82), "\x1b[2J" + kC15 + title + "\r\n");
  EXPECT_NE(Sent().find(kC12 + std::string(80, '\xC4') + "\r\n"), std::string::npos);
}

// What a listing gets when its files are missing, short or cannot be read.
TEST_F(MultiNodeTest, ListingFailures) {
  const std::string header = "Location\r\n" + kC2 + kRule79 + "\r\n";
  struct Case {
    const char* what;
    std::string useron;   // empty: missing
    std::string kestrix;  // empty: none
    int endCode;          // -1: returns
    int rows;             // rows shown before the end
  };
  std::string two = Useron(true, {{"Ann Bee"}, {"Cy Dee"}});
  std::vector<Case> cases = {
      {"no USERON.BBS: stops after the column header", "", "", -1, 0},
      {"partial last record: run-time error 100", two + std::string(30, 'x'), "", 100, 2},
      {"Kestrix.Use shorter than USERON.BBS", two, Kestrix({"a"}), 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(board / "RA/USERON.BBS");
    std::filesystem::remove(board / "RA/Kestrix.Use");
    if (!c.useron.empty()) board.Write("RA/USERON.BBS", c.useron);
    if (!c.kestrix.empty()) board.Write("RA/Kestrix.Use", c.kestrix);
    ClearSent();
    EXPECT_EQ(EndCode([&] { rt->nodes().WhoIsOnline(); }), c.endCode);
    std::string sent = Sent();
    size_t at = sent.find(header);
    ASSERT_NE(at, std::string::npos);
    std::string rest = sent.substr(at + header.size());
    int rows = 0;  // no footer follows an early end: every line left is a row
    for (size_t i = rest.find("\r\n"); i != std::string::npos; i = rest.find("\r\n", i + 2)) ++rows;
    EXPECT_EQ(rows, c.rows);
    if (c.useron.empty()) {
      EXPECT_EQ(rest, "");
    }
  }
}

// The listing reads its files in large blocks, yet a read that fails ends
// it at the row that needed the failed bytes, with the run-time error of the
// read: 30 Kestrix.Use records fill the first block, the 31st row needs the
// second.
TEST_F(MultiNodeTest, FailedReadEndsTheListingAtItsRow) {
  testing_support::FaultyFs faulty;
  fs = &faulty;
  Start();
  std::vector<Line> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back({"Caller " + std::to_string(i)});
  WriteUseron(false, lines);
  board.Write("RA/Kestrix.Use", Kestrix(std::vector<std::string>(40, "")));
  faulty.FailNth(testing_support::FaultyFs::Op::Read, 2, EIO, "Kestrix.Use");
  EXPECT_EQ(EndCode([&] { rt->nodes().WhoIsOnline(); }), 161);
  EXPECT_NE(Sent().find("Caller 30 "), std::string::npos);
  EXPECT_EQ(Sent().find("Caller 31 "), std::string::npos);
}

// With the multi-node functions off, nothing is read and nothing shown.
TEST_F(MultiNodeTest, InactiveDoesNothing) {
  WriteUseron(false, {{"John Smith"}, {"Ann Bee"}});
  board.Write("RA/node01.ra", "waiting");
  rt->session.OnlineMessageFile = "C:\\RA\\node01.ra";
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "MultiNode off" : "RemoteAccessMode off");
    rt->session.MultiNode = which != 0;
    rt->session.RemoteAccessMode = which == 0;
    Type("2\rhello\r\r");
    rt->nodes().WhoIsOnline();
    rt->nodes().SendOnlineMessage();
    rt->nodes().GetOnlineMessage();
    EXPECT_EQ(rt->nodes().FindUserLine(), 1);
    EXPECT_EQ(rt->nodes().CallerOn(2).name, "");
    EXPECT_EQ(Sent(), "");
    EXPECT_FALSE(board.Exists("RA/node02.ra"));
    EXPECT_EQ(board.Read("RA/node01.ra"), "waiting");
  }
}

}  // namespace
}  // namespace multinode_test

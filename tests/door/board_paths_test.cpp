// What a Linux board hands the door beyond DOS: the command line's -C and
// -D in either order, a drop file of any name, case and directory, the
// board's directories deeper than DOS's 45 characters, and the last words
// of a log-off after the line has dropped.
#include <gtest/gtest.h>

#include "door/app/door.h"
#include "door/runtime/text.h"
#include "tests/door/door_run.h"
#include "tests/support/board.h"

namespace door {
namespace {

using testing_support::DropFile;
using testing_support::FakePlatform;
using testing_support::TempDir;

TEST(CommandLineWords, SwitchesInEitherOrderAndAnyCase) {
  struct Row {
    std::vector<std::string> args;
    std::string config, drop;
    bool dropGiven;
  };
  const Row rows[] = {
      {{}, "Pirax01.cfg", "", false},
      {{"-C", "pirax02.cfg"}, "PIRAX02.CFG", "", false},
      {{"-c", "/bbs/doors/pirax/pirax02.cfg"}, "/BBS/DOORS/PIRAX/PIRAX02.CFG", "", false},
      {{"-D", "/bbs/drop/node2/DORINFO2.DEF"}, "Pirax01.cfg", "/bbs/drop/node2/DORINFO2.DEF", true},
      {{"-C", "PIRAX02.CFG", "-D", "door.sys"}, "PIRAX02.CFG", "door.sys", true},
      {{"-d", "drop/Dorinfo2.Def", "-c", "pirax03.cfg"}, "PIRAX03.CFG", "drop/Dorinfo2.Def", true},
      // A switch with nothing after it names no file.
      {{"-C"}, "", "", false},
      {{"-C", "PIRAX02.CFG", "-D"}, "PIRAX02.CFG", "", true},
      // Other words are passed over, as DOS's door passed over them.
      {{"/C", "PIRAX02.CFG"}, "Pirax01.cfg", "", false},
      {{"-h"}, "Pirax01.cfg", "", false},
      {{"-c", "pirax01.cfg", "--help"}, "PIRAX01.CFG", "", false},
  };
  for (const Row& r : rows) {
    CommandLine c = ParseCommandLine(r.args);
    std::string where;
    for (const auto& a : r.args) where += a + " ";
    EXPECT_EQ(c.ConfigFile, r.config) << where;
    EXPECT_EQ(c.DropFile, r.drop) << where;
    EXPECT_EQ(c.DropFileGiven, r.dropGiven) << where;
  }
  // Longer than DOS's 80 characters, up to the longest path the door keeps.
  std::string deep = "/" + std::string(200, 'D') + "/PIRAX01.CFG";
  EXPECT_EQ(ParseCommandLine({"-C", deep}).ConfigFile, deep);
  EXPECT_EQ(ParseCommandLine({"-C", deep + std::string(100, 'X')}).ConfigFile.size(), kPathMax);
}

class BoardPaths : public DoorRun {
 protected:
  std::string Log() const { return board.Exists("pira_ERR.LOG") ? board.Read("pira_ERR.LOG") : ""; }
  bool Shown(std::string_view text) const {
    for (int r = 1; r <= 25; ++r)
      if (p->textScreen().RowText(r).find(text) != std::string::npos) return true;
    return false;
  }
};

// The board's own name for the file, in its own directory: read as
// DORINFO1.DEF is read, whatever the node configuration's directory says.
TEST_F(BoardPaths, DropFileNamedOnTheCommandLine) {
  DropFile other = drop;
  other.first = "ANNA";
  other.last = "LEE";
  other.lineEnd = "\n";
  board.Write("drop/node2/dorinfo2.def", other.Text());
  cfg.DorinfoPath = "C:\\RA\\";  // the editor's default, which this board has not got
  cfg.OutputPath = "TXTFILES";  // found from the door's directory whatever C: is
  testing_support::WriteBoard(board, drop, cfg);
  std::filesystem::remove(board / "DORINFO1.DEF");
  board.Write("PIRAX.NO", "anna lee\r\n");
  const std::string abs = board / "drop/node2/dorinfo2.def";
  struct Row {
    std::vector<std::string> args;
    const char* driveC;  // DOS_DRIVE_C; "" for C: mapped to the board
  };
  const Row rows[] = {
      // C: unmapped, as on most boards: a host path is a DOS path from the root.
      {{"-D", abs}, "/"},
      // C: mapped elsewhere: a host path from the root still names that file.
      {{"-D", abs, "-C", board / "PIRAX01.CFG"}, ""},
      {{"-D", "DROP\\NODE2\\DORINFO2.DEF", "-C", "pirax01.cfg"}, "/"},
      {{"-C", "PIRAX01.CFG", "-d", "./Drop/node2/DORINFO2.def"}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args[1] + " C:=" + r.driveC);
    if (*r.driveC) env["DOS_DRIVE_C"] = r.driveC;
    else env.erase("DOS_DRIVE_C");
    std::filesystem::remove(board / "pira_ERR.LOG");
    script = {{0, "\r"}};
    EXPECT_EQ(Run(r.args), 10) << Log();  // Anna Lee, the caller of that file, is turned away
    EXPECT_NE(Sent().find("Anna Lee Your Name Was found "), std::string::npos);
  }
}

TEST_F(BoardPaths, MissingDropFileNamedOnTheCommandLineEndsWithFour) {
  board.Write("drop/node2/DORINFO2.DEF", drop.Text());
  const std::string b = board.path();
  struct Row {
    std::string name, logged;  // what the entry adds: the file and where it is
  };
  const Row rows[] = {
      {"C:\\drop\\node2\\DORINFO3.DEF", "Drop file C:\\drop\\node2\\DORINFO3.DEF (" + b + "/drop/node2/DORINFO3.DEF) was not found"},
      {"C:\\nodir\\DORINFO2.DEF", "Drop file C:\\nodir\\DORINFO2.DEF (C: is " + b + ") was not found"},
      {"C:\\drop\\node2", "Drop file C:\\drop\\node2 (" + b + "/drop/node2) is a directory"},
      {"C:\\drop\\node2\\", "Drop file C:\\drop\\node2\\ (" + b + "/drop/node2) is a directory"},
      {"", "No drop file was named after -D"},
  };
  for (const Row& r : rows) {
    const std::string& name = r.name;
    SCOPED_TRACE(name);
    std::filesystem::remove(board / "pira_ERR.LOG");
    EXPECT_EQ(Run({"-D", name}), 4);
    EXPECT_EQ(Log(),
              "Error Log Generated by  PIRAX  V4.00 \r\n \r\n"
              "Date : 03-07-92 At 09:05:04\r\npiraram Termination\r\nNode : 01\r\nCannot Find Dorinfo1.def\r\n" +
                  r.logged + "\r\n");
    EXPECT_EQ(Sent(), "");  // local mode still: the parting line is the sysop's only
    EXPECT_TRUE(Shown("[ Dorinfo#.Def file not found ]"));
  }
}

// A board in a directory deeper than DOS's 45 characters: RA (or QUICK)
// and RASEM whole, and the node's message file named in it.
TEST_F(BoardPaths, BoardDirectoriesLongerThanDosPaths) {
  const std::string deep = "home/bbs/boards/my-board-name-that-is-long/system";
  const std::string sem = deep + "/semaphores-of-the-board";
  std::filesystem::create_directories(board / sem);
  cfg.MultiNodeSystem = 1;
  testing_support::WriteBoard(board, drop, cfg);
  for (const char* var : {"RA", "QUICK"}) {
    SCOPED_TRACE(var);
    std::filesystem::remove(board / "KX_Debug.Log");
    env = {{var, "C:\\" + deep}, {"RASEM", "C:\\" + sem + "\\"}, {"KX_DEBUG", "ON"}};
    script = {{0, "\r"}, {5000, "Q"}};
    EXPECT_EQ(Run(), 0) << Log();
    ASSERT_GT(("C:\\" + deep).size(), 45u);
    EXPECT_NE(Sent().find(" >  Who is Online."), std::string::npos);  // multi-node stays on
    EXPECT_NE(board.Read("KX_Debug.Log").find("   Message name = C:\\" + deep + "\\node"), std::string::npos)
        << board.Read("KX_Debug.Log");
    EXPECT_EQ(Log(), "");
  }
}

// The caller's line drops with the log-off's hang-up: the thanks line still
// goes out (to the sysop's screen; the line takes nothing now) and the door
// waits its second before it ends with 99, not 1.
TEST_F(BoardPaths, LogOffThanksAfterTheHangUpAndWaitsASecond) {
  script = {{0, "\r3"}};
  hangupAt = 1001;  // during the first hang-up: DTR low ends the call
  EXPECT_EQ(Run(), 99);
  EXPECT_EQ(Sent().find("[ Thanks for using PIRAX"), std::string::npos);
  EXPECT_TRUE(Shown("[ Thanks for using PIRAX  V4.00  ]"));
  EXPECT_TRUE(Shown("pira Program Termination"));
  // The start-up second, two hang-ups of 700 ms, then the exit's second.
  EXPECT_GE(p->waitedMs, 1000 + 700 + 700 + 1000);
  EXPECT_NE(Log().find("\r\n99\r\n"), std::string::npos);
}

}  // namespace
}  // namespace door

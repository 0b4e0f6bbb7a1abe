// DOS paths onto the host: drive mapping, case-insensitive lookup with the
// exact name first, separators, relative and absolute paths, errors 2/3/15,
// and the current drive and directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/path.h"
#include "tests/dos/temp_board.h"
#include "tests/support/faulty_fs.h"

namespace {

using dos_test::TempBoard;

// C: is the board's root, D: a second tree; the program starts in C:\bbs.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.Put("bbs/dorinfo1.def", "1");
    board.Put("bbs/Pirax02.cfg", "upper P");
    board.Put("bbs/pirax02.CFG", "lower p");
    board.Put("bbs/DATA/users.dat", "");
    board.Dir("bbs/Data2");
    board.Put("bbs/\x8e.TXT", "");  // CP437 A-umlaut: no case of its own in DOS
    board.Put("d-drive/files/x.txt", "");
    env.Set("DOS_DRIVE_C", board.root());
    env.Set("DOS_DRIVE_D", board.Host("d-drive"));
  }
  dos::Paths Make() { return dos::Paths(dos::RealHostFs(), env, board.Host("bbs")); }

  TempBoard board;
  dos::Environment env;
};

using namespace std::literals;

struct ResolveRow {
  std::string_view dos;
  int error;
  const char* host;  // relative to the board root; for error 2 what a create makes
  bool isDir;
};

const ResolveRow kResolveRows[] = {
    {"dorinfo1.def", 0, "bbs/dorinfo1.def", false},
    {"DORINFO1.DEF", 0, "bbs/dorinfo1.def", false},
    {"PIRAX02.CFG", 0, "bbs/Pirax02.cfg", false},      // first in byte order: 'P' < 'p'
    {"pirax02.CFG", 0, "bbs/pirax02.CFG", false},      // an exact match wins
    {"Pirax02.cfg", 0, "bbs/Pirax02.cfg", false},
    {"data\\USERS.DAT", 0, "bbs/DATA/users.dat", false},
    {"data/users.dat", 0, "bbs/DATA/users.dat", false},
    {"DATA\\\\//users.dat", 0, "bbs/DATA/users.dat", false},
    {"\\BBS\\DATA\\USERS.DAT", 0, "bbs/DATA/users.dat", false},
    {"/bbs/data/users.dat", 0, "bbs/DATA/users.dat", false},
    {"C:\\BBS\\DORINFO1.DEF", 0, "bbs/dorinfo1.def", false},
    {"c:dorinfo1.def", 0, "bbs/dorinfo1.def", false},  // drive-relative: C:'s current directory
    {"D:\\FILES\\X.TXT", 0, "d-drive/files/x.txt", false},
    {"d:files/X.txt", 0, "d-drive/files/x.txt", false},
    {".\\DATA\\..\\dorinfo1.def", 0, "bbs/dorinfo1.def", false},
    {"..\\..\\..\\..\\bbs\\dorinfo1.def", 0, "bbs/dorinfo1.def", false},  // ".." stops at C:'s root
    {"D:\\..\\..\\FILES\\X.TXT", 0, "d-drive/files/x.txt", false},
    {"DATA2", 0, "bbs/Data2", true},
    {"DATA\\", 0, "bbs/DATA", true},
    {"DATA\\.", 0, "bbs/DATA", true},
    {"..", 0, "", true},
    {"", 0, "bbs", true},
    {"D:", 0, "d-drive", true},
    {"\\", 0, "", true},
    {"dorinfo1.def\0junk"sv, 0, "bbs/dorinfo1.def", false},  // DOS paths end at a NUL
    {"\x8e.txt", 0, "bbs/\x8e.TXT", false},
    {"\x84.txt", 2, "bbs/\x84.txt", false},             // a-umlaut is another byte, not a case
    {"NewFile.Txt", 2, "bbs/NewFile.Txt", false},        // a new file takes the name as given
    {"data\\New.DAT", 2, "bbs/DATA/New.DAT", false},
    {"NODIR\\NEW.TXT", 3, "", false},
    {"dorinfo1.def\\X", 3, "", false},                   // a file on the way is no directory
    {"dorinfo1.def\\", 3, "", false},
    {"NODIR\\", 3, "", false},
    {"D:\\NODIR\\..\\FILES\\X.TXT", 3, "", false},
    {"E:\\X.TXT", 15, "", false},
    {"e:", 15, "", false},
};

TEST_F(PathTest, ResolvesRows) {
  // Listed in either order, the host gives the same answers.
  for (bool reverse : {false, true}) {
    testing_support::FaultyFs fs;
    fs.ListInReverseOrder(reverse);
    dos::Paths paths(fs, env, board.Host("bbs"));
    for (const ResolveRow& row : kResolveRows) {
      SCOPED_TRACE("path \"" + std::string(row.dos) + "\"" + (reverse ? " (reversed listing)" : ""));
      dos::Resolved r = paths.Resolve(row.dos);
      EXPECT_EQ(r.error, row.error);
      if (row.error == 0 || row.error == 2) {
        EXPECT_EQ(r.host, board.Host(row.host));
      }
      EXPECT_EQ(r.exists, row.error == 0);
      EXPECT_EQ(r.isDir, row.isDir);
    }
  }
}

TEST_F(PathTest, UnmappedCIsTheHostRoot) {
  env.Unset("DOS_DRIVE_C");
  dos::Paths paths = Make();
  EXPECT_EQ(paths.DriveRoot('c'), "/");
  dos::Resolved r = paths.Resolve("C:" + board.Host("bbs/DORINFO1.DEF"));
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.host, board.Host("bbs/dorinfo1.def"));
  EXPECT_EQ(paths.DriveRoot('E'), "");
}

struct StartRow {
  const char* c;    // DOS_DRIVE_C relative to the board ("-" unmapped)
  const char* d;    // DOS_DRIVE_D ("-" unmapped); may be relative to the start directory
  const char* cwd;  // start directory relative to the board
  char drive;
  const char* dir;  // CurrentDir() after the drive letter and ":\"; "*" = the whole host path
};

const StartRow kStartRows[] = {
    {"", "-", "bbs", 'C', "bbs"},
    {"", "bbs", "bbs/DATA", 'D', "DATA"},       // the longest root holding the start wins
    {"", "bbs/DATA", "bbs/DATA", 'D', ""},
    {"", "../d-drive", "bbs", 'C', "bbs"},       // relative to the start directory
    {"d-drive", "-", "bbs", 'C', "*"},           // no root holds it: C: with the whole host path
    {"-", "-", "bbs", 'C', "*"},
};

TEST_F(PathTest, StartsInTheDriveHoldingTheWorkingDirectory) {
  for (const StartRow& row : kStartRows) {
    SCOPED_TRACE(std::string("C=") + row.c + " D=" + row.d + " cwd=" + row.cwd);
    dos::Environment e;
    if (std::string(row.c) != "-") e.Set("DOS_DRIVE_C", board.Host(row.c));
    if (std::string(row.d) != "-") {
      std::string d = row.d;
      e.Set("DOS_DRIVE_D", d.rfind("..", 0) == 0 ? d : board.Host(d));
    }
    dos::Paths paths(dos::RealHostFs(), e, board.Host(row.cwd));
    EXPECT_EQ(paths.CurrentDrive(), row.drive);
    std::string dir = row.dir;
    if (dir == "*") {
      dir = board.Host(row.cwd).substr(1);
      for (char& ch : dir)
        if (ch == '/') ch = '\\';
    }
    EXPECT_EQ(paths.CurrentDir(), std::string(1, row.drive) + ":\\" + dir);
    // Relative names still reach the files beside the start directory.
    std::string beside = std::string(row.cwd) == "bbs" ? "DORINFO1.DEF" : "USERS.DAT";
    EXPECT_EQ(paths.Resolve(beside).error, 0);
  }
  dos::Environment rel;
  rel.Set("DOS_DRIVE_D", "../d-drive");
  EXPECT_EQ(dos::Paths(dos::RealHostFs(), rel, board.Host("bbs")).DriveRoot('D'), board.Host("d-drive"));
}

TEST_F(PathTest, ChangeDirKeepsOneDirectoryPerDrive) {
  dos::Paths paths = Make();
  EXPECT_EQ(paths.ChangeDir("data"), 0);
  EXPECT_EQ(paths.CurrentDir(), "C:\\bbs\\DATA");  // host names, as stored
  EXPECT_EQ(paths.Resolve("USERS.DAT").host, board.Host("bbs/DATA/users.dat"));

  EXPECT_EQ(paths.ChangeDir("D:\\FILES"), 0);  // a drive in the path changes the drive too
  EXPECT_EQ(paths.CurrentDrive(), 'D');
  EXPECT_EQ(paths.CurrentDir(), "D:\\files");
  EXPECT_EQ(paths.Resolve("X.TXT").host, board.Host("d-drive/files/x.txt"));
  EXPECT_EQ(paths.Resolve("C:USERS.DAT").host, board.Host("bbs/DATA/users.dat"));
  EXPECT_EQ(paths.Resolve("\\FILES").host, board.Host("d-drive/files"));

  EXPECT_EQ(paths.ChangeDir("C:.."), 0);  // C:'s directory changes; D: stays current
  EXPECT_EQ(paths.CurrentDrive(), 'C');
  EXPECT_EQ(paths.CurrentDir(), "C:\\bbs");
  EXPECT_EQ(paths.ChangeDir("d:"), 0);
  EXPECT_EQ(paths.CurrentDir(), "D:\\files");

  EXPECT_EQ(paths.ChangeDir("NOPE"), 3);
  EXPECT_EQ(paths.ChangeDir("X.TXT"), 3);
  EXPECT_EQ(paths.ChangeDir("Q:\\"), 15);
  EXPECT_EQ(paths.CurrentDir(), "D:\\files");
  EXPECT_EQ(paths.ChangeDir("\\"), 0);
  EXPECT_EQ(paths.CurrentDir(), "D:\\");
}

// Lookups held as one operation list a directory once for the names they
// miss, and still never answer with a name that is gone by then; after the
// hold every lookup lists afresh.
TEST_F(PathTest, AHeldLookupListsTheDirectoryOnceAndStatsWhatItFinds) {
  board.Put("bbs/Colors.Clr", "");
  testing_support::FaultyFs fs;
  dos::Paths paths(fs, env, board.Host("bbs"));
  {
    const dos::Paths::Held once(paths);
    EXPECT_EQ(paths.Resolve("PIRAX.CLR").error, 2);
    EXPECT_EQ(paths.Resolve("Other.ANS").error, 2);
    EXPECT_EQ(paths.Resolve("colors.clr").host, board.Host("bbs/Colors.Clr"));
    EXPECT_EQ(fs.Calls(testing_support::FaultyFs::Op::ListDir), 1);
    {
      const dos::Paths::Held inner(paths);  // the outer hold goes on serving
      EXPECT_EQ(paths.Resolve("NONE.TXT").error, 2);
    }
    EXPECT_EQ(paths.Resolve("NONE.ASC").error, 2);
    EXPECT_EQ(fs.Calls(testing_support::FaultyFs::Op::ListDir), 1);
    std::filesystem::remove(board.Host("bbs/Colors.Clr"));
    EXPECT_EQ(paths.Resolve("colors.clr").error, 2);  // listed, but stat'ed and gone
    EXPECT_EQ(paths.Resolve("DATA\\Users.Dat").host, board.Host("bbs/DATA/users.dat"));  // another directory
  }
  const int held = fs.Calls(testing_support::FaultyFs::Op::ListDir);
  board.Put("bbs/pirax.clr", "");
  EXPECT_EQ(paths.Resolve("PIRAX.CLR").host, board.Host("bbs/pirax.clr"));
  EXPECT_EQ(paths.Resolve("Other.ANS").error, 2);
  EXPECT_EQ(fs.Calls(testing_support::FaultyFs::Op::ListDir), held + 2);
}

}  // namespace

// Directory search: byte order, the attribute mask (directories, dot files,
// read-only, special files), FileExists and FileSizeOf.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dos/find.h"
#include "tests/dos/temp_board.h"
#include "tests/support/faulty_fs.h"

namespace {

using dos_test::TempBoard;

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board.Put("ZED.TXT", "zz");
    board.Put("alpha.txt", "alpha");
    board.Put("Beta.TXT", "beta!!");
    board.Put(".hidden.txt", "hidden bytes");
    board.Put("readonly.txt", "ro");
    chmod(board.Host("readonly.txt").c_str(), 0444);
    board.Put("noext", "n");
    board.Put("sub.txt/inner.dat", "inner");
    mkfifo(board.Host("pipe.txt").c_str(), 0644);
  }
  std::vector<std::string> Names(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> names;
    for (const dos::DirEntry& e : dos::FindFiles(paths, pattern, mask)) names.push_back(e.name);
    return names;
  }

  TempBoard board;
  dos::Environment env{std::map<std::string, std::string>{{"DOS_DRIVE_C", board.root()}}};
  dos::Paths paths{dos::RealHostFs(), env, board.root()};
};

using Names = std::vector<std::string>;

struct FindRow {
  const char* pattern;
  uint8_t mask;
  Names names;
};

TEST_F(FindTest, FindsByPatternAndAttributes) {
  const FindRow rows[] = {
      {"*.TXT", 0, {"Beta.TXT", "ZED.TXT", "alpha.txt", "readonly.txt"}},
      {"*.txt", dos::kReadOnly, {"Beta.TXT", "ZED.TXT", "alpha.txt", "readonly.txt"}},
      {"*.TXT", dos::kDirectory, {"Beta.TXT", "ZED.TXT", "alpha.txt", "readonly.txt", "sub.txt"}},
      {"*.TXT", dos::kHidden, {".hidden.txt", "Beta.TXT", "ZED.TXT", "alpha.txt", "readonly.txt"}},
      {"*.TXT", dos::kSystem, {"Beta.TXT", "ZED.TXT", "alpha.txt", "pipe.txt", "readonly.txt"}},
      {"*.*", dos::kAnyFile,
       {".hidden.txt", "Beta.TXT", "ZED.TXT", "alpha.txt", "noext", "pipe.txt", "readonly.txt", "sub.txt"}},
      {"*", 0, {"noext"}},
      {"?ETA.*", 0, {"Beta.TXT"}},
      {"SUB.TXT\\*.*", 0, {"inner.dat"}},
      {"C:\\sub.txt\\INNER.DAT", 0, {"inner.dat"}},
      {"c:*.dat", 0, {}},
      {"NODIR\\*.*", dos::kAnyFile, {}},
      {"SUB.TXT\\", dos::kAnyFile, {}},
      {"Q:*.*", dos::kAnyFile, {}},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(std::string("pattern ") + row.pattern + " mask " + std::to_string(row.mask));
    EXPECT_EQ(Names(row.pattern, row.mask), row.names);
  }
  // Byte order whatever order the directory lists its names in.
  testing_support::FaultyFs reversed;
  reversed.ListInReverseOrder(true);
  dos::Paths rpaths(reversed, env, board.root());
  std::vector<std::string> names;
  for (const dos::DirEntry& e : dos::FindFiles(rpaths, "*.TXT", 0)) names.push_back(e.name);
  EXPECT_EQ(names, rows[0].names);
}

TEST_F(FindTest, GivesAttributesSizesAndHostPaths) {
  std::vector<dos::DirEntry> all = dos::FindFiles(paths, "*.*", dos::kAnyFile);
  auto attrOf = [&](const std::string& name) -> int {
    for (const dos::DirEntry& e : all)
      if (e.name == name) return e.attr;
    return -1;
  };
  EXPECT_EQ(attrOf("alpha.txt"), 0);
  EXPECT_EQ(attrOf("readonly.txt"), dos::kReadOnly);  // no write bit: read-only even for root
  EXPECT_EQ(attrOf(".hidden.txt"), dos::kHidden);
  EXPECT_EQ(attrOf("sub.txt"), dos::kDirectory);
  EXPECT_EQ(attrOf("pipe.txt"), dos::kSystem);
  for (const dos::DirEntry& e : all) {
    EXPECT_EQ(e.host, board.Host(e.name));
    if (e.name == "Beta.TXT") {
      EXPECT_EQ(e.size, 6u);
      EXPECT_GT(e.mtime, 0);
    }
  }
}

TEST_F(FindTest, FileExistsSeesEveryEntry) {
  EXPECT_TRUE(dos::FileExists(paths, "ALPHA.TXT"));
  EXPECT_TRUE(dos::FileExists(paths, "SUB.TXT"));
  EXPECT_TRUE(dos::FileExists(paths, ".HIDDEN.TXT"));
  EXPECT_TRUE(dos::FileExists(paths, "*.DAT") == false);
  EXPECT_TRUE(dos::FileExists(paths, "sub.txt\\*.DAT"));
  EXPECT_FALSE(dos::FileExists(paths, "nothing.here"));
  EXPECT_FALSE(dos::FileExists(paths, ""));

  // Only the first 79 characters are searched for.
  std::string name79 = std::string(75, 'L') + ".TXT";
  board.Put(name79, "x");
  EXPECT_TRUE(dos::FileExists(paths, name79 + "JUNK"));
  EXPECT_TRUE(dos::FindFiles(paths, name79 + "JUNK", dos::kAnyFile).empty());
}

TEST_F(FindTest, FileSizeOfTakesTheFirstNormalFile) {
  EXPECT_EQ(dos::FileSizeOf(paths, "ALPHA.TXT"), 5u);
  EXPECT_EQ(dos::FileSizeOf(paths, "*.TXT"), 6u);  // Beta.TXT comes first in byte order
  EXPECT_EQ(dos::FileSizeOf(paths, ".hidden.txt"), 0u);
  EXPECT_EQ(dos::FileSizeOf(paths, "sub.txt"), 0u);
  EXPECT_EQ(dos::FileSizeOf(paths, "missing"), 0u);
  EXPECT_EQ(dos::FileSizeOf(paths, "READONLY.TXT"), 2u);
}

// A directory whose listing takes many reads of the host's directory still
// gives every name once, and the case-insensitive lookup finds the last.
TEST(FindLargeDirectory, EveryNameOfALongListing) {
  TempBoard board;
  for (int i = 0; i < 600; ++i) board.Put("message-file-number-" + std::to_string(i) + ".txt", "");
  dos::Environment env{std::map<std::string, std::string>{{"DOS_DRIVE_C", board.root()}}};
  dos::Paths paths{dos::RealHostFs(), env, board.root()};
  EXPECT_EQ(dos::FindFiles(paths, "*.TXT", dos::kAnyFile).size(), 600u);
  EXPECT_TRUE(dos::FileExists(paths, "MESSAGE-FILE-NUMBER-599.TXT"));
}

}  // namespace


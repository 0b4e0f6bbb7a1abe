// Directory search: byte order, the attribute mask (directories, dot files,
// read-only, special files), FileExists and FileSizeOf; one listing of a
// directory for several lookups in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/find.h"
#include "platform/dos/path.h"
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

// One listing of a directory answers each lookup in it as Resolve and
// FindAnyNames answer it: the name as written, else the first of its case
// forms in byte order that is there (a link to nothing is not), a pattern's
// names whose stat answers. Whether the listing says what each name is or
// not (a file system without d_type, where every name is looked at).
struct ListingCase {
  const char* what;
  std::function<void(TempBoard&)> lay;  // the directory RA's entries
};

std::vector<ListingCase> ListingCases() {
  auto link = [](TempBoard& b, const std::string& to, const std::string& name) {
    std::filesystem::create_symlink(to, b.Host("RA/" + name));
  };
  auto fifo = [](TempBoard& b, const std::string& name) { mkfifo(b.Host("RA/" + name).c_str(), 0644); };
  return {
      {"capitals only", [](TempBoard& b) { b.Put("RA/USERON.BBS", "u"); }},
      {"as written and capitals", [](TempBoard& b) { b.Put("RA/useron.bbs", "l"), b.Put("RA/USERON.BBS", "u"); }},
      {"two other forms", [](TempBoard& b) { b.Put("RA/uSERON.BBS", "a"), b.Put("RA/Useron.Bbs", "b"); }},
      {"capitals a link to nothing", [=](TempBoard& b) { link(b, "nothing", "USERON.BBS"), b.Put("RA/Useron.bbs", "x"); }},
      {"a link to a file", [=](TempBoard& b) { b.Put("RA/real", "r"), link(b, "real", "USERON.BBS"); }},
      {"a directory", [](TempBoard& b) { b.Put("RA/USERON.BBS/inner", "i"); }},
      {"a FIFO", [=](TempBoard& b) { fifo(b, "useron.bbs"); }},
      {"nothing of that name", [](TempBoard& b) { b.Put("RA/USERON.BAK", "k"); }},
      {"message files of every kind",
       [=](TempBoard& b) {
         b.Put("RA/node01.ra", "1"), b.Put("RA/NODE02.RA", "2"), link(b, "nothing", "node03.ra");
         link(b, "node01.ra", "node04.ra"), b.Put("RA/node05.ra/inner", "5"), fifo(b, "Node06.Ra");
         b.Put("RA/other.ra", "o");
       }},
      {"message files, the first a link to nothing",
       [=](TempBoard& b) { link(b, "nothing", "node01.ra"), b.Put("RA/node02.ra", "2"), b.Put("RA/node03.ra", "3"); }},
  };
}

TEST(DirListing, AnswersAsResolveAndFindAnyNames) {
  for (const ListingCase& c : ListingCases()) {
    for (bool kinds : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (kinds ? "" : ", no kinds listed"));
      TempBoard board;
      board.Put("RA/.keep", "");
      c.lay(board);
      testing_support::FaultyFs fs;
      fs.ListWithoutKinds(!kinds);
      dos::Environment env{std::map<std::string, std::string>{{"DOS_DRIVE_C", board.root()}}};
      dos::Paths paths{fs, env, board.root()};
      dos::DirListing dir;
      ASSERT_TRUE(dir.List(paths, "C:\\RA\\"));
      for (const char* name : {"useron.bbs", "USERON.BBS", "Kestrix.Use"}) {
        const dos::Resolved want = paths.Resolve(std::string("C:\\RA\\") + name), got = dir.Find(name);
        EXPECT_EQ(got.error, want.error) << name;
        EXPECT_EQ(got.exists, want.exists) << name;
        EXPECT_EQ(got.isDir, want.isDir) << name;
        if (want.exists) {
          EXPECT_EQ(got.host, want.host) << name;
        }
      }
      // FindAnyNames as it was: the matches in byte order whose stat answers.
      std::vector<std::string> names, want;
      ASSERT_EQ(fs.ListDir(board.Host("RA"), names), 0);
      std::sort(names.begin(), names.end());
      struct stat st{};
      for (const std::string& n : names)
        if (dos::WildcardMatch("node*.ra", n) && ::stat((board.Host("RA") + "/" + n).c_str(), &st) == 0) want.push_back(n);
      EXPECT_EQ(dir.AnyNames("node*.ra"), want);
      EXPECT_EQ(dos::FindAnyNames(paths, "C:\\RA\\node*.ra"), want);
    }
  }
}

// A directory that may be listed but not searched: no name in it answers
// a stat, so none is found, though the listing says what each one is.
TEST(DirListing, NothingIsFoundInADirectoryThatCannotBeSearched) {
  if (geteuid() == 0) GTEST_SKIP() << "root searches every directory";
  TempBoard board;
  board.Put("RA/node01.ra", "1");
  board.Put("RA/node02.ra", "2");
  chmod(board.Host("RA").c_str(), 0644);
  dos::Environment env{std::map<std::string, std::string>{{"DOS_DRIVE_C", board.root()}}};
  dos::Paths paths{dos::RealHostFs(), env, board.root()};
  dos::DirListing dir;
  ASSERT_TRUE(dir.List(paths, "C:\\RA\\"));
  EXPECT_TRUE(dir.AnyNames("node*.ra").empty());
}

// The real file system answers a directory listed again while unchanged
// from its last listing: whatever changes in it, and however soon, the next
// listing has it. Each change in a directory of its own, both fresh (never
// answered from a listing) and settled (its times two seconds old, the
// listing before the change answered from the one before it).
TEST(ListDirKinds, EveryChangeIsInTheNextListing) {
  using Kind = dos::HostFs::EntryKind;
  struct Change {
    const char* what;
    std::function<void(TempBoard&, const std::string& dir)> make;
  };
  const std::vector<Change> changes = {
      {"a file made", [](TempBoard& b, const std::string& d) { b.Put(d + "/second", "2"); }},
      {"a file removed", [](TempBoard& b, const std::string& d) { std::filesystem::remove(b.Host(d + "/first")); }},
      {"a file renamed",
       [](TempBoard& b, const std::string& d) { std::filesystem::rename(b.Host(d + "/first"), b.Host(d + "/third")); }},
      {"a link made",
       [](TempBoard& b, const std::string& d) { std::filesystem::create_symlink("nothing", b.Host(d + "/link")); }},
      {"a directory made", [](TempBoard& b, const std::string& d) { std::filesystem::create_directory(b.Host(d + "/sub")); }},
      {"a file renamed over another",
       [](TempBoard& b, const std::string& d) {
         b.Put(d + "/x", "x");
         std::filesystem::rename(b.Host(d + "/x"), b.Host(d + "/first"));
       }},
      {"a link put in a file's place",
       [](TempBoard& b, const std::string& d) {
         std::filesystem::remove(b.Host(d + "/first"));
         std::filesystem::create_symlink("nothing", b.Host(d + "/first"));
       }},
      {"the times put back after a change",
       [](TempBoard& b, const std::string& d) {
         struct stat st{};
         ASSERT_EQ(::stat(b.Host(d).c_str(), &st), 0);
         b.Put(d + "/second", "2");
         const struct timespec was[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, b.Host(d).c_str(), was, 0), 0);
       }},
  };
  dos::HostFs& fs = dos::RealHostFs();
  auto listing = [&fs](const std::string& host) {
    std::vector<std::string> names;
    std::vector<Kind> kinds;
    EXPECT_EQ(fs.ListDirKinds(host, names, kinds), 0);
    EXPECT_EQ(names.size(), kinds.size());
    std::map<std::string, Kind> got;
    for (size_t i = 0; i < names.size() && i < kinds.size(); ++i) got[names[i]] = kinds[i];
    return got;
  };
  TempBoard board;
  for (const char* age : {"fresh", "settled"})
    for (size_t i = 0; i < changes.size(); ++i) board.Put(std::string(age) + std::to_string(i) + "/first", "1");
  ::sleep(2);
  for (const char* age : {"settled", "fresh"}) {
    for (size_t i = 0; i < changes.size(); ++i) {
      SCOPED_TRACE(std::string(changes[i].what) + ", " + age);
      const std::string dir = std::string(age) + std::to_string(i);
      if (age[0] == 'f') board.Put(dir + "/new", "n");
      (void)listing(board.Host(dir));
      (void)listing(board.Host(dir));
      changes[i].make(board, dir);
      std::map<std::string, Kind> want;
      for (const auto& e : std::filesystem::directory_iterator(board.Host(dir))) {
        const auto t = e.symlink_status().type();
        want[e.path().filename().string()] = t == std::filesystem::file_type::regular     ? Kind::kFile
                                             : t == std::filesystem::file_type::directory ? Kind::kDirectory
                                             : t == std::filesystem::file_type::symlink   ? Kind::kLink
                                                                                          : Kind::kOther;
      }
      EXPECT_EQ(listing(board.Host(dir)), want);
    }
  }
}

}  // namespace


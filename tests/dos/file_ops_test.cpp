// Whole-file operations: the shared append (one write per entry, so writers
// never interleave), erase, rename and whole reads.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/dos/file.h"
#include "tests/dos/temp_board.h"
#include "tests/support/faulty_fs.h"

namespace {

using testing_support::FaultyFs;
using Names = std::vector<std::string>;
using FileOpsTest = dos_test::BoardTest;

TEST_F(FileOpsTest, AppendWholeCreatesThenAppendsWithOneWrite) {
  FaultyFs counting;
  dos::Paths p(counting, env, board.root());
  const std::string big(100000, 'e');
  ASSERT_EQ(dos::AppendWhole(p, "ERRORS.LOG", "first\r\n"), 0);
  ASSERT_EQ(dos::AppendWhole(p, "errors.log", big), 0);  // the existing file, any case
  EXPECT_EQ(counting.Calls(FaultyFs::Op::Write), 2);
  EXPECT_EQ(board.Get("ERRORS.LOG"), "first\r\n" + big);
  EXPECT_EQ(board.Names(), Names{"ERRORS.LOG"});

  EXPECT_EQ(dos::AppendWhole(p, "NODIR\\X.LOG", "x"), 3);
  EXPECT_EQ(dos::AppendWhole(p, "Q:X.LOG", "x"), 15);
  board.Dir("DIR");
  EXPECT_EQ(dos::AppendWhole(p, "DIR", "x"), 5);
}

TEST_F(FileOpsTest, AppendWholeNeverFinishesAShortWrite) {
  FaultyFs faulty;
  dos::Paths p(faulty, env, board.root());
  faulty.ShortWriteNth(1, 3);
  EXPECT_EQ(dos::AppendWhole(p, "LOG", "entry\r\n"), 101);
  EXPECT_EQ(faulty.Calls(FaultyFs::Op::Write), 1);
  faulty.FailNth(FaultyFs::Op::Write, 1, EIO);
  EXPECT_EQ(dos::AppendWhole(p, "LOG", "entry\r\n"), 160);
  faulty.FailNth(FaultyFs::Op::Open, 1, ENOSPC);
  EXPECT_EQ(dos::AppendWhole(p, "LOG2", "entry\r\n"), 101);
}

TEST_F(FileOpsTest, ConcurrentAppendsKeepEntriesWhole) {
  constexpr int kWriters = 4, kEntries = 200, kSize = 3000;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      dos::Paths p(dos::RealHostFs(), env, board.root());
      const std::string entry = std::string(kSize - 2, static_cast<char>('A' + w)) + "\r\n";
      for (int i = 0; i < kEntries; ++i) ASSERT_EQ(dos::AppendWhole(p, "SHARED.LOG", entry), 0);
    });
  for (std::thread& t : writers) t.join();
  const std::string all = board.Get("SHARED.LOG");
  ASSERT_EQ(all.size(), static_cast<size_t>(kWriters * kEntries * kSize));
  for (size_t at = 0; at < all.size(); at += kSize) {
    const std::string entry = all.substr(at, kSize);
    ASSERT_EQ(entry, std::string(kSize - 2, entry[0]) + "\r\n") << "entry at " << at;
  }
}

TEST_F(FileOpsTest, EraseFile) {
  board.Put("msg.txt", "x");
  board.Put("locked.txt", "x");
  chmod(board.Host("locked.txt").c_str(), 0444);
  board.Dir("DIR");
  EXPECT_EQ(dos::EraseFile(paths, "MSG.TXT"), 0);
  EXPECT_FALSE(board.Has("msg.txt"));
  EXPECT_EQ(dos::EraseFile(paths, "MSG.TXT"), 2);
  EXPECT_EQ(dos::EraseFile(paths, "NODIR\\MSG.TXT"), 3);
  EXPECT_EQ(dos::EraseFile(paths, "DIR"), 5);
  EXPECT_EQ(dos::EraseFile(paths, "LOCKED.TXT"), 5);  // DOS erases no read-only file
  EXPECT_TRUE(board.Has("locked.txt"));
  EXPECT_EQ(dos::EraseFile(paths, "Q:MSG.TXT"), 15);
}

// The files of a shared directory: a link or a FIFO under the name is
// refused (5) by the append, the erase and the shared open, told once per
// name to the paths' listener, and left as it was with its target untouched.
TEST_F(FileOpsTest, LinksAndFifosInASharedDirectoryAreRefused) {
  board.Put("target.txt", "keep");
  ASSERT_EQ(::symlink(board.Host("target.txt").c_str(), board.Host("link.log").c_str()), 0);
  ASSERT_EQ(::mkfifo(board.Host("fifo.log").c_str(), 0600), 0);
  std::vector<std::string> refused;
  paths.onRefused = [&refused](const std::string& host) { refused.push_back(host); };
  for (const char* name : {"LINK.LOG", "FIFO.LOG"}) {
    SCOPED_TRACE(name);
    refused.clear();
    EXPECT_EQ(dos::AppendWhole(paths, name, "entry\r\n"), 5);
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_EQ(dos::EraseFile(paths, name), 5);
    dos::TypedFile t(paths);
    EXPECT_EQ(t.Rewrite(name, 4), 5);
  }
  paths.onRefused = nullptr;
  EXPECT_EQ(board.Get("target.txt"), "keep");
  struct stat st{};
  EXPECT_EQ(::lstat(board.Host("link.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(::lstat(board.Host("fifo.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(FileOpsTest, RenameFile) {
  board.Put("a.txt", "a");
  board.Put("b.txt", "b");
  board.Dir("SUB");
  EXPECT_EQ(dos::RenameFile(paths, "A.TXT", "B.TXT"), 5);  // never over an existing file
  EXPECT_EQ(dos::RenameFile(paths, "A.TXT", "SUB"), 5);
  EXPECT_EQ(dos::RenameFile(paths, "NONE.TXT", "C.TXT"), 2);
  EXPECT_EQ(dos::RenameFile(paths, "A.TXT", "NODIR\\C.TXT"), 3);
  EXPECT_EQ(dos::RenameFile(paths, "A.TXT", "Q:C.TXT"), 15);
  EXPECT_EQ(board.Names(), (Names{"SUB", "a.txt", "b.txt"}));

  EXPECT_EQ(dos::RenameFile(paths, "a.txt", "A.TXT"), 0);  // a change of case alone
  EXPECT_EQ(dos::RenameFile(paths, "b.txt", "sub\\Moved.Txt"), 0);
  EXPECT_EQ(board.Names(), (Names{"A.TXT", "SUB"}));
  EXPECT_EQ(board.Get("SUB/Moved.Txt"), "b");
  EXPECT_EQ(dos::RenameFile(paths, "A.TXT", "a.txt"), 0);
  EXPECT_EQ(dos::RenameFile(paths, "a.txt", "a.txt"), 0);
  EXPECT_EQ(board.Get("a.txt"), "a");

  env.Set("DOS_DRIVE_D", board.Host("SUB"));
  dos::Paths two(dos::RealHostFs(), env, board.root());
  EXPECT_EQ(dos::RenameFile(two, "a.txt", "D:\\C.TXT"), 17);  // DOS error 17: not the same device
}

TEST_F(FileOpsTest, ReadWholeFile) {
  board.Put("cfg.dat", std::string("\x00\x01\xff", 3) + std::string(70000, 'z'));
  std::string bytes = "stale";
  ASSERT_EQ(dos::ReadWholeFile(paths, "CFG.DAT", bytes), 0);
  EXPECT_EQ(bytes.size(), 70003u);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x00\x01\xff", 3));
  ASSERT_EQ(dos::ReadWholeFile(paths, "CFG.DAT", bytes, 2), 0);
  EXPECT_EQ(bytes, std::string("\x00\x01", 2));
  EXPECT_EQ(dos::ReadWholeFile(paths, "NONE.DAT", bytes), 2);
  EXPECT_EQ(bytes, "");
}

}  // namespace

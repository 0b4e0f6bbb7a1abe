// Atomic replace of a text file: readers see the old file until a successful
// Close; every failure leaves it intact and no temporary behind; a target the
// direct create could not open fails at Rewrite with the direct create's error.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "tests/dos/temp_board.h"
#include "tests/support/faulty_fs.h"

namespace {

using dos::Replace;
using testing_support::FaultyFs;
using Names = std::vector<std::string>;

class AtomicTest : public dos_test::BoardTest {
 protected:
  void SetUp() override { board.Put("online.ans", "old message\r\n"); }
  // Entries other than the ones the test made: a temporary left behind shows here.
  Names Leftovers() {
    Names extra;
    for (const std::string& n : board.Names())
      if (n != "online.ans" && n != "DIR") extra.push_back(n);
    return extra;
  }
  FaultyFs faulty;
  dos::Paths faultyPaths{faulty, env, board.root()};
};

TEST_F(AtomicTest, ReadersSeeTheOldFileUntilClose) {
  dos::TextFile f(paths);
  ASSERT_EQ(f.Rewrite("ONLINE.ANS", Replace::Atomic), 0);
  ASSERT_EQ(f.WriteLine(std::string(10000, 'n')), 0);  // past the buffer: bytes reach the disk
  EXPECT_EQ(board.Get("online.ans"), "old message\r\n");
  Names temp = Leftovers();
  ASSERT_EQ(temp.size(), 1u);
  EXPECT_EQ(temp[0].rfind(".pirax-", 0), 0u) << temp[0];  // hidden, beside the target
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("online.ans"), std::string(10000, 'n') + "\r\n");
  EXPECT_EQ(Leftovers(), Names{});  // and no ONLINE.ANS beside online.ans
}

TEST_F(AtomicTest, NewFileTakesTheNameAsGiven) {
  dos::TextFile f(paths);
  ASSERT_EQ(f.Rewrite("Node2.Ans", Replace::Atomic), 0);
  ASSERT_EQ(f.Write("hi"), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("Node2.Ans"), "hi");
  EXPECT_EQ(board.Mode("Node2.Ans"), dos_test::NewFileMode());
  EXPECT_EQ(Leftovers(), Names{"Node2.Ans"});
}

TEST_F(AtomicTest, KeepsTheOldPermissionBits) {
  chmod(board.Host("online.ans").c_str(), 0640);
  dos::TextFile f(paths);
  ASSERT_EQ(f.Rewrite("online.ans", Replace::Atomic), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Mode("online.ans"), 0640u);
}

TEST_F(AtomicTest, WriterDestroyedWithoutCloseLeavesTheOldFile) {
  {
    dos::TextFile f(paths);
    ASSERT_EQ(f.Rewrite("ONLINE.ANS", Replace::Atomic), 0);
    ASSERT_EQ(f.WriteLine(std::string(10000, 'n')), 0);
  }
  EXPECT_EQ(board.Get("online.ans"), "old message\r\n");
  EXPECT_EQ(Leftovers(), Names{});
}

TEST_F(AtomicTest, FailedWritesOrRenameLeaveTheOldFile) {
  struct Row { const char* what; FaultyFs::Op op; int err; int close; };
  const Row rows[] = {
      {"disk full", FaultyFs::Op::Write, ENOSPC, 101},
      {"quota", FaultyFs::Op::Write, EDQUOT, 101},
      {"write fault", FaultyFs::Op::Write, EIO, 160},
      {"close fault", FaultyFs::Op::Close, EIO, 160},
      {"rename refused", FaultyFs::Op::Rename, EACCES, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    faulty.Clear();
    dos::TextFile f(faultyPaths);
    ASSERT_EQ(f.Rewrite("ONLINE.ANS", Replace::Atomic), 0);
    faulty.FailNth(row.op, 1, row.err);
    ASSERT_EQ(f.WriteLine("new message"), 0);  // still in the buffer
    EXPECT_EQ(f.Close(), row.close);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(board.Get("online.ans"), "old message\r\n");
    EXPECT_EQ(Leftovers(), Names{});
  }
}

TEST_F(AtomicTest, FailsAtRewriteAsTheDirectCreateWould) {
  board.Dir("DIR");
  // Errors opening the target itself, injected so they hold for root too.
  struct Row { const char* what; int err; int dos; };
  const Row rows[] = {
      {"read-only file", EACCES, 5},
      {"not permitted", EPERM, 5},
      {"read-only file system", EROFS, 150},
      {"busy", ETXTBSY, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (Replace how : {Replace::InPlace, Replace::Atomic}) {
      faulty.Clear();
      faulty.FailFrom(FaultyFs::Op::Open, 1, row.err, "/online.ans");
      dos::TextFile f(faultyPaths);
      EXPECT_EQ(f.Rewrite("ONLINE.ANS", how), row.dos);
      EXPECT_FALSE(f.IsOpen());
      EXPECT_EQ(board.Get("online.ans"), "old message\r\n");
      EXPECT_EQ(Leftovers(), Names{});
    }
  }
  for (Replace how : {Replace::InPlace, Replace::Atomic}) {
    dos::TextFile f(paths);
    EXPECT_EQ(f.Rewrite("NODIR\\ONLINE.ANS", how), 3);
    EXPECT_EQ(f.Rewrite("DIR", how), 5);
    EXPECT_EQ(f.Rewrite("Q:\\ONLINE.ANS", how), 15);
  }
  EXPECT_EQ(Leftovers(), Names{});
}

TEST_F(AtomicTest, ReadOnlyTargetForAnOrdinaryUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes a read-only file; the injected rows cover it";
  chmod(board.Host("online.ans").c_str(), 0444);
  for (Replace how : {Replace::InPlace, Replace::Atomic}) {
    dos::TextFile f(paths);
    EXPECT_EQ(f.Rewrite("ONLINE.ANS", how), 5);
  }
  EXPECT_EQ(board.Get("online.ans"), "old message\r\n");
  EXPECT_EQ(Leftovers(), Names{});
}

TEST_F(AtomicTest, TwoWritersAtOnceUseTheirOwnTemporaries) {
  dos::TextFile a(paths), b(paths);
  ASSERT_EQ(a.Rewrite("online.ans", Replace::Atomic), 0);
  ASSERT_EQ(b.Rewrite("other.ans", Replace::Atomic), 0);
  ASSERT_EQ(a.Write("A"), 0);
  ASSERT_EQ(b.Write("B"), 0);
  ASSERT_EQ(b.Close(), 0);
  ASSERT_EQ(a.Close(), 0);
  EXPECT_EQ(board.Get("online.ans"), "A");
  EXPECT_EQ(board.Get("other.ans"), "B");
  EXPECT_EQ(Leftovers(), Names{"other.ans"});
}

}  // namespace

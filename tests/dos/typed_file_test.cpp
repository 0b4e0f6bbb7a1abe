// Typed record files: short records give 100, RecordCount, Seek, open modes
// and their errors, and writing through a case-insensitive match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "tests/dos/temp_board.h"

namespace {

using TypedFileTest = dos_test::BoardTest;

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST_F(TypedFileTest, ShortLastRecordGives100) {
  // A 219-byte config read as a 220-byte record: the bytes there are kept.
  board.Put("pirax02.cfg", std::string(219, 'c'));
  dos::TypedFile f(paths);
  ASSERT_EQ(f.Reset("PIRAX02.CFG", 220), 0);
  EXPECT_EQ(f.RecordCount(), 0u);
  std::vector<uint8_t> rec(220, 0xEE);
  EXPECT_EQ(f.Read(rec.data()), 100);
  EXPECT_EQ(Bytes(rec), std::string(219, 'c') + "\xEE");
  EXPECT_EQ(f.Close(), 0);
}

TEST_F(TypedFileTest, WritesSeeksAndCountsRecords) {
  dos::TypedFile f(paths);
  ASSERT_EQ(f.Rewrite("USERS.DAT", 4), 0);
  for (const char* r : {"AAAA", "BBBB", "CCCC"}) ASSERT_EQ(f.Write(reinterpret_cast<const uint8_t*>(r)), 0);
  EXPECT_EQ(f.RecordCount(), 3u);
  std::vector<uint8_t> rec(4);
  ASSERT_EQ(f.Seek(1), 0);
  ASSERT_EQ(f.Read(rec.data()), 0);
  EXPECT_EQ(Bytes(rec), "BBBB");
  ASSERT_EQ(f.Seek(1), 0);
  ASSERT_EQ(f.Write(reinterpret_cast<const uint8_t*>("bbbb")), 0);
  ASSERT_EQ(f.Seek(3), 0);
  EXPECT_EQ(f.Read(rec.data()), 100);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("USERS.DAT"), "AAAAbbbbCCCC");
  EXPECT_EQ(board.Mode("USERS.DAT"), dos_test::NewFileMode());

  // A partial record at the end does not count.
  board.Put("USERS.DAT", "AAAAbbbbCC");
  ASSERT_EQ(f.ResetReadOnly("users.dat", 4), 0);
  EXPECT_EQ(f.RecordCount(), 2u);
  EXPECT_EQ(f.Write(reinterpret_cast<const uint8_t*>("XXXX")), 5);  // a read-only handle
  EXPECT_EQ(f.Close(), 0);
}

TEST_F(TypedFileTest, WritesTheFileAnExistingNameMatches) {
  board.Put("users.dat", "old contents");
  dos::TypedFile f(paths);
  ASSERT_EQ(f.Rewrite("USERS.DAT", 2), 0);  // truncates users.dat; makes no USERS.DAT
  ASSERT_EQ(f.Write(reinterpret_cast<const uint8_t*>("hi")), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Names(), (std::vector<std::string>{"users.dat"}));
  EXPECT_EQ(board.Get("users.dat"), "hi");

  ASSERT_EQ(f.Rewrite("NewFile.Dat", 2), 0);  // a new file takes the name as given
  ASSERT_EQ(f.Close(), 0);
  EXPECT_TRUE(board.Has("NewFile.Dat"));
}

TEST_F(TypedFileTest, OpenErrorsAndClosedFiles) {
  board.Dir("DIR");
  struct Row { const char* name; int reset; int rewrite; };
  const Row rows[] = {
      {"MISSING.DAT", 2, 0},
      {"NODIR\\X.DAT", 3, 3},
      {"DIR", 5, 5},
      {"E:\\X.DAT", 15, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dos::TypedFile f(paths);
    EXPECT_EQ(f.Reset(row.name, 8), row.reset);
    EXPECT_EQ(f.ResetReadOnly(row.name, 8), row.reset);
    EXPECT_EQ(f.Rewrite(row.name, 8), row.rewrite);
    EXPECT_EQ(f.IsOpen(), row.rewrite == 0);
  }

  dos::TypedFile f(paths);
  uint8_t rec[8] = {};
  EXPECT_EQ(f.Read(rec), 103);  // run-time error 103: file not open
  EXPECT_EQ(f.Write(rec), 103);
  EXPECT_EQ(f.Seek(0), 103);
  EXPECT_EQ(f.Close(), 103);
  EXPECT_EQ(f.RecordCount(), 0u);
  ASSERT_EQ(f.Rewrite("X.DAT", 8), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), 103);
}

}  // namespace

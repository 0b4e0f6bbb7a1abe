// Host failures become the DOS / run-time numbers a DOS program saw: the
// errno table, and the same numbers coming out of real file operations when
// a HostFs call is made to fail.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/dos/file.h"
#include "tests/dos/temp_board.h"
#include "tests/support/faulty_fs.h"

namespace {

using testing_support::FaultyFs;

TEST(DosErrorFromErrno, MapsTheTable) {
  struct Row { int err; int reading; int writing; };
  const Row rows[] = {
      {0, 0, 0},           {ENOENT, 2, 2},      {ENOTDIR, 3, 3},     {EMFILE, 4, 4},
      {ENFILE, 4, 4},      {EACCES, 5, 5},      {EPERM, 5, 5},       {EISDIR, 5, 5},
      {EBADF, 6, 6},       {ENOSPC, 101, 101},  {EDQUOT, 101, 101},  {EROFS, 150, 150},
      {EIO, 161, 160},     {-EIO, 161, 160},    {EXDEV, 17, 17},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos::DosErrorFromErrno(row.err, false), row.reading) << "errno " << row.err;
    EXPECT_EQ(dos::DosErrorFromErrno(row.err, true), row.writing) << "errno " << row.err;
  }
}

class FaultTest : public dos_test::BoardTest {
 protected:
  FaultyFs faulty;
  dos::Paths fpaths{faulty, env, board.root()};
};

TEST_F(FaultTest, OpenFailures) {
  board.Put("users.dat", "12345678");
  struct Row { int err; int dos; };
  const Row rows[] = {{EACCES, 5}, {EPERM, 5}, {EMFILE, 4}, {ENFILE, 4}, {EROFS, 150}, {EIO, 161}};
  for (const Row& row : rows) {
    SCOPED_TRACE("errno " + std::to_string(row.err));
    faulty.Clear();
    faulty.FailNth(FaultyFs::Op::Open, 1, row.err);
    dos::TypedFile f(fpaths);
    EXPECT_EQ(f.ResetReadOnly("USERS.DAT", 8), row.dos);
    EXPECT_FALSE(f.IsOpen());
  }
}

TEST_F(FaultTest, TypedFileReadAndWriteFaults) {
  board.Put("users.dat", "12345678");
  struct Row { FaultyFs::Op op; int err; int dos; };
  const Row rows[] = {
      {FaultyFs::Op::Read, EIO, 161},   {FaultyFs::Op::Write, EIO, 160},
      {FaultyFs::Op::Write, ENOSPC, 101}, {FaultyFs::Op::Write, EDQUOT, 101},
      {FaultyFs::Op::Write, EACCES, 5}, {FaultyFs::Op::Seek, EIO, 161},
      {FaultyFs::Op::Close, EIO, 160},
  };
  uint8_t rec[4] = {'a', 'b', 'c', 'd'};
  for (const Row& row : rows) {
    SCOPED_TRACE("errno " + std::to_string(row.err));
    faulty.Clear();
    dos::TypedFile f(fpaths);
    ASSERT_EQ(f.Reset("USERS.DAT", 4), 0);
    faulty.FailNth(row.op, 1, row.err);
    int got = row.op == FaultyFs::Op::Read    ? f.Read(rec)
              : row.op == FaultyFs::Op::Write ? f.Write(rec)
              : row.op == FaultyFs::Op::Seek  ? f.Seek(1)
                                              : f.Close();
    EXPECT_EQ(got, row.dos);
  }
}

TEST_F(FaultTest, SizeThatCannotBeReadIsAnError) {
  board.Put("users.dat", "12345678");
  dos::TypedFile f(fpaths);
  ASSERT_EQ(f.Reset("USERS.DAT", 4), 0);
  uint32_t records = 99;
  ASSERT_EQ(f.Size(records), 0);
  EXPECT_EQ(records, 2u);
  faulty.FailNth(FaultyFs::Op::Fstat, 1, EIO);
  EXPECT_EQ(f.Size(records), 161);
  EXPECT_EQ(records, 0u);
  faulty.FailNth(FaultyFs::Op::Fstat, 1, EIO);
  EXPECT_EQ(f.RecordCount(), 0u);  // the readers that only count take it as empty
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Size(records), 103);
}

// A full disk takes part of an entry: what it took is cut off again, so the
// shared file never holds half an entry.
TEST_F(FaultTest, ShortAppendIsTakenBack) {
  for (size_t took : {size_t{0}, size_t{4}}) {
    SCOPED_TRACE(took);
    board.Put("shared.log", "first entry\r\n");
    faulty.Clear();
    faulty.ShortWriteNth(1, took);
    EXPECT_EQ(dos::AppendWhole(fpaths, "SHARED.LOG", "second entry\r\n"), 101);
    EXPECT_EQ(board.Get("shared.log"), "first entry\r\n");
  }
}

// Another node's entry that came after the short write is not cut: the
// half entry stays rather than a whole one of someone else going.
class OtherWriterAfterShortWrite final : public dos::HostFs {
 public:
  OtherWriterAfterShortWrite(dos::HostFs& inner, std::string path) : inner_(inner), path_(std::move(path)) {}
  int Open(const std::string& p, int f, mode_t m) override { return inner_.Open(p, f, m); }
  ssize_t Read(int fd, void* b, size_t n) override { return inner_.Read(fd, b, n); }
  ssize_t Write(int fd, const void* b, size_t n) override {
    ssize_t r = inner_.Write(fd, b, n / 2);
    int other = inner_.Open(path_, O_WRONLY | O_APPEND, 0);
    (void)inner_.Write(other, "other\r\n", 7);
    (void)inner_.Close(other);
    return r;
  }
  off_t Seek(int fd, off_t o, int w) override { return inner_.Seek(fd, o, w); }
  int Close(int fd) override { return inner_.Close(fd); }
  int Fsync(int fd) override { return inner_.Fsync(fd); }
  int Stat(const std::string& p, struct stat* st) override { return inner_.Stat(p, st); }
  int Fstat(int fd, struct stat* st) override { return inner_.Fstat(fd, st); }
  int Rename(const std::string& a, const std::string& b) override { return inner_.Rename(a, b); }
  int Unlink(const std::string& p) override { return inner_.Unlink(p); }
  int Access(const std::string& p, int m) override { return inner_.Access(p, m); }
  int ListDir(const std::string& p, std::vector<std::string>& n) override { return inner_.ListDir(p, n); }

 private:
  dos::HostFs& inner_;
  std::string path_;
};

TEST_F(FaultTest, ShortAppendNeverCutsAnotherWritersEntry) {
  board.Put("shared.log", "first\r\n");
  OtherWriterAfterShortWrite fs(dos::RealHostFs(), board.Host("shared.log"));
  dos::Paths p(fs, env, board.root());
  EXPECT_EQ(dos::AppendWhole(p, "SHARED.LOG", "mine!\r\n"), 101);
  EXPECT_EQ(board.Get("shared.log"), "first\r\nmin" "other\r\n");
}

TEST_F(FaultTest, ShortWritesAreFinished) {
  dos::TypedFile f(fpaths);
  ASSERT_EQ(f.Rewrite("USERS.DAT", 8), 0);
  faulty.ShortWriteNth(1, 3);
  ASSERT_EQ(f.Write(reinterpret_cast<const uint8_t*>("ABCDEFGH")), 0);
  EXPECT_EQ(faulty.Calls(FaultyFs::Op::Write), 2);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("USERS.DAT"), "ABCDEFGH");
}

TEST_F(FaultTest, TextReadFaultIsReportedOnce) {
  board.Put("text.txt", "one\r\ntwo\r\n");
  dos::TextFile f(fpaths);
  f.SetBufferSize(5);
  ASSERT_EQ(f.Reset("TEXT.TXT"), 0);
  std::string line;
  ASSERT_EQ(f.ReadLine(line), 0);
  EXPECT_EQ(line, "one");
  faulty.FailFrom(FaultyFs::Op::Read, 1, EIO);
  EXPECT_FALSE(f.Eof());             // the failure waits for ReadLine to report it
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLine(line), 161);
  EXPECT_TRUE(f.Eof());              // so a reading loop ends
  EXPECT_EQ(f.Close(), 0);
}

TEST_F(FaultTest, TextWriteFaultReportedByWriteAndClose) {
  struct Row { int err; int dos; };
  for (const Row& row : {Row{ENOSPC, 101}, Row{EIO, 160}, Row{EDQUOT, 101}}) {
    SCOPED_TRACE("errno " + std::to_string(row.err));
    faulty.Clear();
    dos::TextFile f(fpaths);
    f.SetBufferSize(8);
    ASSERT_EQ(f.Rewrite("OUT.TXT"), 0);
    ASSERT_EQ(f.Write("1234"), 0);
    faulty.FailNth(FaultyFs::Op::Write, 1, row.err);
    EXPECT_EQ(f.Write("56789"), row.dos);  // this one fills the buffer
    EXPECT_EQ(f.WriteLine("more"), row.dos);
    EXPECT_EQ(f.Close(), row.dos);
    EXPECT_FALSE(f.IsOpen());
  }
}

// A name that is there but cannot be looked up is a failed disk, not a
// missing file: the create or open ends with the device's error.
TEST_F(FaultTest, LookupFailuresAreTheDevicesErrors) {
  board.Put("exact.txt", "x");
  struct Row { FaultyFs::Op op; int nth; int err; const char* name; int dos; };
  const Row rows[] = {
      {FaultyFs::Op::Stat, 1, EIO, "exact.txt", 161},   {FaultyFs::Op::Stat, 1, EACCES, "exact.txt", 5},
      {FaultyFs::Op::Stat, 1, ENOSPC, "NEW.TXT", 101},  {FaultyFs::Op::ListDir, 1, EIO, "EXACT.TXT", 161},
      {FaultyFs::Op::Stat, 2, EIO, "EXACT.TXT", 161},   // the case-insensitive match
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " errno " + std::to_string(row.err));
    faulty.Clear();
    faulty.FailNth(row.op, row.nth, row.err);
    EXPECT_EQ(fpaths.Resolve(row.name).error, row.dos);
  }
  faulty.Clear();
  faulty.FailNth(FaultyFs::Op::Stat, 1, EIO);
  dos::TextFile f(fpaths);
  EXPECT_EQ(f.Rewrite("EXACT.TXT", dos::Replace::Atomic), 161);
  EXPECT_EQ(board.Get("exact.txt"), "x");
}

// A directory that can be entered but not listed still gives a name as
// written, and the name in capitals (tried before any listing); any other
// case form needs the listing.
TEST_F(FaultTest, ListingFailureLeavesExactAndCapitalNames) {
  board.Put("exact.txt", "x");
  board.Put("UPPER.TXT", "x");
  board.Put("Mixed.Txt", "x");
  faulty.FailFrom(FaultyFs::Op::ListDir, 1, EACCES);
  struct Row { const char* name; int error; const char* host; };
  const Row rows[] = {
      {"exact.txt", 0, "exact.txt"}, {"EXACT.TXT", 2, nullptr}, {"upper.txt", 0, "UPPER.TXT"},
      {"Upper.Txt", 0, "UPPER.TXT"}, {"mixed.txt", 2, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dos::Resolved r = fpaths.Resolve(row.name);
    EXPECT_EQ(r.error, row.error);
    if (row.host) {
      EXPECT_EQ(r.host, board.Host(row.host));
    }
  }
}

// A disk that fails on the capital form's look-up is a failed disk too.
TEST_F(FaultTest, CapitalFormLookupFailureIsTheDevicesError) {
  board.Put("UPPER.TXT", "x");
  faulty.FailNth(FaultyFs::Op::Stat, 2, EIO);
  EXPECT_EQ(fpaths.Resolve("upper.txt").error, 161);
}

}  // namespace

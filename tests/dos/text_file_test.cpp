// Text files: line ends (CR LF, LF, a lone CR kept), a last line without an
// end, long lines cut, binary bytes, at every buffer size; writing, append
// and the errors of the wrong direction.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "tests/dos/temp_board.h"

namespace {

using namespace std::literals;
using Lines = std::vector<std::string>;
using TextFileTest = dos_test::BoardTest;

struct ReadRow {
  std::string bytes;
  size_t maxLen;
  Lines lines;
};

const ReadRow kReadRows[] = {
    {"one\r\ntwo\r\n", 255, {"one", "two"}},
    {"one\ntwo\n", 255, {"one", "two"}},
    {"one\r\ntwo", 255, {"one", "two"}},      // a last line without its end
    {"a\rb\r\n", 255, {"a\rb"}},              // a CR alone is a byte of the line
    {"a\r\r\nb", 255, {"a\r", "b"}},
    {"end\r", 255, {"end\r"}},
    {"", 255, {}},
    {"\r\n", 255, {""}},
    {"\n\n", 255, {"", ""}},
    {"abcdef\r\nxy\r\n", 3, {"abc", "xy"}},   // the rest of a long line is dropped
    {"abc\r\n", 3, {"abc"}},
    {"ab\r\r\r\n", 3, {"ab\r"}},
    {"\x00\x1a\xff\xb0\x8e\r\n\x1b[0m"s, 255, {"\x00\x1a\xff\xb0\x8e"s, "\x1b[0m"}},
    {std::string(1000, 'x') + "\r\nnext", 255, {std::string(255, 'x'), "next"}},
};

TEST_F(TextFileTest, ReadsLinesAtEveryBufferSize) {
  for (size_t bufSize : {1, 2, 3, 7, 4096}) {
    for (const ReadRow& row : kReadRows) {
      SCOPED_TRACE("buffer " + std::to_string(bufSize) + ", bytes \"" + row.bytes.substr(0, 20) + "\"");
      board.Put("text.txt", row.bytes);
      dos::TextFile f(paths);
      f.SetBufferSize(bufSize);
      ASSERT_EQ(f.Reset("TEXT.TXT"), 0);
      Lines got;
      while (!f.Eof() && got.size() < 10) {
        std::string line;
        ASSERT_EQ(f.ReadLine(line, row.maxLen), 0);
        got.push_back(line);
      }
      EXPECT_EQ(got, row.lines);
      std::string line = "stale";
      EXPECT_EQ(f.ReadLine(line), 0);  // past the end: an empty line
      EXPECT_EQ(line, "");
      EXPECT_EQ(f.Close(), 0);
    }
  }
}

// What is read ahead (blocks of 8) for a reader that takes lines of up to
// longest bytes itself: a short cut line is read on; a rest that already
// holds such a line is not, so a file with no line ends is never gathered
// whole into the buffer.
TEST_F(TextFileTest, BufferedReadsOnOnlyForACutShortLine) {
  struct Row {
    std::string bytes;
    size_t longest;
    std::vector<size_t> skips;  // taken with Skip, each followed by a look
    std::string ahead;
  };
  const Row rows[] = {
      {"abc\r\ndefgh\r\nij", 10, {}, "abc\r\ndef"},        // the first block
      {"abc\r\ndefgh\r\nij", 10, {5}, "defgh\r\nij"},      // a cut line read on
      {std::string(64, 'x'), 4, {2, 2}, "xxxx"},              // long enough: no read
      {std::string(64, 'x'), 4, {2, 2, 2}, "xxxxxxxxxx"},     // short: one block more
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes.substr(0, 20) + " after " + std::to_string(row.skips.size()) + " skips");
    board.Put("text.txt", row.bytes);
    dos::TextFile f(paths);
    f.SetBufferSize(8);
    ASSERT_EQ(f.Reset("TEXT.TXT"), 0);
    std::string_view ahead = f.Buffered(row.longest);
    for (size_t n : row.skips) {
      f.Skip(n);
      ahead = f.Buffered(row.longest);
    }
    EXPECT_EQ(std::string(ahead), row.ahead);
    EXPECT_EQ(f.Close(), 0);
  }
}

TEST_F(TextFileTest, WritesLinesWithCrLf) {
  dos::TextFile f(paths);
  f.SetBufferSize(4);
  ASSERT_EQ(f.Rewrite("OUT.TXT"), 0);
  ASSERT_EQ(f.WriteLine("first"), 0);
  ASSERT_EQ(f.Write("\x00\xff\r"s), 0);
  ASSERT_EQ(f.WriteLine(""), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("OUT.TXT"), "first\r\n\x00\xff\r\r\n"s);

  ASSERT_EQ(f.Append("out.txt"), 0);
  ASSERT_EQ(f.WriteLine("more"), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("OUT.TXT"), "first\r\n\x00\xff\r\r\nmore\r\n"s);
  EXPECT_EQ(board.Names(), Lines{"OUT.TXT"});

  ASSERT_EQ(f.Rewrite("Out.Txt"), 0);  // in place: the old bytes go
  ASSERT_EQ(f.Write("x"), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(board.Get("OUT.TXT"), "x");
}

TEST_F(TextFileTest, DestroyedWriterStillFlushes) {
  {
    dos::TextFile f(paths);
    ASSERT_EQ(f.Rewrite("LOG.TXT"), 0);
    ASSERT_EQ(f.WriteLine("kept"), 0);
  }
  EXPECT_EQ(board.Get("LOG.TXT"), "kept\r\n");
}

// Reads are sized by what the file held when it was opened; whatever is
// added after the open is still read, at every buffer size.
TEST_F(TextFileTest, ReadsOnPastTheSizeItWasOpenedAt) {
  for (size_t bufSize : {size_t{2}, size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE("buffer " + std::to_string(bufSize));
    board.Put("GROW.TXT", "first\r\n");
    dos::TextFile f(paths);
    f.SetBufferSize(bufSize, 4 * bufSize);
    ASSERT_EQ(f.Reset("GROW.TXT"), 0);
    std::string line;
    ASSERT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, "first");
    const std::string more = std::string(9000, 'x') + "\r\nlast\r\n";
    board.Put("GROW.TXT", "first\r\n" + more);
    ASSERT_EQ(f.ReadLine(line, 10000), 0);
    EXPECT_EQ(line, std::string(9000, 'x'));
    ASSERT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, "last");
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Close(), 0);
  }
}

// A name is opened as written when it is there, else in the case form a
// lookup finds, with the answers of a lookup for what is no file.
TEST_F(TextFileTest, OpensTheNameAsWrittenBeforeItsOtherCases) {
  board.Put("Both.txt", "mixed\r\n");
  board.Put("BOTH.TXT", "upper\r\n");
  board.Put("only.txt", "lower\r\n");
  board.Dir("Sub");
  board.Put("Sub/Deep.Txt", "deep\r\n");
  board.Put("plain", "a file\r\n");
  struct Row { const char* name; int error; const char* first; };
  const Row rows[] = {
      {"Both.txt", 0, "mixed"}, {"BOTH.TXT", 0, "upper"}, {"both.txt", 0, "upper"},
      {"ONLY.TXT", 0, "lower"}, {"sub\\DEEP.TXT", 0, "deep"}, {"Sub\\Deep.Txt", 0, "deep"},
      {"Sub", 5, ""},           {"Sub\\", 5, ""},              {"plain\\x.txt", 3, ""},
      {"Sub\\none.txt", 2, ""}, {"none\\Deep.Txt", 3, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dos::TextFile f(paths);
    ASSERT_EQ(f.Reset(row.name), row.error);
    if (row.error != 0) continue;
    std::string line;
    ASSERT_EQ(f.ReadLine(line), 0);
    EXPECT_EQ(line, row.first);
    EXPECT_EQ(f.Close(), 0);
  }
}

TEST_F(TextFileTest, ErrorsOfOpenAndDirection) {
  board.Dir("DIR");
  dos::TextFile f(paths);
  EXPECT_EQ(f.Reset("MISSING.TXT"), 2);
  EXPECT_EQ(f.Append("MISSING.TXT"), 2);
  EXPECT_FALSE(board.Has("MISSING.TXT"));
  EXPECT_EQ(f.Reset("NODIR\\A.TXT"), 3);
  EXPECT_EQ(f.Rewrite("NODIR\\A.TXT"), 3);
  EXPECT_EQ(f.Reset("DIR"), 5);
  EXPECT_EQ(f.Rewrite("DIR"), 5);
  EXPECT_EQ(f.Append("dir"), 5);
  EXPECT_EQ(f.Reset("Z:A.TXT"), 15);

  std::string line;
  EXPECT_EQ(f.ReadLine(line), 103);
  EXPECT_EQ(f.Write("x"), 103);
  EXPECT_EQ(f.Close(), 103);
  EXPECT_TRUE(f.Eof());

  ASSERT_EQ(f.Rewrite("A.TXT"), 0);
  EXPECT_EQ(f.ReadLine(line), 104);  // run-time error 104: not open for input
  ASSERT_EQ(f.Close(), 0);
  ASSERT_EQ(f.Reset("A.TXT"), 0);
  EXPECT_EQ(f.Write("x"), 105);      // run-time error 105: not open for output
  EXPECT_EQ(f.Close(), 0);
}

// A FIFO or a device under the name is no text file: 5 at once, never a
// wait for a writer nor an endless read; a read limit ends a file early.
TEST_F(TextFileTest, OnlyRegularFilesAreReadAndOnlyAsFarAsTheLimit) {
  ASSERT_EQ(::mkfifo(board.Host("fifo.txt").c_str(), 0600), 0);
  dos::TextFile f(paths);
  EXPECT_EQ(f.Reset("FIFO.TXT"), 5);
  EXPECT_EQ(f.Rewrite("FIFO.TXT"), 5);
  EXPECT_EQ(f.Append("FIFO.TXT"), 5);

  board.Put("big.txt", std::string(10000, 'x') + "\r\nsecond\r\n");
  for (size_t bufSize : {1, 7, 4096}) {
    SCOPED_TRACE(bufSize);
    f.SetBufferSize(bufSize);
    ASSERT_EQ(f.Reset("BIG.TXT"), 0);
    f.LimitRead(300);
    std::string line;
    ASSERT_EQ(f.ReadLine(line, 255), 0);
    EXPECT_EQ(line, std::string(255, 'x'));
    EXPECT_TRUE(f.Eof());
    ASSERT_EQ(f.Reset("BIG.TXT"), 0);  // a file opened anew reads whole
    ASSERT_EQ(f.ReadLine(line, 255), 0);
    ASSERT_EQ(f.ReadLine(line, 255), 0);
    EXPECT_EQ(line, "second");
    ASSERT_EQ(f.Close(), 0);
  }
}

}  // namespace

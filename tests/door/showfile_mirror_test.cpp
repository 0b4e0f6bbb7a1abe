// A shown file reaches the caller and the sysop's mirror in batches of
// lines, and under the status line the lines a long run scrolls away
// unseen are not drawn one by one. Whatever the file holds, the caller must
// receive the same bytes and the mirror must end exactly as when every
// character goes out on its own (as it does while hot keys are on).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door/runtime/runtime.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"

namespace door {
namespace {

using testing_support::FakePlatform;
using testing_support::TempDir;

// Lines of a random file: long runs of plain text (short, full-width and
// longer than the screen), empty lines, and now and then colour codes, ANSI
// sequences, bells, tabs, backspaces and fields.
std::string RandomFile(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string file;
  int lines = pick(10, 400);
  int plain = pick(5, 60);  // how much plainer than special a line is
  for (int n = 0; n < lines; ++n) {
    std::string line;
    int kind = pick(0, plain);
    if (kind > 6) kind = 7 + pick(0, 10);
    int len = kind == 0 ? 0 : kind == 1 ? pick(79, 170) : pick(1, 78);
    for (int i = 0; i < len; ++i) {
      char c = static_cast<char>(pick(0, 9) == 0 ? pick(0x80, 0xFF) : pick(' ', '~'));
      line.push_back(c);
    }
    if (kind == 2) line.insert(static_cast<size_t>(pick(0, len)), "\x0b[" + std::string(1, "0123456789ABCDEF"[pick(0, 15)]) + "E");
    if (kind == 3) line.insert(static_cast<size_t>(pick(0, len)), "\x1b[" + std::to_string(pick(0, 47)) + "m");
    if (kind == 4) line.insert(static_cast<size_t>(pick(0, len)), std::string(1, "\x07\x08\x09\x0d"[pick(0, 3)]));
    if (kind == 5) line.insert(static_cast<size_t>(pick(0, len)), "\x1b[" + std::to_string(pick(1, 30)) + "ABCDH"[pick(0, 4)]);
    if (kind == 6) line.insert(static_cast<size_t>(pick(0, len)), "\x06" "A");
    file += line + "\r\n";
  }
  return file;
}

struct Side {
  TempDir board;
  std::unique_ptr<FakePlatform> p;
  std::unique_ptr<Runtime> rt;
  Side(const std::string& file, bool statusLine, bool charByChar) {
    board.Write("T.ASC", file);
    p = FakePlatform::Make(board.path());
    rt = std::make_unique<Runtime>(*p);
    testing_support::RemoteAnsiCaller(*rt);
    rt->statusDisplay().BuildPages();
    rt->statusDisplay().SetOn(statusLine);
    if (charByChar) rt->sessionIo().SetHotKeys(false, MakeKeySet("\x01"));  // no key of it is ever typed
    // Start where a session is: text on the screen, the cursor low.
    for (int i = 0; i < 30; ++i) rt->sessionIo().SendLine({1, 12, 0}, std::string(static_cast<size_t>(i) * 7 % 79, '#'));
    rt->fileDisplay().ShowFile(14, 0, 0, "T.ASC", "");
  }
};

TEST(ShowFileMirror, BatchedLinesShowWhatCharacterByCharacterShows) {
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    for (bool statusLine : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (statusLine ? ", status line on" : ", status line off"));
      std::string file = RandomFile(seed);
      Side batched(file, statusLine, false), single(file, statusLine, true);
      EXPECT_EQ(batched.p->caller().sent, single.p->caller().sent);
      const screen::TextScreen &a = batched.p->textScreen(), &b = single.p->textScreen();
      ASSERT_EQ(a.CursorCol(), b.CursorCol());
      ASSERT_EQ(a.CursorRow(), b.CursorRow());
      ASSERT_EQ(a.Attr(), b.Attr());
      for (int row = 1; row <= screen::kRows; ++row)
        for (int col = 1; col <= screen::kCols; ++col)
          ASSERT_TRUE(a.At(col, row) == b.At(col, row)) << "cell " << col << "," << row << " '"
                                                        << a.RowText(row) << "' against '" << b.RowText(row) << "'";
    }
  }
}

// A file larger than the display's reads (64 KiB, then 256 KiB): its plain
// lines go from the read buffer in runs, lines are cut by the ends of the
// reads. Lines longer than 255 characters
// (cut), LF-only line ends and a last line with no end take the
// line-by-line way among them.
TEST(ShowFileMirror, LargeFilesAcrossReadsShowWhatCharacterByCharacterShows) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string file;
    for (uint32_t part = 0; file.size() < 700000; ++part) {
      file += RandomFile(seed * 1000 + part);
      if (part % 3 == 1) file += std::string(300 + part, 'L') + "\r\n";
      if (part % 4 == 2) file += "an LF-only line\n";
    }
    if (seed % 2 == 0) file += "the last line, with no end";
    Side batched(file, true, false), single(file, true, true);
    ASSERT_EQ(batched.p->caller().sent, single.p->caller().sent);
    const screen::TextScreen &a = batched.p->textScreen(), &b = single.p->textScreen();
    ASSERT_EQ(a.CursorCol(), b.CursorCol());
    ASSERT_EQ(a.CursorRow(), b.CursorRow());
    for (int row = 1; row <= screen::kRows; ++row) ASSERT_EQ(a.RowText(row), b.RowText(row)) << "row " << row;
  }
}

// The mirror moves on in steps the sysop can follow while he can see it:
// on a slow link each batch is what the link takes in about 100 ms. With
// nobody able to see it, batches grow as on a fast link.
TEST(ShowFileBatches, OnASlowLinkStaySmallOnlyWhileTheSysopCanSee) {
  std::string file;
  for (int i = 0; file.size() < 400000; ++i) file += "line " + std::to_string(i) + std::string(60, '.') + "\r\n";
  for (const bool seen : {true, false}) {
    SCOPED_TRACE(seen ? "seen" : "nobody looking");
    TempDir board;
    board.Write("T.ASC", file);
    auto p = FakePlatform::Make(board.path());
    Runtime rt(*p);
    testing_support::RemoteAnsiCaller(rt);
    p->sysopConsole().attached = seen;
    p->caller().msPerKiB = 10;  // about 100 KB a second
    rt.fileDisplay().ShowFile(14, 0, 0, "T.ASC", "");
    ASSERT_EQ(p->caller().sent.size() - p->caller().sent.find("line 0"), file.size());
    size_t largest = 0, batches = 0;
    for (size_t n : p->caller().blocks) {
      if (n < 1000) continue;  // the colour, the screen's own text
      largest = std::max(largest, n);
      ++batches;
    }
    if (seen) {
      EXPECT_LE(largest, 20000u);  // about 100 ms of the link
      EXPECT_GE(batches, 30u);
    } else {
      EXPECT_GE(largest, 150000u);
      EXPECT_LE(batches, 8u);
    }
  }
}

}  // namespace
}  // namespace door

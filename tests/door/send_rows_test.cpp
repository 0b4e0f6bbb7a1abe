// Rows of coloured pieces (a listing) go out in batches while no hot key is
// looked for, and under the status line the rows a long run scrolls away
// unseen are not drawn one by one. Whatever the rows hold, the caller must
// receive the same bytes and the sysop's screen must end exactly as when
// each row goes out on its own through SendRun.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/runtime/runtime.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"
#include "tests/support/same_screen.h"

namespace door {
namespace {

using testing_support::FakePlatform;
using testing_support::TempDir;

struct Row {
  std::vector<Color> colors;
  std::vector<std::string> texts;
};

// Rows of a random listing: long runs of plain rows (glyphs only, narrower
// than the screen, in a few colours) and now and then an empty row, a row
// of no pieces, one as wide as the screen or wider, and one with a bell, a
// tab, a backspace, a CR or an ANSI sequence of its own.
std::vector<Row> RandomRows(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const Color colors[] = {Color::kLightCyan, Color::kYellow, Color::kWhite, {1, 14, 1}, {4, 7, 0}};
  std::vector<Row> rows(static_cast<size_t>(pick(1, 400)));
  const int plain = pick(3, 400);  // how much plainer than special a row is
  const int widest = pick(1, 79);  // of the plain rows
  for (Row& row : rows) {
    const int kind = std::min(pick(0, plain), 5);
    const int pieces = kind == 0 ? 0 : pick(1, 5);
    const int width = kind == 1 ? pick(80, 170) : pick(0, widest);
    for (int i = 0; i < pieces; ++i) {
      std::string t;
      const int len = i + 1 == pieces ? width : pick(0, width);
      for (int k = 0; k < len; ++k) t.push_back(static_cast<char>(pick(0, 9) == 0 ? pick(0x80, 0xFF) : pick(' ', '~')));
      row.colors.push_back(colors[pick(0, 4)]);
      row.texts.push_back(std::move(t));
    }
    if (kind >= 2 && kind <= 4 && pieces > 0) {
      std::string& t = row.texts[static_cast<size_t>(pick(0, pieces - 1))];
      const std::string odd = kind == 2   ? std::string(1, "\x07\x08\x09\x0d"[pick(0, 3)])
                              : kind == 3 ? "\x1b[" + std::to_string(pick(0, 47)) + "m"
                                          : "\x1b[" + std::to_string(pick(1, 30)) + "ABCDH"[pick(0, 4)];
      t.insert(static_cast<size_t>(pick(0, static_cast<int>(t.size()))), odd);
    }
  }
  return rows;
}

struct Mode {
  bool statusLine, snoop, localMode, ansi;
};

struct Side {
  TempDir board;
  std::unique_ptr<FakePlatform> p;
  std::unique_ptr<Runtime> rt;
  // after: a line follows the rows (which scrolls the oldest row away).
  Side(const std::vector<Row>& rows, const Mode& m, bool batched, bool after = true) {
    p = FakePlatform::Make(board.path());
    rt = std::make_unique<Runtime>(*p);
    testing_support::RemoteAnsiCaller(*rt);
    rt->statusDisplay().BuildPages();
    rt->statusDisplay().SetOn(m.statusLine);
    SessionIo& io = rt->sessionIo();
    // Start where a session is: text on the screen, the cursor low.
    for (int i = 0; i < 30; ++i) io.SendLine({1, 12, 0}, std::string(static_cast<size_t>(i) * 7 % 79, '#'));
    rt->session.LocalMode = m.localMode;
    rt->session.AnsiGraphics = m.ansi;
    io.SetSnoop(m.snoop);
    if (batched) io.BeginRows();
    for (const Row& row : rows) {
      std::vector<ColorText> pieces;
      for (size_t i = 0; i < row.texts.size(); ++i) pieces.push_back({row.colors[i], row.texts[i]});
      if (batched) io.SendRow(pieces);
      else io.SendRun(pieces, true);
    }
    if (batched) io.EndRows();
    if (after) io.SendLine(Color::kGreen, "after");
  }
};

TEST(SendRows, BatchedRowsShowWhatEachRowOnItsOwnShows) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const std::vector<Row> rows = RandomRows(seed);
    for (int bits = 0; bits < 16; ++bits) {
      const Mode m{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
      SCOPED_TRACE("seed " + std::to_string(seed) + (m.statusLine ? ", status line" : "") +
                   (m.snoop ? ", snoop on" : ", snoop off") + (m.localMode ? ", local" : ", remote") +
                   (m.ansi ? ", ANSI" : ", ASCII"));
      Side batched(rows, m, true, seed % 2 == 0), single(rows, m, false, seed % 2 == 0);
      ASSERT_EQ(batched.p->caller().sent, single.p->caller().sent);
      testing_support::ExpectSameScreen(batched.p->textScreen(), single.p->textScreen());
    }
  }
}

// Long listings of plain rows under the status line, over several
// batches: the listing's own shape (every row from column 1 in the same
// colours), and rows that each begin in the colour the one before ended
// in, narrowing towards the end, so that what the rows scrolled away unseen
// leave behind (the colour in force, row 23's attributes) shows.
TEST(SendRows, LongListingsUnderTheStatusLine) {
  std::vector<Row> listing, chained;
  for (int n = 1; n <= 600; ++n)
    listing.push_back({{Color::kLightCyan, Color::kYellow, Color::kWhite, Color::kYellow},
                       {"Caller Number " + std::to_string(n) + "    ", n % 10 == 1 ? "*" : "+",
                        std::to_string(n) + "     2400     Browsing        ", "City Of Line " + std::to_string(n)}});
  const Color cycle[] = {Color::kLightCyan, {1, 14, 1}, Color::kWhite};
  for (int n = 0; n < 301; ++n)
    chained.push_back({{cycle[n % 3], cycle[(n + 1) % 3]},
                       {std::string(static_cast<size_t>(std::max(0, 30 - n / 12)), 'a'), std::string(static_cast<size_t>(49 - n / 8), 'b')}});
  for (const std::vector<Row>* rows : {&listing, &chained}) {
    for (size_t count : {rows->size(), rows->size() - 1, rows->size() - 2, rows->size() / 2, size_t{46}, size_t{47},
                         size_t{48}}) {
      for (bool ansi : {true, false}) {
        SCOPED_TRACE(std::to_string(count) + (rows == &listing ? " listing rows" : " chained rows") + (ansi ? ", ANSI" : ", ASCII"));
        const std::vector<Row> some(rows->begin(), rows->begin() + static_cast<std::ptrdiff_t>(count));
        const Mode m{true, true, false, ansi};
        for (bool after : {false, true}) {
          Side batched(some, m, true, after), single(some, m, false, after);
          ASSERT_EQ(batched.p->caller().sent, single.p->caller().sent);
          testing_support::ExpectSameScreen(batched.p->textScreen(), single.p->textScreen());
        }
      }
    }
  }
}

// With hot keys on each row goes as SendRun sends it: a hot key typed
// while the rows go out stops them within the piece being sent, where it
// stops SendRun's rows.
TEST(SendRows, AHotKeyStopsTheRowsWhereItStopsEachRowOnItsOwn) {
  const std::string text(200, 'x');
  const ColorText row[] = {{Color::kWhite, "> "}, {Color::kYellow, text}};
  std::string sent[2];
  for (int batched = 0; batched < 2; ++batched) {
    TempDir board;
    auto p = FakePlatform::Make(board.path());
    Runtime rt(*p);
    testing_support::RemoteAnsiCaller(rt);
    SessionIo& io = rt.sessionIo();
    io.SetHotKeys(true, MakeKeySet("Q"));
    p->caller().TypeAfterSent("Q", 700);
    if (batched) io.BeginRows();
    for (int i = 0; i < 50; ++i) {
      if (batched) io.SendRow(row);
      else io.SendRun(row, true);
    }
    if (batched) io.EndRows();
    EXPECT_TRUE(io.OutputAborted());
    EXPECT_EQ(rt.keyInput().GetKey(), 'Q');
    sent[batched] = p->caller().sent;
  }
  EXPECT_EQ(sent[1], sent[0]);
  EXPECT_LT(sent[1].size(), 700 + 2 * SessionIo::kHotKeyPiece);
}

}  // namespace
}  // namespace door

// The screen's rows are a ring; the sysop must see exactly what the flat
// B800h-style model showed. Random streams of every kind of change (teletype
// output that scrolls, the status line's region scroll, direct writes with
// coordinates in and out of range, clears) go to both models, and after
// every change each cell, the cursor and the attribute must agree.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/screen/writer.h"
#include "tests/support/flat_screen.h"

namespace {

using screen::kCols;
using screen::kRows;

struct Models {
  screen::TextScreen ring;
  screen::ScreenWriter w{ring};
  reference::FlatScreen flat;
  reference::FlatWriter f{flat};
};

::testing::AssertionResult Same(const Models& m) {
  if (m.ring.CursorCol() != m.flat.CursorCol() || m.ring.CursorRow() != m.flat.CursorRow())
    return ::testing::AssertionFailure() << "cursor " << m.ring.CursorCol() << "," << m.ring.CursorRow()
                                         << " against " << m.flat.CursorCol() << "," << m.flat.CursorRow();
  if (m.ring.Attr() != m.flat.Attr()) return ::testing::AssertionFailure() << "attribute";
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col)
      if (!(m.ring.At(col, row) == m.flat.At(col, row)))
        return ::testing::AssertionFailure() << "cell " << col << "," << row << ": '" << m.ring.At(col, row).ch
                                             << "'/" << int(m.ring.At(col, row).attr) << " against '"
                                             << m.flat.At(col, row).ch << "'/" << int(m.flat.At(col, row).attr);
  return ::testing::AssertionSuccess();
}

// One random change, made to both models. Coordinates reach a little past
// the screen on every side; whole-row scrolls of rows 1-23 and lines of
// text come often, as a session makes them.
class Changes {
 public:
  explicit Changes(uint32_t seed) : rng_(seed) {}

  std::string Apply(Models& m) {
    switch (Pick(0, 15)) {
      case 0: case 1: {
        std::string text = Text(Pick(0, 200));
        m.w.PutRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        m.f.PutRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return "PutRun " + std::to_string(text.size());
      }
      case 2: {
        auto ch = static_cast<uint8_t>(Pick(0, 255));
        m.w.PutChar(ch);
        m.f.PutChar(ch);
        return "PutChar";
      }
      case 3: m.w.CarriageReturn(); m.f.CarriageReturn(); m.w.LineFeed(); m.f.LineFeed(); return "CR LF";
      case 4: m.w.Backspace(); m.f.Backspace(); return "Backspace";
      case 5: {
        int col = Coord(kCols), row = Coord(kRows);
        m.w.SetCursor(col, row);
        m.f.SetCursor(col, row);
        return "SetCursor";
      }
      case 6: {
        auto a = static_cast<uint8_t>(Pick(0, 255));
        m.w.SetAttr(a);
        m.f.SetAttr(a);
        return "SetAttr";
      }
      case 7: {
        int col = Coord(kCols), row = Coord(kRows);
        auto a = static_cast<uint8_t>(Pick(0, 255));
        std::string text = Text(Pick(0, 90));
        m.w.WriteAt(col, row, a, text);
        m.f.WriteAt(col, row, a, text);
        return "WriteAt";
      }
      case 8: {
        int col = Coord(kCols), row = Coord(kRows);
        std::string text = Text(Pick(0, 90));
        m.w.WriteCharsAt(col, row, text);
        m.f.WriteCharsAt(col, row, text);
        return "WriteCharsAt";
      }
      case 9: case 10: {
        // The status line's scroll of the session area, as KeepStatusLine makes it.
        int col = m.ring.CursorCol();
        m.w.ScrollUp(1, 1, kCols, 23);
        m.f.ScrollUp(1, 1, kCols, 23);
        m.w.SetCursor(col, 23);
        m.f.SetCursor(col, 23);
        return "ScrollUp 1,1,80,23";
      }
      case 11: {
        int left = Coord(kCols), right = Pick(0, 3) == 0 ? Coord(kCols) : kCols;
        int top = Coord(kRows), bottom = Coord(kRows);
        if (Pick(0, 1)) left = 1;
        m.w.ScrollUp(left, top, right, bottom);
        m.f.ScrollUp(left, top, right, bottom);
        return "ScrollUp " + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
               std::to_string(bottom);
      }
      case 12: {
        int from = Coord(kRows), to = Coord(kRows);
        auto a = static_cast<uint8_t>(Pick(0, 255));
        m.w.FillRows(from, to, a);
        m.f.FillRows(from, to, a);
        return "FillRows";
      }
      case 13: {
        int l = Coord(kCols), t = Coord(kRows), r = Coord(kCols), b = Coord(kRows);
        auto a = static_cast<uint8_t>(Pick(0, 255));
        m.w.ClearRect(l, t, r, b, a);
        m.f.ClearRect(l, t, r, b, a);
        return "ClearRect";
      }
      case 14: m.w.ClearToEndOfLine(); m.f.ClearToEndOfLine(); return "ClearToEndOfLine";
      default:
        if (Pick(0, 9) == 0) {
          m.w.ClearScreen();
          m.f.ClearScreen();
          return "ClearScreen";
        }
        {
          int col = Coord(kCols), row = Coord(kRows);
          screen::Cell c{static_cast<uint8_t>(Pick(0, 255)), static_cast<uint8_t>(Pick(0, 255))};
          m.w.SetCell(col, row, c);
          m.f.SetCell(col, row, c);
        }
        return "SetCell";
    }
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Mostly on the screen, sometimes just off it.
  int Coord(int size) { return Pick(0, 9) == 0 ? Pick(-2, size + 3) : Pick(1, size); }
  std::string Text(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t.push_back(static_cast<char>(Pick(0, 255)));
    return t;
  }
  std::mt19937 rng_;
};

TEST(RingModel, ShowsWhatTheFlatModelShowsAfterEveryChange) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Models m;
    Changes changes(seed);
    for (int step = 0; step < 400; ++step) {
      std::string what = changes.Apply(m);
      ASSERT_TRUE(Same(m)) << "after step " << step << ": " << what;
    }
  }
}

// A long run of lines under a status line: the ring turns many times over.
TEST(RingModel, ManyScrollsOfTheSessionAreaKeepEveryRow) {
  Models m;
  m.w.WriteAt(2, 24, 0x70, "status one");
  m.f.WriteAt(2, 24, 0x70, "status one");
  for (int line = 0; line < 1000; ++line) {
    std::string text = "line " + std::to_string(line);
    m.w.SetAttr(static_cast<uint8_t>(line & 0x7F));
    m.f.SetAttr(static_cast<uint8_t>(line & 0x7F));
    m.w.PutRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    m.f.PutRun(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    m.w.CarriageReturn(), m.f.CarriageReturn();
    m.w.LineFeed(), m.f.LineFeed();
    if (m.ring.CursorRow() >= 24) {
      m.w.ScrollUp(1, 1, kCols, 23), m.f.ScrollUp(1, 1, kCols, 23);
      m.w.SetCursor(1, 23), m.f.SetCursor(1, 23);
    }
    ASSERT_TRUE(Same(m)) << "line " << line;
  }
  EXPECT_EQ(m.ring.RowText(22).substr(0, 8), "line 999");
  EXPECT_EQ(m.ring.RowText(24).substr(1, 10), "status one");
}

}  // namespace

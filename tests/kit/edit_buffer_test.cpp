// A field's edit text: which keys it takes, where the cursor goes, insert
// and overtype, replace on type, and the picture's rules.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kit/edit_buffer.h"
#include "tests/kit/kit_fixture.h"

namespace kittest {
namespace {

using namespace screen;

TEST(EditBufferPicture, HashTakesDigitsAndSignsAnyOtherTakesPrintables) {
  struct Row { const char* picture; size_t pos; uint8_t ch; bool fits; };
  const Row rows[] = {
      {"#", 0, '7', true},   {"#", 0, '-', true},  {"#", 0, '+', true},  {"#", 0, 'a', false},
      {"#", 0, ' ', false},  {"#", 0, 0xB3, false}, {"*", 0, 'a', true},  {"*", 0, ' ', true},
      {"*", 0, 0xB3, true},  {"*", 0, 127, false},  {"*", 0, 31, false},  {"*#", 1, 'a', false},
      {"*#", 1, '0', true},  {"**", 2, 'a', false},  // past the picture
  };
  for (const Row& r : rows)
    EXPECT_EQ(kit::EditBuffer::Fits(r.picture, r.pos, r.ch), r.fits) << r.picture << " " << r.pos << " " << int(r.ch);
}

TEST(EditBuffer, KeysTakenTextAndCursor) {
  struct Row {
    const char* what;
    std::string text, picture;
    bool replace, insert;
    std::vector<kit::Key> keys;
    const char* taken;  // y or n for each key
    std::string want;
    size_t cursor;
  };
  const Row rows[] = {
      {"a character first replaces the text", "HELLO", "******", true, false, {Char('a'), Char('b')}, "yy", "ab", 2},
      {"without replace it overtypes", "HELLO", "******", false, false, {Char('a'), Char('b')}, "yy", "abLLO", 2},
      {"a move first keeps the text", "HELLO", "******", true, false, {Scan(kScanRight), Char('a')}, "yy", "HaLLO", 2},
      {"a move that cannot go on still ends the replace", "ab", "**", true, false,
       {Scan(kScanLeft), Char('x')}, "yy", "xb", 1},
      {"a refused character leaves the replace waiting", "20", "##", true, false, {Char('x'), Char('5')}, "ny", "5", 1},
      {"the picture's width stops typing", "", "**", false, false, {Char('a'), Char('b'), Char('c')}, "yyn", "ab", 2},
      {"insert shifts the text; a full field takes no more", "ab", "***", false, true,
       {Char('x'), Char('y')}, "yn", "xab", 1},
      {"Ins switches between insert and overtype", "ab", "****", false, false,
       {Scan(kScanIns), Char('x'), Scan(kScanIns), Char('y')}, "yyyy", "xyb", 2},
      {"End, Backspace, Home, Del", "HELLO", "******", false, false,
       {Scan(kScanEnd), Char(kit::kBackspace), Scan(kScanHome), Scan(kScanDel)}, "yyyy", "ELL", 0},
      {"Right stops at the text's end", "ab", "****", false, false,
       {Scan(kScanRight), Scan(kScanRight), Scan(kScanRight)}, "yyy", "ab", 2},
      {"End stops at the picture's width in a longer value", "1000", "##", false, false, {Scan(kScanEnd)}, "y", "1000", 2},
      {"keys that are not editing keys", "ab", "**", true, false,
       {Scan(kScanF1), Char(kit::kTab), Char(kit::kEnter), Char(kit::kEsc), Scan(kScanUp)}, "nnnnn", "ab", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    kit::EditBuffer b(r.text, r.picture, r.replace, r.insert);
    std::string taken;
    for (const kit::Key& k : r.keys) taken += b.Take(k) ? 'y' : 'n';
    EXPECT_EQ(taken, r.taken);
    EXPECT_EQ(b.Text(), r.want);
    EXPECT_EQ(b.Cursor(), r.cursor);
  }
}

TEST(EditBuffer, RestartGoesBackToTheStartAndReplacesAgain) {
  kit::EditBuffer b("20", "##", true, false);
  for (char c : std::string("30")) b.Take(Char(c));
  b.Restart();
  EXPECT_EQ(b.Text(), "30");  // the text stays for correcting
  EXPECT_EQ(b.Cursor(), 0u);
  b.Take(Char('5'));
  EXPECT_EQ(b.Text(), "5");
}

}  // namespace
}  // namespace kittest

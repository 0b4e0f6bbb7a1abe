// The renderer: model cells to terminal bytes through terminfo strings.
#include "platform/screen/renderer.h"

#include <algorithm>

#include "platform/screen/cp437.h"
#include "platform/screen/pc_colour.h"

namespace screen {

namespace {
// A CP437 terminal still acts on control bytes, so their pictures (a smiley,
// the card suits, arrows) are drawn as the nearest ASCII; 7Fh, the house, too.
constexpr char kControlStandIns[33] = " oo****..oo*****><|!**_|^v><L-^v";
constexpr char kHouseStandIn = '^';

// A row counts as used when it shows something: a glyph, or a coloured blank.
bool RowUsed(const TextScreen& s, int row) {
  for (int col = 1; col <= kCols; ++col) {
    const Cell& c = s.At(col, row);
    bool blankGlyph = c.ch == ' ' || c.ch == 0x00 || c.ch == 0xFF;
    if (!blankGlyph || (c.attr & 0x70) != 0) return true;
  }
  return false;
}
}  // namespace

Renderer::Renderer(const Terminfo& ti, Glyphs glyphs) : ti_(ti), shadow_(kCols * kRows, kUnknown) {
  hasCup_ = !ti.Str("cup").empty();
  clear_ = ti.Str("clear");
  civis_ = ti.Str("civis");
  cnorm_ = ti.Str("cnorm");
  bel_ = ti.Str("bel");
  sgr0_ = ti.Str("sgr0");
  autoMargin_ = ti.Flag("am");
  eatNewline_ = ti.Flag("xenl");
  backColourErase_ = ti.Flag("bce");
  colours_ = ti.Num("colors");
  reset_ = sgr0_ + ti.Str("op") + cnorm_;
  for (int a = 0; a < 256; ++a) attrBytes_[a] = AttrBytes(static_cast<uint8_t>(a));
  for (int ch = 0; ch < 256; ++ch) {
    if (glyphs == Glyphs::kCp437) {
      char raw = ch < 0x20 ? kControlStandIns[ch] : ch == 0x7F ? kHouseStandIn : static_cast<char>(ch);
      glyphs_[ch] = std::string(1, raw);
      continue;
    }
    // NUL shows blank on the PC; the terminal would take it as nothing.
    char32_t cp = ch == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(ch));
    AppendUtf8(glyphs_[ch], cp);
  }
}

// What sets the terminal to draw in a PC attribute: 16-colour terminals get
// the bright foreground as a colour of its own, 8-colour ones as bold;
// terminals with only setf/setb take the PC's own colour numbers; a
// monochrome terminal shows bright as bold and a coloured background as
// reverse video. Blink is blink where the terminal has it.
std::string Renderer::AttrBytes(uint8_t attr) const {
  int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  bool bright = attr & kAttrBright, blink = attr & kAttrBlink;
  std::string s = sgr0_;
  bool ansi = !ti_.Str("setaf").empty() && !ti_.Str("setab").empty();
  bool pc = !ansi && !ti_.Str("setf").empty() && !ti_.Str("setb").empty();
  if (colours_ >= 8 && (ansi || pc)) {
    const char* setFg = ansi ? "setaf" : "setf";
    const char* setBg = ansi ? "setab" : "setb";
    int fgNo = ansi ? kAnsiPcColour[fg] : fg;
    int bgNo = ansi ? kAnsiPcColour[bg] : bg;
    if (bright && colours_ >= 16) fgNo += 8;
    else if (bright) s += ti_.Str("bold");
    s += ti_.Param(setFg, fgNo);
    s += ti_.Param(setBg, bgNo);
  } else {
    if (bright) s += ti_.Str("bold");
    if (bg != 0) s += ti_.Str("rev");
  }
  if (blink) s += ti_.Str("blink");
  return s;
}

void Renderer::SetSize(int cols, int rows) {
  if (cols <= 0 || rows <= 0) cols = kCols, rows = kRows;
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols, rows_ = rows;
  valid_ = false;
}

void Renderer::MoveTo(int col, int row, std::string& out) {
  if (col == curCol_ && row == curRow_) return;
  out += ti_.Param("cup", row - 1, col - 1);
  curCol_ = col, curRow_ = row;
}

void Renderer::Frame(const TextScreen& s, std::string& out) {
  if (!valid_) {
    // Start from a cleared terminal: blank cells need no bytes, unless the
    // terminal clears to its own default colours instead of the current ones.
    out += attrBytes_[0x07];
    termAttr_ = 0x07;
    if (!clear_.empty()) out += clear_;
    bool cleanBlanks = !clear_.empty() && (backColourErase_ || colours_ < 8);
    std::fill(shadow_.begin(), shadow_.end(), cleanBlanks ? uint16_t(' ' | 0x07 << 8) : kUnknown);
    curCol_ = curRow_ = clear_.empty() ? -1 : 1;  // clear also homes the cursor
    valid_ = true;
  }
  const int lastCol = std::min(cols_, kCols), lastRow = std::min(rows_, kRows);
  bool hidden = false;
  for (int row = 1; row <= lastRow; ++row) {
    for (int col = 1; col <= lastCol; ++col) {
      const Cell& c = s.At(col, row);
      uint16_t key = static_cast<uint16_t>(c.ch | c.attr << 8);
      uint16_t& shadow = shadow_[(row - 1) * kCols + (col - 1)];
      if (shadow == key) continue;
      shadow = key;
      // The terminal's last cell: a terminal that wraps at once would scroll.
      if (autoMargin_ && !eatNewline_ && col == cols_ && row == rows_) continue;
      if (!hidden && !civis_.empty()) out += civis_, hidden = true;
      MoveTo(col, row, out);
      if (termAttr_ != c.attr) out += attrBytes_[c.attr], termAttr_ = c.attr;
      out += glyphs_[c.ch];
      // Past the terminal's last column the cursor's place depends on the terminal.
      if (col == cols_) curCol_ = curRow_ = -1;
      else ++curCol_;
    }
  }
  if (s.CursorCol() <= cols_ && s.CursorRow() <= rows_) MoveTo(s.CursorCol(), s.CursorRow(), out);
  if (hidden) out += cnorm_;
}

void Renderer::Leave(const TextScreen& s, std::string& out) {
  int used = 0;
  for (int row = 1; row <= kRows; ++row)
    if (RowUsed(s, row)) used = row;
  out += reset_;
  termAttr_ = -1;
  int below = used + 1;
  if (below <= rows_) {
    MoveTo(1, below, out);
  } else {
    // No line below on the terminal: a new line scrolls one in.
    MoveTo(1, std::min(used, rows_), out);
    out += "\r\n";
    curCol_ = curRow_ = -1;
    valid_ = false;
  }
}

}  // namespace screen

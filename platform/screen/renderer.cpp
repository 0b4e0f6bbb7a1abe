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

constexpr uint8_t kNoticeAttr = 0x70;  // as the status display: black on light grey

// A row counts as used when it shows something: a glyph, or a coloured blank.
bool RowUsed(const Cell* row, int cols) {
  for (int col = 0; col < cols; ++col) {
    const Cell& c = row[col];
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
  bool ansi = !ti.Str("setaf").empty() && !ti.Str("setab").empty();
  bool pc = !ti.Str("setf").empty() && !ti.Str("setb").empty();
  colour_ = colours_ >= 8 && (ansi || pc);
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
// terminals with only setf/setb take the PC's own colour numbers. A
// terminal with fewer than 8 colours (vt100, vt220) shows bright as bold and
// a background other than black as reverse video, so what a colour scheme
// tells apart by its background (a highlighted pick, the field being
// edited, the status display) still stands out. Blink is blink where the
// terminal has it.
std::string Renderer::AttrBytes(uint8_t attr) const {
  int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  bool bright = attr & kAttrBright, blink = attr & kAttrBlink;
  std::string s = sgr0_;
  bool ansi = !ti_.Str("setaf").empty() && !ti_.Str("setab").empty();
  if (colour_) {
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

void Renderer::SetFit(Fit fit, std::string name) {
  if (fit != fit_) valid_ = false;
  fit_ = fit;
  name_ = std::move(name);
}

void Renderer::MoveTo(int col, int row, std::string& out) {
  if (col == curCol_ && row == curRow_) return;
  out += ti_.Param("cup", row - 1, col - 1);
  curCol_ = col, curRow_ = row;
}

int Renderer::StatusFitRow(int t) const {
  constexpr int kStatusTop = kRows - 1;
  int body = viewRows_ - 2;
  if (body < 1) return kRows - viewRows_ + t;  // room for the status rows at most
  if (t > body) return kStatusTop + (t - body - 1);
  return viewTop_ + t - 1;
}

void Renderer::Compose(const TextScreen& s) {
  viewCols_ = std::min(cols_, kCols);
  viewRows_ = std::min(rows_, kRows);
  view_.assign(static_cast<size_t>(viewCols_ * viewRows_), Cell{});
  viewCursorCol_ = viewCursorRow_ = 0;
  auto text = [&](int col, int row, std::string_view t, uint8_t attr) {
    for (size_t i = 0; i < t.size(); ++i) {
      int c = col + static_cast<int>(i);
      if (c >= 1 && c <= viewCols_)
        view_[static_cast<size_t>((row - 1) * viewCols_ + c - 1)] = Cell{static_cast<uint8_t>(t[i]), attr};
    }
  };
  const std::string size = std::to_string(cols_) + "x" + std::to_string(rows_);

  if (TooSmall()) {
    std::string notice = name_ + (name_.empty() ? "" : " ") + "needs 80x25: this terminal is " + size;
    text(1, 1, notice, 0x07);
    viewCursorCol_ = std::min(static_cast<int>(notice.size()) + 1, viewCols_);
    viewCursorRow_ = 1;
    return;
  }

  // A short terminal under kStatusRows: the window on rows 1-23 follows the cursor.
  const bool statusFit = fit_ == Fit::kStatusRows && rows_ < kRows;
  const int body = viewRows_ - 2, bodyEnd = kRows - 2;
  if (statusFit && body >= 1) {
    int maxTop = bodyEnd - body + 1;
    int c = s.CursorRow();
    if (c > bodyEnd) viewTop_ = maxTop;
    else if (c < viewTop_) viewTop_ = c;
    else if (c > viewTop_ + body - 1) viewTop_ = c - body + 1;
    viewTop_ = std::clamp(viewTop_, 1, maxTop);
  }
  for (int t = 1; t <= viewRows_; ++t) {
    int row = statusFit ? StatusFitRow(t) : t;
    for (int col = 1; col <= viewCols_; ++col) view_[static_cast<size_t>((t - 1) * viewCols_ + col - 1)] = s.At(col, row);
    if (row == s.CursorRow()) viewCursorRow_ = t, viewCursorCol_ = std::min(s.CursorCol(), viewCols_);
  }
  if (fit_ == Fit::kStatusRows && cols_ < kCols) {
    std::string notice = "[narrow: " + std::to_string(cols_) + " of 80 cols]";
    text(viewCols_ - static_cast<int>(notice.size()) + 1, std::max(1, viewRows_ - 1), notice, kNoticeAttr);
  }
}

void Renderer::Frame(const TextScreen& s, std::string& out) {
  Compose(s);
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
  bool hidden = false;
  for (int row = 1; row <= viewRows_; ++row) {
    for (int col = 1; col <= viewCols_; ++col) {
      const Cell& c = view_[static_cast<size_t>((row - 1) * viewCols_ + col - 1)];
      uint16_t key = static_cast<uint16_t>(c.ch | c.attr << 8);
      uint16_t& shadow = shadow_[static_cast<size_t>((row - 1) * kCols + (col - 1))];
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
  if (viewCursorRow_ > 0) MoveTo(viewCursorCol_, viewCursorRow_, out);
  if (hidden) out += cnorm_;
}

void Renderer::Leave(const TextScreen& s, std::string& out) {
  Compose(s);
  int used = 0;
  for (int row = 1; row <= viewRows_; ++row)
    if (RowUsed(&view_[static_cast<size_t>((row - 1) * viewCols_)], viewCols_)) used = row;
  out += reset_;
  termAttr_ = -1;
  // A whole-screen program places its cursor for what follows it; where
  // that is below its last line, the prompt goes there.
  int below = used + 1;
  if (fit_ != Fit::kStatusRows) below = std::max(below, viewCursorRow_);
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

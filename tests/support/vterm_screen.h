// A real terminal emulator (libvterm) reading what a program drew on a pty,
// for tests that check what a person would see: row texts, and each cell's
// colours as PC colour numbers (0-15) where they are palette colours.
#pragma once

#include <vterm.h>

#include <string>

namespace testing_support {

class TermView {
 public:
  TermView(int rows = 25, int cols = 80) : cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~TermView() { vterm_free(vt_); }
  TermView(const TermView&) = delete;
  TermView& operator=(const TermView&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Row text (1-based), UTF-8, with trailing blanks kept as spaces.
  std::string Row(int row) const {
    std::string out;
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
      uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';
      AppendUtf8(out, ch);
    }
    return out;
  }

  // Palette index (0-15) of a cell's foreground or background; -1 when the
  // colour is the terminal's default or not a palette colour.
  int Fg(int col, int row) const { return Index(Cell(col, row).fg, true); }
  int Bg(int col, int row) const { return Index(Cell(col, row).bg, false); }
  bool Bold(int col, int row) const { return Cell(col, row).attrs.bold; }
  bool Blink(int col, int row) const { return Cell(col, row).attrs.blink; }
  bool Reverse(int col, int row) const { return Cell(col, row).attrs.reverse; }
  // The emulator's size follows the terminal's.
  void Resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    cols_ = cols;
  }

  int CursorRow() const { VTermPos p; vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p); return p.row + 1; }
  int CursorCol() const { VTermPos p; vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p); return p.col + 1; }

 private:
  VTermScreenCell Cell(int col, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  int Index(VTermColor c, bool fg) const {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx < 16 ? c.indexed.idx : -1;
    // An RGB colour: the palette entry it equals.
    VTermState* st = vterm_obtain_state(vt_);
    for (int i = 0; i < 16; ++i) {
      VTermColor p;
      vterm_state_get_palette_color(st, i, &p);
      if (p.rgb.red == c.rgb.red && p.rgb.green == c.rgb.green && p.rgb.blue == c.rgb.blue) return i;
    }
    return -1;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else { out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
  }

  int cols_;
  VTerm* vt_ = nullptr;
  ::VTermScreen* screen_ = nullptr;
};

}  // namespace testing_support

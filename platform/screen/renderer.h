// Turns the text screen into the bytes that show it on one terminal: CP437
// as UTF-8 (or as the bytes themselves on a terminal whose locale is not
// UTF-8), attributes as the terminal's colours, only cells that differ
// from the last frame sent (a shadow copy), the cursor where the model has it.
// Pure: it writes into a string; the console decides when and where it goes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/terminfo.h"
#include "platform/screen/text_screen.h"

namespace screen {

// How glyphs reach the terminal: as UTF-8, or as CP437 bytes for a
// terminal that shows them itself (its locale's codeset is not UTF-8).
enum class Glyphs { kUtf8, kCp437 };

class Renderer {
 public:
  explicit Renderer(const Terminfo& ti, Glyphs glyphs = Glyphs::kUtf8);

  // The terminal's size; a change forgets what it shows. 0 keeps 80 x 25.
  void SetSize(int cols, int rows);
  // Appends the bytes that bring the terminal from the last frame to s.
  void Frame(const TextScreen& s, std::string& out);
  // The next frame starts from a cleared terminal.
  void Invalidate() { valid_ = false; }
  // Plain attributes and the cursor at the start of the line below the last
  // row in use, so what the screen showed stays above the shell's prompt.
  void Leave(const TextScreen& s, std::string& out);
  // Plain attributes and a visible cursor: what any way out must send.
  const std::string& ResetBytes() const { return reset_; }
  const std::string& Bell() const { return bel_; }
  // Whether the terminal can be drawn on at all (it can place the cursor).
  bool Usable() const { return hasCup_; }

 private:
  static constexpr uint16_t kUnknown = 0xFFFF;  // shadow cell whose contents the terminal may not show
  void MoveTo(int col, int row, std::string& out);
  std::string AttrBytes(uint8_t attr) const;

  const Terminfo& ti_;
  bool hasCup_ = false;
  std::string clear_, civis_, cnorm_, bel_, reset_, sgr0_;
  bool autoMargin_ = false, eatNewline_ = false, backColourErase_ = false;
  int colours_ = 0;
  std::array<std::string, 256> attrBytes_;
  std::array<std::string, 256> glyphs_;
  int cols_ = kCols, rows_ = kRows;       // terminal size
  bool valid_ = false;                     // shadow_ is what the terminal shows
  std::vector<uint16_t> shadow_;           // ch | attr << 8 per model cell drawn
  int curCol_ = -1, curRow_ = -1;          // terminal cursor, -1 unknown
  int termAttr_ = -1;                      // attribute the terminal writes in, -1 unknown
};

}  // namespace screen

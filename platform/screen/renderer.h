// Turns the text screen into the bytes that show it on one terminal: CP437
// as UTF-8 (or as the bytes themselves on a terminal whose locale is not
// UTF-8), attributes as the terminal's colours, only cells that differ
// from the last frame sent (a shadow copy), the cursor where the model has it.
// A terminal of another size than 80 x 25 gets a view of the screen that
// the fit decides (below). Pure: it writes into a string; the console
// decides when and where it goes.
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

// How the 80 x 25 screen is laid on a terminal of another size. A larger
// terminal always shows it at the top left.
enum class Fit {
  // The door's screen: rows 24-25 (the status display) take the terminal's
  // last two rows and the rows above show the part of rows 1-23 that holds
  // the cursor; a narrow terminal shows the left part and says so on the
  // first status row.
  kStatusRows,
  // A screen that is only usable whole (the editor's forms): on a terminal
  // smaller than 80 x 25 a one-line notice of the size needed and the size
  // there is, instead of the screen.
  kWholeScreen,
  // The top left part, cut at the terminal's edges (the editor's last frame).
  kClip,
};

class Renderer {
 public:
  explicit Renderer(const Terminfo& ti, Glyphs glyphs = Glyphs::kUtf8);

  // The terminal's size; a change forgets what it shows. 0 keeps 80 x 25.
  void SetSize(int cols, int rows);
  // kWholeScreen's notice names the program (name).
  void SetFit(Fit fit, std::string name = {});
  // A kWholeScreen terminal too small for the screen: the notice is shown.
  bool TooSmall() const { return fit_ == Fit::kWholeScreen && (cols_ < kCols || rows_ < kRows); }
  // Whether the terminal shows colours (else bold and reverse video).
  bool Colour() const { return colour_; }
  // Appends the bytes that bring the terminal from the last frame to s.
  void Frame(const TextScreen& s, std::string& out);
  // The next frame starts from a cleared terminal.
  void Invalidate() { valid_ = false; }
  bool Valid() const { return valid_; }
  // Plain attributes and the cursor at the start of the line below the last
  // row in use (for a whole-screen fit lower where the screen's cursor is
  // lower), so what the screen showed stays above the shell's prompt.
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
  // Fills view_ (and viewCursor*) with what each terminal cell shows now.
  void Compose(const TextScreen& s);
  // The screen row terminal row t shows under kStatusRows on a short terminal.
  int StatusFitRow(int t) const;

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
  bool colour_ = false;
  Fit fit_ = Fit::kStatusRows;
  std::string name_;                       // the program kWholeScreen's notice names
  int viewTop_ = 1;                        // first of rows 1-23 a short terminal shows
  int viewCols_ = kCols, viewRows_ = kRows;  // the part of the terminal drawn on
  std::vector<Cell> view_;                 // what each terminal cell of that part shows
  int viewCursorCol_ = 0, viewCursorRow_ = 0;  // terminal cursor wanted, 0 none
};

}  // namespace screen

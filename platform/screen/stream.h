// The local text stream: DOS standard output as DOS with ANSI.SYS shows it.
// Printable bytes, CR, LF, BS, BEL, and ESC [ sequences: SGR 0 1 5 7 30-37
// 40-47; cursor moves A B C D H f; s u; J; K. Unknown or broken sequences
// are dropped. A sequence cut between two writes is finished by the next.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/writer.h"

namespace screen {

class LocalStream {
 public:
  explicit LocalStream(ScreenWriter& w) : w_(w) {}
  void Write(std::string_view bytes);
  void Write(char c) { Write(std::string_view(&c, 1)); }
  // Bytes the caller knows hold none of the controls the stream acts on
  // (BEL BS TAB LF CR ESC): shown as glyphs in one piece. Inside an open
  // escape sequence they go through Write like any other bytes.
  void WriteGlyphs(std::string_view bytes);
  // AnsiColourSequence(back, fore, blink) as Write would take it: its
  // attribute set at once, or the sequence written inside an open one.
  void WriteColour(uint8_t back, uint8_t fore, uint8_t blink);
  // No escape sequence is open: the next byte is read as text or a control.
  bool InText() const { return state_ == State::Text; }

 private:
  void Sequence(char final);
  ScreenWriter& w_;
  enum class State { Text, Esc, Csi } state_ = State::Text;
  void Sgr(int param);
  std::string params_;    // parameter and intermediate bytes of the CSI being read
  std::vector<int> values_;  // their numbers, kept for the capacity
  bool overflow_ = false; // params_ passed its bound: the sequence is dropped
  int savedCol_ = 1, savedRow_ = 1;
};

}  // namespace screen

// LocalStream: the bytes a DOS program writes to standard output, shown as
// DOS with ANSI.SYS shows them. DOS acts on BEL, BS, TAB, LF and CR and
// prints every other byte as its CP437 glyph; ANSI.SYS takes ESC [ sequences.
// A sequence ANSI.SYS does not know, or one broken by a control byte, is
// dropped and leaves the screen as it was.
#include "platform/screen/stream.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/screen/ecma48.h"
#include "platform/screen/pc_colour.h"

namespace screen {

namespace {
constexpr char kEsc = 0x1B;
constexpr size_t kMaxParamBytes = 32;  // a longer list is noise, not a sequence
constexpr int kMaxParam = 9999;

using ecma48::IsFinal;
using ecma48::IsIntermediate;
using ecma48::IsParamByte;

// Numbers of a plain parameter list ("1;;31" -> 1 0 31); false when the
// list has a private marker (ESC[=7h, ESC[?25l) or intermediate bytes,
// which this screen does not take.
bool ParseParams(const std::string& text, std::vector<int>& out) {
  out.assign(1, 0);
  for (unsigned char c : text) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      out.back() = std::min(kMaxParam, out.back() * 10 + (c - '0'));
    } else {
      return false;
    }
  }
  return true;
}

int CountParam(const std::vector<int>& p) { return std::max(1, p[0]); }
int PosParam(const std::vector<int>& p, size_t i) { return i < p.size() ? std::max(1, p[i]) : 1; }
}  // namespace

// Bytes the stream acts on; every other byte is shown as its glyph.
struct ControlTable {
  bool control[256] = {};
  constexpr ControlTable() {
    for (unsigned char c : {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1B}) control[c] = true;
  }
};
constexpr ControlTable kControls;
static bool IsControl(unsigned char c) { return kControls.control[c]; }

void LocalStream::WriteGlyphs(std::string_view bytes) {
  if (state_ != State::Text) {
    Write(bytes);
    return;
  }
  w_.PutRun(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void LocalStream::WriteColour(uint8_t back, uint8_t fore, uint8_t blink) {
  if (state_ != State::Text) {
    Write(AnsiColourSequence(back, fore, blink));
    return;
  }
  w_.SetAttr(AnsiColourAttribute(back, fore, blink));
}

void LocalStream::Write(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case State::Text:
        break;
      case State::Esc:
        // Only ESC [ is ANSI.SYS's; other escapes (ESC 7, ESC ( B) are
        // dropped up to their final byte.
        if (c == '[') {
          state_ = State::Csi;
          params_.clear();
          overflow_ = false;
        } else if (IsIntermediate(c) || c == kEsc) {
          // still inside the escape
        } else if (ecma48::IsEscapeFinal(c)) {
          state_ = State::Text;
        } else {
          state_ = State::Text;
          break;  // a control or high byte ends the escape and acts as usual
        }
        continue;
      case State::Csi:
        if (IsParamByte(c) || IsIntermediate(c)) {
          // The whole run of parameter and intermediate bytes at once.
          size_t end = i + 1;
          while (end < bytes.size() && (IsParamByte(static_cast<unsigned char>(bytes[end])) ||
                                        IsIntermediate(static_cast<unsigned char>(bytes[end]))))
            ++end;
          const size_t room = kMaxParamBytes - params_.size();
          if (end - i > room) overflow_ = true;
          params_.append(bytes.data() + i, std::min(end - i, room));
          i = end - 1;
          continue;
        }
        state_ = State::Text;
        if (IsFinal(c)) {
          if (!overflow_) Sequence(static_cast<char>(c));
          continue;
        }
        break;  // a control or high byte breaks the sequence and is shown as usual
    }
    if (!IsControl(c)) {
      // A run of printable bytes goes to the screen in one call.
      size_t end = i + 1;
      while (end < bytes.size() && !IsControl(static_cast<unsigned char>(bytes[end]))) ++end;
      w_.PutRun(reinterpret_cast<const uint8_t*>(bytes.data()) + i, end - i);
      i = end - 1;
      continue;
    }
    switch (c) {
      case kEsc: state_ = State::Esc; break;
      case 0x07: w_.Bell(); break;
      case 0x08: w_.Backspace(); break;
      case 0x09:  // DOS expands a tab to blanks up to the next multiple of 8
        do w_.PutChar(' ');
        while ((w_.screen().CursorCol() - 1) % 8 != 0);
        break;
      case 0x0A: w_.LineFeed(); break;
      case 0x0D: w_.CarriageReturn(); break;
      default: w_.PutChar(c); break;
    }
  }
}

void LocalStream::Sgr(int param) {
  uint8_t a = w_.Attr();
  if (param == 0) a = 0x07;
  else if (param == 1) a |= kAttrBright;
  else if (param == 5) a |= kAttrBlink;
  else if (param == 7) a = 0x70;  // ANSI.SYS sets black on white; it does not swap the colours
  else if (param >= 30 && param <= 37) a = static_cast<uint8_t>((a & 0xF8) | kAnsiPcColour[param - 30]);
  else if (param >= 40 && param <= 47) a = static_cast<uint8_t>((a & 0x8F) | (kAnsiPcColour[param - 40] << 4));
  else return;  // 4 (underline), 8, 39 ...: not ANSI.SYS colours
  w_.SetAttr(a);
}

void LocalStream::Sequence(char final) {
  std::vector<int>& p = values_;
  if (!ParseParams(params_, p)) return;
  const TextScreen& s = w_.screen();
  int col = s.CursorCol(), row = s.CursorRow();
  switch (final) {
    case 'm': for (int v : p) Sgr(v); break;
    case 'A': w_.SetCursor(col, row - CountParam(p)); break;
    case 'B': w_.SetCursor(col, row + CountParam(p)); break;
    case 'C': w_.SetCursor(col + CountParam(p), row); break;
    case 'D': w_.SetCursor(col - CountParam(p), row); break;
    case 'H':
    case 'f': w_.SetCursor(PosParam(p, 1), PosParam(p, 0)); break;
    case 's': savedCol_ = col, savedRow_ = row; break;
    case 'u': w_.SetCursor(savedCol_, savedRow_); break;
    case 'J': w_.ClearScreen(); break;  // ANSI.SYS clears the whole screen for any ESC[nJ
    case 'K': w_.ClearToEndOfLine(); break;
    default: break;
  }
}

}  // namespace screen

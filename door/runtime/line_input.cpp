// Prompts and line input: InputLine, the message editor's EditorLine with
// its word wrap, AskYesNo and PauseKey.
#include "door/runtime/line_input.h"

#include "door/runtime/text.h"

namespace door {

namespace {

enum class KeyClass { RubOut, Enter, Tab, Character, Ignored };

// Key classes of the two line inputs. Byte 15 rubs out only in the editor;
// Tab and byte 0 are the editor's too.
KeyClass ClassOf(uint8_t k, bool editor) {
  switch (k) {
    case 8: case 16: case 127: return KeyClass::RubOut;
    case 15: return editor ? KeyClass::RubOut : KeyClass::Ignored;
    case 13: return KeyClass::Enter;
    case 9: return editor ? KeyClass::Tab : KeyClass::Ignored;
    case 0: return editor ? KeyClass::Character : KeyClass::Ignored;
    default: break;
  }
  if ((k >= 1 && k <= 6) || k == 14 || (k >= 17 && k <= 28)) return KeyClass::Ignored;
  // 7, 10, 11, 12, 29-126, and the PC set's letters and signs from 128 up:
  // a caller's é or ß (82h, E1h, also from a UTF-8 terminal) is kept, not
  // lost between the keyboard and the message.
  return KeyClass::Character;
}

}  // namespace

std::string LineInput::InputLine(std::string_view echo, Letters letters, int maxLen) {
  SessionIo& io = io_;
  KeyInput& keys = keys_;
  if (maxLen < 0) maxLen = 0;
  if (maxLen > 255) maxLen = 255;
  std::string buf;
  for (;;) {
    uint8_t k = keys.GetKey();
    while (keys.ExtendedKey()) k = keys.GetKey();
    KeyClass cls = ClassOf(k, false);
    if (cls == KeyClass::RubOut) {
      if (!buf.empty()) {
        buf.pop_back();
        io.RubOut(' ');
      }
    } else if (cls == KeyClass::Enter) {
      break;
    } else if (cls == KeyClass::Character) {
      char c = static_cast<char>(k);
      if (letters == Letters::kUpperCase) c = UpperChar(c);
      if (static_cast<int>(buf.size()) >= maxLen) {
        io.SendText(io.CurrentColor(), "\x07");
      } else {
        buf.push_back(c);
        io.SendText(io.CurrentColor(), echo.empty() ? std::string_view(&c, 1) : echo.substr(0, 1));
      }
    }
  }
  io.NewLine();
  if (status_.On()) status_.Redraw();
  return buf;
}

std::string LineInput::EditorLine(int maxLen, int tabSize, int color) {
  SessionIo& io = io_;
  KeyInput& keys = keys_;
  if (maxLen == 0) maxLen = 77;
  if (tabSize > 32) tabSize = 8;
  if (color > 15) color = 7;
  auto col = static_cast<uint8_t>(color);
  const auto max = static_cast<size_t>(maxLen);
  std::string buf = carryOver_;
  io.SendText(Color::Fore(col), carryOver_);
  bool finished = false;
  while (!finished) {
    uint8_t k = keys.GetKey();
    while (keys.ExtendedKey()) k = keys.GetKey();
    KeyClass cls = ClassOf(k, true);
    if (cls == KeyClass::RubOut) {
      if (!buf.empty()) {
        io.RubOut(' ');
        buf.pop_back();
      }
    } else if (cls == KeyClass::Enter) {
      finished = true;
      io.NewLine();
      carryOver_.clear();
    } else if (cls == KeyClass::Tab) {
      for (int i = 0; i < tabSize; ++i) {
        if (buf.size() < max) {
          io.SendText(Color::Fore(col), " ");
          buf.push_back(' ');
        }
      }
    } else if (cls == KeyClass::Character) {
      char c = static_cast<char>(k);
      if (buf.size() < max) {
        io.SendText(Color::Fore(col), std::string_view(&c, 1));
        buf.push_back(c);
      } else {
        // The line is full: the key goes on the end (not shown yet) and the
        // partial word after the last space (positions max .. 2) moves on.
        buf.push_back(c);
        size_t spaceAt = 0;  // 1-based position of the last space
        for (size_t pos = max; pos >= 2; --pos) {
          if (buf[pos - 1] == ' ') { spaceAt = pos; break; }
        }
        if (spaceAt == 0) {
          io.SendText(Color::Fore(col), std::string_view(&c, 1));
          carryOver_.clear();
          io.NewLine();
        } else {
          carryOver_ = buf.substr(spaceAt);
          buf.resize(spaceAt);
          for (size_t i = 0; i < max - spaceAt + 1; ++i) io.RubOut(' ');
          io.NewLine();
        }
        finished = true;
      }
    }
  }
  if (status_.On()) status_.Redraw();
  return buf;
}

char LineInput::AskYesNo(std::string_view prompt, uint8_t color) {
  io_.SendText(Color::Fore(color), prompt);
  char answer = 0;
  while (answer != 'Y' && answer != 'N') answer = UpperChar(static_cast<char>(keys_.GetKey()));
  io_.SendText(Color::Fore(color), std::string_view(&answer, 1));
  for (size_t i = 0; i < prompt.size() + 1; ++i) io_.RubOut(' ');
  return answer;
}

void LineInput::PauseKey(std::string_view prompt, uint8_t color) {
  io_.SendText(Color::Fore(color), prompt);
  (void)keys_.GetKey();
  for (size_t i = 0; i < prompt.size(); ++i) io_.RubOut(' ');
}

}  // namespace door

// Prompts and line input: InputLine, the message editor's EditorLine with
// its word wrap, AskYesNo and PauseKey. It stands on key input, session
// output and the status display (redrawn after a line).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "door/runtime/key_input.h"
#include "door/runtime/session_io.h"
#include "door/runtime/status_display.h"

namespace door {

// How InputLine keeps the caller's letters.
enum class Letters : uint8_t { kAsTyped, kUpperCase };

class LineInput {
 public:
  LineInput(SessionIo& io, KeyInput& keys, StatusDisplay& status) : io_(io), keys_(keys), status_(status) {}

  // echo: shown for each character instead of it (its first character; "" shows what was typed).
  std::string InputLine(std::string_view echo, Letters letters, int maxLen);
  std::string EditorLine(int maxLen, int tabSize, int color);
  char AskYesNo(std::string_view prompt, uint8_t color);
  void PauseKey(std::string_view prompt, uint8_t color);

  // The partial word a full editor line moved on to the next line.
  const std::string& CarryOver() const { return carryOver_; }
  // The next EditorLine starts with text (a message starts with none).
  void SetCarryOver(std::string text) { carryOver_ = std::move(text); }

 private:
  SessionIo& io_;
  KeyInput& keys_;
  StatusDisplay& status_;
  std::string carryOver_;
};

}  // namespace door

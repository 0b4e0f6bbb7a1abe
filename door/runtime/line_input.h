// Prompts and line input: InputLine, the message editor's EditorLine with
// its word wrap, AskYesNo and PauseKey.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace door {

class Runtime;

class LineInput {
 public:
  explicit LineInput(Runtime& rt) : rt_(rt) {}

  std::string InputLine(std::string_view echo, int upper, int maxLen);
  std::string EditorLine(int maxLen, int tabSize, int color);
  char AskYesNo(std::string_view prompt, uint8_t color);
  void PauseKey(std::string_view prompt, uint8_t color);

  // The partial word a full editor line moved on to the next line.
  const std::string& CarryOver() const { return carryOver_; }
  // The next EditorLine starts with text (a message starts with none).
  void SetCarryOver(std::string text) { carryOver_ = std::move(text); }

 private:
  Runtime& rt_;
  std::string carryOver_;
};

}  // namespace door

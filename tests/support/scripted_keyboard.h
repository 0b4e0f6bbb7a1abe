// A sysop's keyboard fed by a test: Type queues ordinary codes, Press an
// extended key (0 then its scan code).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/screen/keyboard.h"

namespace screen {

class ScriptedKeyboard final : public Keyboard {
 public:
  void Type(std::string_view codes) { for (unsigned char c : codes) q_.push_back(c); }
  void Press(uint8_t scan) { q_.push_back(0); q_.push_back(scan); }
  bool KeyWaiting() override { return !q_.empty(); }
  uint8_t ReadCode() override { if (q_.empty()) return 0; uint8_t c = q_.front(); q_.pop_front(); return c; }
  int PollFd() const override { return -1; }
  int64_t Deadline() const override { return -1; }

 private:
  std::deque<uint8_t> q_;
};

}  // namespace screen

// The host and terminal of kit and editor tests (no link: neither takes
// one): a temporary directory as the current directory, a fake clock whose
// waits take no time, no console, and a keyboard fed from a script. Checks
// can be queued between keys: each runs when the program reads the next
// key, so it sees the screen and the files exactly as the sysop would while
// that key was awaited. A key wait with the script used up throws
// OutOfKeys, so a program that asks for more keys than the test gave fails
// the test instead of hanging it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/hostfs.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "tests/support/fake_clock.h"
#include "tests/support/null_console.h"
#include "tests/support/temp_dir.h"

namespace kittest {

struct OutOfKeys {};

class StepKeyboard final : public screen::Keyboard {
 public:
  StepKeyboard& Type(std::string_view codes) {
    for (unsigned char c : codes) steps_.push_back(c);
    return *this;
  }
  StepKeyboard& Press(uint8_t scan) {
    steps_.push_back(0);
    steps_.push_back(scan);
    return *this;
  }
  // Runs check when the program reads the next key typed after this call.
  StepKeyboard& Then(std::function<void()> check) {
    pendingChecks_.push_back(std::move(check));
    steps_.push_back(kCheck);
    return *this;
  }
  bool KeyWaiting() override {
    RunChecks();
    return !steps_.empty();
  }
  uint8_t ReadCode() override {
    RunChecks();
    if (steps_.empty()) return 0;
    auto c = static_cast<uint8_t>(steps_.front());
    steps_.pop_front();
    return c;
  }
  int PollFd() const override { return -1; }
  int64_t Deadline() const override { return -1; }
  bool Empty() const { return steps_.empty(); }

 private:
  static constexpr int kCheck = -1;  // a step that runs the next check
  void RunChecks() {
    while (!steps_.empty() && steps_.front() == kCheck) {
      steps_.pop_front();
      auto check = std::move(pendingChecks_.front());
      pendingChecks_.pop_front();
      check();
    }
  }
  std::deque<int> steps_;
  std::deque<std::function<void()>> pendingChecks_;
};

// The test terminal, with the host it runs on: the kit takes host() and
// the terminal itself.
class TestTerminal final : public Terminal {
 public:
  // fs: the host file calls go through it (a fault-injecting wrapper), else the real ones.
  static std::unique_ptr<TestTerminal> Make(const std::string& dir, dos::HostFs* fs = nullptr) {
    std::map<std::string, std::string> env{{"DOS_DRIVE_C", dir}};
    auto clock = std::make_unique<dos::FakeClock>(dos::DateTime{1992, 3, 7, 9, 5, 3, 0});
    dos::FakeClock& time = *clock;
    auto host = std::make_unique<Host>(dos::Environment(std::move(env)), nullptr,
                                       fs ? *fs : dos::RealHostFs(), dir, std::move(clock));
    return std::unique_ptr<TestTerminal>(new TestTerminal(std::move(host), time));
  }

  Host& host() { return *host_; }
  StepKeyboard& keys() { return static_cast<StepKeyboard&>(keyboard()); }
  std::vector<int64_t> delays;            // every Delay, in order
  std::vector<std::string> delayScreens;  // what the screen showed during each (rows joined by \n)

  void Delay(int64_t ms) override {
    delays.push_back(ms);
    std::string text;
    for (int r = 1; r <= screen::kRows; ++r) {
      for (int c = 1; c <= screen::kCols; ++c) text.push_back(static_cast<char>(textScreen().At(c, r).ch));
      text.push_back('\n');
    }
    delayScreens.push_back(text);
    clock_.Advance(ms);
  }
  void WaitForInput(int64_t) override {
    if (!keys().KeyWaiting()) throw OutOfKeys{};
  }

 private:
  TestTerminal(std::unique_ptr<Host> host, dos::FakeClock& clock)
      : Terminal(clock, std::make_unique<testing_support::NullConsoleForTests>(),
                 std::make_unique<StepKeyboard>()),
        host_(std::move(host)),
        clock_(clock) {}
  std::unique_ptr<Host> host_;
  dos::FakeClock& clock_;
};

// Screen reading for assertions.
inline std::string RowText(const screen::TextScreen& s, int row, int fromCol = 1, int toCol = screen::kCols) {
  std::string out;
  for (int c = fromCol; c <= toCol; ++c) out.push_back(static_cast<char>(s.At(c, row).ch));
  return out;
}
inline std::string TextAt(const screen::TextScreen& s, int col, int row, size_t length) {
  return RowText(s, row, col, col + static_cast<int>(length) - 1);
}
inline uint8_t AttrAt(const screen::TextScreen& s, int col, int row) { return s.At(col, row).attr; }
// Where text first appears on the screen (column, row), or {0, 0}.
inline std::pair<int, int> Find(const screen::TextScreen& s, std::string_view text) {
  for (int r = 1; r <= screen::kRows; ++r) {
    size_t at = RowText(s, r).find(text);
    if (at != std::string::npos) return {static_cast<int>(at) + 1, r};
  }
  return {0, 0};
}
inline bool Shows(const screen::TextScreen& s, std::string_view text) { return Find(s, text).second != 0; }

}  // namespace kittest

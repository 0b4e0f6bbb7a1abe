// The terminal's own waits, which both programs use and which need no link:
// how long they sleep, and what cuts them short.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/terminal.h"
#include "tests/support/fake_clock.h"

namespace {

// A console that counts its frames and may begin to be seen at a draw
// (a watcher attaching while the program draws before it sleeps).
class SeenConsole final : public screen::Console {
 public:
  bool attached = false, attachAtDraw = false;
  int forcedFrames = 0;
  int64_t lastFrameAtMs = -1;
  dos::Clock* clock = nullptr;
  void AllowAttach(bool) override {}
  void DrawAtEarlyEnd(bool) override {}
  void Render(const screen::TextScreen&, bool force) override {
    if (force) ++forcedFrames;
    if (clock) lastFrameAtMs = clock->MonotonicMs();
    if (attachAtDraw) attached = true;
  }
  int InputFd() const override { return -1; }
  bool Attached() const override { return attached; }
  std::string Term() const override { return "dumb"; }
  void Close(const screen::TextScreen&) override {}
  void Restore() override {}
};

// Keys already typed, a lone Esc's deadline, and a descriptor to poll.
class StubKeyboard final : public screen::Keyboard {
 public:
  std::deque<uint8_t> codes;
  int64_t deadline = -1;
  int fd = -1;
  bool KeyWaiting() override { return !codes.empty(); }
  uint8_t ReadCode() override {
    uint8_t c = codes.front();
    codes.pop_front();
    return c;
  }
  int PollFd() const override { return fd; }
  int64_t Deadline() const override { return deadline; }
};

struct Fixture {
  explicit Fixture(std::unique_ptr<dos::Clock> c) : clock(std::move(c)) {
    auto con = std::make_unique<SeenConsole>();
    auto kb = std::make_unique<StubKeyboard>();
    console = con.get();
    keyboard = kb.get();
    console->clock = clock.get();
    terminal = std::make_unique<Terminal>(*clock, std::move(con), std::move(kb));
  }
  std::unique_ptr<dos::Clock> clock;
  SeenConsole* console;
  StubKeyboard* keyboard;
  std::unique_ptr<Terminal> terminal;
};

// With no descriptor to poll the terminal sleeps on the clock, so a fake
// clock shows how long each wait slept.
TEST(TerminalWait, SleepsUntilTheFirstOfItsDeadlinesUnlessThereIsNothingToWaitFor) {
  struct Row {
    const char* what;
    bool keyTyped, seenAtDraw;
    int64_t escDeadline, deadline;  // ms from the start, -1 none
    bool slept;                     // what the wait says: it reached the sleep
    int64_t sleptMs;
  } rows[] = {
      {"nothing comes: sleeps to the deadline", false, false, -1, 5000, true, 5000},
      {"a key already typed: no sleep", true, false, -1, 5000, false, 0},
      {"a lone Esc settles first: sleeps only to its deadline", false, false, 50, 5000, true, 50},
      {"a deadline already past: no sleep", false, false, -1, 0, true, 0},
      {"someone began to look during the draw: no sleep", false, true, -1, 5000, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture f(std::make_unique<dos::FakeClock>());
    if (r.keyTyped) f.keyboard->codes.push_back('x');
    f.console->attachAtDraw = r.seenAtDraw;
    f.keyboard->deadline = r.escDeadline;
    EXPECT_EQ(f.terminal->WaitForInputOr(r.deadline, -1), r.slept);
    EXPECT_EQ(f.clock->MonotonicMs(), r.sleptMs);
    EXPECT_EQ(f.console->forcedFrames, 1) << "the console is drawn before every wait";
  }
}

TEST(TerminalWait, DelayDrawsTheConsoleBeforeItSleeps) {
  Fixture f(std::make_unique<dos::FakeClock>());
  f.terminal->Delay(1000);
  EXPECT_EQ(f.console->forcedFrames, 1);
  EXPECT_EQ(f.console->lastFrameAtMs, 0);
  EXPECT_EQ(f.clock->MonotonicMs(), 1000);
}

// The real clock: a wait that slept to its ten-minute deadline would be
// ended by the test's time-out. Input on either descriptor ends it at once.
TEST(TerminalWait, InputOnTheKeyboardOrTheOtherDescriptorEndsTheSleep) {
  for (bool onKeyboard : {true, false}) {
    SCOPED_TRACE(onKeyboard ? "keyboard" : "other descriptor");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Fixture f(std::make_unique<dos::RealClock>());
    if (onKeyboard) f.keyboard->fd = fds[0];
    ASSERT_EQ(::write(fds[1], "k", 1), 1);
    EXPECT_TRUE(f.terminal->WaitForInputOr(f.clock->MonotonicMs() + 10 * 60 * 1000, onKeyboard ? -1 : fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

}  // namespace

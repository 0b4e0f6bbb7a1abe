// An in-process platform for session tests: a scripted caller link, a fake
// clock whose waits take no time, a scripted sysop keyboard, no terminal, and
// a temporary directory as the board (the DOS current directory).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/end.h"
#include "platform/platform.h"
#include "tests/support/fake_clock.h"
#include "tests/support/null_console.h"
#include "tests/support/scripted_keyboard.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// The caller's side of the link: bytes the caller types (at given times),
// everything the door sent, carrier and DTR.
class FakeDriver final : public fossil::Driver {
 public:
  explicit FakeDriver(dos::Clock& clock) : clock_(clock) {}

  // The caller types bytes at monotonic time atMs (default: already waiting).
  void Type(std::string_view bytes, int64_t atMs = 0) { events_.push_back({atMs, std::string(bytes), false}); }
  // The caller types bytes once this many of the door's have reached them:
  // a key pressed while output is on its way.
  void TypeAfterSent(std::string_view bytes, size_t sentBytes) {
    afterSent_.push_back({sentBytes, std::string(bytes)});
  }
  // The caller hangs up at monotonic time atMs.
  void HangUpAt(int64_t atMs) { events_.push_back({atMs, "", true}); }
  void DropCarrier() { carrier_ = false; }
  // Bytes typed ahead of the next event time, if any (for waits).
  int64_t NextEventMs() const {
    int64_t next = -1;
    for (auto& e : events_) if (next < 0 || e.at < next) next = e.at;
    return next;
  }

  std::string sent;             // every byte transmitted
  bool present = true;          // Init answers 1954h
  std::vector<bool> dtrCalls;   // each Dtr() call
  int initCalls = 0;
  std::vector<uint8_t> flowCalls;
  bool heldBack = false;         // flow control holds the link back for good: transmits fail
  std::string handed;            // the link a drop file handed the door (HandLink)
  std::string handRefusal;       // what HandLink answers
  // Bytes on their way (in the driver's buffer and the link's queue), not
  // yet at the caller: up to this many of the last sent. They arrive when
  // the door waits (Flush) or waits for them (WaitSent).
  size_t inFlightMax = 0;

  // A slow link: each block transmitted takes this long a KiB on the clock
  // (0: at once), and each block's size is kept.
  int64_t msPerKiB = 0;
  std::vector<size_t> blocks;

  uint16_t Init(uint8_t, uint16_t) override { ++initCalls; return present ? fossil::kInitAnswer : 0; }
  uint8_t TransmitBlock(uint16_t port, const uint8_t* data, size_t n) override {
    blocks.push_back(n);
    const uint8_t ah = Driver::TransmitBlock(port, data, n);
    if (msPerKiB > 0) static_cast<dos::FakeClock&>(clock_).Advance(static_cast<int64_t>(n) * msPerKiB / 1024);
    return ah;
  }
  uint8_t Transmit(uint16_t, uint8_t ch) override {
    if (heldBack) return fossil::kTransmitFailed;
    if (carrier_) {
      sent.push_back(static_cast<char>(ch));
      inFlight_ = std::min(inFlight_ + 1, inFlightMax);
    }
    return 0;
  }
  uint8_t Receive(uint16_t) override {
    Pump();
    if (in_.empty()) return 0;
    uint8_t c = in_.front();
    in_.pop_front();
    return c;
  }
  uint16_t Status(uint16_t) override {
    Pump();
    uint16_t st = fossil::kStatusRoom;
    if (!in_.empty()) st |= fossil::kStatusDataReady;
    if (carrier_) st |= fossil::kStatusCarrier;
    return st;
  }
  void Dtr(uint16_t, bool raise) override { dtrCalls.push_back(raise); }
  void FlowControl(uint16_t, uint8_t mode) override { flowCalls.push_back(mode); }
  int PollFd(uint16_t) const override { return -1; }
  bool CallOver(uint16_t) const override { return !carrier_; }
  void Flush(uint16_t) override { inFlight_ = 0; }
  void WaitEnded(uint16_t) override {}
  void WaitSent(uint16_t) override { inFlight_ = 0; }
  bool IsStdio(uint16_t) const override { return false; }
  bool named = false;            // FOSSIL_COM1 was set
  bool LinkNamed(uint16_t) const override { return named; }
  std::string HandLink(uint16_t, const std::string& value) override {
    if (handRefusal.empty()) handed = value;
    return handRefusal;
  }
  void Restore() override {}

  bool InputPending() { Pump(); return !in_.empty(); }

 private:
  struct Event { int64_t at; std::string bytes; bool hangup; };
  void Pump() {
    for (auto it = afterSent_.begin(); it != afterSent_.end();) {
      if (sent.size() - inFlight_ >= it->first) {
        for (unsigned char c : it->second) in_.push_back(c);
        it = afterSent_.erase(it);
      } else {
        ++it;
      }
    }
    int64_t now = clock_.MonotonicMs();
    for (auto it = events_.begin(); it != events_.end();) {
      if (it->at <= now) {
        if (it->hangup) carrier_ = false;
        else for (unsigned char c : it->bytes) in_.push_back(c);
        it = events_.erase(it);
      } else {
        ++it;
      }
    }
  }
  dos::Clock& clock_;
  std::deque<Event> events_;
  std::deque<std::pair<size_t, std::string>> afterSent_;
  std::deque<uint8_t> in_;
  size_t inFlight_ = 0;
  bool carrier_ = true;
};

// The whole fake platform. The board directory is the DOS current directory;
// DOS_DRIVE_C is mapped to it, so "C:\" paths stay inside the test.
class FakePlatform final : public Platform {
 public:
  static std::unique_ptr<FakePlatform> Make(const std::string& boardDir,
                                            std::map<std::string, std::string> env = {},
                                            dos::DateTime start = {1992, 3, 7, 9, 5, 3, 0},
                                            dos::HostFs* fs = nullptr) {
    if (!env.count("DOS_DRIVE_C")) env["DOS_DRIVE_C"] = boardDir;
    auto clock = std::make_unique<dos::FakeClock>(start);
    auto* clockPtr = clock.get();
    auto driver = std::make_unique<FakeDriver>(*clock);
    auto* driverPtr = driver.get();
    auto keyboard = std::make_unique<screen::ScriptedKeyboard>();
    auto* kbPtr = keyboard.get();
    auto p = std::unique_ptr<FakePlatform>(new FakePlatform(
        dos::Environment(std::move(env)), fs ? *fs : dos::RealHostFs(), boardDir, std::move(clock),
        std::move(driver), std::move(keyboard)));
    p->clock_ = clockPtr;
    p->driver_ = driverPtr;
    p->keys_ = kbPtr;
    return p;
  }

  dos::FakeClock& fakeClock() { return *clock_; }
  FakeDriver& caller() { return *driver_; }
  screen::ScriptedKeyboard& sysop() { return *keys_; }
  NullConsoleForTests& sysopConsole() { return static_cast<NullConsoleForTests&>(console()); }
  int64_t waitedMs = 0;   // total time spent in waits
  int waits = 0;          // number of key waits that found nothing
  // A key wait with nothing waiting and no future input would hang a real
  // door until a time-out; after this many the test fails loudly instead.
  int maxIdleWaits = 100000;
  // Runs at the start of each key wait (a test's sysop pressing a key then).
  std::function<void()> beforeWait;
  // Called at a key wait that finds nothing waiting, before time moves on:
  // a test's moment to act while the door waits for its caller.
  std::function<void()> onIdleWait;

  // Every wait lets what was sent reach the caller first, as the real one does.
  void Delay(int64_t ms, uint16_t port) override {
    driver_->Flush(port);
    if (ms > 0) { clock_->Advance(ms); waitedMs += ms; }
  }
  void WaitForInput(int64_t deadlineMs, uint16_t port) override {
    driver_->Flush(port);
    if (beforeWait) beforeWait();
    ++waits;
    if (keys_->KeyWaiting() || driver_->InputPending()) return;
    if (onIdleWait) onIdleWait();
    int64_t now = clock_->MonotonicMs();
    int64_t target = deadlineMs;
    int64_t next = driver_->NextEventMs();
    if (next >= 0 && next < target) target = next;
    if (target <= now) target = now + 1;
    clock_->Advance(target - now);
    waitedMs += target - now;
  }

 private:
  FakePlatform(dos::Environment env, dos::HostFs& fs, const std::string& cwd,
               std::unique_ptr<dos::FakeClock> clock, std::unique_ptr<FakeDriver> driver,
               std::unique_ptr<screen::ScriptedKeyboard> keyboard)
      : Platform(std::move(env), nullptr, fs, cwd, std::move(clock), std::move(driver),
                 std::make_unique<NullConsoleForTests>(), std::move(keyboard)) {}
  dos::FakeClock* clock_ = nullptr;
  FakeDriver* driver_ = nullptr;
  screen::ScriptedKeyboard* keys_ = nullptr;
};

// Runs f and gives the exit code it ended the program with, or -1 when it
// returned.
template <typename F>
int EndCode(F f) {
  try {
    f();
  } catch (const dos::ProgramEnd& e) {
    return e.code;
  }
  return -1;
}

}  // namespace testing_support

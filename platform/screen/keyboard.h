// The PC keyboard's two-code scheme on a terminal: ordinary keys give their
// byte (Enter 13, Backspace 8, Tab 9, Esc 27); F1-F10, Alt+letter, arrows,
// Home, End, PgUp, PgDn, Ins, Del and Shift-Tab give 0 and then the PC scan
// code. Sequences are decoded from terminfo and explicit tables (xterm, Linux
// console, tmux/screen, VT220); a lone Esc is told from a sequence by a short
// time-out. UTF-8 input is mapped to CP437.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"

namespace screen {

// PC scan codes of the two-code keys (second code).
enum Scan : uint8_t {
  kScanShiftTab = 0x0F, kScanAltD = 0x20,
  kScanF1 = 0x3B, kScanF2, kScanF3, kScanF4, kScanF5, kScanF6, kScanF7, kScanF8, kScanF9, kScanF10,
  kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B, kScanRight = 0x4D,
  kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51, kScanIns = 0x52, kScanDel = 0x53,
};

// Turns terminal bytes into PC key codes. Pure: bytes in, codes out; the
// Esc time-out is decided by the caller's clock through Feed's `now`.
class KeyDecoder {
 public:
  // TERM, for terminfo strings; utf8 false: bytes from 80h up are CP437 keys.
  explicit KeyDecoder(std::string_view term = "", bool utf8 = true);
  // Adds bytes read at time now (ms).
  void Feed(std::string_view bytes, int64_t now);
  // Settles a pending lone Esc once it is older than the time-out.
  void Tick(int64_t now);
  bool HasKey() const { return !out_.empty(); }
  uint8_t NextCode();  // next code (a two-code key gives 0, then its scan code)
  // Time (ms) at which Tick must run to settle a pending Esc, or -1.
  int64_t PendingDeadline() const;
  static constexpr int64_t kEscTimeoutMs = 50;

 private:
  void Decode(bool flushPartial);
  // Each decodes the key at the front of p and returns the bytes it used;
  // 0 means p is the start of something longer (never when flushing).
  size_t DecodeOne(std::string_view p, bool flush);
  size_t DecodeEscape(std::string_view p, bool flush);
  size_t DecodeCsi(std::string_view p, bool flush);
  size_t DecodeSs3(std::string_view p, bool flush);
  size_t DecodeUtf8(std::string_view p, bool flush);
  void Emit(uint8_t byte);
  void EmitScan(uint8_t scan);
  bool utf8_ = true;
  bool skipping_ = false;  // inside an overlong CSI: dropped up to its final byte
  bool lastCr_ = false;    // a LF right after a CR is the same Enter
  std::string pending_;
  int64_t pendingSince_ = 0;
  std::deque<uint8_t> out_;
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The sysop's keyboard (the console terminal's input).
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;   // a code is ready (reads the terminal without blocking)
  virtual uint8_t ReadCode() = 0;  // next code; 0 when none
  virtual int PollFd() const = 0;  // -1 when there is no keyboard
  // When the decoder holds a lone Esc, the time by which to look again; -1 none.
  virtual int64_t Deadline() const = 0;
  // The key wait tells what it polls: WaitComing() before its draw (the
  // poll of PollFd() that follows will see whatever becomes ready), and
  // Polled(ready) after the poll, ready when PollFd() was among what woke it.
  virtual void WaitComing() {}
  virtual void Polled(bool /*ready*/) {}
};

class Console;
// The keyboard of the console's terminal: reads only while the console is
// attached (a caller on standard input is never read as the sysop's keys).
std::unique_ptr<Keyboard> MakeKeyboard(Console& console, dos::Clock& clock);

}  // namespace screen

// Key input: GetKey merges the sysop's keyboard and the caller's characters
// and takes the sysop's function keys itself. Waits sleep in the platform
// until input or the next boundary of the session watch.
#include "door/runtime/key_input.h"

#include "platform/screen/keyboard.h"

namespace door {

namespace {
constexpr uint8_t kAltDScan = screen::kScanAltD;
constexpr uint8_t kF1Scan = screen::kScanF1;
constexpr uint8_t kF10Scan = screen::kScanF10;
}  // namespace

bool KeyInput::LocalKeyWaiting() { return term_.keyboard().KeyWaiting(); }

uint8_t KeyInput::ReadLocalKey() {
  uint8_t c = term_.keyboard().ReadCode();
  if (c == 0) {
    c = term_.keyboard().ReadCode();
    extendedKey_ = true;
  }
  return c;
}

bool KeyInput::KeyArrived(bool remote, uint8_t& key) {
  if (remote) {
    key = ReadRawKey();
  } else if (LocalKeyWaiting()) {
    key = ReadLocalKey();
  } else {
    return false;
  }
  return true;
}

void KeyInput::WaitForInput() {
  int64_t deadline = clock_.MonotonicMs() + watch_.MsToNextWake(clock_.Now());
  waits_.WaitForInput(deadline, s_.ComPort);
}

uint8_t KeyInput::GetKey() {
  SessionIo& io = io_;
  const Session& s = s_;
  extendedKey_ = false;
  for (;;) {
    watch_.WatchSession();
    watch_.RestartInactivity();
    bool remote = false;  // the caller's character is waiting, found just after the watch ran
    for (;;) {
      watch_.SetKeyWait(true);
      watch_.WatchSession();
      watch_.SetKeyWait(false);
      if (io.HotKeyWaiting()) break;
      if (LocalKeyWaiting()) break;
      if (!s.LocalMode && io.RemoteCharWaiting()) {
        remote = true;
        break;
      }
      WaitForInput();
    }
    if (io.HotKeyWaiting()) return io.TakeHotKey();
    if (LocalKeyWaiting()) {
      uint8_t c = term_.keyboard().ReadCode();
      if (c != 0) return c;
      uint8_t scan = term_.keyboard().ReadCode();
      extendedKey_ = true;
      if (scan >= kF1Scan && scan <= kF10Scan) {
        status_.SelectPage(scan - kF1Scan + 1);
      } else if (scan == kAltDScan) {
        io.SetSnoop(s.LocalMode ? true : !io.SnoopOn());
        if (status_.On()) status_.Redraw();
      }
      extendedKey_ = false;
      continue;  // sysop keys are never the door's
    }
    // The caller's character, a byte 0 included: read at once when the loop
    // found it, as the watch has just run.
    return remote ? io.ReadRemoteChar() : ReadRawKey();
  }
}

uint8_t KeyInput::ReadRawKey() {
  SessionIo& io = io_;
  const Session& s = s_;
  if (io.HotKeyWaiting()) return io.TakeHotKey();
  if (!s.LocalMode && io.RemoteCharWaiting()) {
    watch_.WatchSession();
    return io.ReadRemoteChar();
  }
  if (LocalKeyWaiting()) {
    watch_.WatchSession();
    return ReadLocalKey();
  }
  watch_.RestartInactivity();
  bool haveLocal = false;
  uint8_t local = 0;
  for (;;) {
    watch_.SetKeyWait(true);
    watch_.WatchSession();
    if (LocalKeyWaiting()) {
      local = ReadLocalKey();
      haveLocal = true;
      break;
    }
    if (!s.LocalMode && io.RemoteCharWaiting()) break;
    WaitForInput();
  }
  watch_.SetKeyWait(false);
  watch_.WatchSession();
  return haveLocal ? local : io.ReadRemoteChar();
}

}  // namespace door

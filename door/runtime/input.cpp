// Keys and the session watch: GetKey merges the sysop's keyboard and the
// caller's characters and takes the sysop's function keys itself;
// WatchSession is the door's clock (status redraw, minutes, inactivity,
// carrier). Waits sleep in the platform until input or the next boundary.
#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/screen/keyboard.h"

namespace door {

namespace {
constexpr uint8_t kAltDScan = screen::kScanAltD;
constexpr uint8_t kF1Scan = screen::kScanF1;
constexpr uint8_t kF10Scan = screen::kScanF10;
}  // namespace

bool Runtime::LocalKeyWaiting() { return p_.keyboard().KeyWaiting(); }

uint8_t Runtime::ReadLocalKey() {
  uint8_t c = p_.keyboard().ReadCode();
  if (c == 0) {
    c = p_.keyboard().ReadCode();
    keys.ExtendedKey = true;
  }
  return c;
}

void Runtime::WatchSession() {
  // The exit procedure's last words are sent and waited for whatever the
  // line, the clock or the board says meanwhile.
  if (exiting) return;
  dos::DateTime t = Now();
  auto slot = static_cast<uint16_t>((t.minute * 60 + t.second) / 5);
  // Someone who starts looking (a watcher attaching) gets the status line
  // as it stands now, not as it stood at the last redraw.
  bool seen = p_.SysopScreenVisible();
  if (slot != keys.LastSlot || (seen && !keys.ScreenSeen)) {
    keys.LastSlot = slot;
    if (status.StatusLineOn) RedrawStatusLine();
  }
  keys.ScreenSeen = seen;
  auto mark = static_cast<uint16_t>(t.hour * 60 + t.minute);
  if (mark != keys.LastMinute) {
    keys.LastMinute = mark;
    MinuteTick();
  }
  // A board's SIGHUP/SIGTERM ends the door like a lost carrier, also locally.
  if (Platform::HangupRequested()) dos::Halt(1);
  if (!session.LocalMode && !CarrierDetected()) dos::Halt(1);
}

void Runtime::MinuteTick() {
  session.TimeLeft = static_cast<int16_t>(session.TimeLeft - 1);
  if (status.StatusLineOn) RedrawStatusLine();
  if (session.TimeLeft < 1) dos::Halt(2);
  if (!keys.InactivityWatch) return;
  keys.InactivityCount = static_cast<uint8_t>(keys.InactivityCount - 1);
  if (keys.InactivityCount == 1) {
    SendChar(7);  // the only warning
  } else if (keys.InactivityCount == 0) {
    SendChar(7);
    SendChar(7);
    SendChar(7);
    Delay(1000);
    dos::Halt(3);
  }
}

// How long a key wait may sleep: until the next 5-second slot (which also
// covers the minute boundary) while someone can see the status line it
// redraws; with nobody looking, until the next minute boundary, which the
// time limit and the inactivity count need. The slot's redraw then comes
// at the first session watch after someone looks again.
int64_t Runtime::MsToNextWake(const dos::DateTime& t) {
  int64_t period = p_.SysopScreenVisible() ? 5 : 60;
  int64_t into = (t.second % period) * 1000 + t.hundredths * 10;
  return period * 1000 - into;
}

uint8_t Runtime::GetKey() {
  keys.ExtendedKey = false;
  for (;;) {
    WatchSession();
    keys.InactivityCount = keys.InactivityLimit;
    for (;;) {
      keys.InactivityWatch = true;
      WatchSession();
      keys.InactivityWatch = false;
      if (io.HotKeysActive && io.PendingHotKey != 0) break;
      if (LocalKeyWaiting()) break;
      if (!session.LocalMode && RemoteCharWaiting()) break;
      int64_t deadline = p_.clock().MonotonicMs() + MsToNextWake(Now());
      p_.WaitForInput(deadline, session.ComPort);
    }
    if (io.HotKeysActive && io.PendingHotKey != 0) {
      uint8_t k = io.PendingHotKey;
      io.PendingHotKey = 0;
      io.OutputAborted = false;
      return k;
    }
    if (LocalKeyWaiting()) {
      uint8_t c = p_.keyboard().ReadCode();
      if (c != 0) return c;
      uint8_t scan = p_.keyboard().ReadCode();
      keys.ExtendedKey = true;
      if (scan >= kF1Scan && scan <= kF10Scan) {
        SelectStatusPage(scan - kF1Scan + 1);
      } else if (scan == kAltDScan) {
        io.SnoopOn = session.LocalMode ? true : !io.SnoopOn;
        if (status.StatusLineOn) RedrawStatusLine();
      }
      keys.ExtendedKey = false;
      continue;  // sysop keys are never the door's
    }
    return ReadRawKey();  // the caller's character, a byte 0 included
  }
}

uint8_t Runtime::ReadRawKey() {
  if (io.HotKeysActive && io.PendingHotKey != 0) {
    io.OutputAborted = false;
    uint8_t k = io.PendingHotKey;
    io.PendingHotKey = 0;
    return k;
  }
  if (!session.LocalMode && RemoteCharWaiting()) {
    WatchSession();
    return ReadRemoteChar();
  }
  if (LocalKeyWaiting()) {
    WatchSession();
    return ReadLocalKey();
  }
  keys.InactivityCount = keys.InactivityLimit;
  bool haveLocal = false;
  uint8_t local = 0;
  for (;;) {
    keys.InactivityWatch = true;
    WatchSession();
    if (LocalKeyWaiting()) {
      local = ReadLocalKey();
      haveLocal = true;
      break;
    }
    if (!session.LocalMode && RemoteCharWaiting()) break;
    int64_t deadline = p_.clock().MonotonicMs() + MsToNextWake(Now());
    p_.WaitForInput(deadline, session.ComPort);
  }
  keys.InactivityWatch = false;
  WatchSession();
  return haveLocal ? local : ReadRemoteChar();
}

}  // namespace door

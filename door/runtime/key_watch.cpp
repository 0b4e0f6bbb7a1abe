// Keys and the session watch: GetKey merges the sysop's keyboard and the
// caller's characters and takes the sysop's function keys itself;
// WatchSession is the door's clock (status redraw, minutes, inactivity,
// carrier). Waits sleep in the platform until input or the next boundary.
#include "door/runtime/key_watch.h"

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/dos/end.h"
#include "platform/screen/keyboard.h"

namespace door {

namespace {
constexpr uint8_t kAltDScan = screen::kScanAltD;
constexpr uint8_t kF1Scan = screen::kScanF1;
constexpr uint8_t kF10Scan = screen::kScanF10;

uint16_t SlotOf(const dos::DateTime& t) { return static_cast<uint16_t>((t.minute * 60 + t.second) / 5); }
uint16_t MinuteOf(const dos::DateTime& t) { return static_cast<uint16_t>(t.hour * 60 + t.minute); }
}  // namespace

bool KeyWatch::LocalKeyWaiting() { return p_.keyboard().KeyWaiting(); }

uint8_t KeyWatch::ReadLocalKey() {
  uint8_t c = p_.keyboard().ReadCode();
  if (c == 0) {
    c = p_.keyboard().ReadCode();
    extendedKey_ = true;
  }
  return c;
}

void KeyWatch::LookedAt(const dos::DateTime& t) {
  lastSlot_ = SlotOf(t);
  lastMinute_ = MinuteOf(t);
}

void KeyWatch::WatchSession() {
  // The exit procedure's last words are sent and waited for whatever the
  // line, the clock or the board says meanwhile.
  if (rt_.exiting) return;
  WatchSession(rt_.Now());
}

dos::DateTime KeyWatch::CallTime() { return rt_.exiting ? dos::DateTime{} : rt_.Now(); }

void KeyWatch::WatchSession(const dos::DateTime& t) {
  if (rt_.exiting) return;
  StatusDisplay& status = rt_.statusDisplay();
  uint16_t slot = SlotOf(t);
  // Someone who starts looking (a watcher attaching) gets the status line
  // as it stands now, not as it stood at the last redraw.
  bool seen = p_.SysopScreenVisible();
  if (slot != lastSlot_ || (seen && !screenSeen_)) {
    lastSlot_ = slot;
    if (status.On()) status.Redraw();
  }
  screenSeen_ = seen;
  uint16_t mark = MinuteOf(t);
  if (mark != lastMinute_) {
    lastMinute_ = mark;
    MinuteTick();
  }
  // A board's SIGHUP/SIGTERM ends the door like a lost carrier, also locally.
  if (Platform::HangupRequested()) dos::Halt(1);
  if (!rt_.session.LocalMode && !rt_.sessionIo().CarrierDetected()) dos::Halt(1);
}

void KeyWatch::MinuteTick() {
  Session& s = rt_.session;
  s.TimeLeft = static_cast<int16_t>(s.TimeLeft - 1);
  if (rt_.statusDisplay().On()) rt_.statusDisplay().Redraw();
  if (s.TimeLeft < 1) dos::Halt(2);
  if (!inactivityWatch_) return;
  SessionIo& io = rt_.sessionIo();
  inactivityCount_ = static_cast<uint8_t>(inactivityCount_ - 1);
  if (inactivityCount_ == 1) {
    io.SendChar(7);  // the only warning
  } else if (inactivityCount_ == 0) {
    io.SendChar(7);
    io.SendChar(7);
    io.SendChar(7);
    rt_.Delay(1000);
    dos::Halt(3);
  }
}

// How long a key wait may sleep: until the next 5-second slot (which also
// covers the minute boundary) while someone can see the status line it
// redraws; with nobody looking, until the next minute boundary, which the
// time limit and the inactivity count need. The slot's redraw then comes
// at the first session watch after someone looks again.
int64_t KeyWatch::MsToNextWake(const dos::DateTime& t) {
  int64_t period = p_.SysopScreenVisible() ? 5 : 60;
  int64_t into = (t.second % period) * 1000 + t.hundredths * 10;
  return period * 1000 - into;
}

uint8_t KeyWatch::GetKey() {
  SessionIo& io = rt_.sessionIo();
  const Session& s = rt_.session;
  extendedKey_ = false;
  for (;;) {
    WatchSession();
    inactivityCount_ = inactivityLimit_;
    for (;;) {
      inactivityWatch_ = true;
      WatchSession();
      inactivityWatch_ = false;
      if (io.HotKeyWaiting()) break;
      if (LocalKeyWaiting()) break;
      if (!s.LocalMode && io.RemoteCharWaiting()) break;
      int64_t deadline = p_.clock().MonotonicMs() + MsToNextWake(rt_.Now());
      p_.WaitForInput(deadline, s.ComPort);
    }
    if (io.HotKeyWaiting()) return io.TakeHotKey();
    if (LocalKeyWaiting()) {
      uint8_t c = p_.keyboard().ReadCode();
      if (c != 0) return c;
      uint8_t scan = p_.keyboard().ReadCode();
      extendedKey_ = true;
      if (scan >= kF1Scan && scan <= kF10Scan) {
        rt_.statusDisplay().SelectPage(scan - kF1Scan + 1);
      } else if (scan == kAltDScan) {
        io.SetSnoop(s.LocalMode ? true : !io.SnoopOn());
        if (rt_.statusDisplay().On()) rt_.statusDisplay().Redraw();
      }
      extendedKey_ = false;
      continue;  // sysop keys are never the door's
    }
    return ReadRawKey();  // the caller's character, a byte 0 included
  }
}

uint8_t KeyWatch::ReadRawKey() {
  SessionIo& io = rt_.sessionIo();
  const Session& s = rt_.session;
  if (io.HotKeyWaiting()) return io.TakeHotKey();
  if (!s.LocalMode && io.RemoteCharWaiting()) {
    WatchSession();
    return io.ReadRemoteChar();
  }
  if (LocalKeyWaiting()) {
    WatchSession();
    return ReadLocalKey();
  }
  inactivityCount_ = inactivityLimit_;
  bool haveLocal = false;
  uint8_t local = 0;
  for (;;) {
    inactivityWatch_ = true;
    WatchSession();
    if (LocalKeyWaiting()) {
      local = ReadLocalKey();
      haveLocal = true;
      break;
    }
    if (!s.LocalMode && io.RemoteCharWaiting()) break;
    int64_t deadline = p_.clock().MonotonicMs() + MsToNextWake(rt_.Now());
    p_.WaitForInput(deadline, s.ComPort);
  }
  inactivityWatch_ = false;
  WatchSession();
  return haveLocal ? local : io.ReadRemoteChar();
}

}  // namespace door

// The session watch: the status redraw, the time limit, inactivity and
// carrier, judged at the time an output call or a key wait gives it.
#include "door/runtime/session_watch.h"

#include "door/runtime/ending.h"
#include "platform/host.h"

namespace door {

namespace {
uint16_t SlotOf(const dos::DateTime& t) { return static_cast<uint16_t>((t.minute * 60 + t.second) / 5); }
uint16_t MinuteOf(const dos::DateTime& t) { return static_cast<uint16_t>(t.hour * 60 + t.minute); }
}  // namespace

void SessionWatch::LookedAt(const dos::DateTime& t) {
  lastSlot_ = SlotOf(t);
  lastMinute_ = MinuteOf(t);
}

void SessionWatch::WatchSession() {
  if (stopped_) return;
  WatchSession(clock_.Now());
}

dos::DateTime SessionWatch::CallTime() { return stopped_ ? dos::DateTime{} : clock_.Now(); }

void SessionWatch::WatchSession(const dos::DateTime& t) {
  if (stopped_) return;
  uint16_t slot = SlotOf(t);
  // Someone who starts looking (a watcher attaching) gets the status line
  // as it stands now, not as it stood at the last redraw.
  bool seen = term_.SysopScreenVisible();
  if (slot != lastSlot_ || (seen && !screenSeen_)) {
    lastSlot_ = slot;
    if (status_.On()) status_.Redraw();
  }
  screenSeen_ = seen;
  uint16_t mark = MinuteOf(t);
  if (mark != lastMinute_) {
    lastMinute_ = mark;
    MinuteTick();
  }
  // A board's SIGHUP/SIGTERM ends the door like a lost carrier, also locally.
  if (Host::HangupRequested()) EndDoor(DoorEnd::kCarrierLost);
  if (!s_.LocalMode && !io_.CarrierDetected()) EndDoor(DoorEnd::kCarrierLost);
}

void SessionWatch::MinuteTick() {
  s_.TimeLeft = static_cast<int16_t>(s_.TimeLeft - 1);
  if (status_.On()) status_.Redraw();
  if (s_.TimeLeft < 1) EndDoor(DoorEnd::kTimeLimit);
  if (!inactivityWatch_) return;
  inactivityCount_ = static_cast<uint8_t>(inactivityCount_ - 1);
  if (inactivityCount_ == 1) {
    io_.SendChar(7);  // the only warning
  } else if (inactivityCount_ == 0) {
    io_.SendChar(7);
    io_.SendChar(7);
    io_.SendChar(7);
    waits_.Delay(1000, s_.ComPort);
    EndDoor(DoorEnd::kInactivity);
  }
}

// How long a key wait may sleep: until the next 5-second slot (which also
// covers the minute boundary) while someone can see the status line it
// redraws; with nobody looking, until the next minute boundary, which the
// time limit and the inactivity count need. The slot's redraw then comes
// at the first session watch after someone looks again.
int64_t SessionWatch::MsToNextWake(const dos::DateTime& t) const {
  int64_t period = term_.SysopScreenVisible() ? 5 : 60;
  int64_t into = (t.second % period) * 1000 + t.hundredths * 10;
  return period * 1000 - into;
}

}  // namespace door

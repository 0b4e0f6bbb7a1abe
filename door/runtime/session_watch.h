// The session watch, the door's clock: the status redraw each 5-second slot,
// the minute tick that counts the caller's time and inactivity down, and the
// carrier check; it ends the door with 1, 2 or 3 (ending.h). Every output
// call ticks it (through SessionIo's OutputWatch face) and so does every key
// wait; it stands on session output (the warning bells, the carrier) and
// the status display it redraws.
#pragma once

#include <cstdint>

#include "door/runtime/session.h"
#include "door/runtime/session_io.h"
#include "door/runtime/status_display.h"
#include "platform/dos/clock.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace door {

class SessionWatch final : public OutputWatch {
 public:
  SessionWatch(Session& session, SessionIo& io, StatusDisplay& status, Terminal& terminal, dos::Clock& clock,
               LinkWaits& waits)
      : s_(session), io_(io), status_(status), term_(terminal), clock_(clock), waits_(waits) {}

  // The watch at the time of day now: the status redraw each 5-second slot,
  // the minute tick, the hang-up and carrier checks.
  void WatchSession() override;
  // The same at a time already read (an output call reads the clock once).
  void WatchSession(const dos::DateTime& now) override;
  // The time an output call's watches judge by, read once for the call
  // (not at all once the watch has stopped: it then ends nothing).
  dos::DateTime CallTime() override;
  // The watch has looked at t: its slot and minute are counted.
  void LookedAt(const dos::DateTime& t);

  // --- what a key wait tells the watch
  // A key wait starts: the caller has the whole inactivity limit again.
  void RestartInactivity() { inactivityCount_ = inactivityLimit_; }
  // While on, the minute tick counts the caller's inactivity down.
  void SetKeyWait(bool on) { inactivityWatch_ = on; }
  // How long a key wait may sleep from t before the watch is due again.
  int64_t MsToNextWake(const dos::DateTime& t) const;

  // The exit procedure runs: its last words are sent and waited for
  // whatever the line, the clock or the board says meanwhile.
  void Stop() { stopped_ = true; }

 private:
  void MinuteTick();

  Session& s_;
  SessionIo& io_;
  StatusDisplay& status_;
  Terminal& term_;
  dos::Clock& clock_;
  LinkWaits& waits_;
  bool stopped_ = false;
  uint8_t inactivityLimit_ = 5;
  uint8_t inactivityCount_ = 5;
  bool inactivityWatch_ = false;
  uint16_t lastSlot_ = 0;
  uint16_t lastMinute_ = 0;
  bool screenSeen_ = false;  // someone could see the sysop's screen at the last watch
};

}  // namespace door

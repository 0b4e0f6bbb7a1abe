// Key input: GetKey merges the sysop's keyboard and the caller's characters
// and takes the sysop's function keys itself (F1-F10 the status pages,
// Alt-D the snoop switch). Its waits sleep in the platform until input or
// the session watch's next boundary, ticking the watch on the way. It reads
// output's hot keys and the link through session output, and gives output
// the keys that come while it sends (SessionIo's OutputKeys face).
#pragma once

#include <cstdint>

#include "door/runtime/session.h"
#include "door/runtime/session_io.h"
#include "door/runtime/session_watch.h"
#include "door/runtime/status_display.h"
#include "platform/dos/clock.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace door {

class KeyInput final : public OutputKeys {
 public:
  KeyInput(const Session& session, SessionIo& io, SessionWatch& watch, StatusDisplay& status, Terminal& terminal,
           dos::Clock& clock, LinkWaits& waits)
      : s_(session), io_(io), watch_(watch), status_(status), term_(terminal), clock_(clock), waits_(waits) {}

  // The next key of the door; the sysop's function keys are taken on the way.
  uint8_t GetKey();
  // The next character from either side, no sysop keys taken.
  uint8_t ReadRawKey();
  bool LocalKeyWaiting();
  // Reads a local key; a two-code key gives its second code and sets ExtendedKey.
  uint8_t ReadLocalKey();
  // The last key read was the second code of a two-code key.
  bool ExtendedKey() const { return extendedKey_; }

  // A key that came while output went out: the caller's character as
  // ReadRawKey reads it, else the sysop's waiting key.
  bool KeyArrived(bool remote, uint8_t& key) override;

 private:
  // Sleeps until input or the session watch is due.
  void WaitForInput();

  const Session& s_;
  SessionIo& io_;
  SessionWatch& watch_;
  StatusDisplay& status_;
  Terminal& term_;
  dos::Clock& clock_;
  LinkWaits& waits_;
  bool extendedKey_ = false;
};

}  // namespace door

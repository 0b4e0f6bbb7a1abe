// Keys and the session watch: GetKey merges the sysop's keyboard and the
// caller's characters and takes the sysop's function keys itself;
// WatchSession is the door's clock (status redraw, minutes, inactivity,
// carrier).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace door {

class Runtime;

class KeyWatch {
 public:
  KeyWatch(Runtime& rt, Platform& p) : rt_(rt), p_(p) {}

  // The next key of the door; the sysop's function keys are taken on the way.
  uint8_t GetKey();
  // The next character from either side, no sysop keys taken.
  uint8_t ReadRawKey();
  bool LocalKeyWaiting();
  // Reads a local key; a two-code key gives its second code and sets ExtendedKey.
  uint8_t ReadLocalKey();
  // The last key read was the second code of a two-code key.
  bool ExtendedKey() const { return extendedKey_; }

  // The watch at the time of day now: the status redraw each 5-second slot,
  // the minute tick, the hang-up and carrier checks.
  void WatchSession();
  // The same at a time already read (an output call reads the clock once).
  void WatchSession(const dos::DateTime& now);
  // The time an output call's watches judge by, read once for the call
  // (not at all while the exit procedure runs: the watch then ends nothing).
  dos::DateTime CallTime();
  // The watch has looked at t: its slot and minute are counted.
  void LookedAt(const dos::DateTime& t);

 private:
  void MinuteTick();
  int64_t MsToNextWake(const dos::DateTime& t);

  Runtime& rt_;
  Platform& p_;
  bool extendedKey_ = false;
  uint8_t inactivityLimit_ = 5;
  uint8_t inactivityCount_ = 5;
  bool inactivityWatch_ = false;
  uint16_t lastSlot_ = 0;
  uint16_t lastMinute_ = 0;
  bool screenSeen_ = false;  // someone could see the sysop's screen at the last watch
};

}  // namespace door

// Every way the door ends, and why: the exit codes the board sees (the
// README's table), each raised through EndDoor from the one place that
// decides it. A failed file operation ends the door with a run-time error
// instead (dos::Check / dos::RunError: its DOS number, with the failing
// location). Either unwinds to RunDoor, which runs the exit procedure once.
#pragma once

#include <cstdint>

#include "platform/dos/end.h"

namespace door {

enum class DoorEnd : uint8_t {
  kNormal = 0,          // the caller quit with Q, or no serial driver answers on the port (the door)
  kCarrierLost = 1,     // the caller hung up, or the board sent SIGHUP/SIGTERM (the session watch)
  kTimeLimit = 2,       // the caller's time is used up (the session watch)
  kInactivity = 3,      // no key for the inactivity limit, after one warning bell (the session watch)
  kNoDropFile = 4,      // no drop file, or none readable as one (the drop file)
  kDirectoryError = 6,  // a configured directory cannot be entered (the drop file)
  kCtsTimeout = 7,      // the link held output back for too long (session output)
  kNoAccess = 10,       // the caller is listed in PIRAX.NO (the door)
  kNoConfig = 11,       // the node configuration is missing or no regular file (the door)
  kLoggedOff = 99,      // the caller logged off with 3 and the door hung up (the door)
};

// Ends the door with why's exit code; the exit procedure then runs.
[[noreturn]] inline void EndDoor(DoorEnd why) { dos::Halt(static_cast<int>(why)); }

}  // namespace door

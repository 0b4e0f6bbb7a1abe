// The door's own USERON.BBS, kept where no board keeps one: each copy of the
// door writes its line's 104-byte record at start, holds a record lock on
// that record's bytes for the whole session and clears the record on its
// way out. A record nobody holds is a door that died without clearing it
// (SIGKILL, power loss): listings take it as a free line.
//
// The file is shared by doors on one machine or several (a network file
// system whose server keeps the record locks), so nothing in it relies on
// an atomic append or a local lock:
// - records are written whole, with one write at their fixed offset;
// - a record's bytes change only while its line's claim lock is held
//   (a one-byte lock far past the records, one per line), taken by a door
//   only for its start and its end;
// - a reader holds the claim locks shared while it reads the file and asks
//   which records are held, so it never sees a record half written nor a
//   line between its door's lock and its record.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/dos/owned_fd.h"
#include "platform/dos/path.h"

namespace door {

constexpr int kRosterMaxLine = 255;  // a record's line byte holds no more
constexpr size_t kRosterRecordSize = 104;

class Roster {
 public:
  Roster() = default;
  ~Roster() { Leave(); }
  Roster(const Roster&) = delete;
  Roster& operator=(const Roster&) = delete;

  // Creates the file when missing, writes record (kRosterRecordSize bytes)
  // as line's and holds it. 0, or a DOS error: 5 when another live door
  // holds the line or the file system keeps no locks (the roster could not
  // tell a live line from a dead one). A holder of the line's claim is
  // waited for on clock.
  [[nodiscard]] int Join(const dos::Paths& paths, dos::Clock& clock, std::string_view name, int line,
                         const uint8_t* record);
  // Clears the record and lets it go; nothing when not joined.
  void Leave();
  bool joined() const { return static_cast<bool>(fd_); }
  int line() const { return line_; }

 private:
  dos::HostFs* fs_ = nullptr;
  dos::Clock* clock_ = nullptr;
  dos::OwnedFd fd_;
  int line_ = 0;
};

// The roster as a listing may show it: the whole file read under the claim
// locks, every record that no door holds given back as a free line (zeros).
// 0 or a DOS error (2 when there is no roster yet).
[[nodiscard]] int ReadRoster(const dos::Paths& paths, dos::Clock& clock, std::string_view name, std::string& bytes);

}  // namespace door

// What the multi-node files share inside the runtime: USERON.BBS records in
// the board's two layouts, read in order, and the names of the lines'
// on-line message files. Not part of the runtime's interface.
#pragma once

#include <cstdint>
#include <string>

#include "door/runtime/runtime.h"
#include "platform/dos/file.h"

namespace door {

// The fields of one USERON.BBS record the door reads. The line number is the
// record's position in the file, not a field.
struct UseronRecord {
  std::string Name;  // empty: a free line
  uint16_t BaudRate = 0;
  std::string City;
  uint8_t DoNotDisturb = 0;  // not 0: the caller takes no on-line messages
  uint8_t Status = 0;        // index into the status texts
};

constexpr size_t kUseronOldSize = 67;   // RemoteAccess 1.x
constexpr size_t kUseronNewSize = 104;  // RemoteAccess 2.x

// Decodes a record of the given layout (rec holds its whole size).
UseronRecord DecodeUseron(const uint8_t* rec, bool newLayout);
// Encodes a record of the 104-byte layout for line; bytes no field names
// are zero.
void EncodeUseronNew(const UseronRecord& r, int line, uint8_t* rec);

// USERON.BBS opened for one pass. Constructing it measures the file and sets
// UseronNewLayout, as every reader does before it reads: a size that is not
// a whole multiple of 67 means the 104-byte layout. The door's own roster
// is read whole at Open, its records of dead doors as free lines.
class UseronFile {
 public:
  // strict: a partial last record is read like any other and ends the
  // program with run-time error 100 (the listing and the broadcast);
  // otherwise a partial tail is left unread.
  UseronFile(Runtime& rt, bool strict);
  // 0, or the DOS error that kept the file closed.
  [[nodiscard]] int Open();
  // The next record; false after the last one. line() is its number.
  bool Next(UseronRecord& r);
  int line() const { return line_; }
  bool newLayout() const { return newLayout_; }

 private:
  Runtime& rt_;
  dos::TypedFile file_;
  std::string name_;
  bool strict_;
  bool own_ = false;  // the door's own roster: read from snapshot_
  std::string snapshot_;
  bool newLayout_ = false;
  uint32_t reads_ = 0;  // records to read, the partial one included when strict
  int line_ = 0;
};

// The directory of the lines' message files: SemaphoreDir in the 104-byte
// layout when it is set, else SystemDir.
std::string MessageDir(Runtime& rt);
// A line's message file in dir. The 67-byte layout writes the line with two
// digits (node03.ra, node12.ra); the 104-byte one in plain decimal (node3.ra).
std::string MessageFileIn(const std::string& dir, int line, bool newLayout);
// The line number as it appears in the message file's name.
std::string LineNumberText(int line, bool newLayout);

}  // namespace door

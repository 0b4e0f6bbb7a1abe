// The drop files boards write, read from their bytes: DORINFO1.DEF (and
// DORINFOn.DEF), DOOR.SYS (the 52-line GAP form, or a board's shorter one)
// and DOOR32.SYS. Which one a file is comes from its name, and for a name
// that says nothing from its first lines. Pure: the runtime reads the file,
// fills its Session record from the facts and sets up the link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace door {

enum class DropKind { kDorinfo, kDoorSys, kDoor32 };

// The most of a file a drop file can be: a few hundred bytes are usual.
inline constexpr size_t kDropFileMax = 64 * 1024;

// What a drop file says, each field as the Session record takes it.
struct DropFacts {
  DropKind kind = DropKind::kDorinfo;
  bool hasBbsName = true;  // false: the format names no board (DOOR.SYS, DOOR32.SYS)
  std::string bbsName;     // upper-cased
  std::string boardSoftware;  // DOOR32.SYS line 4, as read
  std::string sysopFirst, sysopLast;
  // The port line (DORINFO line 4, DOOR.SYS line 1): -1 leaves the link as
  // it is, 0 local, 1 to 4 COM1 to COM4.
  int port = -1;
  std::string baud;
  std::string userFirst, userLast, city;
  bool ansi = true;
  int16_t security = 0, timeLeft = 0;
  int node = 0;  // the drop file's node line; 0 where it has none
  // DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet) and the handle.
  int commType = -1;
  int32_t handle = -1;
};

// Why a file is no drop file of its kind: the line at fault (0: the file as
// a whole) and what is wrong with it, for the error log.
struct DropFault {
  int line = 0;
  std::string why;
};

// The kind a file's base name gives, or the one its lines look like.
DropKind DropKindOf(std::string_view name, const std::vector<std::string>& lines);
const char* DropKindName(DropKind kind);

// Splits a drop file into lines as the DOS text reader does (LF ends a
// line, a CR before it is dropped), each cut to 255 bytes and trimmed of
// spaces at both ends. fault set when the bytes are no text file at all
// (empty, longer than kDropFileMax, bytes no text has).
std::vector<std::string> DropLines(std::string_view bytes, DropFault& fault);

// Reads lines (1 to n at [1..n]; [0] unused) as a file of kind. False with
// fault set when it cannot be read as one.
bool ReadDropFacts(DropKind kind, const std::vector<std::string>& lines, DropFacts& facts, DropFault& fault);

}  // namespace door

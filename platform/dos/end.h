// How a program ends: Halt(code) for the exit codes of the door and editor,
// RunError(number) for failed file operations and other run-time errors.
// Both throw ProgramEnd, which each program's top function catches; the exit
// procedure then runs exactly once and the code is returned to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/where.h"

namespace dos {

struct ProgramEnd {
  int code = 0;
  bool runtimeError = false;  // a failing location is known
  uint16_t segment = 0;       // CRC-16 of the failing source file's base name
  uint16_t offset = 0;        // line number in that file
};

// Ends the program with an exit code (no failing location).
[[noreturn]] void Halt(int code);

// Ends the program with a run-time error: its number becomes the exit code,
// and the address lines point at the caller's file and line.
[[noreturn]] void RunError(int number, Where where = Where::Here());

// Raises RunError(err) at the caller's location when err is not 0.
inline void Check(int err, Where where = Where::Here()) {
  if (err != 0) RunError(err, where);
}

// CRC-16/XMODEM (poly 1021h, init 0) of a text; used for the segment line.
uint16_t Crc16(std::string_view text);

// A word as four upper-case hex digits ("00FF"), as the address lines show it.
std::string HexWord(uint16_t value);

// The line a run-time error leaves on the screen when nothing else reported
// it, as Turbo Pascal's exit code prints it: "Runtime error 5 at 8A3C:0042."
std::string RunErrorLine(const ProgramEnd& end);

// The base name of a path (the part after the last '/').
std::string_view BaseName(std::string_view path);

}  // namespace dos

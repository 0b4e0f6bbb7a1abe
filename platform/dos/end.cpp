// Program end: Halt and run-time errors, and the CRC that names a source file.
#include "platform/dos/end.h"

namespace dos {

void Halt(int code) { throw ProgramEnd{code, false, 0, 0}; }

void RunError(int number, Where where) {
  std::string_view base = BaseName(where.file);
  throw ProgramEnd{number, true, Crc16(base), static_cast<uint16_t>(where.line)};
}

uint16_t Crc16(std::string_view text) {
  uint16_t crc = 0;
  for (unsigned char c : text) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string HexWord(uint16_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r(4, '0');
  for (int i = 0; i < 4; ++i) r[i] = kHex[(value >> (12 - 4 * i)) & 0xF];
  return r;
}

std::string RunErrorLine(const ProgramEnd& end) {
  return "Runtime error " + std::to_string(end.code) + " at " + HexWord(end.segment) + ":" +
         HexWord(end.offset) + ".";
}

}  // namespace dos

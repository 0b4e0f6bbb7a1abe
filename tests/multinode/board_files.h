// The board's multi-node files as bytes for tests: USERON.BBS in either
// layout and Kestrix.Use. Unread bytes of every record are filled with junk,
// so a reader that looks where no field is shows it. Also the colours the
// session sends over ANSI.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace multinode_test {

// One line of USERON.BBS.
struct Line {
  Line(std::string n = "", uint16_t b = 0, std::string c = "", uint8_t d = 0, uint8_t s = 0)
      : name(std::move(n)), baud(b), city(std::move(c)), dnd(d), status(s) {}
  std::string name;  // empty: a free line
  uint16_t baud;
  std::string city;
  uint8_t dnd;
  uint8_t status;
};

// text(N) at off: the length byte, then the characters.
inline void PutText(std::string& rec, size_t off, const std::string& s) {
  rec[off] = static_cast<char>(s.size());
  rec.replace(off + 1, s.size(), s);
}

// USERON.BBS bytes: the 67-byte layout (RemoteAccess 1.x) or the 104-byte one.
inline std::string Useron(bool newLayout, const std::vector<Line>& lines) {
  const size_t size = newLayout ? 104 : 67, baud = newLayout ? 73 : 37, city = newLayout ? 75 : 39,
               dnd = newLayout ? 101 : 65, status = newLayout ? 102 : 66;
  std::string out;
  for (const Line& l : lines) {
    std::string rec(size, '\xEE');
    PutText(rec, 0, l.name);
    rec[baud] = static_cast<char>(l.baud & 0xFF);
    rec[baud + 1] = static_cast<char>(l.baud >> 8);
    PutText(rec, city, l.city);
    rec[dnd] = static_cast<char>(l.dnd);
    rec[status] = static_cast<char>(l.status);
    out += rec;
  }
  return out;
}

// Kestrix.Use bytes: one 2124-byte record per line, its door activity at 37.
inline std::string Kestrix(const std::vector<std::string>& activities) {
  std::string out;
  for (const std::string& a : activities) {
    std::string rec(2124, '\xEE');
    PutText(rec, 37, a);
    out += rec;
  }
  return out;
}

// PC colour on black as the session sends it over ANSI.
inline const std::string kC2 = "\x1b[0;0;32;40m", kC3 = "\x1b[0;0;36;40m", kC10 = "\x1b[0;1;32;40m",
                         kC11 = "\x1b[0;1;36;40m", kC12 = "\x1b[0;1;31;40m", kC14 = "\x1b[0;1;33;40m",
                         kC15 = "\x1b[0;1;37;40m";

}  // namespace multinode_test

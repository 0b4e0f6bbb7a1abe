// The watch protocol's messages, encoded and decoded byte by byte.
#include "platform/watch/protocol.h"

#include <cstdio>

#include "platform/screen/writer.h"

namespace watch {

using screen::Cell;
using screen::kCols;
using screen::kRows;

namespace {

// Four header bytes and two bytes for each cell: 4 + 80 x 25 x 2 = 4004, well within
// kMaxDoorPayload.
constexpr size_t kFramePayload = 4 + kCols * kRows * 2;

// One byte holds the length, so text past 255 bytes is cut; otherwise the length would wrap and
// the fields after it would be misread.
void PutText(std::string& out, std::string_view s) {
  if (s.size() > 255) s = s.substr(0, 255);
  out += static_cast<char>(s.size());
  out += s;
}

// Reads what PutText wrote and moves p past it, so calls in a row yield successive fields. On
// failure neither p nor s is changed.
bool GetText(std::string_view& p, std::string& s) {
  if (p.empty()) return false;
  size_t n = static_cast<uint8_t>(p[0]);
  if (p.size() < 1 + n) return false;
  s.assign(p.substr(1, n));
  p.remove_prefix(1 + n);
  return true;
}

}  // namespace

std::string SocketName(std::string_view prefix, int node) {
  char nn[8];
  // Two digits is a minimum: 7 gives "07" and 123 gives "123". The five digits of kMaxNode and a
  // NUL fit in nn.
  std::snprintf(nn, sizeof nn, "%02d", node);
  return std::string(prefix) + nn + ".sock";
}

void AppendWatchMessage(std::string& out, uint8_t type, std::string_view payload) {
  // The length written and the bytes appended are cut alike, so the reader still finds the start
  // of the next message.
  size_t n = payload.size() > 0xFFFF ? 0xFFFF : payload.size();
  out += static_cast<char>(type);
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>(n >> 8);
  out += payload.substr(0, n);
}

std::optional<WatchMessage> TakeWatchMessage(std::string& buf, size_t maxPayload, bool& tooLong) {
  tooLong = false;
  if (buf.size() < kWatchHeader) return std::nullopt;
  // Each byte goes through uint8_t first, as a plain char may be negative. For a frame, A4 0F
  // gives 164 + 15 * 256 = 4004.
  size_t n = static_cast<uint8_t>(buf[1]) | static_cast<size_t>(static_cast<uint8_t>(buf[2])) << 8;
  // Judged from the header alone, before the payload is waited for. buf is left as it was, so
  // another call would refuse it again.
  if (n > maxPayload) {
    tooLong = true;
    return std::nullopt;
  }
  if (buf.size() < kWatchHeader + n) return std::nullopt;
  WatchMessage m{static_cast<uint8_t>(buf[0]), buf.substr(kWatchHeader, n)};
  buf.erase(0, kWatchHeader + n);
  return m;
}

std::string EncodeHello(const WatchFacts& f) {
  std::string p(kWatchMagic);
  p += static_cast<char>(kWatchVersion);
  // The node has a single byte here, so one above 255 travels as 0; the listing shows the number
  // from the socket's name instead.
  p += static_cast<char>(f.node < 0 || f.node > 255 ? 0 : f.node);
  auto left = static_cast<uint16_t>(static_cast<int16_t>(f.minutesLeft));
  p += static_cast<char>(left & 0xFF);
  p += static_cast<char>(left >> 8);
  PutText(p, f.caller);
  PutText(p, f.city);
  PutText(p, f.activity);
  return p;
}

std::optional<WatchFacts> DecodeHello(std::string_view p, int* version) {
  if (p.size() < kWatchMagic.size() + 4 || p.substr(0, kWatchMagic.size()) != kWatchMagic) return std::nullopt;
  p.remove_prefix(kWatchMagic.size());
  // Stored before the version is judged, so a caller that gets nullopt can still tell a newer door
  // from one that did not answer.
  if (version) *version = static_cast<uint8_t>(p[0]);
  if (static_cast<uint8_t>(p[0]) != kWatchVersion) return std::nullopt;
  WatchFacts f;
  f.node = static_cast<uint8_t>(p[1]);
  // The cast to int16_t brings the sign back: FF FF reads as 65535 and becomes -1.
  f.minutesLeft = static_cast<int16_t>(static_cast<uint8_t>(p[2]) | static_cast<uint8_t>(p[3]) << 8);
  p.remove_prefix(4);
  if (!GetText(p, f.caller) || !GetText(p, f.city) || !GetText(p, f.activity)) return std::nullopt;
  return f;
}

std::string EncodeFrame(const screen::TextScreen& s) {
  std::string p;
  p.reserve(kFramePayload);
  p += static_cast<char>(kCols);
  p += static_cast<char>(kRows);
  p += static_cast<char>(s.CursorCol());
  p += static_cast<char>(s.CursorRow());
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = s.At(col, row);
      p += static_cast<char>(c.ch);
      p += static_cast<char>(c.attr);
    }
  }
  return p;
}

bool DecodeFrame(std::string_view p, screen::ScreenWriter& w) {
  // The exact size is checked before any cell is set, so a refused payload leaves the screen
  // untouched and the loop cannot run past the end.
  if (p.size() != kFramePayload || static_cast<uint8_t>(p[0]) != kCols || static_cast<uint8_t>(p[1]) != kRows)
    return false;
  int col = static_cast<uint8_t>(p[2]), row = static_cast<uint8_t>(p[3]);
  const char* cell = p.data() + 4;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c, cell += 2)
      w.SetCell(c, r, Cell{static_cast<uint8_t>(cell[0]), static_cast<uint8_t>(cell[1])});
  }
  w.SetCursor(col, row);  // the writer clips a cursor out of range
  return true;
}

std::string EncodeAttach() {
  std::string p(kWatchMagic);
  p += static_cast<char>(kWatchVersion);
  return p;
}

bool IsAttach(std::string_view p) {
  return p.size() == kWatchMagic.size() + 1 && p.substr(0, kWatchMagic.size()) == kWatchMagic &&
         static_cast<uint8_t>(p.back()) == kWatchVersion;
}

bool ValidKeys(std::string_view p) {
  if (p.empty() || p.size() > kMaxKeysPayload) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != 0) continue;
    if (i + 1 >= p.size()) return false;  // a two-code key cut in half
    // Steps over the scan code, whatever its value. With 65, 0, 59 the zero at index 1 takes 59
    // with it and the payload is valid; 65, 0 alone is refused.
    ++i;
  }
  return true;
}

}  // namespace watch

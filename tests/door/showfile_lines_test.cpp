// The plain lines of a shown file are found by looking at blocks of bytes
// in a way each processor may or may not have; every way must find what a
// look at each byte in turn finds, wherever in a block a line end, a
// control byte or the 255-glyph limit falls.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/runtime/showfile_lines.h"

namespace door {
namespace {

struct Found {
  size_t taken = 0;
  std::vector<uint32_t> ends;
  size_t longest = 0;
  bool operator==(const Found&) const = default;
};

// Byte by byte: whole lines of 0-255 glyphs (bytes from 20h on) ended by CR LF.
Found Reference(std::string_view bytes) {
  Found f;
  size_t at = 0;
  for (;;) {
    size_t end = at;
    while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) >= 0x20) ++end;
    if (end + 1 >= bytes.size() || bytes[end] != '\r' || bytes[end + 1] != '\n' || end - at > kPlainLineMost) break;
    f.longest = std::max(f.longest, end - at);
    at = end + 2;
    f.ends.push_back(static_cast<uint32_t>(at));
  }
  f.taken = at;
  return f;
}

Found Scanned(ByteScan scan, std::string_view bytes) {
  Found f;
  f.taken = PlainLines(scan, bytes, f.ends, f.longest);
  if (f.ends.empty()) f.longest = 0;
  return f;
}

const ByteScan kScans[] = {ByteScan::kBest, ByteScan::kWords, ByteScan::kSse2, ByteScan::kAvx2};

void ExpectEveryScanFinds(std::string_view bytes) {
  const Found want = Reference(bytes);
  for (ByteScan scan : kScans) {
    if (!ByteScanAvailable(scan)) continue;
    SCOPED_TRACE("scan " + std::to_string(static_cast<int>(scan)));
    const Found got = Scanned(scan, bytes);
    ASSERT_EQ(got.taken, want.taken);
    ASSERT_EQ(got.ends, want.ends);
    ASSERT_EQ(got.longest, want.longest);
  }
}

TEST(PlainLines, EveryWayOfLookingFindsWhatEachByteInTurnFinds) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string line78 = std::string(78, 'x') + "\r\n";
  std::vector<Case> cases = {
      {"nothing", ""},
      {"empty lines", "\r\n\r\n\r\n"},
      {"a CR with no LF yet", std::string(63, 'a') + "\r"},
      {"a CR LF across a block's end", std::string(63, 'a') + "\r\n" + line78},
      {"an LF alone", line78 + "abc\ndef\r\n"},
      {"a CR alone", line78 + "abc\rdef\r\n"},
      {"a tab", line78 + "a\tb\r\n"},
      {"a colour code", line78 + line78 + "\x0b[1E\r\n"},
      {"255 glyphs", std::string(255, 'g') + "\r\n" + line78},
      {"256 glyphs", line78 + std::string(256, 'g') + "\r\n" + line78},
      {"high bytes are glyphs", std::string(100, '\xdb') + "\r\n" + std::string(70, '\x7f') + "\r\n"},
      {"no line end", std::string(1000, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEveryScanFinds(c.bytes);
  }
  // Random runs of lines with now and then a byte that ends the run, each
  // at every offset against the 64-byte blocks.
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    std::string bytes(static_cast<size_t>(pick(0, 63)), 'p');
    bytes += "\r\n";
    const int lines = pick(1, 60);
    for (int n = 0; n < lines; ++n) {
      const int len = pick(0, 10) == 0 ? pick(200, 300) : pick(0, 90);
      for (int i = 0; i < len; ++i) bytes.push_back(static_cast<char>(pick(0x20, 0xFF)));
      if (len > 0 && pick(0, 40) == 0)
        bytes[bytes.size() - static_cast<size_t>(pick(1, std::min(len, 5)))] = static_cast<char>(pick(0, 0x1F));
      bytes += pick(0, 30) == 0 ? "\n" : "\r\n";
    }
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectEveryScanFinds(bytes);
  }
}

}  // namespace
}  // namespace door

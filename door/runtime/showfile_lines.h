// The plain lines of a shown file: where a run of them ends in the read
// buffer, found a block of bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace door {

// The most glyphs a shown line keeps (a longer line is cut).
constexpr size_t kPlainLineMost = 255;

// How much of bytes is whole lines that show as they stand: glyphs only (no
// control code, no byte the stream acts on), at most 255 of them (a longer
// line is cut), each ended by CR LF.
// ends gets where each of them ends, longest the most glyphs one of them holds.
//
// Every byte below 20h must be the CR or the LF of a line end, so the bytes
// are looked through 64 at a time for those, as a mask with one bit a byte,
// and only the bits set are looked at one by one: one step a line end, not
// one a line. The mask is made 32 bytes at a time where the processor has
// AVX2, else 16 at a time.
//
// scan picks the way the bytes are looked through (kBest: the fastest this
// processor has); every way gives the same answer.
enum class ByteScan : uint8_t { kBest, kWords, kSse2, kAvx2 };
bool ByteScanAvailable(ByteScan scan);
size_t PlainLines(ByteScan scan, std::string_view bytes, std::vector<uint32_t>& ends, size_t& longest);

}  // namespace door

// The plain lines of a shown file: runs of lines that show as they stand,
// found in the file's read buffer without a look at each byte in turn.
#include "door/runtime/showfile_lines.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace door {

namespace {
// PlainLines with the masks of 64 bytes below64 gives (bit i set: byte i
// is below 20h), then the last bytes one line at a time.
template <class Below64>
size_t PlainLinesBy(const uint8_t* b, size_t size, std::vector<uint32_t>& ends, size_t& longest, Below64 below64) {
  ends.clear();
  size_t at = 0, most = 0;  // where the line being looked through begins; the longest so far
  auto taken = [&](size_t end) {  // the CR LF at end ends the line begun at at
    most = std::max(most, end - at);
    at = end + 2;
    ends.push_back(static_cast<uint32_t>(at));
  };
  for (size_t base = 0; base + 64 <= size; base += 64) {
    if (base > at + kPlainLineMost) break;  // 256 glyphs and no line end yet
    for (uint64_t m = below64(b + base); m != 0; m &= m - 1) {
      const size_t i = base + static_cast<size_t>(__builtin_ctzll(m));
      if (i < at) continue;  // the LF of a line end already taken
      if (i + 1 >= size || b[i] != '\r' || b[i + 1] != '\n' || i - at > kPlainLineMost) {
        longest = most;
        return at;
      }
      taken(i);
    }
  }
  for (;;) {
    const size_t end = FirstBelowSpace(b, at, size);
    if (end + 1 >= size || b[end] != '\r' || b[end + 1] != '\n' || end - at > kPlainLineMost) {
      longest = most;
      return at;
    }
    taken(end);
  }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) size_t PlainLinesAvx2(const uint8_t* b, size_t size, std::vector<uint32_t>& ends,
                                                       size_t& longest) {
  return PlainLinesBy(b, size, ends, longest, [](const uint8_t* at) __attribute__((target("avx2"))) {
    const __m256i controls = _mm256_set1_epi8(0x1F);
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(lo, controls), lo)))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(hi, controls), hi))))
               << 32;
  });
}
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

// Every code and every byte the stream acts on is below 20h, so a line is
// searched for those sixteen bytes at a time where the processor has SSE2
// (a byte is below 20h when its unsigned minimum with 1Fh is itself), and
// else eight at a time: a word holds a byte below 20h exactly when
// subtracting 20h from each byte borrows out of one whose top bit was clear.
size_t FirstBelowSpace(const uint8_t* b, size_t from, size_t to) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull, kTops = 0x8080808080808080ull;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i controls = _mm_set1_epi8(0x1F);
  for (; i + 16 <= to; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v)); m != 0)
      return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
  }
#endif
  for (; i + 8 <= to; i += 8) {
    uint64_t w;
    std::memcpy(&w, b + i, 8);
    if ((w - kSpaces) & ~w & kTops) break;
  }
  while (i < to && b[i] >= 0x20) ++i;
  return i;
}

bool ByteScanAvailable(ByteScan scan) {
  switch (scan) {
    case ByteScan::kBest: case ByteScan::kWords: return true;
#if defined(__SSE2__)
    case ByteScan::kSse2: return true;
#endif
#if defined(__x86_64__) || defined(__i386__)
    case ByteScan::kAvx2: return kHasAvx2;
#endif
    default: return false;
  }
}

size_t PlainLines(ByteScan scan, std::string_view bytes, std::vector<uint32_t>& ends, size_t& longest) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = std::min<size_t>(bytes.size(), UINT32_MAX);
  if (scan == ByteScan::kBest) {
#if defined(__x86_64__) || defined(__i386__)
    scan = kHasAvx2 ? ByteScan::kAvx2 : ByteScan::kSse2;
#else
    scan = ByteScan::kWords;
#endif
  }
  switch (scan) {
#if defined(__x86_64__) || defined(__i386__)
    case ByteScan::kAvx2:
      if (kHasAvx2) return PlainLinesAvx2(b, size, ends, longest);
      break;
#endif
#if defined(__SSE2__)
    case ByteScan::kSse2:
      return PlainLinesBy(b, size, ends, longest, [](const uint8_t* at) {
        const __m128i controls = _mm_set1_epi8(0x1F);
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
          m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v))))
               << (16 * k);
        }
        return m;
      });
#endif
    default:
      break;
  }
  // Eight bytes at a time, as FirstBelowSpace looks where there is no SSE2.
  return PlainLinesBy(b, size, ends, longest, [](const uint8_t* at) {
    constexpr uint64_t kSpaces = 0x2020202020202020ull, kTops = 0x8080808080808080ull;
    uint64_t m = 0;
    for (int k = 0; k < 8; ++k) {
      uint64_t w;
      std::memcpy(&w, at + 8 * k, 8);
      if (((w - kSpaces) & ~w & kTops) == 0) continue;
      for (int j = 0; j < 8; ++j)
        if (at[8 * k + j] < 0x20) m |= uint64_t{1} << (8 * k + j);
    }
    return m;
  });
}

}  // namespace door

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
// glibc 2.36's header declares _Bool, which clang's C++ does not know: clang asks its own builtins.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && !defined(__clang__)
#define PIRAX_GLIBC_CPU_FEATURES 1
#include <sys/platform/x86.h>
#endif
#endif

#include "platform/charset/cp437.h"

namespace door {

namespace {
// How many 64-byte blocks have their masks made in one call.
constexpr size_t kMaskBlocks = 64;

// PlainLines with the masks made by masks(at, n, out): for each of the n
// 64-byte blocks from at, a word with bit i set where byte i is below 20h.
// Then the last bytes one line at a time. A mask may leave out the byte
// after each CR: that CR ends a line only when the byte is its LF, which is
// looked at anyway, so a line end costs one step, not two.
template <class Masks>
size_t PlainLinesBy(const uint8_t* b, size_t size, std::vector<uint32_t>& ends, size_t& longest, Masks masks) {
  size_t at = 0, most = 0;  // where the line being looked through begins; the longest so far
  // The line ends are written straight into room made ahead (a block of 64
  // bytes ends at most 32 lines), and the vector cut to them after.
  ends.clear();
  uint32_t *out = ends.data(), *roomEnd = out;
  uint64_t mask[kMaskBlocks];
  const size_t blocks = size / 64;
  bool stopped = false;  // a byte that is no line end, a line too long: the rest is looked at line by line
  for (size_t first = 0; first < blocks && !stopped; first += kMaskBlocks) {
    const size_t n = std::min(kMaskBlocks, blocks - first);
    masks(b + first * 64, n, mask);
    for (size_t k = 0; k < n && !stopped; ++k) {
      const size_t base = (first + k) * 64;
      if (base > at + kPlainLineMost) {  // 256 glyphs and no line end yet
        stopped = true;
        break;
      }
      if (roomEnd - out < 32) {
        const auto count = static_cast<size_t>(out - ends.data());
        ends.resize(std::max<size_t>(1024, ends.size() * 2));
        out = ends.data() + count;
        roomEnd = ends.data() + ends.size();
      }
      for (uint64_t m = mask[k]; m != 0; m &= m - 1) {
        const size_t i = base + static_cast<size_t>(__builtin_ctzll(m));
        if (i < at) continue;  // the LF of a line end already taken
        if (i + 1 >= size || b[i] != '\r' || b[i + 1] != '\n' || i - at > kPlainLineMost) {
          stopped = true;
          break;
        }
        most = std::max(most, i - at);
        at = i + 2;
        *out++ = static_cast<uint32_t>(at);
      }
    }
  }
  ends.resize(static_cast<size_t>(out - ends.data()));
  for (;;) {
    const size_t end = charset::FirstControlByte(b, at, size);
    if (end + 1 >= size || b[end] != '\r' || b[end + 1] != '\n' || end - at > kPlainLineMost) {
      longest = most;
      return at;
    }
    most = std::max(most, end - at);
    at = end + 2;
    ends.push_back(static_cast<uint32_t>(at));
  }
}

#if defined(__SSE2__)
void MasksSse2(const uint8_t* at, size_t n, uint64_t* out) {
  const __m128i controls = _mm_set1_epi8(0x1F), crs = _mm_set1_epi8('\r');
  for (size_t k = 0; k < n; ++k, at += 64) {
    uint64_t below = 0, cr = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * q));
      below |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v))))
               << (16 * q);
      cr |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)))) << (16 * q);
    }
    out[k] = below & ~(cr << 1);
  }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void MasksAvx2(const uint8_t* at, size_t n, uint64_t* out) {
  const __m256i controls = _mm256_set1_epi8(0x1F), crs = _mm256_set1_epi8('\r');
  for (size_t k = 0; k < n; ++k, at += 64) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const auto lowBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(lo, controls), lo)));
    const auto highBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(hi, controls), hi)));
    const auto lowCrs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, crs)));
    const auto highCrs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, crs)));
    const uint64_t below = lowBits | uint64_t{highBits} << 32, cr = lowCrs | uint64_t{highCrs} << 32;
    out[k] = below & ~(cr << 1);
  }
}
// Asked of what the C library found at start-up (no CPUID of our own, which
// a virtual machine's host answers slowly), and only once a file is shown.
bool HasAvx2() {
#if defined(PIRAX_GLIBC_CPU_FEATURES)
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
#else
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif
  return has;
}
#endif

// Where there is neither: each byte below 20h found in turn.
void MasksWords(const uint8_t* at, size_t n, uint64_t* out) {
  for (size_t k = 0; k < n; ++k, at += 64) {
    uint64_t m = 0;
    for (size_t i = charset::FirstControlByte(at, 0, 64); i < 64; i = charset::FirstControlByte(at, i + 1, 64)) m |= uint64_t{1} << i;
    out[k] = m;
  }
}

}  // namespace

bool ByteScanAvailable(ByteScan scan) {
  switch (scan) {
    case ByteScan::kBest: case ByteScan::kWords: return true;
#if defined(__SSE2__)
    case ByteScan::kSse2: return true;
#endif
#if defined(__x86_64__) || defined(__i386__)
    case ByteScan::kAvx2: return HasAvx2();
#endif
    default: return false;
  }
}

size_t PlainLines(ByteScan scan, std::string_view bytes, std::vector<uint32_t>& ends, size_t& longest) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = std::min<size_t>(bytes.size(), UINT32_MAX);
  if (scan == ByteScan::kBest) {
#if defined(__x86_64__) || defined(__i386__)
    scan = HasAvx2() ? ByteScan::kAvx2 : ByteScan::kSse2;
#else
    scan = ByteScan::kWords;
#endif
  }
  switch (scan) {
#if defined(__x86_64__) || defined(__i386__)
    case ByteScan::kAvx2:
      if (HasAvx2()) return PlainLinesBy(b, size, ends, longest, MasksAvx2);
      break;
#endif
#if defined(__SSE2__)
    case ByteScan::kSse2:
      return PlainLinesBy(b, size, ends, longest, MasksSse2);
#endif
    default:
      break;
  }
  return PlainLinesBy(b, size, ends, longest, MasksWords);
}

}  // namespace door

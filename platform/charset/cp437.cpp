// Code page 437, the PC's character set, as Unicode: the full IBM glyph
// table, the control range 01h-1Fh and 7Fh included, because the PC screen
// shows those bytes as pictures (a smiley, card suits, arrows, a house).
#include "platform/charset/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace charset {

namespace {

// Byte -> code point. 00h stays NUL (the screen shows it blank).
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Code points a keyboard or a paste may send for a CP437 glyph that the
// table above spells differently (the Greek letters the PC font borrowed).
struct Alias {
  char32_t cp;
  uint8_t ch;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // beta for sharp s
    {0x03BC, 0xE6},  // mu for micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2211, 0xE4},  // n-ary sum for sigma
    {0x2205, 0xED},  // empty set for phi
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of for epsilon
    {0x2300, 0xED},  // diameter sign
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) { return kCp437[ch]; }

int UnicodeToCp437(char32_t cp) {
  // ASCII, controls included, is the same in both; a typed Ctrl-A stays 01h.
  if (cp < 0x80) return static_cast<int>(cp);
  for (int b = 0x80; b < 0x100; ++b)
    if (kCp437[b] == cp) return b;
  for (int b = 0x01; b < 0x20; ++b)
    if (kCp437[b] == cp) return b;
  if (cp == kCp437[0x7F]) return 0x7F;
  for (const Alias& a : kAliases)
    if (a.cp == cp) return a.ch;
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) AppendUtf8(out, Cp437ToUnicode(c));
  return out;
}

namespace {
// Words of eight bytes: each test is exact for "some byte of the word is
// one" (no false answer for a word without one).
constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
constexpr uint64_t AnyBelow(uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kHigh; }
}  // namespace

// Sixteen bytes at a time where the processor has SSE2 (a byte is below
// 20h when its unsigned minimum with 1Fh is itself), else eight at a time.
size_t FirstControlByte(const uint8_t* b, size_t from, size_t to) {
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
    if (AnyBelow(w, 0x20) != 0) break;
  }
  while (i < to && b[i] >= 0x20) ++i;
  return i;
}

bool HasControlByte(std::string_view bytes) {
  return FirstControlByte(reinterpret_cast<const uint8_t*>(bytes.data()), 0, bytes.size()) < bytes.size();
}

void MakeHarmless(std::string& cp437, bool asciiOnly) {
  // Most text holds no such byte: eight bytes are looked at in one step, and
  // only a word that has one is gone through byte by byte.
  auto anyBelow = AnyBelow;
  const uint64_t highMask = asciiOnly ? kHigh : 0;
  auto fix = [asciiOnly](char& c) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || (asciiOnly && b > 0x7F)) c = '?';
  };
  char* p = cp437.data();
  const size_t size = cp437.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time where the processor has SSE2: below 20h as in
  // FirstControlByte, 7Fh by itself, the high half by its sign bit.
  const __m128i controls = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v), _mm_cmpeq_epi8(v, del)));
    if (asciiOnly) m |= _mm_movemask_epi8(v);
    if (m != 0) std::for_each(p + i, p + i + 16, fix);
  }
#endif
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if ((anyBelow(w, 0x20) | anyBelow(w ^ (kOnes * 0x7F), 1) | (w & highMask)) == 0) continue;
    std::for_each(p + i, p + i + 8, fix);
  }
  std::for_each(p + i, p + size, fix);
}

std::string Harmless(std::string_view cp437, bool asciiOnly) {
  std::string out(cp437);
  MakeHarmless(out, asciiOnly);
  return out;
}

}  // namespace charset

// The UTF-8 decoder: lead bytes and the range of the byte after each
// (RFC 3629 section 4), so overlong forms, surrogates and code points past
// U+10FFFF are caught at their second byte.
#include "platform/charset/utf8.h"

namespace charset {

namespace {

struct Lead {
  uint8_t first, last;  // lead byte range
  int need;             // continuation bytes that follow
  uint8_t mask;         // bits of the lead byte that belong to the code point
  uint8_t lo, hi;       // range of the second byte
};

constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF},
    {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},  // no overlong three-byte forms
    {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},  // no surrogates
    {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF},
    {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},  // no overlong four-byte forms
    {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF},
    {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},  // nothing past U+10FFFF
};

}  // namespace

Utf8Decoder::Step Utf8Decoder::Put(uint8_t b) {
  if (need_ > 0) {
    if (b < lo_ || b > hi_) {
      need_ = 0;
      return Step::kBroken;
    }
    cp_ = (cp_ << 6) | (b & 0x3F);
    lo_ = 0x80, hi_ = 0xBF;
    return --need_ == 0 ? Step::kPoint : Step::kMore;
  }
  if (b < 0x80) {
    cp_ = b;
    return Step::kPoint;
  }
  for (const Lead& l : kLeads) {
    if (b >= l.first && b <= l.last) {
      cp_ = b & l.mask;
      need_ = l.need;
      lo_ = l.lo, hi_ = l.hi;
      return Step::kMore;
    }
  }
  return Step::kBad;
}

void Utf8Decoder::Decode(std::string_view bytes, std::u32string& out) {
  for (unsigned char b : bytes) {
    Step step = Put(b);
    if (step == Step::kBroken) {
      out.push_back(kReplacement);
      step = Put(b);  // a fresh start: never kBroken again
    }
    if (step == Step::kPoint) out.push_back(cp_);
    else if (step == Step::kBad) out.push_back(kReplacement);
  }
}

}  // namespace charset

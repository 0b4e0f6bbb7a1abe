// The UTF-8 filter (option word "utf8"), for callers whose terminal speaks
// UTF-8 and whose board leaves the conversion to the door. Outbound, each
// CP437 byte becomes the UTF-8 form of its PC glyph, except the controls a
// terminal acts on (BEL, BS, TAB, LF, FF, CR, ESC and NUL), which stay
// controls so ANSI sequences, new lines and clear-screen still work; the
// other control bytes show their pictures, as on the PC screen. Inbound,
// UTF-8 (split across reads or not) is mapped back to CP437: a character
// with no CP437 form, or malformed input, becomes '?'. So does a character
// whose CP437 form is a control byte (the heart is 03h): typed, it would
// reach the door as a control key.
//
// The input-only form (option word "utf8in") is for a board that converts
// the door's output for a UTF-8 caller itself but passes the caller's typing
// through as UTF-8, while its CP437 callers type CP437 through the same door
// entry. So it is lenient: a well-formed UTF-8 character becomes its CP437
// form as above, and every byte that does not begin one (a CP437 letter of
// the upper half, "\x81" for u-umlaut) passes as the CP437 byte it is. A
// character begun at the end of a read waits for the next one, as a UTF-8
// character cut between two reads must; so a CP437 key that looks like the
// start of one (the sharp s is E1h) reaches the door with the key after it,
// which shows it was CP437. The door's bytes go out as they are.
#include <cstring>

#include "platform/charset/cp437.h"
#include "platform/charset/utf8.h"
#include "platform/fossil/filter.h"

namespace fossil {

namespace {

// Bytes that go out as they are: what a terminal does with them matters.
constexpr bool KeepsControl(uint8_t b) {
  return b == 0x00 || b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D ||
         b == 0x1B;
}

// Where the printable ASCII from i on ends, eight bytes at a look: a word
// is all 20h-7Eh unless subtracting 20h borrows, a top bit is set, or
// adding 01h reaches a top bit (7Fh). A word that only looks special is
// left to the byte-by-byte test after this.
size_t PlainAsciiRun(const uint8_t* b, size_t i, size_t n) {
  constexpr uint64_t kSpaces = 0x2020202020202020ull, kOnes = 0x0101010101010101ull,
                     kTops = 0x8080808080808080ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, b + i, 8);
    if (((w - kSpaces) | w | (w + kOnes)) & kTops) break;
  }
  return i;
}

class Utf8Filter final : public LinkFilter {
 public:
  explicit Utf8Filter(bool output) : output_(output) {
    for (int b = 0; b < 256; ++b) {
      auto ch = static_cast<uint8_t>(b);
      same_[b] = b < 0x80 && (b >= 0x20 || KeepsControl(ch)) && b != 0x7F;
      std::string form;
      if (same_[b]) form.push_back(static_cast<char>(b));
      else charset::AppendUtf8(form, charset::Cp437ToUnicode(ch));
      glyph_[b].size = static_cast<uint8_t>(form.size());
      std::memcpy(glyph_[b].bytes, form.data(), form.size());
    }
  }

  void Inbound(std::string_view wire, std::string& door, std::string& /*reply*/) override {
    if (!output_) {
      Lenient(wire, door);
      return;
    }
    points_.clear();
    decoder_.Decode(wire, points_);
    for (char32_t cp : points_) {
      if (cp < 0x80) {
        door.push_back(static_cast<char>(cp));
        continue;
      }
      int ch = charset::UnicodeToCp437(cp);
      door.push_back(ch >= 0x20 && ch != 0x7F ? static_cast<char>(ch) : '?');
    }
  }

  // utf8in: UTF-8 where it is well formed, CP437 bytes everywhere else.
  void Lenient(std::string_view wire, std::string& door) {
    for (char c : wire) {
      const auto b = static_cast<uint8_t>(c);
      for (;;) {
        switch (decoder_.Put(b)) {
          case charset::Utf8Decoder::Step::kMore:
            held_.push_back(c);
            break;
          case charset::Utf8Decoder::Step::kPoint: {
            held_.clear();
            const char32_t cp = decoder_.Point();
            const int ch = cp < 0x80 ? static_cast<int>(cp) : charset::UnicodeToCp437(cp);
            door.push_back(cp < 0x80 || (ch >= 0x20 && ch != 0x7F) ? static_cast<char>(ch) : '?');
            break;
          }
          case charset::Utf8Decoder::Step::kBad:
            door.push_back(c);  // begins no character: the CP437 byte it is
            break;
          case charset::Utf8Decoder::Step::kBroken:
            door += held_;  // what broke off was CP437; the byte is put again
            held_.clear();
            continue;
        }
        break;
      }
    }
  }

  // Runs of bytes that go out as they are are copied in one piece.
  void Outbound(std::string_view bytes, std::string& wire) override {
    if (!output_) {
      wire.append(bytes);
      return;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    wire.reserve(wire.size() + n);
    size_t i = 0;
    while (i < n) {
      size_t j = i;
      for (;;) {
        j = PlainAsciiRun(b, j, n);
        if (j >= n || !same_[b[j]]) break;
        ++j;  // a kept control, or a byte the word test only suspected
      }
      wire.append(bytes.data() + i, j - i);
      if (j == n) break;
      const Glyph& g = glyph_[b[j]];
      wire.append(g.bytes, g.size);
      i = j + 1;
    }
  }

 private:
  struct Glyph {
    char bytes[3];
    uint8_t size;
  };
  bool output_;      // false: input only ("utf8in")
  bool same_[256];   // the byte is its own wire form
  Glyph glyph_[256];
  charset::Utf8Decoder decoder_;
  std::u32string points_;
  std::string held_;  // utf8in: the bytes of a character begun and not finished
};

}  // namespace

std::unique_ptr<LinkFilter> MakeUtf8Filter() { return std::make_unique<Utf8Filter>(true); }
std::unique_ptr<LinkFilter> MakeUtf8InputFilter() { return std::make_unique<Utf8Filter>(false); }

}  // namespace fossil

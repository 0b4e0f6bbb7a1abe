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

class Utf8Filter final : public LinkFilter {
 public:
  Utf8Filter() {
    for (int b = 0; b < 256; ++b) {
      auto ch = static_cast<uint8_t>(b);
      if (b < 0x80 && (b >= 0x20 || KeepsControl(ch)) && b != 0x7F) glyph_[b].push_back(static_cast<char>(b));
      else charset::AppendUtf8(glyph_[b], charset::Cp437ToUnicode(ch));
    }
  }

  void Inbound(std::string_view wire, std::string& door, std::string& /*reply*/) override {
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

  void Outbound(std::string_view bytes, std::string& wire) override {
    for (unsigned char b : bytes) wire += glyph_[b];
  }

  size_t MaxExpansion() const override { return 3; }  // every CP437 glyph is in the BMP

 private:
  std::string glyph_[256];
  charset::Utf8Decoder decoder_;
  std::u32string points_;
};

}  // namespace

std::unique_ptr<LinkFilter> MakeUtf8Filter() { return std::make_unique<Utf8Filter>(); }

}  // namespace fossil

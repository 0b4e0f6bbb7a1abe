// UTF-8 decoding for bytes that arrive in pieces: a character split across
// two reads is completed by the second. Malformed input (a stray
// continuation byte, an overlong form, a surrogate, a lead byte cut short)
// becomes U+FFFD, one for each maximal broken part, as Unicode recommends.
//
// Put() is the decoder itself, one byte at a time, for a reader that acts
// on each step (the key decoder drops what is broken and keeps a byte that
// broke a character for the sequence it starts); Decode() is Put() over a
// run of bytes, with U+FFFD for what is broken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace charset {

constexpr char32_t kReplacement = 0xFFFD;

class Utf8Decoder {
 public:
  enum class Step : uint8_t {
    kMore,    // the byte is taken; the character is not finished
    kPoint,   // the byte is taken and finishes a character: Point() has it
    kBad,     // the byte is taken and is a broken part on its own (no lead byte)
    kBroken,  // the character begun broke off before this byte, which is NOT
              // taken: the broken part is over, put the byte again
  };
  Step Put(uint8_t b);
  char32_t Point() const { return cp_; }

  // Appends the code points the bytes complete; an unfinished character
  // waits for the next call.
  void Decode(std::string_view bytes, std::u32string& out);
  // A character has been started and not finished.
  bool Pending() const { return need_ > 0; }

 private:
  char32_t cp_ = 0;
  int need_ = 0;          // continuation bytes still to come
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range the next one must fall in
};

}  // namespace charset

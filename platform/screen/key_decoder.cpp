// KeyDecoder: terminal key bytes to the PC's key codes. Terminals spell the
// same key several ways, so a key is found first in the terminal's own
// terminfo strings, then by the shape of the sequence: CSI with a letter or
// a number and '~' (xterm, VT220, tmux/screen, rxvt), SS3 with a letter
// (xterm's application keys), and the Linux console's ESC [ [ A-E. Modifier
// parameters (ESC [ 1 ; 5 A) are ignored: the PC has no codes for them here.
// A sequence that names no PC key is dropped whole.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/charset/utf8.h"
#include "platform/dos/ascii.h"
#include "platform/screen/cp437.h"
#include "platform/screen/ecma48.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/terminfo.h"

namespace screen {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr size_t kMaxSequence = 32;  // no key is longer; a longer CSI is noise

struct Key {
  uint8_t code;  // the byte of an ordinary key, 0 for a two-code key
  uint8_t scan;  // the second code of a two-code key
};

constexpr Key Scan(uint8_t scan) { return {0, scan}; }

// CSI <letter>, optionally ESC [ 1 ; mod <letter>.
struct LetterKey {
  char final;
  Key key;
};
constexpr LetterKey kCsiLetters[] = {
    {'A', Scan(kScanUp)},   {'B', Scan(kScanDown)}, {'C', Scan(kScanRight)}, {'D', Scan(kScanLeft)},
    {'H', Scan(kScanHome)}, {'F', Scan(kScanEnd)},  {'P', Scan(kScanF1)},    {'Q', Scan(kScanF2)},
    {'R', Scan(kScanF3)},   {'S', Scan(kScanF4)},   {'Z', Scan(kScanShiftTab)},
};

// SS3 <letter>: xterm's keys in application mode, and keypad Enter.
constexpr LetterKey kSs3Letters[] = {
    {'A', Scan(kScanUp)},   {'B', Scan(kScanDown)}, {'C', Scan(kScanRight)}, {'D', Scan(kScanLeft)},
    {'H', Scan(kScanHome)}, {'F', Scan(kScanEnd)},  {'P', Scan(kScanF1)},    {'Q', Scan(kScanF2)},
    {'R', Scan(kScanF3)},   {'S', Scan(kScanF4)},   {'M', Key{13, 0}},
};

// The Linux console's function keys F1-F5: ESC [ [ A .. E.
constexpr LetterKey kLinuxLetters[] = {
    {'A', Scan(kScanF1)}, {'B', Scan(kScanF2)}, {'C', Scan(kScanF3)}, {'D', Scan(kScanF4)}, {'E', Scan(kScanF5)},
};

// CSI <number> ~ : VT220 editing keys and function keys; 1/4 are Home/End
// on the Linux console, tmux and screen, 7/8 on rxvt.
struct NumberKey {
  int number;
  Key key;
};
constexpr NumberKey kCsiNumbers[] = {
    {1, Scan(kScanHome)}, {2, Scan(kScanIns)},  {3, Scan(kScanDel)},  {4, Scan(kScanEnd)},
    {5, Scan(kScanPgUp)}, {6, Scan(kScanPgDn)}, {7, Scan(kScanHome)}, {8, Scan(kScanEnd)},
    {11, Scan(kScanF1)},  {12, Scan(kScanF2)},  {13, Scan(kScanF3)},  {14, Scan(kScanF4)},
    {15, Scan(kScanF5)},  {17, Scan(kScanF6)},  {18, Scan(kScanF7)},  {19, Scan(kScanF8)},
    {20, Scan(kScanF9)},  {21, Scan(kScanF10)},
};

// Alt + a key: ESC then the key. The PC's scan codes follow the key rows.
struct AltRow {
  const char* keys;
  uint8_t firstScan;
};
constexpr AltRow kAltRows[] = {
    {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}, {"1234567890", 0x78}, {"-=", 0x82},
};

uint8_t AltScan(unsigned char c) {
  c = dos::AsciiUpper(static_cast<uint8_t>(c));
  for (const AltRow& row : kAltRows)
    for (const char* k = row.keys; *k; ++k)
      if (*k == c) return static_cast<uint8_t>(row.firstScan + (k - row.keys));
  return 0;
}

template <size_t N>
const Key* FindLetter(const LetterKey (&table)[N], unsigned char final) {
  for (const LetterKey& k : table)
    if (static_cast<unsigned char>(k.final) == final) return &k.key;
  return nullptr;
}

const Key* FindNumber(int number) {
  for (const NumberKey& k : kCsiNumbers)
    if (k.number == number) return &k.key;
  return nullptr;
}

using ecma48::IsFinal;
using ecma48::IsIntermediate;
using ecma48::IsParamByte;

// The terminfo capabilities of the keys the PC has.
struct CapKey {
  const char* cap;
  Key key;
};
constexpr CapKey kCapKeys[] = {
    {"kf1", Scan(kScanF1)},     {"kf2", Scan(kScanF2)},     {"kf3", Scan(kScanF3)},    {"kf4", Scan(kScanF4)},
    {"kf5", Scan(kScanF5)},     {"kf6", Scan(kScanF6)},     {"kf7", Scan(kScanF7)},    {"kf8", Scan(kScanF8)},
    {"kf9", Scan(kScanF9)},     {"kf10", Scan(kScanF10)},   {"kcuu1", Scan(kScanUp)},  {"kcud1", Scan(kScanDown)},
    {"kcub1", Scan(kScanLeft)}, {"kcuf1", Scan(kScanRight)}, {"khome", Scan(kScanHome)}, {"kend", Scan(kScanEnd)},
    {"kpp", Scan(kScanPgUp)},   {"knp", Scan(kScanPgDn)},   {"kich1", Scan(kScanIns)}, {"kdch1", Scan(kScanDel)},
    {"kcbt", Scan(kScanShiftTab)},
};

}  // namespace

struct KeyDecoder::Impl {
  std::vector<std::pair<std::string, Key>> strings;  // the terminal's own key strings
};

KeyDecoder::KeyDecoder(std::string_view term, bool utf8) : utf8_(utf8), impl_(std::make_shared<Impl>()) {
  if (term.empty()) return;
  std::unique_ptr<Terminfo> ti = Terminfo::Load(std::string(term), -1);
  if (!ti) return;
  for (const CapKey& k : kCapKeys) {
    std::string s = ti->Str(k.cap);
    // Only escape sequences: a one-byte kdch1 of 7Fh is the Backspace key here.
    if (s.size() >= 2 && s.size() <= kMaxSequence && static_cast<unsigned char>(s[0]) == kEsc)
      impl_->strings.emplace_back(std::move(s), k.key);
  }
}

void KeyDecoder::Emit(uint8_t byte) {
  if (byte == 0) return EmitScan(0x03);  // NUL (Ctrl-@): the PC gives 0 then 03h
  out_.push_back(byte);
}

void KeyDecoder::EmitScan(uint8_t scan) {
  out_.push_back(0);
  out_.push_back(scan);
}

uint8_t KeyDecoder::NextCode() {
  if (out_.empty()) return 0;
  uint8_t c = out_.front();
  out_.pop_front();
  return c;
}

int64_t KeyDecoder::PendingDeadline() const {
  return pending_.empty() ? -1 : pendingSince_ + kEscTimeoutMs;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now) {
  Tick(now);  // what waited since before these bytes came is settled first
  if (pending_.empty()) pendingSince_ = now;
  size_t before = pending_.size() + bytes.size();
  pending_.append(bytes);
  Decode(false);
  if (!pending_.empty() && pending_.size() < before) pendingSince_ = now;
}

void KeyDecoder::Tick(int64_t now) {
  if (!pending_.empty() && now >= pendingSince_ + kEscTimeoutMs) Decode(true);
}

void KeyDecoder::Decode(bool flushPartial) {
  size_t at = 0;
  while (at < pending_.size()) {
    size_t used = DecodeOne(std::string_view(pending_).substr(at), flushPartial);
    if (used == 0) break;
    at += used;
  }
  pending_.erase(0, at);
}

size_t KeyDecoder::DecodeOne(std::string_view p, bool flush) {
  unsigned char b = static_cast<unsigned char>(p[0]);
  if (skipping_) {
    if (IsParamByte(b) || IsIntermediate(b)) return 1;
    skipping_ = false;
    if (IsFinal(b)) return 1;
  }
  bool afterCr = lastCr_;
  lastCr_ = false;
  if (b == kEsc) return DecodeEscape(p, flush);
  if (b >= 0x80 && !utf8_) {
    Emit(b);  // a CP437 terminal sends the byte itself
    return 1;
  }
  if (b >= 0x80) return DecodeUtf8(p, flush);
  switch (b) {
    case '\r': lastCr_ = true; Emit(13); break;
    case '\n': if (!afterCr) Emit(13); break;  // Enter, from a terminal that sends LF
    case 0x7F: Emit(8); break;                 // the Backspace key of most terminals
    default: Emit(b); break;
  }
  return 1;
}

size_t KeyDecoder::DecodeEscape(std::string_view p, bool flush) {
  bool longerString = false;
  for (const auto& [seq, key] : impl_->strings) {
    if (p.substr(0, seq.size()) == seq) {
      if (key.code != 0) Emit(key.code);
      else EmitScan(key.scan);
      return seq.size();
    }
    if (seq.size() > p.size() && seq.compare(0, p.size(), p) == 0) longerString = true;
  }
  if (p.size() == 1) {
    if (!flush) return 0;
    Emit(kEsc);  // a lone Esc: nothing followed within the time-out
    return 1;
  }
  unsigned char c = static_cast<unsigned char>(p[1]);
  if (c == '[') return DecodeCsi(p, flush);
  if (c == 'O') return DecodeSs3(p, flush);
  if (longerString && !flush) return 0;
  if (uint8_t scan = AltScan(c)) {
    EmitScan(scan);
    return 2;
  }
  Emit(kEsc);  // Esc, then the next byte as a key of its own
  return 1;
}

size_t KeyDecoder::DecodeCsi(std::string_view p, bool flush) {
  if (p.size() >= 3 && p[2] == '[') {  // Linux console F1-F5
    if (p.size() == 3) return flush ? 3 : 0;
    if (const Key* k = FindLetter(kLinuxLetters, static_cast<unsigned char>(p[3]))) EmitScan(k->scan);
    return 4;
  }
  size_t i = 2;
  while (i < p.size() && (IsParamByte(static_cast<unsigned char>(p[i])) || IsIntermediate(static_cast<unsigned char>(p[i]))))
    ++i;
  if (i > kMaxSequence) {
    // Noise, however it ends: dropped up to its final byte, whether that
    // came in the same read or comes in a later one.
    if (i == p.size()) {
      skipping_ = true;
      return i;
    }
    return IsFinal(static_cast<unsigned char>(p[i])) ? i + 1 : i;
  }
  if (i == p.size()) {
    if (!flush) return 0;
    if (i == 2) {  // Esc and '[' typed by hand
      Emit(kEsc);
      Emit('[');
      return 2;
    }
    return i;  // an unfinished sequence is dropped
  }
  unsigned char final = static_cast<unsigned char>(p[i]);
  if (!IsFinal(final)) return i;  // broken by a control byte, which is a key of its own
  std::string_view params = p.substr(2, i - 2);
  // Plain numbers only: private sequences (ESC [ < ... M mouse reports) are not keys.
  if (!params.empty() && !(params[0] >= '0' && params[0] <= '9') && params[0] != ';') return i + 1;
  int first = 0;
  size_t d = 0;
  while (d < params.size() && params[d] >= '0' && params[d] <= '9' && first < 1000) first = first * 10 + (params[d++] - '0');
  const Key* key = nullptr;
  if (final == '~') key = FindNumber(first);
  else if (d == 0 || first == 1) key = FindLetter(kCsiLetters, final);
  if (key) EmitScan(key->scan);
  return i + 1;
}

size_t KeyDecoder::DecodeSs3(std::string_view p, bool flush) {
  size_t i = 2;
  while (i < p.size() && i <= kMaxSequence && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;
  if (i > kMaxSequence) {
    skipping_ = true;
    return i;
  }
  if (i == p.size()) {
    if (!flush) return 0;
    if (i == 2) {  // Alt-O typed alone
      EmitScan(AltScan('O'));
      return 2;
    }
    return i;
  }
  unsigned char final = static_cast<unsigned char>(p[i]);
  if (!IsFinal(final)) return i;
  if (const Key* k = FindLetter(kSs3Letters, final)) {
    if (k->code != 0) Emit(k->code);
    else EmitScan(k->scan);
  }
  return i + 1;
}

// UTF-8 input becomes the CP437 byte of the same character. A character
// CP437 lacks is dropped rather than turned into '?': a '?' would be a key
// the door acts on. A malformed part is dropped, and a byte that broke a
// character off is read afresh (an Esc starts its sequence).
size_t KeyDecoder::DecodeUtf8(std::string_view p, bool flush) {
  charset::Utf8Decoder utf8;
  for (size_t i = 0; i < p.size(); ++i) {
    switch (utf8.Put(static_cast<uint8_t>(p[i]))) {
      case charset::Utf8Decoder::Step::kMore: continue;
      case charset::Utf8Decoder::Step::kBad: return i + 1;
      case charset::Utf8Decoder::Step::kBroken: return i;
      case charset::Utf8Decoder::Step::kPoint:
        if (int ch = UnicodeToCp437(utf8.Point()); ch >= 0) Emit(static_cast<uint8_t>(ch));
        return i + 1;
    }
  }
  return flush ? p.size() : 0;  // unfinished: waits, or is dropped at the time-out
}

}  // namespace screen

// The keyboard decoder, any bytes from any of the terminals it knows: every
// two-code key is 0 and a scan code, and bytes that arrive in pieces within
// the Esc time-out decode as they do when they arrive at once. Pieces
// arriving at times the input chooses still give well-formed codes.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz/fuzz_board.h"
#include "platform/screen/keyboard.h"

namespace {

const screen::KeyDecoder& Pristine(size_t i) {
  static const std::vector<screen::KeyDecoder> decoders = [] {
    std::vector<screen::KeyDecoder> d;
    for (const char* term : {"", "xterm", "linux", "screen", "vt220", "tmux-256color"}) d.emplace_back(term);
    return d;
  }();
  return decoders[i % decoders.size()];
}

std::vector<uint8_t> Drain(screen::KeyDecoder& k) {
  std::vector<uint8_t> out;
  while (k.HasKey()) out.push_back(k.NextCode());
  return out;
}

bool WellFormed(const std::vector<uint8_t>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != 0) continue;
    if (i + 1 >= codes.size() || codes[i + 1] == 0) return false;
    ++i;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t term = in.ConsumeIntegral<uint8_t>();
  std::vector<std::pair<std::string, int64_t>> pieces;
  while (in.remaining_bytes() > 0) {
    int64_t gap = in.ConsumeIntegralInRange<int64_t>(0, 120);
    pieces.emplace_back(in.ConsumeRandomLengthString(16), gap);
  }

  std::string all;
  for (auto& [bytes, gap] : pieces) all += bytes;

  screen::KeyDecoder once = Pristine(term);
  once.Feed(all, 0);
  once.Tick(1000);
  const std::vector<uint8_t> onceCodes = Drain(once);
  fuzzing::Expect(WellFormed(onceCodes));

  screen::KeyDecoder piecewise = Pristine(term);
  for (auto& [bytes, gap] : pieces) piecewise.Feed(bytes, 0);
  piecewise.Tick(1000);
  fuzzing::Expect(Drain(piecewise) == onceCodes);

  screen::KeyDecoder timed = Pristine(term);
  int64_t now = 0;
  std::vector<uint8_t> timedCodes;
  for (auto& [bytes, gap] : pieces) {
    now += gap;
    timed.Tick(now);
    timed.Feed(bytes, now);
    for (uint8_t c : Drain(timed)) timedCodes.push_back(c);
    fuzzing::Expect(timed.PendingDeadline() == -1 || timed.PendingDeadline() > now);
  }
  timed.Tick(now + screen::KeyDecoder::kEscTimeoutMs);
  for (uint8_t c : Drain(timed)) timedCodes.push_back(c);
  fuzzing::Expect(timed.PendingDeadline() == -1);
  fuzzing::Expect(WellFormed(timedCodes));
  return 0;
}

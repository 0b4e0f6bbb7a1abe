// The local text stream (DOS standard output through ANSI.SYS), any bytes:
// the cursor never leaves the 80 x 25 screen, and bytes cut into two writes
// at any point leave the same screen as one write.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_board.h"
#include "platform/screen/stream.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/writer.h"

namespace {

bool SameScreen(const screen::TextScreen& a, const screen::TextScreen& b) {
  if (a.CursorCol() != b.CursorCol() || a.CursorRow() != b.CursorRow() || a.Attr() != b.Attr()) return false;
  for (int r = 1; r <= screen::kRows; ++r)
    for (int c = 1; c <= screen::kCols; ++c)
      if (!(a.At(c, r) == b.At(c, r))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t cut = in.ConsumeIntegral<uint16_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  screen::TextScreen whole;
  screen::ScreenWriter wholeWriter(whole);
  screen::LocalStream wholeStream(wholeWriter);
  wholeStream.Write(bytes);

  screen::TextScreen split;
  screen::ScreenWriter splitWriter(split);
  screen::LocalStream splitStream(splitWriter);
  const size_t at = bytes.empty() ? 0 : cut % (bytes.size() + 1);
  splitStream.Write(std::string_view(bytes).substr(0, at));
  fuzzing::Expect(split.CursorCol() >= 1 && split.CursorCol() <= screen::kCols);
  fuzzing::Expect(split.CursorRow() >= 1 && split.CursorRow() <= screen::kRows);
  splitStream.Write(std::string_view(bytes).substr(at));

  fuzzing::Expect(whole.CursorCol() >= 1 && whole.CursorCol() <= screen::kCols);
  fuzzing::Expect(whole.CursorRow() >= 1 && whole.CursorRow() <= screen::kRows);
  fuzzing::Expect(SameScreen(whole, split));
  return 0;
}

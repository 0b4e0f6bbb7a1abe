// A shown text file with its control codes, any bytes, shown to an ANSI or
// a plain caller in each paging mode, with the caller's keys from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t textColor = in.ConsumeIntegral<uint8_t>();
  const uint8_t pauseMode = in.ConsumeIntegralInRange<uint8_t>(0, 3);
  const uint8_t promptColor = in.ConsumeIntegral<uint8_t>();
  const bool ansi = in.ConsumeBool();
  const bool statusLine = in.ConsumeBool();
  const bool snoop = in.ConsumeBool();
  const uint8_t screenLength = in.ConsumeIntegral<uint8_t>();
  const std::string keys = in.ConsumeRandomLengthString(64);
  const std::string file = in.ConsumeRemainingBytesAsString();

  const auto& board = fuzzing::FreshBoard();
  board.Write(ansi ? "TXTFILES/SHOWN.ANS" : "TXTFILES/SHOWN.ASC", file);
  fuzzing::DoorRig rig;
  door::Runtime& rt = *rig.rt;
  rt.session.AnsiGraphics = ansi;
  rt.session.ScreenLength = screenLength;
  rt.statusDisplay().SetOn(statusLine);
  rt.sessionIo().SetSnoop(snoop);
  rig.Caller(keys);
  rig.Run([&] { rt.fileDisplay().ShowFile(textColor, pauseMode, promptColor, "SHOWN", "C:\\TXTFILES"); });
  const screen::TextScreen& s = rig.p->textScreen();
  fuzzing::Expect(s.CursorCol() >= 1 && s.CursorCol() <= screen::kCols);
  fuzzing::Expect(s.CursorRow() >= 1 && s.CursorRow() <= screen::kRows);
  return 0;
}

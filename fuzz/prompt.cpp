// The caller's keys through the prompts, any bytes: InputLine keeps to its
// limit, EditorLine to its line (one more only for a word that had no room)
// and carries less than a line, AskYesNo answers Y or N; the status line
// and the local screen stay within the screen whatever is echoed.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int maxLen = in.ConsumeIntegralInRange<int>(-2, 300);
  const int upper = in.ConsumeIntegralInRange<int>(0, 2);
  const std::string echo = in.ConsumeBool() ? "*" : "";
  const int editorMax = in.ConsumeIntegral<uint8_t>();
  const int tabSize = in.ConsumeIntegral<uint8_t>();
  const int color = in.ConsumeIntegral<uint8_t>();
  const bool statusLine = in.ConsumeBool();
  const std::string keys = in.ConsumeRemainingBytesAsString();

  fuzzing::FreshBoard();
  fuzzing::DoorRig rig;
  door::Runtime& rt = *rig.rt;
  rt.statusDisplay().SetOn(statusLine);
  rig.Caller(keys);
  rig.Run([&] {
    const std::string typed = rt.lineInput().InputLine(
        echo, upper == 1 ? door::Letters::kUpperCase : door::Letters::kAsTyped, maxLen);
    fuzzing::Expect(typed.size() <= static_cast<size_t>(std::clamp(maxLen, 0, 255)));
    const size_t lineMax = editorMax == 0 ? 77 : static_cast<size_t>(editorMax);
    for (int i = 0; i < 4; ++i) {
      const std::string line = rt.lineInput().EditorLine(editorMax, tabSize, color);
      fuzzing::Expect(line.size() <= lineMax + 1);
      fuzzing::Expect(rt.lineInput().CarryOver().size() <= lineMax);
    }
    const char answer = rt.lineInput().AskYesNo("Save (Y/N)? ", 14);
    fuzzing::Expect(answer == 'Y' || answer == 'N');
    rt.lineInput().PauseKey("Press a key", 14);
  });
  const screen::TextScreen& s = rig.p->textScreen();
  fuzzing::Expect(s.CursorCol() >= 1 && s.CursorCol() <= screen::kCols);
  fuzzing::Expect(s.CursorRow() >= 1 && s.CursorRow() <= screen::kRows);
  return 0;
}

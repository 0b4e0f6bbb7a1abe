// The drop file DORINFO1.DEF as the board wrote it, any bytes at all: the
// door either fills its Session record (names cut to 35, a port it knows)
// or ends with its exit code.
#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& board = fuzzing::FreshBoard();
  board.Write("DORINFO1.DEF", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::DoorRig rig;
  int code = rig.Run([&] { rig.rt->GetDorinfo("1", "C:\\"); });
  if (code == -1) {
    const door::Session& s = rig.rt->session;
    fuzzing::Expect(s.UserName.size() <= 35 && s.SysopName.size() <= 35 && s.BaudText.size() <= 35);
    fuzzing::Expect(s.UserCity.size() <= 255 && s.BbsName.size() <= 255);
    fuzzing::Expect(s.ComPort <= 3);
  }
  return 0;
}

// A drop file as the board wrote it, any bytes at all, under each name the
// door knows (DORINFO1.DEF, DOOR.SYS, DOOR32.SYS) and one that says nothing:
// the door either fills its Session record (names cut to 35, a port it
// knows) or ends with its exit code.
#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"DORINFO1.DEF", "DOOR.SYS", "DOOR32.SYS", "DROP.TXT"};
  const char* name = kNames[size % 4];
  const auto& board = fuzzing::FreshBoard();
  board.Write(name, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::DoorRig rig;
  int code = rig.Run([&] {
    if (size % 4 == 0) rig.rt->GetDorinfo("1", "C:\\");
    else rig.rt->GetDropFile("1", std::string("C:\\") + name);
  });
  if (code == -1) {
    const door::Session& s = rig.rt->session;
    fuzzing::Expect(s.UserName.size() <= 35 && s.SysopName.size() <= 35 && s.BaudText.size() <= 35);
    fuzzing::Expect(s.UserCity.size() <= 255 && s.BbsName.size() <= 255);
    fuzzing::Expect(s.ComPort <= 3);
    fuzzing::Expect(!s.UserFirstName.empty());  // a file without a caller is none
  }
  return 0;
}

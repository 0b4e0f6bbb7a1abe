// A whole door session driven by the caller's keys, any bytes: the menu,
// posting a message, the lists, logging off. The session ends with one of
// the door's exit codes, and the message files it leaves are whole: each
// ends with the line that waits for Enter.
#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& board = fuzzing::FreshBoard();
  testing_support::WriteBoard(board);
  board.Write("PIRAX.BAD", "DARN\r\nHECK\r\n");
  auto p = testing_support::FakePlatform::Make(board.path());
  p->caller().Type(std::string_view(reinterpret_cast<const char*>(data), size));
  p->caller().HangUpAt(60 * 60 * 1000);
  const int code = door::RunDoor(*p, {});
  fuzzing::Expect(code == 0 || code == 1 || code == 2 || code == 3 || code == 99);
  for (const char* ext : {".ASC", ".ANS", ".AVT"}) {
    const std::string name = std::string("TXTFILES/PIRAX") + ext;
    if (!board.Exists(name)) continue;
    const std::string file = board.Read(name);
    fuzzing::Expect(file.size() >= 3 && file.compare(file.size() - 3, 3, "\x01\r\n") == 0);
  }
  return 0;
}

// The sysop's two lists, PIRAX.NO and PIRAX.BAD, any bytes: the access
// check, the word filter over a message typed from the input, and menu
// choice B, which shows the word list.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string no = in.ConsumeRandomLengthString(4000);
  const std::string bad = in.ConsumeRandomLengthString(4000);
  const int16_t count = in.ConsumeIntegral<int16_t>();
  const std::string name = in.ConsumeRandomLengthString(40);

  const auto& board = fuzzing::FreshBoard();
  board.Write("PIRAX.NO", no);
  board.Write("PIRAX.BAD", bad);
  fuzzing::DoorRig rig;
  door::Door& d = *rig.d;
  if (!name.empty()) rig.rt->session.UserName = name;
  d.NodeConfig.BadWordCount = count;
  d.NodeConfig.MaxLines = 24;
  for (int l = 1; l <= 24 && in.remaining_bytes() > 0; ++l) d.msg.MessageLines[l] = in.ConsumeRandomLengthString(80);
  rig.Caller("\r\r\r\r");

  rig.Run([&] { d.CheckNoAccess(); });
  rig.Run([&] { d.CheckBadWords(); });
  rig.Run([&] { d.ShowBadWords(); });
  return 0;
}

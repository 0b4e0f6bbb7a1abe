// The multi-node files the board and other nodes write: USERON.BBS in
// either layout, Kestrix.Use beside it, and the on-line message file left
// for this line. Any bytes: the listing, the line lookups, fetching the
// message and sending one (keys from the input) end or answer as defined.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string useron = in.ConsumeRandomLengthString(700);
  const bool withKestrix = in.ConsumeBool();
  const std::string kestrix = in.ConsumeRandomLengthString(5000);
  const std::string message = in.ConsumeRandomLengthString(600);
  const std::string keys = in.ConsumeRemainingBytesAsString();

  const auto& board = fuzzing::FreshBoard();
  board.Write("RA/USERON.BBS", useron);
  if (withKestrix) board.Write("RA/Kestrix.Use", kestrix);
  fuzzing::DoorRig rig({{"RA", "C:\\RA"}});
  door::Runtime& rt = *rig.rt;
  rt.session.MultiNode = true;
  rt.session.RemoteAccessMode = true;
  rt.session.DoorName = "PIRAX";
  rig.Caller(keys);

  int16_t mine = 0;
  rig.Run([&] {
    mine = rt.nodes().FindUserLine();
    for (int16_t line = -1; line <= 12; ++line) (void)rt.nodes().CallerOn(line);
  });
  rig.Run([&] { rt.nodes().WhoIsOnline(); });
  rig.Run([&] {
    rt.session.OnlineMessageFile = rt.nodes().LineMessageFile(mine > 0 ? mine : 1);
    board.Write("RA/" + std::string(rt.session.UseronNewLayout ? "node1.ra" : "node01.ra"), message);
    rt.nodes().CheckOnlineMessage();
    rt.nodes().GetOnlineMessage();
  });
  rig.Run([&] { rt.nodes().SendOnlineMessage(); });
  return 0;
}

// The three record files, any bytes and any length: decoding is stable
// (what is decoded, encoded and decoded again reads the same), the door
// loads Pirax.CLR and its node file or ends with its exit code, and the
// editor opens them under the sysop's keys.
#include <fuzzer/FuzzedDataProvider.h>

#include "common/records.h"
#include "editor/editor.h"
#include "fuzz/fuzz_board.h"
#include "tests/kit/kit_test_terminal.h"

namespace {

template <typename Record>
void Stable(const std::string& bytes) {
  uint8_t rec[Record::kSize] = {};
  std::copy_n(bytes.begin(), std::min(bytes.size(), Record::kSize), rec);
  Record first = Record::Decode(rec);
  uint8_t again[Record::kSize] = {};
  first.Encode(again);
  Record second = Record::Decode(again);
  uint8_t third[Record::kSize] = {};
  second.Encode(third);
  fuzzing::Expect(std::equal(again, again + Record::kSize, third));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string node = in.ConsumeRandomLengthString(300);
  const std::string colors = in.ConsumeRandomLengthString(150);
  const std::string editorColors = in.ConsumeRandomLengthString(20);
  const std::string keys = in.ConsumeRemainingBytesAsString();

  Stable<common::NodeConfig>(node);
  Stable<common::DoorColors>(colors);
  Stable<common::EditorColors>(editorColors);

  {
    const auto& board = fuzzing::FreshBoard();
    board.Write("PIRAX01.CFG", node);
    board.Write("Pirax.CLR", colors);
    fuzzing::DoorRig rig;
    rig.Run([&] {
      rig.d->LoadColors();
      rig.d->LoadConfig();
    });
  }
  {
    const auto& board = fuzzing::FreshBoard();
    board.Write("PIRAX01.CFG", node);
    board.Write("Pirax.CLR", colors);
    board.Write("PIRAXCFG.CLR", editorColors);
    auto p = kittest::TestTerminal::Make(board.path());
    p->keys().Type(keys.substr(0, 200));
    try {
      editor::RunEditor(p->host(), *p, {});
    } catch (const kittest::OutOfKeys&) {
    }
  }
  return 0;
}

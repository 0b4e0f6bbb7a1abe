// The editor under a failing disk: a sysop opens node 1, changes its output
// name and saves, while each file call of that session fails in turn with
// ENOSPC, EIO or EACCES. The editor must end with 0 or the run-time error
// the DOS layer maps, its report on the screen, and leave each record file
// the old record or the new one, whole, with no temporary file beside it.
// The test prints what it proved: call x error -> exit codes seen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "editor/editor.h"
#include "platform/dos/hostfs.h"
#include "tests/faults/recording_fs.h"
#include "tests/kit/kit_test_terminal.h"
#include "tests/support/board.h"

namespace faults_test {
namespace {

using testing_support::FaultyFs;
using testing_support::TempDir;

constexpr int kWaitsForKeys = -2;  // the session went another way and ran out of keys

struct EditorRun {
  int code = -1;
  std::string screen;
  std::map<std::string, std::string> files;  // every file left in the directory
  std::vector<Call> calls;
  std::string dir;
};

std::string ColourBytes() {
  uint8_t rec[common::EditorColors::kSize];
  common::EditorColors::ColorDefaults().Encode(rec);
  return std::string(reinterpret_cast<char*>(rec), sizeof rec);
}

EditorRun EditSession(Op op, int nth, int err) {
  TempDir dir;
  dir.Write("PIRAX01.CFG", testing_support::EncodeConfig(testing_support::TestNodeConfig()));
  dir.Write("Pirax.CLR", testing_support::EncodeColors(common::DoorColors::EditorDefaults()));
  dir.Write("PIRAXCFG.CLR", ColourBytes());
  FaultyFs faulty;
  RecordingFs recording(faulty);
  if (nth > 0) faulty.FailNth(op, nth, err);
  auto p = kittest::TestTerminal::Make(dir.path(), &recording);
  // Pick Node #, the first listed file; the output name is the fourth field.
  p->keys().Type(" pp\rf\t\t\tNEWNAME\t").Press(screen::kScanF10).Type("\r\x1b\x1b");
  EditorRun r;
  try {
    r.code = editor::RunEditor(p->host(), *p, {});
  } catch (const kittest::OutOfKeys&) {
    r.code = kWaitsForKeys;
  }
  r.calls = recording.calls;
  r.dir = dir.path();
  for (int row = 1; row <= screen::kRows; ++row) r.screen += kittest::RowText(p->textScreen(), row) + "\n";
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    r.files[e.path().filename().string()] = dir.Read(e.path().filename().string());
  return r;
}

// Picking a node measures its file and deletes one of the wrong size; a
// size the disk would not give must end the editor, not delete the file.
TEST(EditorFaults, NodeFileWhoseSizeCannotBeReadIsKept) {
  // The size's fstat: the first on the node file that is not an open's own
  // look at what it opened (every open proves it has a regular file).
  const EditorRun clean = EditSession(Op::Open, 0, 0);
  int nth = 0;
  for (size_t i = 0, k = 0; i < clean.calls.size() && nth == 0; ++i) {
    if (clean.calls[i].op != Op::Fstat) continue;
    ++k;
    const bool afterOpen = i > 0 && clean.calls[i - 1].op == Op::Open;
    if (!afterOpen && clean.calls[i].path.ends_with("PIRAX01.CFG")) nth = static_cast<int>(k);
  }
  ASSERT_GT(nth, 0);
  const EditorRun r = EditSession(Op::Fstat, nth, EIO);
  EXPECT_EQ(r.code, 161) << r.screen;
  ASSERT_TRUE(r.files.count("PIRAX01.CFG"));
  EXPECT_EQ(r.files.at("PIRAX01.CFG"), testing_support::EncodeConfig(testing_support::TestNodeConfig()));
}

TEST(EditorFaults, EachCallFailingInTurn) {
  const EditorRun clean = EditSession(Op::Open, 0, 0);
  ASSERT_EQ(clean.code, 0) << clean.screen;
  ASSERT_EQ(clean.files.size(), 3u);
  const std::string oldNode = testing_support::EncodeConfig(testing_support::TestNodeConfig());
  const std::string& newNode = clean.files.at("PIRAX01.CFG");
  ASSERT_NE(newNode, oldNode);
  ASSERT_NE(newNode.find("NEWNAME"), std::string::npos);

  std::map<Op, int> count;
  for (const Call& c : clean.calls) ++count[c.op];
  std::map<std::string, std::map<int, std::set<int>>> seen;
  for (auto [op, n] : count)
    for (int err : {ENOSPC, EIO, EACCES})
      for (int nth = 1; nth <= n; ++nth) {
        int at = -1;
        for (int i = 0, k = 0; i < static_cast<int>(clean.calls.size()); ++i)
          if (clean.calls[i].op == op && ++k == nth) at = i;
        const std::string path = clean.calls[at].path;
        std::string file = path == clean.dir ? "directory" : std::filesystem::path(path).filename().string();
        if (file.rfind(".pirax-", 0) == 0) file = "new record file";
        const EditorRun r = EditSession(op, nth, err);
        std::ostringstream what;
        what << OpName(op) << " #" << nth << " (" << file << ") " << std::strerror(err) << " -> " << r.code;
        SCOPED_TRACE(what.str());

        const std::set<int> mapped = {0, kWaitsForKeys, dos::DosErrorFromErrno(err, false),
                                      dos::DosErrorFromErrno(err, true)};
        EXPECT_TRUE(mapped.count(r.code)) << r.screen;
        if (r.code > 0) {
          EXPECT_NE(r.screen.find("Runtime error " + std::to_string(r.code) + " at "), std::string::npos) << r.screen;
        }
        // Each record file as it was or as the whole session leaves it.
        for (const auto& [name, bytes] : r.files) {
          // A session that went another way may have made another node's
          // file from the keys; it is whole. Nothing else is left.
          EXPECT_TRUE(clean.files.count(name) || (name.size() == 11 && name.rfind("Pirax", 0) == 0 &&
                                                  bytes.size() == common::NodeConfig::kSize))
              << "left behind: " << name;
          if (name == "PIRAX01.CFG") {
            EXPECT_TRUE(bytes == oldNode || bytes == newNode) << "PIRAX01.CFG torn";
          } else if (clean.files.count(name)) {
            EXPECT_EQ(bytes, clean.files.at(name)) << name;
          }
        }
        EXPECT_TRUE(r.files.count("PIRAX01.CFG")) << "the node file is gone";
        seen[std::string(OpName(op)) + " " + file][err].insert(r.code);
      }

  std::cout << "| call failing | ENOSPC | EIO | EACCES |\n|---|---|---|---|\n";
  for (auto& [label, byErr] : seen) {
    std::cout << "| " << label;
    for (int err : {ENOSPC, EIO, EACCES}) {
      std::string cell;
      for (int c : byErr[err]) cell += (cell.empty() ? "" : " ") + (c == kWaitsForKeys ? "waits" : std::to_string(c));
      std::cout << " | " << cell;
    }
    std::cout << " |\n";
  }
}

}  // namespace
}  // namespace faults_test

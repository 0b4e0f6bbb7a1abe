// A small board for tests: the drop file, the node configuration and the
// colour file written into a directory, with the paths pointing inside it.
#pragma once

#include <string>
#include <vector>

#include "common/records.h"
#include "tests/support/fake_platform.h"

namespace testing_support {

struct DropFile {
  std::string bbs = "THE TEST BOARD";
  std::string sysopFirst = "MARY";
  std::string sysopLast = "SYSOP";
  std::string port = "COM1";
  std::string baud = "300 BAUD,N,8,1";
  std::string first = "JOHN";
  std::string last = "SMITH";
  std::string city = "TORONTO";
  std::string ansi = "1";
  std::string security = "100";
  std::string minutes = "45";
  std::string lineEnd = "\r\n";

  std::string Text() const {
    std::vector<std::string> lines = {bbs, sysopFirst, sysopLast, port, baud, "0",
                                      first, last, city, ansi, security, minutes};
    std::string out;
    for (const auto& l : lines) out += l + lineEnd;
    return out;
  }
};

// A node configuration whose directories are inside the board (DOS_DRIVE_C
// is the board, so C:\ is its root).
inline common::NodeConfig TestNodeConfig() {
  common::NodeConfig c = common::NodeConfig::EditorDefaults();
  c.DorinfoPath = "C:\\";
  c.OutputPath = "C:\\TXTFILES";
  c.OriginLine = "The Test Board";
  c.NetAddress = "(1:234/567)";
  return c;
}

inline std::string EncodeConfig(const common::NodeConfig& c) {
  uint8_t rec[common::NodeConfig::kSize];
  c.Encode(rec);
  return std::string(reinterpret_cast<char*>(rec), sizeof rec);
}

inline std::string EncodeColors(const common::DoorColors& c) {
  uint8_t rec[common::DoorColors::kSize];
  c.Encode(rec);
  return std::string(reinterpret_cast<char*>(rec), sizeof rec);
}

// Writes DORINFO1.DEF, PIRAX01.CFG and TXTFILES/ into dir.
inline void WriteBoard(const TempDir& dir, const DropFile& drop = {},
                       const common::NodeConfig& cfg = TestNodeConfig()) {
  dir.Write("DORINFO1.DEF", drop.Text());
  dir.Write("PIRAX01.CFG", EncodeConfig(cfg));
  std::filesystem::create_directories(dir / "TXTFILES");
}

}  // namespace testing_support

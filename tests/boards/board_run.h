// What the board tests share: a board directory with the door's files, the
// door started on it as a given board would start it, and the steps of a
// caller (wait for a text, then type).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/board.h"
#include "tests/support/door_process.h"

namespace boards_test {

using testing_support::DoorProcess;
using testing_support::TempDir;

// faketime start: a whole minute ahead before the clock's first minute tick,
// so the minutes the door shows are the drop file's.
inline const std::vector<std::string> kFrozenStart = {"faketime", "-f", "@1992-03-07 09:05:03"};

class BoardRun : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::WriteBoard(board, testing_support::DropFile{}, cfg); }

  // The door as a board starts it: extra environment on top of a clean one.
  // frozen: under faketime from a known moment. Signal tests run without it,
  // as faketime's own process would take the signal instead of the door.
  std::unique_ptr<DoorProcess> Start(DoorProcess::Link link = DoorProcess::Link::Socket,
                                     std::map<std::string, std::string> extra = {},
                                     DoorProcess::PtySetup pty = {}, bool frozen = true,
                                     std::vector<std::string> args = {"-C", "PIRAX01.CFG"}) {
    std::map<std::string, std::string> e = {{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", board.path()},
                                            {"KX_DEBUG", "\x01unset"}, {"RA", "\x01unset"},
                                            {"QUICK", "\x01unset"}, {"RASEM", "\x01unset"},
                                            {"OUTBUFF", "\x01unset"}, {"FOSSIL_COM1", "\x01unset"},
                                            {"TZ", "UTC"}};
    for (auto& [k, v] : extra) e[k] = v;
    from = 0;
    return std::make_unique<DoorProcess>(PIRAX_BIN, board.path(), std::move(args), e, link,
                                         frozen ? kFrozenStart : std::vector<std::string>{}, pty);
  }

  // Waits for text after what was waited for last, then types keys.
  bool Then(DoorProcess& d, const std::string& text, const std::string& keys = "") {
    if (!d.WaitFor(text, 10000, from)) {
      ADD_FAILURE() << "never came: " << text << "\nreceived after the last step:\n" << d.received.substr(from);
      return false;
    }
    from = d.received.find(text, from) + text.size();
    d.Type(keys);
    return true;
  }

  std::string Log() const { return board.Exists("pira_ERR.LOG") ? board.Read("pira_ERR.LOG") : ""; }

  TempDir board;
  common::NodeConfig cfg = testing_support::TestNodeConfig();
  size_t from = 0;
};

}  // namespace boards_test

// A whole door session in-process on a board of the test's making: the
// drop file, node configuration and environment, the caller's keys at the
// given times and a hang-up, then RunDoor with the command line's words.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/app/door.h"
#include "tests/support/board.h"

namespace door {

class DoorRun : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::WriteBoard(board, drop, cfg); }
  int Run(std::vector<std::string> args = {}) {
    p = testing_support::FakePlatform::Make(board.path(), env);
    for (auto& [at, keys] : script) p->caller().Type(keys, at);
    if (hangupAt >= 0) p->caller().HangUpAt(hangupAt);
    return RunDoor(*p, args);
  }
  std::string Sent() const { return p->caller().sent; }

  testing_support::TempDir board;
  testing_support::DropFile drop;
  common::NodeConfig cfg = testing_support::TestNodeConfig();
  std::map<std::string, std::string> env;
  std::vector<std::pair<int64_t, std::string>> script;
  int64_t hangupAt = -1;
  std::unique_ptr<testing_support::FakePlatform> p;
};

}  // namespace door

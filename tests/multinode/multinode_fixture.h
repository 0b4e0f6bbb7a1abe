// A board with several lines for in-process tests: a runtime on the fake
// platform as GetDorinfo leaves it on a multi-node board (RA pointing at the
// board's RA directory).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/runtime/runtime.h"
#include "tests/multinode/board_files.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"

namespace multinode_test {

class MultiNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(board / "RA");
    Start();
  }
  // (Re)builds the platform and runtime; env and fs as the test left them.
  void Start() {
    rt.reset();
    p = testing_support::FakePlatform::Make(board.path(), env, {1992, 3, 7, 9, 5, 3, 0}, fs);
    rt = std::make_unique<door::Runtime>(*p);
    door::Session& s = rt->session;
    testing_support::RemoteAnsiCaller(*rt);
    s.BbsName = "THE TEST BOARD";
    s.DoorName = "PIRAX";
    s.MultiNode = true;
    s.RemoteAccessMode = true;
  }
  void WriteUseron(bool newLayout, const std::vector<Line>& lines) { board.Write("RA/USERON.BBS", Useron(newLayout, lines)); }
  std::string Sent() const { return p->caller().sent; }
  void ClearSent() { p->caller().sent.clear(); }
  void Type(std::string_view keys) { p->caller().Type(keys); }
  template <typename F>
  int EndCode(F f) { return testing_support::EndCode(f); }
  // Names in the board's directory dir (host names).
  std::vector<std::string> Files(const std::string& dir) const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(board / dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir board;
  std::map<std::string, std::string> env = {{"RA", "C:\\RA"}};
  dos::HostFs* fs = nullptr;
  std::unique_ptr<testing_support::FakePlatform> p;
  std::unique_ptr<door::Runtime> rt;
};

}  // namespace multinode_test

// A door on the fake platform as start-up leaves it for a remote ANSI
// caller John Smith: the door's start colours, the test board's node
// configuration with its output directory C:\TXTFILES\, the start time
// 03-07-92 09:05:03, the caller's received bytes at hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "door/app/door.h"
#include "tests/support/board.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"
#include "tests/support/faulty_fs.h"

namespace door {

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // (Re)builds the platform, runtime and door; with faults, its files go
  // through the fixture's FaultyFs.
  void Start(bool faults = false) {
    dos::HostFs* fs = faults ? &faulty : nullptr;
    std::filesystem::create_directories(board / "TXTFILES");
    door.reset();
    rt.reset();
    p = testing_support::FakePlatform::Make(board.path(), {}, {1992, 3, 7, 9, 5, 3, 0}, fs);
    rt = std::make_unique<Runtime>(*p);
    Session& s = rt->session;
    testing_support::RemoteAnsiCaller(*rt);
    s.UserFirstName = "JOHN";
    s.UserCity = "TORONTO";
    s.BbsName = "THE TEST BOARD";
    s.TimeLeft = 30;
    s.StartDate = "03-07-92";
    s.StartTime = "09:05:03";
    door = std::make_unique<Door>(*rt, std::vector<std::string>{});
    door->SetDefaults();
    door->NodeConfig = testing_support::TestNodeConfig();
    door->NodeConfig.OutputPath = "C:\\TXTFILES\\";
    door->NodeConfig.OutputName = "PIRAX";
    door->DeriveOutputKinds();
  }

  void Type(std::string_view keys, int64_t atMs = 0) { p->caller().Type(keys, atMs); }
  std::string Sent() const { return p->caller().sent; }
  void ClearSent() { p->caller().sent.clear(); }
  std::string Out(const std::string& ext) const { return board.Read("TXTFILES/PIRAX" + ext); }

  template <typename F>
  int EndCode(F f) { return testing_support::EndCode(f); }

  testing_support::TempDir board;
  testing_support::FaultyFs faulty;
  std::unique_ptr<testing_support::FakePlatform> p;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<Door> door;
};

// How often needle occurs in hay.
inline int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace door

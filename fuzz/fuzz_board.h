// What the door's fuzz targets share: one board directory for the whole run,
// emptied before each input so inputs never see each other's files, and a
// runtime and door on the fake platform as start-up leaves them for a remote
// ANSI caller. Each input's bytes become files of the board or the caller's
// keys; an end of the program (Halt, a run-time error) is a defined answer
// and is caught, anything else (a crash, a sanitizer report, a hang) is a
// finding.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/app/door.h"
#include "tests/support/board.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"

namespace fuzzing {

inline testing_support::TempDir& Board() {
  static testing_support::TempDir dir;
  return dir;
}

// Empties the board and gives it the output directory TXTFILES.
inline const testing_support::TempDir& FreshBoard() {
  const testing_support::TempDir& b = Board();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(b.path(), ec)) std::filesystem::remove_all(e.path(), ec);
  std::filesystem::create_directories(b / "TXTFILES", ec);
  return b;
}

// Stops the run with a trap when a property of the code under test fails, so
// libFuzzer keeps the input.
inline void Expect(bool ok) {
  if (!ok) __builtin_trap();
}

struct DoorRig {
  explicit DoorRig(std::map<std::string, std::string> env = {}) {
    p = testing_support::FakePlatform::Make(Board().path(), std::move(env));
    rt = std::make_unique<door::Runtime>(*p);
    door::Session& s = rt->session;
    testing_support::RemoteAnsiCaller(*rt);
    s.UserFirstName = "JOHN";
    s.UserLastName = "SMITH";
    s.UserCity = "TORONTO";
    s.BbsName = "THE TEST BOARD";
    s.BaudText = "2400 BAUD,N,8,1";
    s.TimeLeft = 30;
    s.StartDate = "03-07-92";
    s.StartTime = "09:05:03";
    d = std::make_unique<door::Door>(*rt, std::vector<std::string>{});
    d->SetDefaults();
    d->NodeConfig = testing_support::TestNodeConfig();
    d->NodeConfig.OutputPath = "C:\\TXTFILES\\";
    d->NodeConfig.OutputName = "PIRAX";
    d->DeriveOutputKinds();
  }

  // The caller types keys at once and hangs up an hour later, so every wait
  // for a key ends.
  void Caller(std::string_view keys) {
    p->caller().Type(keys);
    p->caller().HangUpAt(60 * 60 * 1000);
  }

  // Runs f; the exit code it ended the program with, or -1 when it returned.
  template <typename F>
  int Run(F f) {
    try {
      f();
    } catch (const dos::ProgramEnd& e) {
      return e.code;
    }
    return -1;
  }

  std::unique_ptr<testing_support::FakePlatform> p;
  std::unique_ptr<door::Runtime> rt;
  std::unique_ptr<door::Door> d;
};

}  // namespace fuzzing

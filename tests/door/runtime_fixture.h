// A runtime on the fake platform, as GetDorinfo would leave it for a remote
// ANSI caller, with the caller's received bytes at hand.
#pragma once

#include <gtest/gtest.h>

#include "door/runtime/runtime.h"
#include "tests/support/fake_platform.h"
#include "tests/support/remote_caller.h"

namespace door {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p = testing_support::FakePlatform::Make(board.path(), env);
    rt = std::make_unique<Runtime>(*p);
    testing_support::RemoteAnsiCaller(*rt);
  }
  std::string Sent() { return p->caller().sent; }
  void ClearSent() { p->caller().sent.clear(); }
  template <typename F>
  int EndCode(F f) { return testing_support::EndCode(f); }

  testing_support::TempDir board;
  std::map<std::string, std::string> env;
  std::unique_ptr<testing_support::FakePlatform> p;
  std::unique_ptr<Runtime> rt;
};

}  // namespace door

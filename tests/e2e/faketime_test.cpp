// Minutes under Debian's faketime (60 times faster): the door's idle drop
// and its time limit, on the built binary with the caller on a socketpair.
#include <gtest/gtest.h>

#include "tests/support/board.h"
#include "tests/support/door_process.h"

namespace {

using testing_support::DoorProcess;
using testing_support::TempDir;

std::unique_ptr<DoorProcess> StartFast(const TempDir& board) {
  return std::make_unique<DoorProcess>(
      PIRAX_BIN, board.path(), std::vector<std::string>{},
      std::map<std::string, std::string>{{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", board.path()},
                                         {"KX_DEBUG", "\x01unset"}},
      DoorProcess::Link::Socket, std::vector<std::string>{"faketime", "-f", "+0 x60"});
}

TEST(FakeTime, IdleCallerIsWarnedThenDropped) {
  SKIP_UNLESS_FAKETIME_WORKS();
  TempDir board;
  testing_support::DropFile drop;
  drop.minutes = "60";
  testing_support::WriteBoard(board, drop);
  auto d = StartFast(board);
  ASSERT_TRUE(d->WaitFor("Continue :"));
  d->Type("\r");
  // The prompt ends in a space sent in the highlight colour (the same colour
  // here, so no colour sequence comes between).
  ASSERT_TRUE(d->WaitFor("Make a Choice Now : "));
  size_t menuEnd = d->received.find("Make a Choice Now : ") + 20;
  EXPECT_EQ(d->Wait(30000), 3);
  std::string after = d->received.substr(menuEnd);
  // One bell, then three, then the parting line and the thanks line.
  EXPECT_EQ(after.substr(0, 4), "\x07\x07\x07\x07") << after;
  EXPECT_NE(after.find("[ User inactivity timeout ]"), std::string::npos);
  EXPECT_NE(after.find("[ Thanks for using PIRAX  V4.00  ]"), std::string::npos);
  EXPECT_NE(board.Read("pira_ERR.LOG").find("User Inactivity Timeout"), std::string::npos);
}

TEST(FakeTime, NoMinutesLeftEndsAtTheBanner) {
  SKIP_UNLESS_FAKETIME_WORKS();
  TempDir board;
  testing_support::DropFile drop;
  drop.minutes = "0";
  testing_support::WriteBoard(board, drop);
  auto d = StartFast(board);
  EXPECT_EQ(d->Wait(30000), 2);
  EXPECT_NE(d->received.find("[ Time limit exceeded ]"), std::string::npos);
  EXPECT_NE(board.Read("pira_ERR.LOG").find("Time Limit Exceeded"), std::string::npos);
}

}  // namespace

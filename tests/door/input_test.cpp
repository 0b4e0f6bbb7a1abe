// Keys and the session watch on a fake clock: minutes, the time limit,
// inactivity, carrier, the sysop's keys.
#include "platform/screen/keyboard.h"
#include "tests/door/runtime_fixture.h"

namespace door {
namespace {

// A runtime whose session watch has not looked at the clock yet.
void NoWatchYet(std::unique_ptr<Runtime>& rt, testing_support::FakePlatform& p) {
  rt = std::make_unique<Runtime>(p);
  testing_support::RemoteAnsiCaller(*rt, false);
}

TEST_F(RuntimeTest, FirstWatchOfTheRunCountsAMinute) {
  NoWatchYet(rt, *p);
  rt->session.TimeLeft = 45;
  rt->sessionWatch().WatchSession();
  EXPECT_EQ(rt->session.TimeLeft, 44);
  rt->sessionWatch().WatchSession();
  EXPECT_EQ(rt->session.TimeLeft, 44);
}

TEST_F(RuntimeTest, NoTimeLeftEndsWithTwoAtTheFirstTick) {
  for (int16_t minutes : {0, 1}) {
    NoWatchYet(rt, *p);
    rt->session.TimeLeft = minutes;
    EXPECT_EQ(EndCode([&] { rt->sessionWatch().WatchSession(); }), 2) << minutes;
  }
}

TEST_F(RuntimeTest, IdleCallerHearsOneBellThenIsDropped) {
  rt->session.TimeLeft = 100;
  int64_t start = p->fakeClock().MonotonicMs();
  EXPECT_EQ(EndCode([&] { rt->keyInput().GetKey(); }), 3);
  // One bell at the fourth minute boundary, three at the fifth.
  EXPECT_EQ(Sent(), "\x07\x07\x07\x07");
  int64_t idle = p->fakeClock().MonotonicMs() - start;
  EXPECT_GT(idle, 4 * 60 * 1000);
  EXPECT_LE(idle, 5 * 60 * 1000 + 1000);
}

TEST_F(RuntimeTest, AnyKeyRestartsTheInactivityCount) {
  rt->session.TimeLeft = 100;
  int64_t t0 = p->fakeClock().MonotonicMs();
  p->caller().Type("a", t0 + 3 * 60 * 1000 + 30000);
  EXPECT_EQ(rt->keyInput().GetKey(), 'a');
  // The second wait starts with a full count: four boundaries pass, one bell.
  int64_t t1 = p->fakeClock().MonotonicMs();
  p->caller().Type("b", t1 + 3 * 60 * 1000 + 30000);
  EXPECT_EQ(rt->keyInput().GetKey(), 'b');
  EXPECT_EQ(Sent(), "\x07");
}

TEST_F(RuntimeTest, CarrierLossEndsWithOne) {
  p->caller().DropCarrier();
  EXPECT_EQ(EndCode([&] { rt->sessionWatch().WatchSession(); }), 1);
  EXPECT_EQ(EndCode([&] { rt->keyInput().GetKey(); }), 1);
  rt->session.LocalMode = true;
  EXPECT_EQ(EndCode([&] { rt->sessionWatch().WatchSession(); }), -1);
}

TEST_F(RuntimeTest, ByteZeroFromTheCallerIsAKey) {
  p->caller().Type(std::string_view("\0", 1));
  EXPECT_EQ(rt->keyInput().GetKey(), 0);
}

TEST_F(RuntimeTest, SysopKeysAreNeverTheDoors) {
  p->sysop().Press(screen::kScanUp);
  p->sysop().Press(screen::kScanF2);
  p->sysop().Type("x");
  EXPECT_EQ(rt->keyInput().GetKey(), 'x');
  EXPECT_EQ(rt->statusDisplay().Page(), 2);
  EXPECT_TRUE(rt->statusDisplay().On());
}

TEST_F(RuntimeTest, AltDTurnsSnoopOverOnlyInRemoteMode) {
  p->sysop().Press(screen::kScanAltD);
  p->sysop().Type("x");
  rt->keyInput().GetKey();
  EXPECT_FALSE(rt->sessionIo().SnoopOn());
  p->sysop().Press(screen::kScanAltD);
  p->sysop().Type("x");
  rt->keyInput().GetKey();
  EXPECT_TRUE(rt->sessionIo().SnoopOn());
  rt->session.LocalMode = true;
  p->sysop().Press(screen::kScanAltD);
  p->sysop().Type("x");
  rt->keyInput().GetKey();
  EXPECT_TRUE(rt->sessionIo().SnoopOn());
}

TEST_F(RuntimeTest, PendingHotKeyComesBeforeTypedCharacter) {
  rt->sessionIo().SetHotKeys(true, MakeKeySet("2"));
  p->caller().Type("2");
  rt->sessionIo().SendText(rt->sessionIo().CurrentColor(), "ab");
  p->caller().Type("7");
  EXPECT_EQ(rt->keyInput().GetKey(), '2');
  EXPECT_EQ(rt->keyInput().GetKey(), '7');
}

TEST_F(RuntimeTest, StatusRedrawnOncePerSlotWithIo) {
  rt->statusDisplay().SetOn(true);
  rt->statusDisplay().SetPage(1, "page one", "");
  rt->sessionWatch().WatchSession();
  p->writer().WriteAt(2, 24, 0x07, "XXXX");
  rt->sessionWatch().WatchSession();  // same slot: not redrawn
  EXPECT_EQ(p->textScreen().RowText(24).substr(1, 4), "XXXX");
  p->fakeClock().Advance(5000);
  rt->sessionWatch().WatchSession();
  EXPECT_EQ(p->textScreen().RowText(24).substr(1, 8), "page one");
}

// An idle key wait sleeps to the next 5-second slot only while someone can
// see the status line it redraws; with nobody looking it sleeps to the next
// minute boundary, which the time limit and the inactivity count still get.
TEST_F(RuntimeTest, IdleWaitWakesPerSlotOnlyWhileTheScreenIsSeen) {
  struct Row {
    bool seen;
    int minWaits, maxWaits;
  };
  for (const Row& row : {Row{false, 3, 4}, Row{true, 36, 37}}) {
    SCOPED_TRACE(row.seen ? "console attached" : "nobody looking");
    SetUp();
    p->sysopConsole().attached = row.seen;
    rt->session.TimeLeft = 100;
    rt->statusDisplay().SetOn(true);
    rt->statusDisplay().SetPage(1, "~C", "");
    rt->sessionWatch().WatchSession();
    p->fakeClock().Advance(60000 - p->fakeClock().Now().second * 1000);  // at a minute boundary
    rt->sessionWatch().WatchSession();
    int64_t t0 = p->fakeClock().MonotonicMs();
    p->caller().Type("k", t0 + 3 * 60 * 1000 - 500);
    int waitsBefore = p->waits;
    EXPECT_EQ(rt->keyInput().GetKey(), 'k');
    int waits = p->waits - waitsBefore;
    EXPECT_GE(waits, row.minWaits);
    EXPECT_LE(waits, row.maxWaits);
    EXPECT_EQ(rt->session.TimeLeft, 97);  // the boundary waited for, and two during the wait
  }
}

}  // namespace
}  // namespace door

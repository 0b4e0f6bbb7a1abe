// The real platform's key wait over a real link: a caller who has gone is
// never waited for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/fossil/driver.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"

namespace {

using testing_support::NullConsoleForTests;
using testing_support::TempDir;

// The caller hangs up while the door still has output buffered: the flush
// before the wait finds the link gone, and the wait returns at once instead
// of sleeping to its deadline (ten minutes here; the test's time-out would
// end a door that slept).
TEST(KeyWait, CallerGoneDuringTheFlushEndsTheWaitAtOnce) {
  ::signal(SIGPIPE, SIG_IGN);
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  TempDir dir;
  dos::Environment env({{"FOSSIL_COM1", "fd:" + std::to_string(sv[0])}, {"DOS_DRIVE_C", dir.path()}});
  // The real clock: a wait that slept would really sleep.
  auto clock = std::make_unique<dos::RealClock>();
  dos::Clock& time = *clock;
  auto driver = fossil::MakeDriver(env, time, nullptr);
  fossil::Driver& link = *driver;
  Platform p(env, nullptr, dos::RealHostFs(), dir.path(), std::move(clock), std::move(driver),
             std::make_unique<NullConsoleForTests>(), std::make_unique<screen::ScriptedKeyboard>());
  ASSERT_EQ(link.Init(fossil::kFnInitExt, 0), fossil::kInitAnswer);
  ASSERT_NE(link.Status(0) & fossil::kStatusCarrier, 0);

  for (char c : std::string("Make a Choice Now : ")) link.Transmit(0, static_cast<uint8_t>(c));
  ::close(sv[1]);
  p.WaitForInput(time.MonotonicMs() + 10 * 60 * 1000, 0);
  EXPECT_EQ(link.Status(0) & fossil::kStatusCarrier, 0);
}

}  // namespace

// The platform of the real binaries.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/platform.h"

std::unique_ptr<Platform> MakeRealPlatform() {
  dos::Environment env = dos::Environment::FromProcess();
  char buf[PATH_MAX];
  std::string cwd = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
  auto clock = std::make_unique<dos::RealClock>();
  // The driver is built before the platform that will carry the debug log.
  auto owner = std::make_shared<Platform*>(nullptr);
  auto driver = fossil::MakeDriver(env, *clock, [owner](std::string_view text) {
    if (*owner) (*owner)->Debug(text);
  });
  auto console = screen::MakeConsole(env);
  auto keyboard = screen::MakeKeyboard(*console, *clock);
  // The screen's watchers see what the terminal sees and type as its keyboard.
  auto watch = std::make_shared<screen::WatchServer>(
      [owner]() -> const screen::WatchOffer* { return *owner ? &(*owner)->watchOffer : nullptr; },
      [owner](std::string_view text) {
        if (*owner) (*owner)->Debug(text);
      });
  console = screen::WithWatchers(std::move(console), watch);
  keyboard = screen::WithWatchKeys(std::move(keyboard), watch);
  // DOS_HOSTFS=network-model: the files behave as a network file system's
  // client sees them (tests of nodes on several machines).
  std::unique_ptr<dos::HostFs> modelFs;
  if (env.Value("DOS_HOSTFS") == "network-model") modelFs = dos::MakeNetworkModelFs(dos::RealHostFs());
  dos::HostFs& fs = modelFs ? *modelFs : dos::RealHostFs();
  auto platform = std::make_unique<Platform>(std::move(env), std::move(modelFs), fs, cwd,
                                             std::move(clock), std::move(driver),
                                             std::move(console), std::move(keyboard));
  *owner = platform.get();
  return platform;
}

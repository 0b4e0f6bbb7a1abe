// pirax: the door. Everything happens in RunDoor; main answers --help and
// --version (before anything is built, so no file is touched), then builds
// the real platform and passes the command line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/app/door.h"
#include "door/runtime/runtime.h"
#include "platform/watch/watch.h"

namespace {

constexpr const char* kUsage =
    "Usage: pirax [-C CONFIGFILE] [-D DROPFILE]\n"
    "       pirax --watch [N] [-d DIR]\n"
    "       pirax --help | --version\n"
    "The PIRAX message door. A board starts it in the door's directory after\n"
    "writing the drop file, with the caller on standard input/output or on the\n"
    "link FOSSIL_COM1 names (stdio, fd:N, tcp:HOST:PORT, /dev/ttyS0; add ,telnet\n"
    "for a raw telnet socket and ,utf8 for a UTF-8 terminal).\n"
    "  -C CONFIGFILE  the node configuration (default Pirax01.cfg); a path or a\n"
    "                 name in the current directory\n"
    "  -D DROPFILE    the drop file the board wrote (DORINFO1.DEF, DOOR.SYS or\n"
    "                 DOOR32.SYS), any name and case (default DORINFO1.DEF in the\n"
    "                 configuration's DORINFO directory)\n"
    "The two may come in either order.\n"
    "Exit codes: 0 quit, 1 carrier lost, 2 time used up, 3 inactive, 4 no\n"
    "readable drop file, 6 directory error, 7 output held back, 10 no access,\n"
    "11 no node configuration, 99 logged off, others a run-time error\n"
    "(see pira_ERR.LOG). More in pirax(1).\n";

// "pirax 4.00": the build's version number.
std::string VersionLine() { return std::string("pirax ") + PIRAX_VERSION + "\n"; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Only the first word: anything else is the door's own command line,
  // which RunDoor reads (ParseCommandLine).
  if (!args.empty() && args[0] == "--help") return std::fputs(kUsage, stdout) < 0 ? 1 : 0;
  if (!args.empty() && args[0] == "--version") return std::fputs(VersionLine().c_str(), stdout) < 0 ? 1 : 0;
  if (!args.empty() && args[0] == "--watch") return watch::RunWatch({args.begin() + 1, args.end()});
  Platform::InstallSignalHandlers();
  auto platform = MakeRealDoorPlatform();
  return door::RunDoor(*platform, args);
}

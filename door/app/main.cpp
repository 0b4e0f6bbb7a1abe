// pirax: the door. Everything happens in RunDoor; main only builds the real
// platform and passes the command line.
#include <string>
#include <vector>

#include "door/runtime/runtime.h"

int main(int argc, char** argv) {
  Platform::InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto platform = MakeRealPlatform();
  return door::RunDoor(*platform, args);
}

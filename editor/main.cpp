// piraxcfg: the sysop's configuration editor. Everything happens in
// RunEditor; main answers --help and --version, builds the real platform
// and makes sure there is a terminal to edit on.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "editor/editor.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = editor::InfoArgs(args, std::cout)) return *code;

  Platform::InstallSignalHandlers();
  auto platform = MakeRealPlatform();
  // Without a terminal no key could ever come: say so instead of waiting.
  // The forms are only usable whole: a smaller terminal shows a notice.
  platform->console().SetFit(screen::Fit::kWholeScreen, "PIRAXCFG");
  platform->console().AllowAttach(false);
  platform->console().Render(platform->textScreen(), true);
  if (!platform->console().Attached()) {
    std::fputs("piraxcfg: needs a terminal to run in (DOS_CONSOLE names it)\n", stderr);
    return 1;
  }
  try {
    return editor::RunEditor(*platform, args);
  } catch (...) {
    platform->Close();
    std::fputs("piraxcfg: ended by an unexpected error\n", stderr);
    return 255;
  }
}

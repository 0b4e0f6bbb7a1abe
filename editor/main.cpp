// piraxcfg: the sysop's configuration editor. Everything happens in
// RunEditor; main answers --help and --version, builds the real host and
// terminal (no link: the editor has no caller) and makes sure there is a
// terminal to edit on.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "editor/editor.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = editor::InfoArgs(args, std::cout)) return *code;

  Host::InstallSignalHandlers();
  auto host = MakeRealHost();
  auto terminal = MakeRealTerminal(*host);
  // Without a terminal no key could ever come: say so instead of waiting.
  // The forms are only usable whole: a smaller terminal shows a notice.
  terminal->console().SetFit(screen::Fit::kWholeScreen, "PIRAXCFG");
  terminal->console().AllowAttach(false);
  terminal->console().Render(terminal->textScreen(), true);
  if (!terminal->console().Attached()) {
    std::fputs("piraxcfg: needs a terminal to run in (DOS_CONSOLE names it)\n", stderr);
    return 1;
  }
  try {
    return editor::RunEditor(*host, *terminal, args);
  } catch (...) {
    terminal->Close();
    std::fputs("piraxcfg: ended by an unexpected error\n", stderr);
    return 255;
  }
}

// A sysop's console that draws nowhere, for in-process tests of either program.
#pragma once

#include <string>

#include "platform/screen/console.h"

namespace testing_support {

// No terminal; attached says whether it claims to be one a sysop watches.
class NullConsoleForTests final : public screen::Console {
 public:
  bool attached = false;
  void AllowAttach(bool) override {}
  void DrawAtEarlyEnd(bool) override {}
  void Render(const screen::TextScreen&, bool) override {}
  int InputFd() const override { return -1; }
  bool Attached() const override { return attached; }
  std::string Term() const override { return "dumb"; }
  void Close(const screen::TextScreen&) override {}
  void Restore() override {}
};

}  // namespace testing_support

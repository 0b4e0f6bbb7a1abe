// PIRAXCFG, the sysop's configuration editor: the whole program runs from
// RunEditor, so a test runs a complete session in-process on a test host
// and terminal; main only builds the real ones. The editor takes no link.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/terminal.h"

namespace editor {

// Runs the editor from start-up to its end and gives the exit code: 0 on
// every normal way out, the run-time error's number when a file operation
// failed (with the report on the screen), the kit's own codes for its ends.
// The terminal is restored on every way out.
int RunEditor(Host& host, Terminal& terminal, const std::vector<std::string>& args);

// --help and --version: what to print, and exit code 0. PIRAXCFG takes no
// other arguments and ignores anything else on its command line.
std::optional<int> InfoArgs(const std::vector<std::string>& args, std::ostream& out);

}  // namespace editor

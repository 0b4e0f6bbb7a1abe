// The editor's one entry point and its ends: a normal end gives 0, a failed
// file operation its run-time error number with the report on the screen, a
// kit end the kit's code. The terminal is restored on each of them.
#include <cstdio>
#include <exception>

#include "editor/editor.h"
#include "editor/editor_app.h"
#include "platform/dos/end.h"

namespace editor {

namespace {

constexpr int kInternalErrorExit = 255;

// The run-time error report as Turbo Pascal's exit code prints it, below
// whatever the screen shows.
void ReportLine(Terminal& p, const std::string& text) {
  p.writer().SetCursor(1, screen::kRows);
  p.writer().SetAttr(0x07);
  p.stream().Write("\r\n" + text + "\r\n");
}

}  // namespace

int RunEditor(Host& host, Terminal& terminal, const std::vector<std::string>& args) {
  (void)args;  // PIRAXCFG takes no arguments
  terminal.console().AllowAttach(false);
  int code = 0;
  try {
    Editor editor(host, terminal);
    editor.Run();
  } catch (const dos::ProgramEnd& end) {
    code = end.code;
    if (end.runtimeError)
      ReportLine(terminal, dos::RunErrorLine(end));
  } catch (const std::bad_alloc&) {
    code = kInternalErrorExit;
    ReportLine(terminal, "PIRAXCFG: out of memory");
  } catch (const std::exception& e) {
    code = kInternalErrorExit;
    ReportLine(terminal, std::string("PIRAXCFG: ") + e.what());
  }
  terminal.Close();
  return code;
}

std::optional<int> InfoArgs(const std::vector<std::string>& args, std::ostream& out) {
  for (const std::string& a : args) {
    if (a == "--help") {
      out << "Usage: piraxcfg\n"
             "The PIRAX configuration editor. Start it in a terminal in the door's\n"
             "directory: it edits the node files PiraxNN.CFG, the door's colours\n"
             "Pirax.CLR and its own colours PIRAXCFG.CLR in the current directory.\n"
             "DOS_CONSOLE chooses the terminal (default: this one).\n";
      return 0;
    }
    if (a == "--version") {
      out << "piraxcfg " PIRAX_VERSION "\n";
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace editor

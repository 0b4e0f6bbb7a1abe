// --help and --version of both programs: an answer on standard output and
// exit 0, before anything is read or written; any other first word is a
// command line the door reads as it always has.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/boards/board_run.h"

namespace {

using boards_test::BoardRun;
using testing_support::TempDir;

// Runs program with one argument in dir; gives its exit code and output.
int RunIn(const TempDir& dir, const std::string& program, const std::string& arg, std::string& out) {
  std::string cmd = "cd '" + dir.path() + "' && env -u DOS_CONSOLE '" + program + "' '" + arg + "' </dev/null 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(CommandLine, HelpAndVersionTouchNothing) {
  struct Row {
    const char* program;
    const char* arg;
    const char* says;
  };
  const Row rows[] = {
      {PIRAX_BIN, "--help", "Usage: pirax [-C CONFIGFILE]"},
      {PIRAX_BIN, "--version", "pirax 4.00\n"},
      {PIRAXCFG_BIN, "--help", "Usage: piraxcfg"},
      {PIRAXCFG_BIN, "--version", "piraxcfg 4.00\n"},
  };
  for (const Row& r : rows) {
    TempDir empty;
    std::string out;
    EXPECT_EQ(RunIn(empty, r.program, r.arg, out), 0) << r.program << " " << r.arg;
    EXPECT_NE(out.find(r.says), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_empty(empty.path())) << r.program << " " << r.arg << " wrote a file";
  }
}

// The door reads "-C name" and nothing else: an unknown word is no option
// of its own, so the door starts on its default configuration.
TEST_F(BoardRun, OtherCommandLinesRunTheDoor) {
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"--helpme"}, {"-c", "pirax01.cfg", "--help"}}) {
    testing_support::DoorProcess d(PIRAX_BIN, board.path(), args,
                                   {{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", board.path()}, {"KX_DEBUG", "\x01unset"}});
    ASSERT_TRUE(d.WaitFor("Press < Enter > to Continue :")) << args[0];
    d.Type("\rQ");
    EXPECT_EQ(d.Wait(), 0) << args[0];
  }
}

}  // namespace

// The door's real platform: the real host, terminal and links, and what the
// door adds to them: the caller's terminal raw from the first moment, the
// sysop's console kept off the caller's line, a console that cannot be
// opened reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/fossil/link.h"
#include "platform/platform.h"

namespace {

constexpr const char* kPortVars[] = {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4"};

std::unique_ptr<Platform> Build(dos::Environment env, std::unique_ptr<screen::Console> console,
                                fossil::DriverTuning tuning) {
  auto host = MakeRealHost(std::move(env));
  Host* log = host.get();
  auto driver = fossil::MakeDriver(host->env(), host->clock(), [log](std::string_view text) {
    log->Debug(text);
  }, std::move(tuning));
  auto terminal = MakeRealTerminal(*host, std::move(console));
  return std::make_unique<Platform>(std::move(host), std::move(driver), std::move(terminal));
}

// Some port's link is the process's standard input/output (unset is stdio).
bool SomePortOnStdio(const dos::Environment& env) {
  for (const char* var : kPortVars)
    if (fossil::ParseLinkSetting(env.Value(var)).kind == fossil::LinkKind::kStdio) return true;
  return false;
}

// Descriptor fd is the same open thing (file, pipe, socket, terminal) as other.
bool SameFile(int fd, int other) {
  struct stat a{}, b{};
  if (::fstat(fd, &a) != 0 || ::fstat(other, &b) != 0) return false;
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Standard error is, or may be, where the caller is: the same thing as a
// stdio port's standard input/output or as an fd:N port's descriptor.
bool StderrMayBeCallers(const dos::Environment& env) {
  for (const char* var : kPortVars) {
    fossil::LinkSetting s = fossil::ParseLinkSetting(env.Value(var));
    if (s.kind == fossil::LinkKind::kStdio &&
        (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO)))
      return true;
    long fd = -1;
    if (s.kind == fossil::LinkKind::kFd && fossil::ParseDecimal(s.target, INT_MAX, fd) &&
        SameFile(STDERR_FILENO, static_cast<int>(fd)))
      return true;
  }
  return false;
}

// Why the terminal DOS_CONSOLE names explicitly cannot be drawn on, or "".
// The default (unset) asks for nothing and so is never a trouble.
std::string ConsoleTrouble(const std::string& which) {
  if (which.empty() || strcasecmp(which.c_str(), "none") == 0) return "";
  if (strcasecmp(which.c_str(), "stdio") == 0)
    return ::isatty(STDOUT_FILENO) ? "" : "DOS_CONSOLE stdio: standard output is not a terminal";
  const char* path = strcasecmp(which.c_str(), "tty") == 0 ? "/dev/tty" : which.c_str();
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "DOS_CONSOLE " + which + " cannot be opened: " + std::strerror(errno);
  bool tty = ::isatty(fd);
  ::close(fd);
  return tty ? "" : "DOS_CONSOLE " + which + " is not a terminal";
}

}  // namespace

std::unique_ptr<Platform> MakeRealPlatform() {
  return Build(dos::Environment::FromProcess(), nullptr, fossil::DriverTuning{});
}

std::unique_ptr<Platform> MakeRealDoorPlatform() {
  dos::Environment env = dos::Environment::FromProcess();
  const bool stdioPort = SomePortOnStdio(env);
  // First of all, before any wait: a board's cooked pty would echo the keys
  // typed during start-up and turn CR into LF.
  if (stdioPort) fossil::RawStdioAtStart();

  const std::string which = env.Value("DOS_CONSOLE");
  std::string trouble = ConsoleTrouble(which);
  if (!trouble.empty() && !StderrMayBeCallers(env)) std::fprintf(stderr, "pirax: %s\n", trouble.c_str());
  std::unique_ptr<screen::Console> console = trouble.empty() ? nullptr : screen::MakeNullConsole();

  fossil::DriverTuning tuning;
  tuning.stopping = [] { return Platform::HangupRequested(); };
  auto platform = Build(std::move(env), std::move(console), std::move(tuning));
  platform->consoleTrouble = trouble;
  // Until the drop file says where the caller is, a console left to its
  // default (the process's own terminal) may be drawing in front of the
  // caller, so an end before that draws nothing there. A console the sysop
  // named (make run's DOS_CONSOLE=stdio, a device) is the sysop's word that
  // this terminal is theirs.
  if (which.empty() && stdioPort) platform->console().DrawAtEarlyEnd(false);
  return platform;
}

// The host object, the real one, and the process's signal state.
#include "platform/host.h"

#include "platform/dos/network_model.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <set>

namespace {
// The one piece of process state: set from a signal handler.
volatile sig_atomic_t gHangup = 0;
volatile sig_atomic_t gResized = 0;
int gWakeFds[2] = {-1, -1};  // self-pipe: a signal wakes a poll() at once
void Wake() {
  if (gWakeFds[1] >= 0) {
    char b = 1;
    ssize_t r = ::write(gWakeFds[1], &b, 1);
    (void)r;
  }
}
void OnHangup(int) {
  gHangup = 1;
  Wake();
}
// The terminal changed its size: the console redraws it whole.
void OnResize(int) {
  gResized = 1;
  Wake();
}
void DrainWake() {
  char buf[64];
  while (gWakeFds[0] >= 0 && ::read(gWakeFds[0], buf, sizeof buf) > 0) {
  }
}
}  // namespace

bool Host::HangupRequested() { return gHangup != 0; }

void Host::InstallSignalHandlers() {
  if (gWakeFds[0] < 0 && ::pipe2(gWakeFds, O_CLOEXEC | O_NONBLOCK) != 0) gWakeFds[0] = gWakeFds[1] = -1;
  struct sigaction sa{};
  sa.sa_handler = OnHangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a poll() in progress returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Keys never raise SIGINT (the terminals are raw), so one sent from
  // outside is a stop request like SIGTERM, and the terminal is restored.
  sigaction(SIGINT, &sa, nullptr);
  // SIGQUIT's default would die with a core and leave the caller's pty raw
  // and the door's files behind: it stops the program as SIGTERM does.
  sigaction(SIGQUIT, &sa, nullptr);
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int Host::SignalFd() { return gWakeFds[0]; }

bool Host::TakeResized() {
  if (!gResized) return false;
  gResized = 0;
  DrainWake();
  return true;
}

size_t Host::TrimHeap() {
  ::malloc_trim(0);
  return HeapFree();
}

size_t Host::HeapFree() { return ::mallinfo2().fordblks; }

Host::Host(dos::Environment env, std::unique_ptr<dos::HostFs> ownedFs, dos::HostFs& fs,
           std::string hostCwd, std::unique_ptr<dos::Clock> clock)
    : env_(std::move(env)),
      ownedFs_(std::move(ownedFs)),
      clock_(std::move(clock)),
      paths_(std::make_unique<dos::Paths>(fs, env_, std::move(hostCwd))) {
  // Each name once a run: a planted file is met again at every look.
  paths_->onRefused = [this, told = std::set<std::string>()](const std::string& host) mutable {
    if (told.insert(host).second) Trouble("Not written: " + host + " is a link or no regular file");
  };
}

void Host::Trouble(std::string_view text) {
  if (!troubleLog || inTrouble_) return;
  inTrouble_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{inTrouble_};
  troubleLog(text);
}

std::unique_ptr<Host> MakeRealHost(dos::Environment env) {
  char buf[PATH_MAX];
  std::string cwd = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
  std::unique_ptr<dos::HostFs> modelFs;
  if (env.Value("DOS_HOSTFS") == "network-model") modelFs = dos::MakeNetworkModelFs(dos::RealHostFs());
  dos::HostFs& fs = modelFs ? *modelFs : dos::RealHostFs();
  return std::make_unique<Host>(std::move(env), std::move(modelFs), fs, cwd,
                                std::make_unique<dos::RealClock>());
}

std::unique_ptr<Host> MakeRealHost() { return MakeRealHost(dos::Environment::FromProcess()); }

// The host a program runs on: its environment, the DOS view of its files,
// the clock, the signals that stop it, and its debug log. Both programs take
// a host; nothing here knows a terminal or the caller's link. The real one
// is built by MakeRealHost; tests build one from a fake clock and a
// temporary directory as the current directory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/dos/env.h"
#include "platform/dos/hostfs.h"
#include "platform/dos/path.h"

class Host {
 public:
  // fs: the host file calls (ownedFs when the host owns them, else null);
  // hostCwd: the process's working directory (absolute).
  Host(dos::Environment env, std::unique_ptr<dos::HostFs> ownedFs, dos::HostFs& fs,
       std::string hostCwd, std::unique_ptr<dos::Clock> clock);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  dos::Environment& env() { return env_; }
  dos::Paths& paths() { return *paths_; }
  dos::Clock& clock() { return *clock_; }

  // Where the platform's layers send their progress lines (the program's
  // debug log); set by the program, empty until then.
  std::function<void(std::string_view)> debugLog;
  void Debug(std::string_view text) { if (debugLog) debugLog(text); }
  // Where they send what the sysop must be told even without the debug log
  // (the program's error log): a file of a shared directory refused, a
  // screen that cannot be offered. Set by the program, empty until then.
  // A trouble raised while one is being logged (the log itself refused) is
  // not logged again.
  std::function<void(std::string_view)> troubleLog;
  void Trouble(std::string_view text);

  // Signals are process state, so these are the host's and static.
  // SIGHUP, SIGTERM, SIGINT or SIGQUIT has arrived (the board hung up or stops the program).
  static bool HangupRequested();
  // Installs the SIGHUP/SIGTERM handlers (SIGINT and SIGQUIT count as SIGTERM), the
  // SIGWINCH one, and ignores SIGPIPE.
  static void InstallSignalHandlers();
  // For the waits: a descriptor that becomes readable when one of those
  // signals arrives, so a poll() in progress returns at once (-1 until the
  // handlers are installed).
  static int SignalFd();
  // The terminal changed its size since the last look (SIGWINCH); looking
  // clears it and empties SignalFd.
  static bool TakeResized();
  // Gives the heap's free pages back to the system (after a burst of work
  // that grew it, at a moment the program is about to sleep); gives
  // HeapFree after it.
  static size_t TrimHeap();
  // The heap's free bytes as the allocator counts them, given back or not.
  static size_t HeapFree();

 private:
  dos::Environment env_;
  std::unique_ptr<dos::HostFs> ownedFs_;
  std::unique_ptr<dos::Clock> clock_;
  std::unique_ptr<dos::Paths> paths_;
  bool inTrouble_ = false;
};

// The host of the real binaries: env (the process's by default), the
// working directory, the real clock, the real files (DOS_HOSTFS=network-model:
// the files as a network file system's client sees them, for tests of nodes
// on several machines).
std::unique_ptr<Host> MakeRealHost(dos::Environment env);
std::unique_ptr<Host> MakeRealHost();

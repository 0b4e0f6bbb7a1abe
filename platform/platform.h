// What DOS, the PC and the serial driver give a program, gathered in one
// object that the runtime and the editor receive. The real one is built by
// MakeRealPlatform for the binaries; tests build one from fakes (scripted
// link, fake clock, a temporary directory as the board).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/env.h"
#include "platform/dos/path.h"
#include "platform/fossil/driver.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/stream.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/watch_server.h"
#include "platform/screen/writer.h"

class Platform {
 public:
  Platform(dos::Environment env, std::unique_ptr<dos::HostFs> ownedFs, dos::HostFs& fs,
           std::string hostCwd, std::unique_ptr<dos::Clock> clock,
           std::unique_ptr<fossil::Driver> driver, std::unique_ptr<screen::Console> console,
           std::unique_ptr<screen::Keyboard> keyboard);
  virtual ~Platform();

  dos::Environment& env() { return env_; }
  dos::Paths& paths() { return *paths_; }
  dos::Clock& clock() { return *clock_; }
  fossil::Driver& fossil() { return *driver_; }
  screen::TextScreen& textScreen() { return screen_; }
  screen::ScreenWriter& writer() { return writer_; }
  screen::LocalStream& stream() { return stream_; }
  screen::Console& console() { return *console_; }
  screen::Keyboard& keyboard() { return *keyboard_; }

  // What the program offers watchers of its screen (the real platform only;
  // empty: nothing). Set by the program once it knows its session.
  screen::WatchOffer watchOffer;

  // Renders the console when a frame is due (at most ~30 a second).
  void Frame() { console_->Render(screen_, false); }

  // Whether anyone can see the sysop's screen now: the console is attached,
  // or a watcher is attached to the offered screen. With nobody looking the
  // door still keeps the model (someone may look at any moment) but skips
  // what only a viewer needs, such as waking every five seconds to redraw
  // the status line.
  bool SysopScreenVisible() const { return console_->Visible(); }

  // Sleeps ms: output is flushed and the console drawn first.
  virtual void Delay(int64_t ms, uint16_t port);

  // Sleeps until input arrives on the port's link or the keyboard, or until
  // deadlineMs (monotonic) has come. Output is flushed and the console drawn
  // first. Never spins: the real platform sleeps in poll().
  virtual void WaitForInput(int64_t deadlineMs, uint16_t port);

  // Draws the last frame and restores every terminal; called once at the end.
  void Close();

  // Where platform layers send their progress lines (the program's debug
  // log); set by the program, empty until then.
  std::function<void(std::string_view)> debugLog;
  void Debug(std::string_view text) { if (debugLog) debugLog(text); }

  // Why the terminal DOS_CONSOLE names could not be opened ("" when it
  // could, or none was named); the door puts it in its error log.
  std::string consoleTrouble;

  // SIGHUP or SIGTERM has arrived (the board hung up or stops the door).
  static bool HangupRequested();
  // Installs the SIGHUP/SIGTERM handlers and ignores SIGPIPE.
  static void InstallSignalHandlers();

 private:
  dos::Environment env_;
  std::unique_ptr<dos::HostFs> ownedFs_;
  std::unique_ptr<dos::Clock> clock_;
  std::unique_ptr<dos::Paths> paths_;
  std::unique_ptr<fossil::Driver> driver_;
  screen::TextScreen screen_;
  screen::ScreenWriter writer_{screen_};
  screen::LocalStream stream_{writer_};
  std::unique_ptr<screen::Console> console_;
  std::unique_ptr<screen::Keyboard> keyboard_;
  bool closed_ = false;
};

// The platform of the real binaries: process environment and working
// directory, the real clock, FOSSIL_COMn links, DOS_CONSOLE terminal.
// The driver's reasons (a link that cannot be opened) go to Platform::Debug.
std::unique_ptr<Platform> MakeRealPlatform();
// The same for the door, whose caller may be on standard input/output: a
// terminal there goes raw at once, the sysop's console keeps off it until
// the drop file says where the caller is, a DOS_CONSOLE that cannot be
// opened is reported, and link waits are cut short once the board stops
// the door.
std::unique_ptr<Platform> MakeRealDoorPlatform();

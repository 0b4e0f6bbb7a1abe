// The door's platform: the host, the sysop's terminal and the caller's link
// (the serial driver) joined, with the door's waits, which watch the link
// as well as the keyboard. The runtime receives it; the editor and the
// window kit take only a Host and a Terminal (platform/host.h,
// platform/terminal.h) and so carry no link code. The real one is built by
// MakeRealDoorPlatform; tests build one from fakes (scripted link, fake
// clock, a temporary directory as the board).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fossil/driver.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "platform/waits.h"

class Platform : public LinkWaits {
 public:
  Platform(std::unique_ptr<Host> host, std::unique_ptr<fossil::Driver> link,
           std::unique_ptr<Terminal> terminal);
  // The same from the pieces (tests): host, link, then console and keyboard.
  Platform(dos::Environment env, std::unique_ptr<dos::HostFs> ownedFs, dos::HostFs& fs,
           std::string hostCwd, std::unique_ptr<dos::Clock> clock,
           std::unique_ptr<fossil::Driver> driver, std::unique_ptr<screen::Console> console,
           std::unique_ptr<screen::Keyboard> keyboard);
  virtual ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Host& host() { return *host_; }
  Terminal& terminal() { return *terminal_; }
  fossil::Driver& fossil() { return *link_; }

  dos::Environment& env() { return host_->env(); }
  dos::Paths& paths() { return host_->paths(); }
  dos::Clock& clock() { return host_->clock(); }
  screen::TextScreen& textScreen() { return terminal_->textScreen(); }
  screen::ScreenWriter& writer() { return terminal_->writer(); }
  screen::LocalStream& stream() { return terminal_->stream(); }
  screen::Console& console() { return terminal_->console(); }
  screen::Keyboard& keyboard() { return terminal_->keyboard(); }

  void Frame() { terminal_->Frame(); }
  bool SysopScreenVisible() const { return terminal_->SysopScreenVisible(); }
  void Debug(std::string_view text) { host_->Debug(text); }

  // Sleeps ms: the port's output is flushed and the console drawn first.
  void Delay(int64_t ms, uint16_t port) override;

  // Sleeps until input arrives on the port's link or the keyboard, or until
  // deadlineMs (monotonic) has come. Output is flushed and the console drawn
  // first; a call found over returns at once. Never spins: the real
  // platform sleeps in poll().
  void WaitForInput(int64_t deadlineMs, uint16_t port) override;

  // Draws the last frame and restores every terminal and link; called once
  // at the end.
  void Close();

  // Why the terminal DOS_CONSOLE names could not be opened ("" when it
  // could, or none was named); the door puts it in its error log.
  std::string consoleTrouble;

  static bool HangupRequested() { return Host::HangupRequested(); }
  static void InstallSignalHandlers() { Host::InstallSignalHandlers(); }

 private:
  // In this order, so the terminal goes first and the host last.
  std::unique_ptr<Host> host_;
  std::unique_ptr<fossil::Driver> link_;
  std::unique_ptr<Terminal> terminal_;
  bool closed_ = false;
  bool trimmed_ = false;  // the heap has been trimmed once, after start-up
  size_t heapFreeLeast_ = 0;  // the least the heap had free at a key wait since the last trim
};

// The door's real platform, whose caller may be on standard input/output:
// the real host and terminal, FOSSIL_COMn links (a link's reasons go to the
// host's debug log). A terminal on a stdio port goes raw at once, the
// sysop's console keeps off it until the drop file says where the caller
// is, a DOS_CONSOLE that cannot be opened is reported, and link waits are
// cut short once the board stops the door.
std::unique_ptr<Platform> MakeRealDoorPlatform();
// The real host, terminal and links without what the door adds at its
// start (the benchmarks run the runtime on it).
std::unique_ptr<Platform> MakeRealPlatform();

// The sysop's terminal as a program sees it: the 80 x 25 screen model, the
// one writer that changes it, the local text stream, the console that shows
// it, the keyboard, and what the program offers watchers of that screen;
// with the waits that need nothing but these (draw, then sleep until a key
// or a deadline). Both programs take a terminal; nothing here knows the
// caller's link. The real one is built by MakeRealTerminal; tests build one
// from a null console and a scripted keyboard.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dos/clock.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/stream.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/writer.h"
#include "platform/watch/watch.h"

class Host;

class Terminal {
 public:
  // clock: the host's, which the waits sleep on; watchOffer: what the
  // console's watchers read (none for a terminal without them).
  Terminal(dos::Clock& clock, std::unique_ptr<screen::Console> console,
           std::unique_ptr<screen::Keyboard> keyboard,
           std::shared_ptr<watch::WatchOffer> watchOffer = std::make_shared<watch::WatchOffer>());
  virtual ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  screen::TextScreen& textScreen() { return screen_; }
  screen::ScreenWriter& writer() { return writer_; }
  screen::LocalStream& stream() { return stream_; }
  screen::Console& console() { return *console_; }
  screen::Keyboard& keyboard() { return *keyboard_; }

  // What the program offers watchers of its screen (the real terminal only;
  // empty: nothing). Set by the program once it knows its session.
  watch::WatchOffer& watchOffer() { return *watchOffer_; }

  // Renders the console when a frame is due (at most ~30 a second).
  void Frame() { console_->Render(screen_, false); }

  // Whether anyone can see the sysop's screen now: the console is attached,
  // or a watcher is attached to the offered screen. With nobody looking a
  // program still keeps the model (someone may look at any moment) but
  // skips what only a viewer needs, such as waking every five seconds to
  // redraw the status line.
  bool SysopScreenVisible() const { return console_->Visible(); }

  // Sleeps ms: the console is drawn first.
  virtual void Delay(int64_t ms);
  // Sleeps until a key arrives or until deadlineMs (monotonic) has come.
  // The console is drawn first. Never spins: the real terminal sleeps in poll().
  virtual void WaitForInput(int64_t deadlineMs) { WaitForInputOr(deadlineMs, -1); }

  // The key wait with one more descriptor to wake it (otherFd, -1: none),
  // for a program that also waits for its caller's link. A resize repaints
  // the console first; a stop signal (Host::HangupRequested) cuts the sleep
  // short. Gives false when it returned before the sleep because a key was
  // already waiting or someone began to look at the screen during the draw
  // (the caller reckoned this wait for nobody), true otherwise.
  bool WaitForInputOr(int64_t deadlineMs, int otherFd);

  // Draws the last frame and restores the terminal; once (later calls and
  // the destructor do nothing).
  void Close();

 private:
  dos::Clock& clock_;
  screen::TextScreen screen_;
  screen::ScreenWriter writer_{screen_};
  screen::LocalStream stream_{writer_};
  std::unique_ptr<screen::Console> console_;
  std::unique_ptr<screen::Keyboard> keyboard_;
  std::shared_ptr<watch::WatchOffer> watchOffer_;
  bool closed_ = false;
};

// The terminal of the real binaries: the console DOS_CONSOLE names in the
// host's environment (or the one given), its keyboard, and the screen's
// watchers, who see what the console sees and type as its keyboard (their
// progress lines go to the host's debug log).
std::unique_ptr<Terminal> MakeRealTerminal(Host& host, std::unique_ptr<screen::Console> console = nullptr);

// The sysop's terminal: shows the text screen through ncursesw's terminfo
// layer (CP437 as UTF-8, the 16 PC colours and blink, only changed cells,
// at most about 30 frames a second) on the terminal DOS_CONSOLE names:
//   stdio  the process's own terminal    tty  /dev/tty
//   a device path (another terminal)     none no terminal
// Default: stdio when standard output is a terminal, else none.
// Glyphs go out as UTF-8 when the locale (LC_ALL, else LC_CTYPE, else LANG)
// names the UTF-8 codeset, or names nothing at all; as CP437 bytes for
// "C", "POSIX" or any other codeset.
// The terminal is attached at the first Render after AllowAttach(), so a
// door whose caller turns out to be on standard input/output never draws on
// it. Draws on the normal screen; at Close what it showed stays, cursor below.
// The terminal may have any size and change it at any time (each frame looks);
// how the 80 x 25 screen is laid on it is the fit (renderer.h). A terminal
// without colours gets bold and reverse video.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/env.h"
#include "platform/screen/renderer.h"
#include "platform/screen/text_screen.h"

namespace screen {

class Console {
 public:
  virtual ~Console() = default;
  // Called once the runtime knows where the caller is. callerOnStdio true:
  // the caller's link is the process's standard input/output, so a console
  // on the process's own terminal (stdio, tty) never attaches; one on another
  // device still may. Until this is called nothing is drawn, except by Close.
  virtual void AllowAttach(bool callerOnStdio) = 0;
  // Whether Close may still draw when AllowAttach was never called (the
  // program ended before it knew where the caller is). Until called: it may.
  // Pure, so a console that wraps another cannot forget to pass it on.
  virtual void DrawAtEarlyEnd(bool may) = 0;
  // Draws what changed; unless force, not more often than ~30 times a second.
  // The console only reads the screen: the writer is what changes it.
  virtual void Render(const TextScreen& screen, bool force) = 0;
  // The terminal's input descriptor for the keyboard while attached, else -1.
  virtual int InputFd() const = 0;
  virtual bool Attached() const = 0;
  // Someone can see what is drawn (the terminal, or a watcher of the screen).
  virtual bool Visible() const { return Attached(); }
  // TERM of the console's terminal (for the key decoder).
  virtual std::string Term() const = 0;
  // The terminal speaks UTF-8 (else CP437 bytes), both ways.
  virtual bool Utf8() const { return true; }
  // How the screen is laid on a terminal of another size (default
  // kStatusRows); name is the program kWholeScreen's notice names.
  virtual void SetFit(Fit fit, const std::string& name = {}) { (void)fit, (void)name; }
  // The next frame redraws the whole terminal (Ctrl-L, a resize).
  virtual void Repaint() {}
  // The terminal is too small for a kWholeScreen fit and shows the notice.
  virtual bool TooSmall() const { return false; }
  // The terminal shows colours; false for bold and reverse video only.
  virtual bool Colour() const { return true; }
  // Draws a last frame, restores the terminal, leaves the cursor below.
  virtual void Close(const TextScreen& screen) = 0;
  // Restore only, safe from a signal path and when called twice.
  virtual void Restore() = 0;
};

// Whether the locale in env has the UTF-8 codeset; no locale at all counts
// as UTF-8, which every terminal of today speaks.
bool Utf8Locale(const dos::Environment& env);

// The console DOS_CONSOLE asks for (a null console for none).
std::unique_ptr<Console> MakeConsole(const dos::Environment& env);
std::unique_ptr<Console> MakeNullConsole();

}  // namespace screen

// The window kit's context: the terminal it draws on (through the one
// ScreenWriter) and waits for keys on, the host whose clock and files it
// reads, the window stack and the current window's text colours. Every kit
// operation (menu, form, file list) takes a Kit.
// Coordinates are screen columns and rows counted from 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kit/key.h"
#include "platform/kit/window.h"
#include "platform/host.h"
#include "platform/terminal.h"

namespace kit {

// Exit codes of the ends the kit itself makes.
constexpr int kHangupExit = 1;       // SIGHUP / SIGTERM: the terminal or the system went away
constexpr int kKitErrorExit = 255;   // a table, form or window the kit cannot accept

// Thrown by WaitKey when the sysop presses Ctrl-C: the program ends the way
// its own quit pick ends it, asking nothing.
struct QuitKey {};

class Kit {
 public:
  Kit(Host& host, Terminal& terminal) : host_(host), term_(terminal) {}
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Host& host() { return host_; }
  Terminal& terminal() { return term_; }
  screen::ScreenWriter& writer() { return term_.writer(); }
  const screen::TextScreen& screen() const { return term_.textScreen(); }

  // Waits for one key without spinning (Terminal::WaitForInput). A two-code
  // key comes back whole, as {0, scan}. SIGHUP or SIGTERM ends the program;
  // Ctrl-C throws QuitKey.
  Key WaitKey();
  // Waits ms (1000 and 2000 ms notices) through Terminal::Delay.
  void Pause(int64_t ms);

  // Text colours of the current window, for WriteAt.
  void SetColors(uint8_t fore, uint8_t back) { fore_ = fore; back_ = back; }
  uint8_t Fore() const { return fore_; }
  uint8_t Back() const { return back_; }

  void WriteAt(int col, int row, std::string_view text);     // in the window colours
  void WriteKeep(int col, int row, std::string_view text);   // keeps the colours on screen
  // Starts at column 40 minus half the text's length.
  void WriteCentred(int row, std::string_view text, uint8_t fore, uint8_t back);
  static int CentredColumn(size_t length) { return 40 - static_cast<int>(length / 2); }

  // Spaces in light grey on black over the whole screen, cursor home (as
  // DOS leaves a cleared screen).
  void ClearScreen();
  // A frame drawn straight on the screen, its inside filled with spaces in
  // fore on back; nothing is saved.
  void Box(int left, int top, int right, int bottom, int style, uint8_t fore, uint8_t back);

  // Saves what the window covers, draws its frame and shadow, fills it in
  // fore on back and makes those the text colours.
  void OpenWindow(int left, int top, int right, int bottom, uint8_t fore, uint8_t back, int style);
  // Restores what the last window covered, the cursor and the colours.
  void CloseWindow();
  // Forgets the last window and leaves it drawn (the menu's stay-on-screen).
  void DropWindow();
  size_t WindowCount() const { return windows_.Count(); }

  // Ends the program with the kit's own message on the bottom row.
  [[noreturn]] void Fail(std::string_view message);

 private:
  const FrameStyle& Style(int number);
  void CheckRect(int left, int top, int right, int bottom);
  Host& host_;
  Terminal& term_;
  WindowStack windows_;
  uint8_t fore_ = 7, back_ = 0;
};

}  // namespace kit

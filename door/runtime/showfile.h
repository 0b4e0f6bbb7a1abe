// File display: ShowFile sends a text file to the caller and the sysop's
// screen, acting on its control codes, paged with a prompt and stopped by a
// hot key. It stands on session output (which batches the lines), key
// input, line input (the pause prompt) and the status display.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "door/runtime/key_input.h"
#include "door/runtime/line_input.h"
#include "door/runtime/session.h"
#include "door/runtime/session_io.h"
#include "door/runtime/status_display.h"
#include "platform/dos/clock.h"
#include "platform/dos/path.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace door {

class FileDisplay {
 public:
  // What a display uses.
  struct Parts {
    const Session& session;
    SessionIo& io;
    KeyInput& keys;
    LineInput& lines;
    StatusDisplay& status;
    const dos::Paths& paths;
    dos::Clock& clock;
    Terminal& terminal;
    LinkWaits& waits;
  };
  explicit FileDisplay(const Parts& parts) : p_(parts) {}

  void ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor, std::string_view fileName,
                std::string_view dir);
  // The same, with enterTaken called each time a wait for Enter (^A) of the
  // file has its Enter: fetched messages are marked off one by one.
  void ShowFile(uint8_t textColor, uint8_t pauseMode, uint8_t promptColor, std::string_view fileName,
                std::string_view dir, const std::function<void()>& enterTaken);

 private:
  Parts p_;
};

}  // namespace door

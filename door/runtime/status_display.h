// The sysop's two-line status display on rows 24-25: its pages and field
// letters and the redraw. It stands on session output, which keeps the two
// rows out of the session area while the display is on, and reads the
// Session record and the snoop switch, never writing them.
#pragma once

#include <cstdint>
#include <string>

#include "door/runtime/session.h"
#include "door/runtime/session_io.h"
#include "platform/dos/clock.h"
#include "platform/terminal.h"

namespace door {

class StatusDisplay {
 public:
  StatusDisplay(const Session& session, SessionIo& io, Terminal& terminal, dos::Clock& clock)
      : s_(session), io_(io), term_(terminal), clock_(clock) {}

  // Pages 1 and 2 from the Session record.
  void BuildPages();
  // The two lines of a page (1 to 10), its field letters still in them.
  void SetPage(int n, std::string first, std::string second);
  void Redraw();
  // F1-F10: shows page n; 10 turns the display off and clears its rows.
  void SelectPage(int n);
  int Page() const { return page_; }
  bool On() const { return io_.StatusRowsReserved(); }
  // Turns the display on or off; nothing is drawn until the next redraw.
  void SetOn(bool on) { io_.ReserveStatusRows(on); }

 private:
  // Replaces every ~letter of text by its value.
  std::string FillFields(std::string text) const;

  const Session& s_;
  SessionIo& io_;
  Terminal& term_;
  dos::Clock& clock_;
  uint8_t page_ = 1;
  std::string text1_[11], text2_[11];  // pages 1 to 10
};

}  // namespace door

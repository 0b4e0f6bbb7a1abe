// The sysop's two-line status display on rows 24-25: its pages and field
// letters, the redraw, and keeping session output out of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace door {

class Runtime;

class StatusDisplay {
 public:
  StatusDisplay(Runtime& rt, Platform& p) : rt_(rt), p_(p) {}

  // Pages 1 and 2 from the Session record.
  void BuildPages();
  // The two lines of a page (1 to 10), its field letters still in them.
  void SetPage(int n, std::string first, std::string second);
  void Redraw();
  // F1-F10: shows page n; 10 turns the display off and clears its rows.
  void SelectPage(int n);
  int Page() const { return page_; }
  bool On() const { return on_; }
  // Turns the display on or off; nothing is drawn until the next redraw.
  void SetOn(bool on) { on_ = on; }
  // Output that reached row 24 moves rows 1-23 up instead.
  void Keep();

 private:
  Runtime& rt_;
  Platform& p_;
  bool on_ = false;
  uint8_t page_ = 1;
  std::string text1_[11], text2_[11];  // pages 1 to 10
};

}  // namespace door

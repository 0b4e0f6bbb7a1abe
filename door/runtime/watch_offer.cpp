// The session as the watchers' listing shows it: node, caller, city,
// minutes left and what the caller is doing. The platform offers the
// screen; the runtime only says what the session is.
#include <strings.h>

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"

namespace door {

void Runtime::OfferSysopScreen() {
  std::string setting = p_.env().Value("PIRAX_WATCH");
  if (strcasecmp(setting.c_str(), "off") == 0 || strcasecmp(setting.c_str(), "none") == 0) return;
  p_.terminal().watchOffer = {"pirax-node", [this] { return WatchFacts(); }};
}

screen::WatchFacts Runtime::WatchFacts() {
  screen::WatchFacts f;
  f.node = session.Node > 0 ? session.Node : 0;
  f.minutesLeft = session.TimeLeft;
  f.caller = ProperName(session.UserName);
  f.city = ProperName(session.UserCity);
  f.activity = Activity;
  return f;
}

}  // namespace door

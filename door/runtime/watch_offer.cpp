// The session as the watchers' listing shows it: node, caller, city,
// minutes left and what the caller is doing. The watch (platform/watch)
// offers the screen; the runtime only says what the session is.
#include <strings.h>

#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
#include "platform/watch/watch.h"

namespace door {

namespace {

watch::WatchFacts SessionFacts(const Runtime& rt) {
  const Session& session = rt.session;
  watch::WatchFacts f;
  f.node = session.Node > 0 ? session.Node : 0;
  f.minutesLeft = session.TimeLeft;
  f.caller = ProperName(session.UserName);
  f.city = ProperName(session.UserCity);
  f.activity = rt.Activity;
  return f;
}

}  // namespace

void Runtime::OfferSysopScreen() {
  std::string setting = p_.env().Value("PIRAX_WATCH");
  if (strcasecmp(setting.c_str(), "off") == 0 || strcasecmp(setting.c_str(), "none") == 0) return;
  p_.terminal().watchOffer() = {std::string(watch::kDoorPrefix), [this] { return SessionFacts(*this); }};
}

}  // namespace door

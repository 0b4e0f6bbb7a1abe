// Byte filters between a link and the driver's buffers (the option words of
// FOSSIL_COMn, e.g. "fd:3,telnet"). Outbound bytes pass through the filters
// in the order given, inbound bytes in the reverse order.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fossil/driver.h"

namespace fossil {

class LinkFilter {
 public:
  virtual ~LinkFilter() = default;
  // Bytes from the far end on their way to the door. What the door should
  // see goes to door; anything the filter must answer the far end (option
  // negotiation) goes to reply, which is sent as it stands.
  virtual void Inbound(std::string_view wire, std::string& door, std::string& reply) = 0;
  // Bytes from the door on their way out; their wire form goes to wire.
  virtual void Outbound(std::string_view bytes, std::string& wire) = 0;
  // What the filter says to the far end when the link opens (telnet's
  // option offers); sent before anything the door sends.
  virtual std::string Greeting() { return {}; }
};

using Filters = std::vector<std::unique_ptr<LinkFilter>>;

// The filters the options ask for. Words that name no filter are reported
// to debug (prefixed with where) and ignored.
Filters MakeFilters(const std::set<std::string>& options, std::string_view where,
                    const DebugSink& debug);

// One maker per filter, each in its own file.
std::unique_ptr<LinkFilter> MakeTelnetFilter();
std::unique_ptr<LinkFilter> MakeUtf8Filter();
std::unique_ptr<LinkFilter> MakeUtf8InputFilter();  // decodes the caller's UTF-8, leaves output alone

}  // namespace fossil

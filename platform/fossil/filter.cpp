// The option words of a link and the filters they stand for.
#include "platform/fossil/filter.h"

namespace fossil {

namespace {

using FilterFactory = std::unique_ptr<LinkFilter> (*)();

struct OptionRow {
  std::string_view word;
  FilterFactory make;
};

// Outbound order: a door byte is translated to UTF-8 before telnet escapes
// it; inbound, telnet (nearest the wire) goes first. utf8in is the input
// half of utf8, so with both given utf8 alone does the work.
constexpr OptionRow kOptions[] = {
    {"utf8", MakeUtf8Filter},
    {"utf8in", MakeUtf8InputFilter},
    {"telnet", MakeTelnetFilter},
};

}  // namespace

Filters MakeFilters(const std::set<std::string>& options, std::string_view where,
                    const DebugSink& debug) {
  auto say = [&](std::string text) {
    if (debug) debug(std::string(where) + ": " + text);
  };
  Filters filters;
  for (const OptionRow& row : kOptions) {
    if (!options.count(std::string(row.word))) continue;
    if (row.word == "utf8in" && options.count("utf8")) continue;
    filters.push_back(row.make());
    say("option \"" + std::string(row.word) + "\" on");
  }
  for (const std::string& word : options) {
    bool known = false;
    for (const OptionRow& row : kOptions) known = known || row.word == word;
    if (!known) say("unknown option \"" + word + "\" ignored");
  }
  return filters;
}

}  // namespace fossil

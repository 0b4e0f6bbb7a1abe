// The option words of a link and the filters they stand for.
#include "platform/fossil/filter.h"

namespace fossil {

namespace {

using FilterFactory = std::unique_ptr<LinkFilter> (*)();

struct OptionRow {
  std::string_view word;
  FilterFactory make;  // null: known, but the filter is not built yet
};

// Outbound order: a door byte is translated to UTF-8 before telnet escapes it.
constexpr OptionRow kOptions[] = {
    {"utf8", nullptr},
    {"telnet", nullptr},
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
    if (row.make) filters.push_back(row.make());
    else say("option \"" + std::string(row.word) + "\" is not available yet; bytes pass unchanged");
  }
  for (const std::string& word : options) {
    bool known = false;
    for (const OptionRow& row : kOptions) known = known || row.word == word;
    if (!known) say("unknown option \"" + word + "\" ignored");
  }
  return filters;
}

}  // namespace fossil

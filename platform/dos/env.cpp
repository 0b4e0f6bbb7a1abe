// The process environment as a table.
#include "platform/dos/env.h"

#include <string_view>

extern char** environ;

namespace dos {

Environment Environment::FromProcess() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    // Name and value taken straight from the entry; a name given twice keeps its first value.
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    vars.try_emplace(std::string(entry.substr(0, eq)), entry.substr(eq + 1));
  }
  return Environment(std::move(vars));
}

std::optional<std::string> Environment::Get(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace dos

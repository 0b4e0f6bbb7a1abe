// The process environment as a table.
#include "platform/dos/env.h"

#include <cstring>
#include <string_view>

extern char** environ;

namespace dos {

Environment::Environment(std::map<std::string, std::string> vars) {
  for (auto& [name, value] : vars) changed_.emplace(name, std::move(value));
}

Environment Environment::FromProcess() {
  Environment e;
  e.process_ = true;
  return e;
}

std::optional<std::string> Environment::Get(const std::string& name) const {
  if (auto it = changed_.find(name); it != changed_.end()) return it->second;
  // An entry's name ends at its first '=', so no name holding one is there.
  if (!process_ || name.find_first_of(std::string_view("=\0", 2)) != std::string::npos) return std::nullopt;
  // A name given twice keeps its first value.
  for (char** e = environ; e && *e; ++e) {
    const char* entry = *e;
    if (std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=')
      return std::string(entry + name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace dos

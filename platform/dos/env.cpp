// The process environment as a table.
#include "platform/dos/env.h"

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
  // A name given twice keeps its first value. Most entries differ at their
  // first byte; the name holds no NUL, so the compare stops at an entry's end.
  const size_t n = name.size();
  for (char** e = environ; e && *e; ++e) {
    const char* entry = *e;
    size_t i = 0;
    while (i < n && entry[i] == name[i]) ++i;
    if (i == n && entry[n] == '=') return std::string(entry + n + 1);
  }
  return std::nullopt;
}

}  // namespace dos

// The environment as a DOS program sees it: names looked up as given,
// values as byte strings. Read from the process environment or, in tests,
// from a table.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace dos {

class Environment {
 public:
  Environment() = default;
  explicit Environment(std::map<std::string, std::string> vars);
  // The process's environment, looked up where it is at each question and
  // never copied: a door starts once per call and asks for a few dozen names,
  // where a copy would be a heap entry for every variable the board passed.
  static Environment FromProcess();

  std::optional<std::string> Get(const std::string& name) const;
  // The value, or an empty text when the variable is missing.
  std::string Value(const std::string& name) const { return Get(name).value_or(""); }
  void Set(const std::string& name, std::string value) { changed_[name] = std::move(value); }
  void Unset(const std::string& name) { changed_[name] = std::nullopt; }

 private:
  // Names set (a value) or unset (none) here, over the process's entries.
  std::map<std::string, std::optional<std::string>> changed_;
  bool process_ = false;
};

}  // namespace dos

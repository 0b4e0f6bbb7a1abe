// The environment as a DOS program sees it: names looked up as given,
// values as byte strings. Built from the process environment or, in tests,
// from a table.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace dos {

class Environment {
 public:
  Environment() = default;
  explicit Environment(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  static Environment FromProcess();

  std::optional<std::string> Get(const std::string& name) const;
  // The value, or an empty text when the variable is missing.
  std::string Value(const std::string& name) const { return Get(name).value_or(""); }
  void Set(const std::string& name, std::string value) { vars_[name] = std::move(value); }
  void Unset(const std::string& name) { vars_.erase(name); }

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace dos

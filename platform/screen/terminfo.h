// One terminal's terminfo entry, read through ncursesw's terminfo layer.
// The entry is held apart from ncurses' current terminal, so the console's
// terminal and the key decoder's lookups never disturb each other.
#pragma once

#include <memory>
#include <string>

namespace screen {

class Terminfo {
 public:
  // The entry for term, or for xterm when term has none; nullptr when
  // neither is usable. fd is the terminal it describes (-1: none).
  static std::unique_ptr<Terminfo> Load(const std::string& term, int fd);
  ~Terminfo();
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  const std::string& Name() const { return name_; }
  std::string Str(const char* cap) const;  // "" when the terminal lacks it
  int Num(const char* cap) const;          // -1 when the terminal lacks it
  bool Flag(const char* cap) const;
  // A parameterised string (cup, setaf ...); "" when the terminal lacks it.
  std::string Param(const char* cap, int p1, int p2 = 0) const;

 private:
  Terminfo(void* term, std::string name) : term_(term), name_(std::move(name)) {}
  void* term_;  // ncurses' TERMINAL, kept out of this header with term.h's macros
  std::string name_;
};

}  // namespace screen

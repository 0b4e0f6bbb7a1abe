// The only file that includes term.h: its capability macros (lines, columns,
// bell ...) would collide with ordinary names anywhere else.
// curses.h declares a global `struct screen`, which would clash with our
// namespace; the tag is only ever used through pointers of extern "C"
// functions, so it is renamed for this file.
#define screen ncurses_screen
#include <curses.h>
#include <term.h>
#undef screen

#include "platform/screen/terminfo.h"

namespace screen {

namespace {
// Makes t ncurses' current terminal for one lookup and puts the old one back.
class Current {
 public:
  explicit Current(void* t) : prev_(set_curterm(static_cast<TERMINAL*>(t))) {}
  ~Current() { set_curterm(prev_); }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;

 private:
  TERMINAL* prev_;
};

TERMINAL* Setup(const std::string& name, int fd) {
  if (name.empty()) return nullptr;
  TERMINAL* prev = cur_term;
  int err = 0;
  // With an error pointer, setupterm reports a missing entry instead of exiting.
  int rc = setupterm(name.c_str(), fd, &err);
  TERMINAL* made = (rc == OK) ? cur_term : nullptr;
  set_curterm(prev);
  return made;
}

bool Present(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1); }

// Drops terminfo padding ("$<5>", "$<2*/>"): it paced real terminals at low
// speeds and would show as text if sent as it stands.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* q = p + 2;
      while (*q && ((*q >= '0' && *q <= '9') || *q == '.' || *q == '*' || *q == '/')) ++q;
      if (*q == '>') {
        p = q;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}
}  // namespace

std::unique_ptr<Terminfo> Terminfo::Load(const std::string& term, int fd) {
  for (const std::string& name : {term, std::string("xterm")}) {
    if (TERMINAL* t = Setup(name, fd)) return std::unique_ptr<Terminfo>(new Terminfo(t, name));
  }
  return nullptr;
}

Terminfo::~Terminfo() {
  TERMINAL* t = static_cast<TERMINAL*>(term_);
  if (cur_term == t) set_curterm(nullptr);
  del_curterm(t);
}

std::string Terminfo::Str(const char* cap) const {
  Current use(term_);
  const char* s = tigetstr(cap);
  return Present(s) ? WithoutPadding(s) : std::string();
}

int Terminfo::Num(const char* cap) const {
  Current use(term_);
  int n = tigetnum(cap);
  return n >= 0 ? n : -1;
}

bool Terminfo::Flag(const char* cap) const {
  Current use(term_);
  return tigetflag(cap) > 0;
}

std::string Terminfo::Param(const char* cap, int p1, int p2) const {
  Current use(term_);
  const char* s = tigetstr(cap);
  if (!Present(s)) return {};
  const char* out = tiparm(s, p1, p2);
  return out ? WithoutPadding(out) : std::string();
}

}  // namespace screen

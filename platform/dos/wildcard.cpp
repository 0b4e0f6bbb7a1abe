// DOS wildcard matching (INT 21h find first/next): the name and the
// extension are matched apart, as DOS does on its blank-padded FCB form.
#include <string_view>

#include "platform/dos/ascii.h"
#include "platform/dos/path.h"

namespace dos {

namespace {

// One part (name or extension); past its end a name is blank padding, which
// only '?' or '*' in the pattern, or the pattern's own end, can meet.
bool PartMatch(std::string_view pattern, std::string_view part) {
  for (size_t i = 0;; ++i) {
    if (i == pattern.size()) return i >= part.size();
    char c = pattern[i];
    if (c == '*') return true;
    if (c == '?') continue;
    if (i >= part.size() || AsciiUpper(c) != AsciiUpper(part[i])) return false;
  }
}

void SplitAtLastDot(std::string_view text, std::string_view& name, std::string_view& ext) {
  size_t dot = text.rfind('.');
  name = dot == std::string_view::npos ? text : text.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pn, pe, nn, ne;
  SplitAtLastDot(pattern, pn, pe);
  SplitAtLastDot(name, nn, ne);
  return PartMatch(pn, nn) && PartMatch(pe, ne);
}

}  // namespace dos

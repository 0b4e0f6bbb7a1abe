// Text, number and clock helpers shared by the runtime and the door.
#include "door/runtime/text.h"

#include "platform/dos/ascii.h"

namespace door {

namespace {
// Three numbers as "aa<sep>bb<sep>cc", each the last two digits of its value
// (a negative one counted up from the hundred below it), with a leading zero.
std::string ThreePairs(int a, int b, int c, char sep) {
  char out[8];
  int i = 0;
  for (int v : {a, b, c}) {
    v = ((v % 100) + 100) % 100;
    if (i > 0) out[i++] = sep;
    out[i++] = static_cast<char>('0' + v / 10);
    out[i++] = static_cast<char>('0' + v % 10);
  }
  return std::string(out, static_cast<size_t>(i));
}
}  // namespace

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::string TimeStr(const dos::DateTime& t) { return ThreePairs(t.hour, t.minute, t.second, ':'); }

std::string DateStr(const dos::DateTime& t) {
  // The year is written in full and its first two digits dropped.
  return ThreePairs(t.month, t.day, t.year % 100, '-');
}

char LowerChar(char c) { return dos::AsciiLower(c); }
char UpperChar(char c) { return dos::AsciiUpper(c); }

std::string UpperStr(std::string_view s) {
  std::string r = Cut(s, 255);
  for (char& c : r) c = UpperChar(c);
  return r;
}

std::string ProperName(std::string_view s) {
  std::string r = Cut(s, 255);
  for (size_t i = 0; i < r.size(); ++i) {
    if (i == 0 || r[i - 1] == ' ' || r[i - 1] == '-') r[i] = UpperChar(r[i]);
    else r[i] = LowerChar(r[i]);
  }
  return r;
}

std::string TrimLeft(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : Cut(s.substr(i), 255);
}

std::string TrimRight(std::string_view s) {
  size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string() : Cut(s.substr(0, i + 1), 255);
}

std::string LeftStr(std::string_view s, int n) {
  if (n < 1) return {};
  return Cut(s, static_cast<size_t>(n));
}

void AppendPadLeft(std::string& out, std::string_view s, int width) {
  if (width < 1) return;
  const size_t w = static_cast<size_t>(width);
  if (s.size() < w) out.append(w - s.size(), ' ');
  out += s.substr(0, w);
}

void AppendPadRight(std::string& out, std::string_view s, int width) {
  if (width < 1) return;
  const size_t w = static_cast<size_t>(width);
  out += s.substr(0, w);
  if (s.size() < w) out.append(w - s.size(), ' ');
}

// A text cut to its width stays whole; one filled to it is cut to 255.
std::string PadLeft(std::string_view s, int width) {
  std::string out;
  AppendPadLeft(out, s, width);
  return s.size() >= out.size() ? out : Cut(out, 255);
}

std::string PadRight(std::string_view s, int width) {
  std::string out;
  AppendPadRight(out, s, width);
  return s.size() >= out.size() ? out : Cut(out, 255);
}

std::string CenterText(std::string_view s, int width) {
  int pad = width > static_cast<int>(s.size()) ? (width - static_cast<int>(s.size())) / 2 : 0;
  return Cut(std::string(pad, ' ') + std::string(s), 255);
}

std::string CenterFill(std::string_view s, int width) {
  std::string r = CenterText(s, width);
  if (static_cast<int>(r.size()) < width) r.append(width - r.size(), ' ');
  return Cut(r, 255);
}

std::string StringOfChar(int count, char c) {
  if (count < 1) return {};
  return std::string(static_cast<size_t>(count > 255 ? 255 : count), c);
}

std::string IntToStr(int32_t n) { return std::to_string(n); }
std::string WordToStr(uint16_t n) { return std::to_string(n); }

std::string FirstWords(std::string_view s, int n) {
  std::string result;
  int count = 0;
  std::string rest(s);
  while (count < n && !rest.empty()) {
    size_t sp = rest.find(' ');
    if (sp == std::string::npos) {
      result += rest + " ";
      rest.clear();
    } else {
      result += rest.substr(0, sp) + " ";
      rest.erase(0, sp + 1);
    }
    ++count;
  }
  if (!result.empty()) result.pop_back();
  return Cut(result, 255);
}

bool ParseInt(std::string_view s, int32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return false;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') { neg = s[i] == '-'; ++i; }
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') { value = 0; return false; }
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) { value = 0; return false; }
  }
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) { value = 0; return false; }
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace door

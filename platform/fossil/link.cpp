// FOSSIL_COMn values: the kind table, option words, and the opener of each kind.
#include "platform/fossil/link.h"

namespace fossil {

namespace {

struct KindRow {
  std::string_view word;  // the whole value, or its prefix when prefix is set
  bool prefix;
  bool anyCase;           // a device path keeps its case
  bool keepPrefix;        // the target is the whole value (a device path)
  LinkKind kind;
};

constexpr KindRow kKinds[] = {
    {"stdio", false, true, false, LinkKind::kStdio},
    {"none", false, true, false, LinkKind::kNone},
    {"fd:", true, true, false, LinkKind::kFd},
    {"tcp:", true, true, false, LinkKind::kTcp},
    {"/dev/", true, false, true, LinkKind::kSerial},
};

using Opener = std::unique_ptr<Link> (*)(const std::string& target, std::string& why);

struct OpenerRow {
  LinkKind kind;
  Opener open;
};

constexpr OpenerRow kOpeners[] = {
    {LinkKind::kStdio, OpenStdioLink},
    {LinkKind::kFd, OpenFdLink},
    {LinkKind::kTcp, OpenTcpLink},
    {LinkKind::kSerial, OpenSerialLink},
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool Matches(const KindRow& row, std::string_view head) {
  if (row.prefix ? head.size() < row.word.size() : head.size() != row.word.size()) return false;
  std::string_view part = head.substr(0, row.word.size());
  return row.anyCase ? Lowered(part) == row.word : part == row.word;
}

}  // namespace

LinkSetting ParseLinkSetting(std::string_view value) {
  value = Trimmed(value);
  size_t comma = value.find(',');
  std::string_view head = Trimmed(value.substr(0, comma));
  LinkSetting setting;
  while (comma != std::string_view::npos) {
    value.remove_prefix(comma + 1);
    comma = value.find(',');
    std::string_view word = Trimmed(value.substr(0, comma));
    if (!word.empty()) setting.options.insert(Lowered(word));
  }
  if (head.empty()) return setting;  // unset or blank: the caller is on stdio
  setting.kind = LinkKind::kUnknown;
  setting.target = std::string(head);
  for (const KindRow& row : kKinds) {
    if (!Matches(row, head)) continue;
    setting.kind = row.kind;
    setting.target = row.keepPrefix ? std::string(head)
                  : row.prefix   ? std::string(head.substr(row.word.size()))
                                 : std::string();
    break;
  }
  return setting;
}

bool ParseDecimal(std::string_view text, long max, long& out) {
  if (text.empty() || text.size() > 9) return false;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  out = n;
  return true;
}

std::string LinkMissing(const LinkSetting& setting) {
  return setting.kind == LinkKind::kFd ? DescriptorMissing(setting.target) : std::string();
}

std::unique_ptr<Link> OpenLink(const LinkSetting& setting, std::string& why) {
  for (const OpenerRow& row : kOpeners) {
    if (row.kind == setting.kind) return row.open(setting.target, why);
  }
  why = setting.kind == LinkKind::kNone ? "no driver on this port" : "unknown link \"" + setting.target + "\"";
  return nullptr;
}

}  // namespace fossil

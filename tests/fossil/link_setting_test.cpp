// FOSSIL_COMn values: which link they name, its target and option words, and
// which ports are the process's own stdio.
#include <gtest/gtest.h>

#include "platform/fossil/link.h"
#include "tests/fossil/fossil_harness.h"

namespace {

using fossil::LinkKind;

struct SpecRow {
  const char* value;
  LinkKind kind;
  const char* target;
  std::set<std::string> options;
};

const SpecRow kSpecRows[] = {
    {"", LinkKind::kStdio, "", {}},
    {"   ", LinkKind::kStdio, "", {}},
    {"stdio", LinkKind::kStdio, "", {}},
    {"STDIO ", LinkKind::kStdio, "", {}},  // a DOS SET line's trailing blank
    {"stdio,telnet", LinkKind::kStdio, "", {"telnet"}},
    {",utf8", LinkKind::kStdio, "", {"utf8"}},
    {"none", LinkKind::kNone, "", {}},
    {"NONE", LinkKind::kNone, "", {}},
    {"fd:3", LinkKind::kFd, "3", {}},
    {"FD:3,Telnet, UTF8 ,,", LinkKind::kFd, "3", {"telnet", "utf8"}},
    {"fd:", LinkKind::kFd, "", {}},
    {"fd:abc", LinkKind::kFd, "abc", {}},
    {"tcp:127.0.0.1:2323", LinkKind::kTcp, "127.0.0.1:2323", {}},
    {"tcp:[::1]:23,telnet", LinkKind::kTcp, "[::1]:23", {"telnet"}},
    {"/dev/ttyS0", LinkKind::kSerial, "/dev/ttyS0", {}},
    {"/dev/ttyUSB0,Bogus", LinkKind::kSerial, "/dev/ttyUSB0", {"bogus"}},
    {"/DEV/ttyS0", LinkKind::kUnknown, "/DEV/ttyS0", {}},  // device paths keep their case
    {"/tmp/ttyS0", LinkKind::kUnknown, "/tmp/ttyS0", {}},
    {"stdiox", LinkKind::kUnknown, "stdiox", {}},
    {"bogus", LinkKind::kUnknown, "bogus", {}},
    {"COM1", LinkKind::kUnknown, "COM1", {}},
};

TEST(LinkSetting, NamesTheLinkItsTargetAndOptions) {
  for (const SpecRow& row : kSpecRows) {
    SCOPED_TRACE(std::string("value \"") + row.value + "\"");
    fossil::LinkSetting setting = fossil::ParseLinkSetting(row.value);
    EXPECT_EQ(setting.kind, row.kind);
    EXPECT_EQ(setting.target, row.target);
    EXPECT_EQ(setting.options, row.options);
  }
}

TEST(LinkSetting, IsStdioFromTheEnvironmentAlone) {
  struct Row {
    std::map<std::string, std::string> vars;
    uint16_t port;
    bool stdio;
  };
  const Row rows[] = {
      {{}, 0, true},
      {{}, 3, true},
      {{{"FOSSIL_COM1", "fd:99"}}, 0, false},   // not opened, never looked at
      {{{"FOSSIL_COM1", "fd:99"}}, 1, true},
      {{{"FOSSIL_COM2", " Stdio,telnet"}}, 1, true},
      {{{"FOSSIL_COM4", "none"}}, 3, false},
      {{{"FOSSIL_COM4", "/dev/ttyS0"}}, 3, false},
      {{{"FOSSIL_COM1", "bogus"}}, 0, false},
      {{}, 4, false},
      {{}, fossil::kProbePort, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("port " + std::to_string(row.port));
    fossil_test::Harness h(row.vars);
    EXPECT_EQ(h.d().IsStdio(row.port), row.stdio);
    EXPECT_EQ(h.d().PollFd(row.port), -1);
  }
}

}  // namespace

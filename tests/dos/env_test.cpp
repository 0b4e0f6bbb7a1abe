// The environment read from the process: looked up where it is, first value
// of a name given twice, and what is set or unset over it.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/env.h"

extern char** environ;

namespace {

// The process environment replaced by a table of entries for one test.
class ProcessEnv : public ::testing::Test {
 protected:
  void TearDown() override { environ = saved_; }
  void Use(std::initializer_list<const char*> entries) {
    entries_.assign(entries.begin(), entries.end());
    for (auto& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
    environ = pointers_.data();
  }

 private:
  char** saved_ = environ;
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

TEST_F(ProcessEnv, LooksNamesUpAsGiven) {
  Use({"PATH=/bin", "FOSSIL_COM1=fd:3", "FOSSIL_COM1=fd:9", "EMPTY=", "NOVALUE", "A=B=C", "=lead"});
  dos::Environment env = dos::Environment::FromProcess();
  const struct {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {
      {"FOSSIL_COM1", "fd:3"},  // the first of two
      {"PATH", "/bin"},
      {"EMPTY", ""},
      {"NOVALUE", std::nullopt},  // an entry with no '=' names nothing
      {"A", "B=C"},
      {"A=B", std::nullopt},  // no name holds '='
      {"FOSSIL", std::nullopt},
      {"FOSSIL_COM12", std::nullopt},
      {"fossil_com1", std::nullopt},  // names as given
      {"", "lead"},
  };
  for (const auto& c : cases) EXPECT_EQ(env.Get(c.name), c.want) << c.name;
}

TEST_F(ProcessEnv, SetAndUnsetStandOverTheProcess) {
  Use({"DOS_CONSOLE=curses", "TERM=xterm"});
  dos::Environment env = dos::Environment::FromProcess();
  env.Set("DOS_CONSOLE", "stdio");
  env.Unset("TERM");
  env.Set("NEW", "1");
  EXPECT_EQ(env.Value("DOS_CONSOLE"), "stdio");
  EXPECT_EQ(env.Get("TERM"), std::nullopt);
  EXPECT_EQ(env.Value("NEW"), "1");
  // A copy keeps the changes; the process's entries are untouched.
  dos::Environment copy = env;
  EXPECT_EQ(copy.Value("DOS_CONSOLE"), "stdio");
  EXPECT_EQ(dos::Environment::FromProcess().Value("DOS_CONSOLE"), "curses");
}

TEST_F(ProcessEnv, ATableIsNotTheProcess) {
  Use({"TERM=xterm"});
  dos::Environment env(std::map<std::string, std::string>{{"DOS_DRIVE_C", "/bbs"}});
  EXPECT_EQ(env.Value("DOS_DRIVE_C"), "/bbs");
  EXPECT_EQ(env.Get("TERM"), std::nullopt);
}

}  // namespace

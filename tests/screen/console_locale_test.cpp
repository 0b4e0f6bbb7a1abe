// The console's character set follows the locale it is given: UTF-8 for a
// UTF-8 locale (or none), CP437 bytes for "C", "POSIX" and other codesets;
// drawn glyphs and typed keys alike. Read on a pty, byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/env.h"
#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/writer.h"

namespace {

using namespace screen;

struct LocaleCase {
  std::map<std::string, std::string> env;
  bool utf8;
};

TEST(ConsoleLocale, CodesetDecides) {
  const LocaleCase cases[] = {
      {{}, true},
      {{{"LANG", "en_US.UTF-8"}}, true},
      {{{"LANG", "de_DE.utf8"}}, true},
      {{{"LANG", "C.UTF-8"}}, true},
      {{{"LANG", "sr_RS.UTF-8@latin"}}, true},
      {{{"LANG", "C"}}, false},
      {{{"LANG", "POSIX"}}, false},
      {{{"LANG", "en_US"}}, false},
      {{{"LANG", "en_US.ISO-8859-1"}}, false},
      {{{"LANG", "ru_RU.KOI8-R@x"}}, false},
      {{{"LANG", "en_US.UTF-8"}, {"LC_CTYPE", "C"}}, false},         // LC_CTYPE before LANG
      {{{"LC_CTYPE", "C"}, {"LC_ALL", "en_GB.UTF-8"}}, true},        // LC_ALL before both
      {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C"}}, false},   // empty means unset
  };
  for (const LocaleCase& c : cases) {
    std::string what;
    for (const auto& [k, v] : c.env) what += k + "=" + v + " ";
    EXPECT_EQ(Utf8Locale(dos::Environment(c.env)), c.utf8) << what;
  }
}

// A pty the console draws on; the test reads every byte from the master.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  // Everything the console wrote, up to the first pause.
  std::string Drain() {
    std::string out;
    for (int i = 0; i < 50; ++i) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, out.empty() ? 200 : 50) <= 0) break;
      char buf[65536];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  int master = -1;
  std::string slave;
};

std::unique_ptr<Console> ConsoleOn(const Pty& pty, const std::string& lang) {
  return MakeConsole(dos::Environment({{"DOS_CONSOLE", pty.slave}, {"TERM", "xterm"}, {"LANG", lang}}));
}

// Draws a row of glyphs (a full block, e acute, a frame corner, a smiley, a
// house) and gives the bytes the terminal got.
std::string Drawn(Pty& pty, Console& console) {
  TextScreen s;
  ScreenWriter w(s);
  w.WriteAt(1, 1, 0x07, "\xdb\x82\xc9\x01\x7f!");
  console.AllowAttach(false);
  console.Render(s, true);
  std::string out = pty.Drain();
  console.Close(s);
  return out;
}

TEST(ConsoleLocale, Utf8TerminalGetsUtf8) {
  Pty pty;
  auto console = ConsoleOn(pty, "en_US.UTF-8");
  EXPECT_TRUE(console->Utf8());
  std::string out = Drawn(pty, *console);
  EXPECT_NE(out.find("\xe2\x96\x88\xc3\xa9\xe2\x95\x94\xe2\x98\xba\xe2\x8c\x82!"), std::string::npos);
}

TEST(ConsoleLocale, OtherTerminalsGetCp437Bytes) {
  for (const char* lang : {"C", "POSIX", "en_US.CP437"}) {
    Pty pty;
    auto console = ConsoleOn(pty, lang);
    EXPECT_FALSE(console->Utf8()) << lang;
    std::string out = Drawn(pty, *console);
    // Glyph bytes as they are; control pictures as ASCII, never as controls.
    EXPECT_NE(out.find("\xdb\x82\xc9o^!"), std::string::npos) << lang;
    EXPECT_EQ(out.find("\xe2"), std::string::npos) << lang;
    EXPECT_EQ(out.find('\x01'), std::string::npos) << lang;
  }
}

TEST(ConsoleLocale, KeysFollowTheSameCharacterSet) {
  struct Row {
    const char* lang;
    std::string typed;
    std::string codes;
  };
  const Row rows[] = {
      {"en_US.UTF-8", "\xc3\xa9x", "\x82x"},
      {"C", "\x82\xe1x", "\x82\xe1x"},
  };
  for (const Row& r : rows) {
    Pty pty;
    auto console = ConsoleOn(pty, r.lang);
    dos::RealClock clock;
    auto kb = MakeKeyboard(*console, clock);
    TextScreen s;
    console->AllowAttach(false);
    console->Render(s, true);
    pty.Drain();
    ASSERT_EQ(::write(pty.master, r.typed.data(), r.typed.size()), static_cast<ssize_t>(r.typed.size()));
    std::string got;
    for (int i = 0; i < 100 && got.size() < r.codes.size(); ++i) {
      while (kb->KeyWaiting()) got.push_back(static_cast<char>(kb->ReadCode()));
      pollfd p{kb->PollFd(), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    EXPECT_EQ(got, r.codes) << r.lang;
    console->Close(s);
  }
}

}  // namespace

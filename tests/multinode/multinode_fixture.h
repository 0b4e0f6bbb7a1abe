// A board with several lines for in-process tests: a runtime on the fake
// platform as GetDorinfo leaves it on a multi-node board (RA pointing at the
// board's RA directory), and writers for USERON.BBS in either layout and for
// Kestrix.Use. Unread bytes of every record are filled with junk, so a
// reader that looks where no field is shows it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/runtime/runtime.h"
#include "tests/support/fake_platform.h"

namespace multinode_test {

// One line of USERON.BBS.
struct Line {
  Line(std::string n = "", uint16_t b = 0, std::string c = "", uint8_t d = 0, uint8_t s = 0)
      : name(std::move(n)), baud(b), city(std::move(c)), dnd(d), status(s) {}
  std::string name;  // empty: a free line
  uint16_t baud;
  std::string city;
  uint8_t dnd;
  uint8_t status;
};

// text(N) at off: the length byte, then the characters.
inline void PutText(std::string& rec, size_t off, const std::string& s) {
  rec[off] = static_cast<char>(s.size());
  rec.replace(off + 1, s.size(), s);
}

// USERON.BBS bytes: the 67-byte layout (RemoteAccess 1.x) or the 104-byte one.
inline std::string Useron(bool newLayout, const std::vector<Line>& lines) {
  const size_t size = newLayout ? 104 : 67, baud = newLayout ? 73 : 37, city = newLayout ? 75 : 39,
               dnd = newLayout ? 101 : 65, status = newLayout ? 102 : 66;
  std::string out;
  for (const Line& l : lines) {
    std::string rec(size, '\xEE');
    PutText(rec, 0, l.name);
    rec[baud] = static_cast<char>(l.baud & 0xFF);
    rec[baud + 1] = static_cast<char>(l.baud >> 8);
    PutText(rec, city, l.city);
    rec[dnd] = static_cast<char>(l.dnd);
    rec[status] = static_cast<char>(l.status);
    out += rec;
  }
  return out;
}

// Kestrix.Use bytes: one 2124-byte record per line, its door activity at 37.
inline std::string Kestrix(const std::vector<std::string>& activities) {
  std::string out;
  for (const std::string& a : activities) {
    std::string rec(2124, '\xEE');
    PutText(rec, 37, a);
    out += rec;
  }
  return out;
}

// PC colour on black as the session sends it over ANSI.
inline const std::string kC2 = "\x1b[0;0;32;40m", kC3 = "\x1b[0;0;36;40m", kC10 = "\x1b[0;1;32;40m",
                         kC11 = "\x1b[0;1;36;40m", kC12 = "\x1b[0;1;31;40m", kC14 = "\x1b[0;1;33;40m",
                         kC15 = "\x1b[0;1;37;40m";

class MultiNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(board / "RA");
    Start();
  }
  // (Re)builds the platform and runtime; env and fs as the test left them.
  void Start() {
    rt.reset();
    p = testing_support::FakePlatform::Make(board.path(), env, {1992, 3, 7, 9, 5, 3, 0}, fs);
    rt = std::make_unique<door::Runtime>(*p);
    door::Session& s = rt->session;
    s.LocalMode = false;
    s.AnsiGraphics = true;
    s.UserName = "John Smith";
    s.BbsName = "THE TEST BOARD";
    s.DoorName = "PIRAX";
    s.MultiNode = true;
    s.RemoteAccessMode = true;
    rt->io.FossilPresent = true;
    // The first watch of a run counts a minute; start past it.
    rt->keys.LastMinute = 9 * 60 + 5;
    rt->keys.LastSlot = (5 * 60 + 3) / 5;
  }
  void WriteUseron(bool newLayout, const std::vector<Line>& lines) { board.Write("RA/USERON.BBS", Useron(newLayout, lines)); }
  std::string Sent() const { return p->caller().sent; }
  void ClearSent() { p->caller().sent.clear(); }
  void Type(std::string_view keys) { p->caller().Type(keys); }
  // Runs f; the exit code it ended the program with, or -1 when it returned.
  template <typename F>
  int EndCode(F f) {
    try {
      f();
    } catch (const dos::ProgramEnd& e) {
      return e.code;
    }
    return -1;
  }
  // Names in the board's directory dir (host names).
  std::vector<std::string> Files(const std::string& dir) const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(board / dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir board;
  std::map<std::string, std::string> env = {{"RA", "C:\\RA"}};
  dos::HostFs* fs = nullptr;
  std::unique_ptr<testing_support::FakePlatform> p;
  std::unique_ptr<door::Runtime> rt;
};

}  // namespace multinode_test

// pirax --watch as a sysop uses it: a door runs with its caller on a
// socketpair and no console; the watcher runs in a pty read through
// libvterm, and raw clients play the watchers that misbehave.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/watch/protocol.h"
#include "tests/support/board.h"
#include "tests/support/door_process.h"
#include "tests/support/vterm_screen.h"

namespace {

using testing_support::DoorProcess;
using testing_support::TempDir;
using testing_support::TermView;

const std::map<std::string, std::string> kDoorEnv = {
    {"DOS_CONSOLE", "none"}, {"TERM", "xterm"},       {"KX_DEBUG", "\x01unset"},
    {"RA", "\x01unset"},     {"QUICK", "\x01unset"}, {"PIRAX_WATCH", "\x01unset"}};

// A raw client of a door's socket, for the watchers that misbehave.
class RawWatcher {
 public:
  explicit RawWatcher(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawWatcher() { Close(); }
  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void Send(std::string_view bytes) { (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Message(uint8_t type, std::string_view payload) {
    std::string m;
    watch::AppendWatchMessage(m, type, payload);
    Send(m);
  }
  // Reads what the door sent within ms; false once the door has closed it.
  bool Read(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    return n != 0;
  }
  // Waits (bounded) for the door to close this watcher.
  bool DroppedWithin(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
      if (!Read(20)) return true;
    return false;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string got;

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class Watch : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::WriteBoard(board); }

  std::unique_ptr<DoorProcess> StartDoor(const std::string& dir) {
    auto env = kDoorEnv;
    env["DOS_DRIVE_C"] = dir;
    return std::make_unique<DoorProcess>(PIRAX_BIN, dir, std::vector<std::string>{}, env);
  }
  // A door that has shown its menu.
  std::unique_ptr<DoorProcess> DoorAtMenu() {
    auto door = StartDoor(board.path());
    EXPECT_TRUE(door->WaitFor("Continue :"));
    door->Type("\r");
    EXPECT_TRUE(door->WaitFor("Make a Choice Now"));
    return door;
  }
  // pirax --watch ARGS run in cwd on a pty of its own; what it printed on
  // standard output and standard error.
  std::string Run(std::vector<std::string> args, const std::string& cwd, int* code = nullptr,
                  std::map<std::string, std::string> env = {{"TERM", "xterm"}}) {
    args.insert(args.begin(), "--watch");
    DoorProcess w(PIRAX_BIN, cwd, args, env, DoorProcess::Link::Pty,
                  {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
    int c = w.Wait();
    if (code) *code = c;
    return w.received;
  }
  std::string SocketPath() const { return board / "pirax-node01.sock"; }

  TempDir board;
};

// The watcher of node 1 in a pty (80 x 25 unless said), its screen read by libvterm.
class Watcher {
 public:
  Watcher(const std::string& dir, const termios& modes, int rows = 25, int cols = 80)
      : term(rows, cols), rows_(rows),
        proc_(PIRAX_BIN, dir, {"--watch", "1"}, {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}}, DoorProcess::Link::Pty,
              {}, testing_support::DoorPtySetup{&modes, true}) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ::ioctl(proc_.fd(), TIOCSWINSZ, &ws);
  }
  bool Until(const std::function<bool()>& ok, DoorProcess* door = nullptr, int ms = 8000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Pump(20);
      if (door) door->Pump(0);
      if (ok()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
    }
  }
  void Pump(int ms) {
    proc_.Pump(ms);
    term.Feed(std::string_view(proc_.received).substr(fed_));
    fed_ = proc_.received.size();
  }
  bool RowHas(int row, std::string_view text) const { return term.Row(row).find(text) != std::string::npos; }
  bool Shows(std::string_view text) const {
    for (int r = 1; r <= rows_; ++r)
      if (RowHas(r, text)) return true;
    return false;
  }
  bool StatusGrey(int row) const {
    for (int c : {1, 2, 40, 80})
      if (term.Bg(c, row) != 7) return false;
    return true;
  }
  void Types(std::string_view keys) { proc_.Type(keys); }
  // The terminal changes its size, as a sysop's window does (SIGWINCH).
  void Resize(int rows, int cols) {
    Pump(0);  // what was drawn for the old size
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ::ioctl(proc_.fd(), TIOCSWINSZ, &ws);
    term.Resize(rows, cols);
    rows_ = rows;
  }
  int Wait() {
    int code = proc_.Wait();
    Pump(0);
    return code;
  }
  termios Modes() const {
    termios t{};
    ::tcgetattr(proc_.PtySlave(), &t);
    return t;
  }
  const std::string& Printed() const { return proc_.received; }
  TermView term;

 private:
  int rows_;
  DoorProcess proc_;
  size_t fed_ = 0;
};

termios CookedModes() {
  termios t{};
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | CLOCAL | B38400;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  t.c_cc[VINTR] = 3;
  t.c_cc[VEOF] = 4;
  t.c_cc[VMIN] = 1;
  return t;
}

TEST_F(Watch, ListsTheLiveSessionsOfADirectory) {
  EXPECT_NE(Run({}, board.path()).find("No sessions running"), std::string::npos);
  auto door = DoorAtMenu();
  TempDir elsewhere;
  struct Case { const char* what; std::vector<std::string> args; std::string cwd; };
  for (const Case& c : {Case{"in the door's directory", {}, board.path()},
                        Case{"with -d from elsewhere", {"-d", board.path()}, elsewhere.path()}}) {
    int code = -1;
    std::string out = Run(c.args, c.cwd, &code);
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_NE(out.find("Node  Caller"), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find("   1  John Smith"), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find("Toronto"), std::string::npos) << c.what;
    EXPECT_NE(out.find("at the menu"), std::string::npos) << c.what << "\n" << out;
  }
  // What the caller does shows in the listing.
  door->Type("1");
  ASSERT_TRUE(door->WaitFor("Sorry No"));
  EXPECT_NE(Run({}, board.path()).find("reading the last message"), std::string::npos);
  door->Type("\rQ");
  EXPECT_EQ(door->Wait(), 0);
  int code = -1;
  EXPECT_NE(Run({"7"}, board.path(), &code).find("no session is running on node 7"), std::string::npos);
  EXPECT_EQ(code, 1);
  EXPECT_EQ((Run({"x"}, board.path(), &code), code), 2);
}

// The listing's columns line up by the characters a UTF-8 terminal shows
// ("Zürich" is six, in seven bytes), and a node past 99 is listed as itself.
TEST_F(Watch, ListingColumnsCountCharactersAndNodesPast99Show) {
  testing_support::DropFile zurich;
  zurich.city = "Z\x81RICH";
  testing_support::WriteBoard(board, zurich);
  auto first = DoorAtMenu();
  board.Write("DOOR32.SYS", "2\r\n3\r\n38400\r\nBoard\r\n1\r\nAnna Lee\r\nanna\r\n10\r\n33\r\n1\r\n123\r\n");
  auto env = kDoorEnv;
  env["DOS_DRIVE_C"] = board.path();
  DoorProcess second(PIRAX_BIN, board.path(), {"-D", "DOOR32.SYS"}, env);
  ASSERT_TRUE(second.WaitFor("Continue :"));
  EXPECT_TRUE(board.Exists("pirax-node123.sock"));
  DoorProcess w(PIRAX_BIN, board.path(), {"--watch"}, {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}},
                DoorProcess::Link::Pty, {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
  EXPECT_EQ(w.Wait(), 0);
  // Where a text begins on its row, in characters.
  auto column = [](const std::string& out, const std::string& rowStart, const std::string& text) -> long {
    size_t row = out.find(rowStart);
    if (row == std::string::npos) return -1;
    size_t at = out.find(text, row);
    if (at == std::string::npos) return -2;
    long chars = 0;
    for (size_t i = row; i < at; ++i) chars += (static_cast<unsigned char>(out[i]) & 0xC0) != 0x80;
    return chars;
  };
  // Whether a number starts at that character column of the row (the
  // minutes left move while a loaded machine runs the test, the column not).
  auto numberAt = [](const std::string& out, const std::string& rowStart, long col) {
    size_t i = out.find(rowStart);
    if (i == std::string::npos) return false;
    for (long chars = 0; i < out.size() && out[i] != '\n'; ++i) {
      if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
      if (chars++ == col) return out[i] >= '0' && out[i] <= '9' && out[i - 1] == ' ';
    }
    return false;
  };
  const std::string& out = w.received;
  const long left = column(out, "Node  Caller", "Left");
  EXPECT_GT(left, 0) << out;
  EXPECT_EQ(column(out, "   1  John Smith", "Z\xc3\xbcrich"), 32) << out;
  EXPECT_TRUE(numberAt(out, "   1  John Smith", left)) << out;
  EXPECT_TRUE(numberAt(out, " 123  Anna Lee", left)) << out;
  EXPECT_EQ(Run({"123"}, board.path()).find("pirax: --watch does not take"), std::string::npos);
  first->Type("Q");
  second.Type("\rQ");
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
}

TEST_F(Watch, AttachedWatcherIsTheNodesScreenAndKeyboard) {
  auto door = DoorAtMenu();
  const termios modes = CookedModes();
  Watcher w(board.path(), modes);
  // The mirror with the status rows, black on light grey, as the console draws them.
  ASSERT_TRUE(w.Until([&] { return w.Shows("Make a Choice Now") && w.RowHas(24, " John Smith of Toronto at 300 Bps"); },
                      door.get()))
      << w.term.Row(24);
  EXPECT_TRUE(w.StatusGrey(24));
  EXPECT_TRUE(w.StatusGrey(25));
  EXPECT_TRUE(w.RowHas(25, "Security: 100"));

  w.Types("\x1b[15~");  // F5: an empty page
  ASSERT_TRUE(w.Until([&] { return w.term.Row(24) == std::string(80, ' ') && w.StatusGrey(24); })) << w.term.Row(24);
  w.Types("\x1b" "d");  // Alt-D, then F3: snoop is off
  w.Types("\x1bOR");
  ASSERT_TRUE(w.Until([&] { return w.RowHas(25, "[Snoop OFF]"); })) << w.term.Row(25);
  w.Types("\x1b" "d");
  w.Types("\x1bOP");  // snoop on again, F1
  ASSERT_TRUE(w.Until([&] { return w.RowHas(24, "John Smith of Toronto"); }));

  // An ordinary key is the sysop typing at the node's keyboard: the session takes it.
  size_t before = door->received.size();
  w.Types("1");
  ASSERT_TRUE(door->WaitFor("Sorry No", 10000, before));
  ASSERT_TRUE(w.Until([&] { return w.Shows("Sorry No"); }, door.get()));
  // The sysop's keys never went to the caller as text: nothing of F5 or Alt-D arrived.
  EXPECT_EQ(door->received.find("[15~"), std::string::npos);

  // Ctrl-] leaves: the session goes on, the terminal has its modes and screen back.
  w.Types("\x1d");
  EXPECT_EQ(w.Wait(), 0);
  EXPECT_NE(w.Printed().find("detached from node 1"), std::string::npos);
  termios after = w.Modes();
  EXPECT_EQ(after.c_lflag, modes.c_lflag);
  EXPECT_EQ(after.c_iflag, modes.c_iflag);
  EXPECT_EQ(after.c_oflag, modes.c_oflag);
  EXPECT_FALSE(w.Shows("Make a Choice Now")) << "the alternate screen was left";
  EXPECT_TRUE(door->Alive());
  door->Type("\r");
  ASSERT_TRUE(door->WaitFor("Make a Choice Now", 10000, before + 10));
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
  EXPECT_FALSE(board.Exists("pirax-node01.sock"));
}

// A terminal size and the row the status rows start on there.
struct Size { int rows, cols, statusRow; };

// The door at its menu mirrored on w's terminal of that size: the status
// rows where the door's own console puts them, the session above.
void ExpectMirrorLaidOn(Watcher& w, DoorProcess& door, const Size& size) {
  ASSERT_TRUE(w.Until([&] { return w.RowHas(size.statusRow, "John Smith of Toronto"); }, &door))
      << size.rows << " rows: " << w.term.Row(size.statusRow);
  EXPECT_TRUE(w.RowHas(size.statusRow + 1, "Security: 100")) << size.rows << " rows";
  EXPECT_TRUE(w.Shows("Make a Choice Now")) << size.rows << " rows";
}

// The watcher's terminal is drawn on as the door's own console would be.
TEST_F(Watch, WatchersOfAnySizeSeeTheStatusRows) {
  auto door = DoorAtMenu();
  const termios modes = CookedModes();
  for (const Size& c : {Size{24, 80, 23}, Size{30, 100, 24}}) {
    Watcher w(board.path(), modes, c.rows, c.cols);
    ExpectMirrorLaidOn(w, *door, c);
    w.Types("\x1d");
    EXPECT_EQ(w.Wait(), 0);
  }
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

// A window made larger or smaller while attached: the mirror is laid on the
// new size at once, with the door's screen as it was.
TEST_F(Watch, WatcherFollowsItsTerminalsNewSize) {
  auto door = DoorAtMenu();
  const termios modes = CookedModes();
  Watcher w(board.path(), modes, 24, 80);
  ExpectMirrorLaidOn(w, *door, {24, 80, 23});
  for (const Size& c : {Size{30, 100, 24}, Size{24, 80, 23}}) {
    w.Resize(c.rows, c.cols);
    ExpectMirrorLaidOn(w, *door, c);
  }
  w.Types("\x1d");
  EXPECT_EQ(w.Wait(), 0);
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

TEST_F(Watch, WatcherThatStopsReadingNeverHoldsTheCaller) {
  auto door = DoorAtMenu();
  RawWatcher stuck(SocketPath());
  ASSERT_TRUE(stuck.connected());
  stuck.Message(watch::kWatchAttach, watch::EncodeAttach());
  // A second watcher that reads goes on seeing the screen meanwhile.
  const termios modes = CookedModes();
  Watcher w(board.path(), modes);
  ASSERT_TRUE(w.Until([&] { return w.Shows("Make a Choice Now"); }, door.get()));

  // Screen after screen, far more frames than a socket holds: a door that
  // waited for the stuck watcher would stop answering its caller.
  for (int round = 0; round < 150; ++round) {
    size_t from = door->received.size();
    door->Type("1");
    ASSERT_TRUE(door->WaitFor("Continue :", 10000, from)) << "round " << round;
    from = door->received.size();
    door->Type("\r");
    ASSERT_TRUE(door->WaitFor("Make a Choice Now", 10000, from)) << "round " << round;
  }
  size_t from = door->received.size();
  door->Type("1");
  ASSERT_TRUE(door->WaitFor("Continue :", 10000, from));
  ASSERT_TRUE(w.Until([&] { return w.Shows("Sorry No"); }, door.get()));
  door->Type("\rQ");
  EXPECT_EQ(door->Wait(), 0);
  EXPECT_EQ(w.Wait(), 0);
  EXPECT_NE(w.Printed().find("the session on node 1 has ended"), std::string::npos);

  // What the stuck watcher gets when it reads again: whole messages only.
  while (stuck.Read(200)) {
  }
  std::string rest = stuck.got;
  bool tooLong = false;
  int frames = 0;
  while (auto m = watch::TakeWatchMessage(rest, 8192, tooLong)) {
    ASSERT_TRUE(m->type == watch::kWatchHello || m->type == watch::kWatchFrame) << int(m->type);
    if (m->type == watch::kWatchFrame) {
      ++frames;
      EXPECT_EQ(m->payload.size(), 4u + 80 * 25 * 2);
    }
  }
  EXPECT_FALSE(tooLong);
  EXPECT_TRUE(rest.empty()) << rest.size() << " bytes of a torn message";
  EXPECT_GE(frames, 1);
}

TEST_F(Watch, GarbageOrAVanishingWatcherChangesNothing) {
  auto door = DoorAtMenu();
  std::string cut;
  watch::AppendWatchMessage(cut, watch::kWatchKeys, "Q");
  cut.pop_back();
  struct Case {
    const char* what;
    std::function<void(RawWatcher&)> act;
    bool dropped;  // the door closes it
  };
  const Case cases[] = {
      {"random bytes", [](RawWatcher& r) { r.Send(std::string("\x13\x37QQ\r\n\xff\x00garbageQ", 17)); }, true},
      {"keys before the watch request", [](RawWatcher& r) { r.Message(watch::kWatchKeys, "Q"); }, true},
      {"a watch request of another version",
       [](RawWatcher& r) {
         r.Message(watch::kWatchAttach, std::string(watch::kWatchMagic) + "\x02");
         r.Message(watch::kWatchKeys, "Q");
       },
       true},
      {"a message longer than any watcher's",
       [](RawWatcher& r) {
         r.Message(watch::kWatchAttach, watch::EncodeAttach());
         r.Message(watch::kWatchKeys, std::string(300, 'Q'));
       },
       true},
      {"a two-code key cut in half",
       [](RawWatcher& r) {
         r.Message(watch::kWatchAttach, watch::EncodeAttach());
         r.Message(watch::kWatchKeys, std::string("Q\0", 2));
       },
       true},
      {"an unknown message after the request",
       [](RawWatcher& r) {
         r.Message(watch::kWatchAttach, watch::EncodeAttach());
         r.Message('X', "Q");
       },
       true},
      {"vanishing in the middle of a keys message",
       [&cut](RawWatcher& r) {
         r.Message(watch::kWatchAttach, watch::EncodeAttach());
         r.Send(cut);
         r.Close();
       },
       false},
  };
  for (const Case& c : cases) {
    RawWatcher r(SocketPath());
    ASSERT_TRUE(r.connected()) << c.what;
    size_t before = door->received.size();
    c.act(r);
    if (c.dropped) {
      EXPECT_TRUE(r.DroppedWithin(5000)) << c.what;
    }
    door->Pump(300);
    EXPECT_EQ(door->received.size(), before) << c.what << ": the session answered "
                                             << door->received.substr(before);
    EXPECT_TRUE(door->Alive()) << c.what;
  }
  // The session is where it was and answers its caller.
  door->Type("1");
  ASSERT_TRUE(door->WaitFor("Sorry No"));
  door->Type("\rQ");
  EXPECT_EQ(door->Wait(), 0);
}

// A watcher whose door sends what no door of this version sends (a frame
// of another size, a message longer than any door's) leaves at once with
// its terminal back, rather than drawing it or waiting on.
TEST_F(Watch, WatcherLeavesADoorItCannotRead) {
  struct Case {
    const char* what;
    std::string message;
  };
  std::string wrongFrame, tooLong;
  watch::AppendWatchMessage(wrongFrame, watch::kWatchFrame, std::string(40, 'x'));
  watch::AppendWatchMessage(tooLong, watch::kWatchFrame, std::string(9000, 'x'));
  for (const Case& c : {Case{"a frame of another size", wrongFrame}, Case{"a message too long", tooLong}}) {
    // The door's side of the socket, played here.
    std::filesystem::remove(SocketPath());
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketPath().c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::thread door([&] {
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      std::string hello;
      watch::AppendWatchMessage(hello, watch::kWatchHello,
                                watch::EncodeHello(watch::WatchFacts{1, 30, "John Smith", "Toronto", "at the menu"}));
      (void)::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
      char request[64];
      (void)::recv(fd, request, sizeof request, 0);  // the watch request
      (void)::send(fd, c.message.data(), c.message.size(), MSG_NOSIGNAL);
      ::recv(fd, request, sizeof request, 0);  // until the watcher goes
      ::close(fd);
    });
    int code = 0;
    std::string printed = Run({"1"}, board.path(), &code);
    door.join();
    ::close(listener);
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_NE(printed.find("pirax: node 1's door sent what this pirax cannot read"), std::string::npos)
        << c.what << ": " << printed;
  }
}

// A socket file nobody listens on, as a killed door leaves it.
void LeaveStaleSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

// The caller's name and city come from the board's drop file: in any
// locale the listing prints no control byte of theirs (an OSC title, a bell).
TEST_F(Watch, ListingMakesTheDropFilesControlBytesHarmlessInEveryLocale) {
  testing_support::DropFile drop;
  drop.first = "EVIL\x1b]0;owned\x07";
  drop.city = "TOWN\x1b[5m";
  testing_support::WriteBoard(board, drop);
  auto door = DoorAtMenu();
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    std::string out = Run({}, board.path(), nullptr, {{"TERM", "xterm"}, {"LC_ALL", locale}});
    EXPECT_NE(out.find("   1  "), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
  }
  EXPECT_NE(Run({}, board.path(), nullptr, {{"TERM", "xterm"}, {"LC_ALL", "C"}}).find("?]0;"), std::string::npos);
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

TEST_F(Watch, StaleSocketIsReplacedAndALiveOneIsNeverTaken) {
  LeaveStaleSocket(SocketPath());
  board.Write("pirax-node01.lock", "");
  EXPECT_FALSE(RawWatcher(SocketPath()).connected());
  EXPECT_NE(Run({}, board.path()).find("No sessions running"), std::string::npos);

  auto first = DoorAtMenu();
  first->Type("1");  // the first door's caller is reading
  ASSERT_TRUE(first->WaitFor("Sorry No"));
  EXPECT_TRUE(RawWatcher(SocketPath()).connected());

  // A second door on the same node leaves the live door's socket alone.
  auto second = StartDoor(board.path());
  ASSERT_TRUE(second->WaitFor("Continue :"));
  second->Pump(300);
  std::string listing = Run({}, board.path());
  EXPECT_NE(listing.find("reading the last message"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("starting"), std::string::npos) << listing;
  second->Type("\rQ");
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(board.Exists("pirax-node01.sock")) << "the second door removed the first door's socket";
  // Invisible to pirax --watch, and the sysop is told so in the error log.
  EXPECT_NE(board.Read("pira_ERR.LOG").find("Watch not offered: node 1 is offered by another running door"),
            std::string::npos);
  EXPECT_NE(Run({}, board.path()).find("reading the last message"), std::string::npos);

  // A killed door leaves its files; they count as stale and the next door takes over.
  ::kill(first->pid(), SIGKILL);
  first->Wait();
  EXPECT_TRUE(board.Exists("pirax-node01.sock"));
  EXPECT_NE(Run({}, board.path()).find("No sessions running"), std::string::npos);
  auto third = DoorAtMenu();
  EXPECT_NE(Run({}, board.path()).find("at the menu"), std::string::npos);
  third->Type("Q");
  EXPECT_EQ(third->Wait(), 0);
}

TEST_F(Watch, SocketIsGoneAfterEveryWayOut) {
  struct Case {
    const char* what;
    std::function<void(DoorProcess&)> end;
    int code;
  };
  const Case cases[] = {
      {"quit", [](DoorProcess& d) { d.Type("Q"); }, 0},
      {"log-off", [](DoorProcess& d) { d.Type("3"); }, 99},
      {"carrier lost", [](DoorProcess& d) { d.HangUp(); }, 1},
      {"SIGTERM", [](DoorProcess& d) { ::kill(d.pid(), SIGTERM); }, 1},
      {"SIGHUP", [](DoorProcess& d) { ::kill(d.pid(), SIGHUP); }, 1},
      {"SIGQUIT", [](DoorProcess& d) { ::kill(d.pid(), SIGQUIT); }, 1},
  };
  for (const Case& c : cases) {
    auto door = DoorAtMenu();
    ASSERT_TRUE(board.Exists("pirax-node01.sock")) << c.what;
    RawWatcher watching(SocketPath());
    watching.Message(watch::kWatchAttach, watch::EncodeAttach());
    c.end(*door);
    EXPECT_EQ(door->Wait(), c.code) << c.what;
    EXPECT_FALSE(board.Exists("pirax-node01.sock")) << c.what;
    EXPECT_FALSE(board.Exists("pirax-node01.lock")) << c.what;
    EXPECT_TRUE(watching.DroppedWithin(5000)) << c.what;
  }
  // PIRAX_WATCH=off: nothing is offered.
  auto env = kDoorEnv;
  env["DOS_DRIVE_C"] = board.path();
  env["PIRAX_WATCH"] = "off";
  DoorProcess quiet(PIRAX_BIN, board.path(), {}, env);
  ASSERT_TRUE(quiet.WaitFor("Continue :"));
  EXPECT_FALSE(board.Exists("pirax-node01.sock"));
  quiet.Type("\rQ");
  EXPECT_EQ(quiet.Wait(), 0);
}

TEST_F(Watch, SocketIsForTheDoorsUserOnly) {
  mode_t old = ::umask(0);
  auto door = DoorAtMenu();
  ::umask(old);
  struct stat st{};
  ASSERT_EQ(::stat(SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 007, 0u) << std::oct << st.st_mode;
  door->Type("Q");
  EXPECT_EQ(door->Wait(), 0);
}

}  // namespace

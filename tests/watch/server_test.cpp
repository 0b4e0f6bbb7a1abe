// The watch server in-process: a door's console and keyboard with the
// watchers added, and a raw client on the socket. Each test runs in a
// directory of its own (the server offers its socket in the working
// directory, as the door does).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/screen/writer.h"
#include "platform/watch/server.h"
#include "tests/support/scripted_keyboard.h"

namespace {

using namespace screen;
using namespace watch;

class WatchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pirax-watch-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    char cwd[PATH_MAX];
    old_ = ::getcwd(cwd, sizeof cwd);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    offer_ = {"t-node", [this] { return facts_; }};
    server_ = std::make_shared<WatchServer>(
        [this] { return &offer_; }, nullptr, [this](std::string_view why) { trouble_.emplace_back(why); },
        [this] { return nowMs_; });
    console_ = WithWatchers(MakeNullConsole(), server_);
    auto kb = std::make_unique<ScriptedKeyboard>();
    terminalKeys_ = kb.get();
    keyboard_ = WithWatchKeys(std::move(kb), server_);
  }
  void TearDown() override {
    keyboard_.reset();
    console_.reset();
    server_.reset();
    (void)::chdir(old_.c_str());
    std::filesystem::remove_all(dir_);
  }
  int Connect() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/t-node03.sock", dir_.c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }
  static void Send(int fd, uint8_t type, std::string_view payload) {
    std::string m;
    AppendWatchMessage(m, type, payload);
    ASSERT_EQ(::send(fd, m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
  }
  // The messages waiting on fd, by type.
  static std::vector<uint8_t> Received(int fd, std::string& buf) {
    char chunk[65536];
    ssize_t n;
    while ((n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) buf.append(chunk, static_cast<size_t>(n));
    std::vector<uint8_t> types;
    bool tooLong = false;
    while (auto m = TakeWatchMessage(buf, 8192, tooLong)) types.push_back(m->type);
    return types;
  }
  void Render() { console_->Render(screen_, true); }

  // Whether the door has closed fd (its end read), without waiting.
  static bool ClosedByDoor(int fd) {
    char chunk[65536];
    for (;;) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;  // a reset: closed with our bytes unread
    }
  }

  std::string dir_, old_;
  int64_t nowMs_ = 0;
  std::vector<std::string> trouble_;
  WatchFacts facts_{3, 45, "John Smith", "Toronto", "at the menu"};
  WatchOffer offer_;
  std::shared_ptr<WatchServer> server_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Keyboard> keyboard_;
  ScriptedKeyboard* terminalKeys_ = nullptr;
  TextScreen screen_;
};

TEST_F(WatchServerTest, OfferedOnlyOnceTheSessionIsKnown) {
  Render();
  EXPECT_FALSE(std::filesystem::exists("t-node03.sock")) << "before AllowAttach";
  console_->AllowAttach(false);
  facts_.node = 0;
  Render();
  EXPECT_FALSE(std::filesystem::exists("t-node03.sock")) << "before the node is known";
  facts_.node = 3;
  Render();
  EXPECT_TRUE(std::filesystem::exists("t-node03.sock"));
  EXPECT_TRUE(std::filesystem::exists("t-node03.lock"));
  console_->Close(screen_);
  EXPECT_FALSE(std::filesystem::exists("t-node03.sock"));
  EXPECT_FALSE(std::filesystem::exists("t-node03.lock"));
}

TEST_F(WatchServerTest, VisibleWhileAWatcherIsAttachedAndFramesOnlyForChanges) {
  console_->AllowAttach(false);
  Render();
  int fd = Connect();
  Render();
  std::string buf;
  EXPECT_EQ(Received(fd, buf), std::vector<uint8_t>{kWatchHello});
  EXPECT_FALSE(console_->Visible()) << "a listing only says hello";

  Send(fd, kWatchAttach, EncodeAttach());
  Render();
  EXPECT_TRUE(console_->Visible());
  EXPECT_EQ(Received(fd, buf), std::vector<uint8_t>{kWatchFrame});
  Render();
  EXPECT_TRUE(Received(fd, buf).empty()) << "nothing changed, nothing sent";
  ScreenWriter(screen_).WriteAt(1, 1, 0x07, "x");
  facts_.minutesLeft = 44;
  Render();
  EXPECT_EQ(Received(fd, buf), (std::vector<uint8_t>{kWatchHello, kWatchFrame}));

  ::close(fd);
  Render();
  EXPECT_FALSE(console_->Visible());
}

TEST_F(WatchServerTest, WatchersKeysJoinTheTerminalsWithTwoCodeKeysWhole) {
  console_->AllowAttach(false);
  Render();
  int fd = Connect();
  Send(fd, kWatchAttach, EncodeAttach());
  Send(fd, kWatchKeys, std::string("\0\x3d" "b", 3));
  Render();
  std::vector<uint8_t> codes;
  ASSERT_TRUE(keyboard_->KeyWaiting());
  codes.push_back(keyboard_->ReadCode());  // the first code of the watcher's F3
  terminalKeys_->Press(kScanF1);            // the terminal's F1 comes in between
  while (keyboard_->KeyWaiting()) codes.push_back(keyboard_->ReadCode());
  EXPECT_EQ(codes, (std::vector<uint8_t>{0, kScanF3, 0, kScanF1, 'b'}));
  ::close(fd);
}

TEST_F(WatchServerTest, SecondServerOnTheNodeLeavesTheFirstAlone) {
  console_->AllowAttach(false);
  Render();
  WatchOffer other{"t-node", [] { return WatchFacts{3, 1, "Second", "", "starting"}; }};
  auto second = std::make_shared<WatchServer>([&other] { return &other; }, nullptr);
  second->Allow();
  second->Render(screen_, true);
  second.reset();
  ASSERT_TRUE(std::filesystem::exists("t-node03.sock")) << "the second server removed the first's socket";
  // Whoever connects reaches the first server: its caller.
  int fd = Connect();
  Render();
  char chunk[512];
  ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  ASSERT_GT(n, 3);
  std::string raw(chunk, static_cast<size_t>(n));
  bool tooLong = false;
  auto m = TakeWatchMessage(raw, 8192, tooLong);
  ASSERT_TRUE(m);
  auto hello = DecodeHello(m->payload);
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->caller, "John Smith");
  ::close(fd);
}

// Connections that never ask to watch hold no place: a ninth pushes out
// the oldest silent one, the rest go after 2 s, and only attached watchers
// count against the limit of eight.
TEST_F(WatchServerTest, SilentConnectionsNeverShutTheSysopOut) {
  console_->AllowAttach(false);
  Render();
  std::vector<int> silent;
  for (int i = 0; i < WatchServer::kMaxWatchers; ++i) {
    silent.push_back(Connect());
    nowMs_ += 10;
    Render();
  }
  int sysop = Connect();
  Send(sysop, kWatchAttach, EncodeAttach());
  Render();
  EXPECT_TRUE(console_->Visible()) << "the sysop's watcher was turned away";
  EXPECT_TRUE(ClosedByDoor(silent[0])) << "the oldest silent connection stays";
  for (size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(ClosedByDoor(silent[i])) << i;
  nowMs_ += WatchServer::kHelloMs + 1;
  Render();
  for (size_t i = 1; i < silent.size(); ++i) EXPECT_TRUE(ClosedByDoor(silent[i])) << i;
  EXPECT_FALSE(ClosedByDoor(sysop));
  EXPECT_TRUE(console_->Visible());

  // Eight attached watchers fill the places; a ninth is turned away.
  std::vector<int> watchers{sysop};
  for (int i = 1; i < WatchServer::kMaxWatchers; ++i) {
    watchers.push_back(Connect());
    Send(watchers.back(), kWatchAttach, EncodeAttach());
    Render();
  }
  int ninth = Connect();
  Send(ninth, kWatchAttach, EncodeAttach());
  Render();
  EXPECT_TRUE(ClosedByDoor(ninth));
  for (int fd : watchers) EXPECT_FALSE(ClosedByDoor(fd));
  for (int fd : silent) ::close(fd);
  for (int fd : watchers) ::close(fd);
  ::close(ninth);
}

// The directory is shared with other accounts: a socket name that is no
// socket and a lock name that is a link or a FIFO are left as they are,
// nothing is offered, and the reason is told once; the victim of a planted
// link is not touched.
TEST_F(WatchServerTest, OddFilesUnderTheNamesAreLeftAloneAndTold) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* name;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a regular file named like the socket",
       [] { std::ofstream("t-node03.sock") << "keep"; }, "t-node03.sock", fs::file_type::regular},
      {"a FIFO named like the lock", [] { ASSERT_EQ(::mkfifo("t-node03.lock", 0600), 0); }, "t-node03.lock",
       fs::file_type::fifo},
      {"a link named like the lock",
       [] {
         std::ofstream("victim") << "keep";
         fs::create_symlink("victim", "t-node03.lock");
       },
       "t-node03.lock", fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    trouble_.clear();
    c.plant();
    auto server = std::make_shared<WatchServer>(
        [this] { return &offer_; }, nullptr, [this](std::string_view why) { trouble_.emplace_back(why); });
    server->Allow();
    server->Render(screen_, true);
    server->Render(screen_, true);
    EXPECT_EQ(fs::symlink_status(c.name).type(), c.type);
    EXPECT_FALSE(fs::is_socket(fs::symlink_status("t-node03.sock")));
    ASSERT_EQ(trouble_.size(), 1u);
    EXPECT_NE(trouble_[0].find(c.name), std::string::npos) << trouble_[0];
    server->Close(screen_);
    server.reset();
    EXPECT_EQ(fs::symlink_status(c.name).type(), c.type) << "removed at the end";
    if (fs::exists("victim")) {
      std::ifstream in("victim");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "keep");
    }
    if (c.type == fs::file_type::regular) {
      std::ifstream in(c.name);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "keep");
    }
  }
}

}  // namespace

// ENiGMA's socket mode: the board listens for the door and passes its port,
// the node and the drop file's path as the door's arguments. The README's
// two-line wrapper turns them into FOSSIL_COM1=tcp:127.0.0.1:PORT and -D;
// this runs that very line, with all three and with the port alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/boards/board_run.h"

namespace {

using boards_test::BoardRun;
using testing_support::DoorProcess;

// The wrapper's command line from the README, pointed at the built door.
std::string ReadmeWrapperLine() {
  std::ifstream in(std::string(PIRAX_SOURCE_DIR) + "/README.md");
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("/usr/local/bin/pirax");
    if (line.rfind("FOSSIL_COM1=tcp:127.0.0.1:", 0) == 0 && at != std::string::npos)
      return line.replace(at, std::string("/usr/local/bin/pirax").size(), PIRAX_BIN);
  }
  return "";
}

// Reads from fd until text has come; false after the bound.
bool ReadUntil(int fd, std::string& got, const std::string& text) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return got.find(text) != std::string::npos;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

TEST_F(BoardRun, EnigmaSocketModeThroughTheReadmeWrapper) {
  std::string command = ReadmeWrapperLine();
  ASSERT_FALSE(command.empty()) << "README has no FOSSIL_COM1=tcp:127.0.0.1:$1 wrapper line";
  board.Write("pirax-socket.sh", "#!/bin/sh\n" + command + "\n");
  ::chmod((board / "pirax-socket.sh").c_str(), 0755);
  // ENiGMA's own name and place for node 2's drop file.
  board.Write("drop/node2/DORINFO2.DEF", testing_support::DropFile{}.Text());
  board.Write("PIRAX02.CFG", testing_support::EncodeConfig(cfg));

  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "port, node and drop file" : "port alone");
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string port = std::to_string(ntohs(addr.sin_port));
    std::vector<std::string> args = {port};
    if (named) args = {port, "2", board / "drop/node2/DORINFO2.DEF"};
    if (named) std::filesystem::rename(board / "DORINFO1.DEF", board / "DORINFO1.OLD");

    DoorProcess d(board / "pirax-socket.sh", board.path(), args,
                  {{"DOS_CONSOLE", "none"}, {"DOS_DRIVE_C", board.path()}, {"KX_DEBUG", "\x01unset"}},
                  DoorProcess::Link::None);
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the door never connected";
    int caller = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(caller, 0);
    std::string got;
    EXPECT_TRUE(ReadUntil(caller, got, "Press < Enter > to Continue :"));
    ASSERT_EQ(::write(caller, "\r", 1), 1);
    EXPECT_TRUE(ReadUntil(caller, got, "Make a Choice Now :"));
    ASSERT_EQ(::write(caller, "Q", 1), 1);
    EXPECT_EQ(d.Wait(), 0);
    ::close(caller);
    ::close(listener);
    if (named) std::filesystem::rename(board / "DORINFO1.OLD", board / "DORINFO1.DEF");
  }
}

}  // namespace

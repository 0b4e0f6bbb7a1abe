// The tcp link: the door connects to a socket server the board opened for it
// (tcp:HOST:PORT; HOST a name, an IPv4 address or an IPv6 address in [ ]).
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fossil/link_fd.h"

namespace fossil {

namespace {

constexpr int kConnectTimeoutMs = 10000;  // a board's server answers at once or not at all

// Splits HOST:PORT; false when either part is missing or the port is no port.
bool SplitHostPort(const std::string& target, std::string& host, std::string& port) {
  size_t colon;
  if (!target.empty() && target.front() == '[') {
    size_t close = target.find(']');
    if (close == std::string::npos || close + 1 >= target.size() || target[close + 1] != ':') return false;
    host = target.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = target.rfind(':');
    if (colon == std::string::npos) return false;
    host = target.substr(0, colon);
    if (host.find(':') != std::string::npos) return false;  // a bare IPv6 address needs [ ]
  }
  port = target.substr(colon + 1);
  long number = 0;
  return !host.empty() && ParseDecimal(port, 65535, number) && number > 0;
}

// Connects one address; gives the socket or -1 with errno set.
int ConnectTo(const addrinfo& a) {
  int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    int err = errno;
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int r;
      do r = ::poll(&p, 1, kConnectTimeoutMs);
      while (r < 0 && errno == EINTR);
      socklen_t len = sizeof err;
      if (r == 0) err = ETIMEDOUT;
      else if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    if (err != 0) {
      ::close(fd);
      errno = err;
      return -1;
    }
  }
  return fd;
}

}  // namespace

std::unique_ptr<Link> OpenTcpLink(const std::string& target, std::string& why) {
  std::string host, port;
  if (!SplitHostPort(target, host, port)) {
    why = "\"" + target + "\" is not HOST:PORT";
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0) {
    why = host + ": " + ::gai_strerror(rc);
    return nullptr;
  }
  int fd = -1;
  int err = 0;
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = ConnectTo(*a);
    if (fd < 0) err = errno;
  }
  ::freeaddrinfo(list);
  if (fd < 0) {
    why = "cannot connect to " + target + ": " + std::strerror(err);
    return nullptr;
  }
  // The driver already sends in large chunks; small echoes must not wait for
  // an acknowledgement.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto link = std::make_unique<FdLink>(fd, fd, true, FdLink::Release::kClose);
  why = link->Start();
  if (!why.empty()) return nullptr;
  return link;
}

}  // namespace fossil

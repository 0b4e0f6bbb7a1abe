// The stdio link: the caller on the process's own standard input and output
// (the pipe, pty or socket the board started the door on).
#include <unistd.h>

#include "platform/fossil/link_fd.h"

namespace fossil {

std::unique_ptr<Link> OpenStdioLink(const std::string& /*target*/, std::string& why) {
  // At hang-up fds 0 and 1 point at /dev/null rather than close, so no file
  // opened later lands on them.
  auto link = std::make_unique<FdLink>(STDIN_FILENO, STDOUT_FILENO, false,
                                       FdLink::Release::kNullDevice);
  why = link->Start();
  if (!why.empty()) return nullptr;
  return link;
}

}  // namespace fossil

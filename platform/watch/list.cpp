// pirax --watch without a node: the table of the sessions the doors in a
// directory offer, from each door's hello.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/charset/cp437.h"
#include "platform/watch/client.h"

namespace watch {

namespace {

// The terminal's text: CP437 as UTF-8 where the locale is UTF-8 (controls
// shown as their glyphs), else plain ASCII with the rest made harmless: a
// caller's name and city come from the board's drop file.
std::string Shown(std::string_view cp437, bool utf8) {
  return utf8 ? charset::Cp437ToUtf8(cp437) : charset::Harmless(cp437, true);
}

// A column of width characters as the terminal shows them and a space: in
// UTF-8 a character is its lead byte and what continues it (every CP437
// glyph takes one place), else one byte.
std::string Column(std::string s, size_t width, bool utf8) {
  size_t chars = 0, at = 0;
  for (; at < s.size(); ++at) {
    const bool continues = utf8 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    if (continues) continue;
    if (chars == width) break;
    ++chars;
  }
  s.resize(at);
  return s + std::string(width - chars + 1, ' ');
}

// Node's row of the table; nullopt when no door listens on its socket (one
// left by a door that was killed: the next door on the node replaces it).
std::optional<std::string> Row(const Options& o, int node, bool utf8) {
  int fd = Connect(o.dir, SocketName(kDoorPrefix, node));
  if (fd < 0) return std::nullopt;
  std::string buf;
  int version = 0;
  auto facts = ReadHello(fd, buf, &version);
  ::close(fd);
  char nn[8];
  std::snprintf(nn, sizeof nn, "%4d  ", node);
  if (!facts)
    return std::string(nn) + (version > kWatchVersion
                                  ? "(a newer door: protocol version " + std::to_string(version) + ")\n"
                                  : "(not answering)\n");
  return std::string(nn) + Column(Shown(facts->caller, utf8), 25, utf8) + Column(Shown(facts->city, utf8), 20, utf8) +
         Column(std::to_string(facts->minutesLeft), 4, utf8) + " " + Shown(facts->activity, utf8) + "\n";
}

}  // namespace

int List(const Options& o, bool utf8) {
  if (::access(o.dir.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(stderr, "pirax: cannot read the directory %s: %s\n", o.dir.c_str(), std::strerror(errno));
    return 1;
  }
  std::string table;
  for (int node : SocketNodes(o.dir))
    if (auto row = Row(o, node, utf8)) table += *row;
  if (table.empty()) {
    std::printf("No sessions running in %s.\n", o.dir.c_str());
    return 0;
  }
  std::printf("Node  %s%sLeft  Doing\n%s", Column("Caller", 25, utf8).c_str(), Column("City", 20, utf8).c_str(),
              table.c_str());
  std::printf("Attach with: pirax --watch N%s\n", o.dir == "." ? "" : (" -d " + o.dir).c_str());
  return 0;
}

}  // namespace watch

// Runs a program in a pseudo-terminal of a given size, as a sysop's
// terminal emulator (libvterm) would show it, and follows a script read
// from standard input, one step a line:
//   wait TEXT        until TEXT is on the screen (10 s at most, else exit 1)
//   keys BYTES       typed at the terminal; \r \n \t \e \xHH are escapes
//   pause MS         lets the program run on
//   snap FILE [ROWS] the screen's first ROWS rows (default all) as an ANSI
//                    file: CP437 glyphs and PC colours, for an ANSI renderer
// Usage: snap COLSxROWS COMMAND [ARGS...]  (the environment is passed on)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

VTerm* gVt;
VTermScreen* gScreen;
int gMaster = -1, gCols = 80, gRows = 25;
std::map<uint32_t, uint8_t> gToCp437;

// CP437's glyphs as Unicode, for the way back from the emulator's cells.
const char32_t kHigh[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0,
};
const char32_t kLow[32] = {
    0x20, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0xB6, 0xA7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

void Pump(int ms) {
  pollfd p{gMaster, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(gMaster, buf, sizeof buf)) > 0) vterm_input_write(gVt, buf, static_cast<size_t>(n));
  size_t out = vterm_output_read(gVt, buf, sizeof buf);  // answers to the program's queries
  if (out > 0 && ::write(gMaster, buf, out) < 0) return;
}

std::string RowText(int row) {
  std::string s;
  for (int c = 0; c < gCols; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(gScreen, VTermPos{row, c}, &cell);
    uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';
    s += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return s;
}

bool Shows(const std::string& text) {
  for (int r = 0; r < gRows; ++r)
    if (RowText(r).find(text) != std::string::npos) return true;
  return false;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char e = s[++i];
    if (e == 'r') out += '\r';
    else if (e == 'n') out += '\n';
    else if (e == 't') out += '\t';
    else if (e == 'e') out += '\x1b';
    else if (e == 'x' && i + 2 < s.size()) out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)), i += 2;
    else out += e;
  }
  return out;
}

// The PC colour (0-15) a cell colour stands for; ANSI order is not the PC's.
int PcColour(VTermColor c, bool fg) {
  static const int kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return fg ? 7 : 0;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return kFromAnsi[c.indexed.idx & 7] + (c.indexed.idx & 8);
  return fg ? 7 : 0;
}

// The screen as ANSI art: each row ends with a cursor move to the next, so
// a renderer never wraps a full row into an empty one.
void Snap(const std::string& file, int rows) {
  std::string out = "\x1b[0m";
  for (int r = 0; r < rows; ++r) {
    int last = -1;
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    for (int c = 0; c < gCols; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(gScreen, VTermPos{r, c}, &cell);
      int fg = PcColour(cell.fg, true), bg = PcColour(cell.bg, false);
      if (cell.attrs.bold && fg < 8) fg += 8;
      if (cell.attrs.reverse) std::swap(fg, bg), bg &= 7;
      int attr = fg | bg << 4 | (cell.attrs.blink ? 0x80 : 0);
      if (attr != last) {
        static const int kToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        out += "\x1b[0;" + std::string(fg & 8 ? "1;" : "") + (attr & 0x80 ? "5;" : "") +
               std::to_string(30 + kToAnsi[fg & 7]) + ";" + std::to_string(40 + kToAnsi[bg & 7]) + "m";
        last = attr;
      }
      uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';
      auto it = gToCp437.find(ch);
      out += static_cast<char>(ch < 0x7F && ch >= 0x20 ? ch : it != gToCp437.end() ? it->second : '?');
    }
  }
  out += "\x1b[0m";
  std::ofstream(file, std::ios::binary) << out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::sscanf(argv[1], "%dx%d", &gCols, &gRows) != 2) {
    std::cerr << "usage: snap COLSxROWS COMMAND [ARGS...] < steps\n";
    return 2;
  }
  for (int i = 0; i < 128; ++i) gToCp437[kHigh[i]] = static_cast<uint8_t>(0x80 + i);
  for (int i = 1; i < 32; ++i) gToCp437[kLow[i]] = static_cast<uint8_t>(i);
  gToCp437[0x2302] = 0x7F;
  gVt = vterm_new(gRows, gCols);
  vterm_set_utf8(gVt, 1);
  gScreen = vterm_obtain_screen(gVt);
  vterm_screen_reset(gScreen, 1);
  winsize ws{static_cast<unsigned short>(gRows), static_cast<unsigned short>(gCols), 0, 0};
  pid_t pid = ::forkpty(&gMaster, nullptr, nullptr, &ws);
  if (pid == 0) {
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  ::fcntl(gMaster, F_SETFL, ::fcntl(gMaster, F_GETFL) | O_NONBLOCK);
  std::string line;
  int status = 0;
  while (std::getline(std::cin, line)) {
    std::string verb = line.substr(0, line.find(' ')), arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    if (verb == "wait") {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!Shows(arg) && std::chrono::steady_clock::now() < end) Pump(20);
      if (!Shows(arg)) {
        std::cerr << "snap: never saw \"" << arg << "\"\n";
        for (int r = 0; r < gRows; ++r) std::cerr << RowText(r) << "\n";
        status = 1;
        break;
      }
    } else if (verb == "keys") {
      std::string k = Unescape(arg);
      if (::write(gMaster, k.data(), k.size()) < 0) break;
      Pump(50);
    } else if (verb == "pause") {
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(arg));
      while (std::chrono::steady_clock::now() < end) Pump(20);
    } else if (verb == "snap") {
      Pump(100);
      size_t sp = arg.find(' ');
      Snap(arg.substr(0, sp), sp == std::string::npos ? gRows : std::stoi(arg.substr(sp + 1)));
    }
  }
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) Pump(20);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  vterm_free(gVt);
  return status;
}

// The built piraxcfg in a pty of a given size and TERM, its output fed to
// libvterm, so a test reads the screen a sysop's terminal would show. Every
// wait is bounded: a hung editor fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

namespace editortest {

class EditorTerminal {
 public:
  EditorTerminal(const std::string& dir, const std::string& term, int cols = 80, int rows = 25,
                 std::map<std::string, std::string> env = {}, std::vector<std::string> args = {})
      : cols_(cols), rows_(rows) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);

    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      for (int f = 3; f < 256; ++f) ::close(f);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", term.c_str(), 1);
      ::unsetenv("DOS_CONSOLE");
      for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(PIRAXCFG_BIN)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(PIRAXCFG_BIN, argv.data());
      ::_exit(127);
    }
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~EditorTerminal() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      int st;
      ::waitpid(pid_, &st, 0);
    }
    if (master_ >= 0) ::close(master_);
    vterm_free(vt_);
  }

  void Send(std::string_view keys) {
    size_t off = 0;
    while (off < keys.size() && master_ >= 0) {
      ssize_t n = ::write(master_, keys.data() + off, keys.size() - off);
      if (n > 0) off += static_cast<size_t>(n);
      else Pump(10);
    }
    Pump(0);
  }

  // A key as the terminal sends it in the modes the editor has set (an
  // arrow in keypad-transmit mode comes as ESC O B, say).
  void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { Send(KeyBytes(key, mod)); }
  std::string KeyBytes(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) {
    vterm_keyboard_key(vt_, key, mod);
    char buf[64];
    size_t n = vterm_output_read(vt_, buf, sizeof buf);
    return std::string(buf, n);
  }

  // Reads what the editor drew within ms.
  void Pump(int ms) {
    if (master_ < 0) return;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
    }
    // answers to the editor's queries (cursor position and the like)
    size_t out = vterm_output_read(vt_, buf, sizeof buf);
    if (out > 0) {
      ssize_t w = ::write(master_, buf, out);
      (void)w;
    }
  }

  // Waits until text is on the screen; false after ms (10 s: a bound against
  // hangs, not a measure of speed).
  bool WaitFor(std::string_view text, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Shows(text)) {
      if (std::chrono::steady_clock::now() >= end || Ended()) {
        Pump(50);
        return Shows(text);
      }
      Pump(20);
    }
    return true;
  }

  // Waits for the editor to end: its exit code, 128 + a signal, or -1 when
  // it did not end (it is then killed).
  int Wait(int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Ended()) {
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(pid_, &st, 0);
        exited_ = true;
        status_ = -1;
        break;
      }
      Pump(20);
    }
    Pump(50);
    return status_;
  }

  void Signal(int sig) { ::kill(pid_, sig); }
  // The sysop resizes the terminal window: the pty's size changes (the
  // editor gets SIGWINCH) and so does the emulator's.
  void Resize(int cols, int rows) {
    Pump(50);
    cols_ = cols, rows_ = rows;
    vterm_set_size(vt_, rows, cols);
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Bytes written on the emulator as if something else had drawn there.
  void Scribble(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Cursor, columns and rows from 1.
  std::pair<int, int> Cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return {p.col + 1, p.row + 1};
  }
  bool Reverse(int col, int row) const { return CellAt(col, row).attrs.reverse != 0; }
  bool Bold(int col, int row) const { return CellAt(col, row).attrs.bold != 0; }
  // The sysop's terminal goes away (the window is closed): the pty hangs up.
  void HangUp() {
    ::close(master_);
    master_ = -1;
  }

  // The text of cells (UTF-8), columns and rows from 1 as the editor counts.
  std::string Text(int col, int row, size_t length) const {
    std::string out;
    for (int c = col - 1; c < col - 1 + static_cast<int>(length) && c < cols_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, c}, &cell);
      AppendUtf8(out, cell.chars[0] ? cell.chars[0] : ' ');
    }
    return out;
  }
  std::string Row(int row) const { return Text(1, row, static_cast<size_t>(cols_)); }
  bool Shows(std::string_view text) const {
    for (int r = 1; r <= rows_; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string Screen() const {
    std::string all;
    for (int r = 1; r <= rows_; ++r) all += Row(r) + "\n";
    return all;
  }
  VTermScreenCell CellAt(int col, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  // The background a cell shows, as RGB.
  uint32_t Background(int col, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    VTermColor bg = cell.bg;
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    return (uint32_t{bg.rgb.red} << 16) | (uint32_t{bg.rgb.green} << 8) | bg.rgb.blue;
  }

 private:
  bool Ended() {
    if (exited_) return true;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      exited_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return exited_;
  }
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  int cols_, rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

}  // namespace editortest

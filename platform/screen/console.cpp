// The sysop's console: which terminal DOS_CONSOLE names, attaching to it
// when the door allows, and sending it frames without ever holding the door
// up. Frames go out through a non-blocking descriptor of our own; while the
// terminal has not taken the last frame, new frames are skipped, so a
// stalled or vanished terminal costs the door nothing. The terminal is put
// in raw mode (no echo, no line editing, no signal keys) while attached and
// put back on every way out; the console never switches to the alternate
// screen, so its last frame stays on the terminal.
#include "platform/screen/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "platform/screen/renderer.h"
#include "platform/screen/terminfo.h"

namespace screen {

namespace {

constexpr int64_t kFrameMs = 33;        // about 30 frames a second
constexpr int kMaxBellsPerFrame = 3;
constexpr int kCloseDrainMs = 2000;     // how long the last frame may take to go out

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class NullConsole final : public Console {
 public:
  void AllowAttach(bool) override {}
  void DrawAtEarlyEnd(bool) override {}
  void Render(const TextScreen&, bool) override {}
  int InputFd() const override { return -1; }
  bool Attached() const override { return false; }
  std::string Term() const override { return "dumb"; }
  void Close(const TextScreen&) override {}
  void Restore() override {}
};

enum class Kind { Stdio, Tty, Device };

class TerminalConsole final : public Console {
 public:
  TerminalConsole(Kind kind, std::string path, std::string term, bool utf8)
      : kind_(kind), path_(std::move(path)), envTerm_(std::move(term)), utf8_(utf8) {}
  ~TerminalConsole() override {
    Restore();
    CloseFds();
  }

  void AllowAttach(bool callerOnStdio) override {
    allowCalled_ = true;
    // The caller is on the process's own terminal: drawing there would put
    // the sysop's screen in front of the caller.
    allowed_ = !(callerOnStdio && kind_ != Kind::Device);
  }

  void SetFit(Fit fit, const std::string& name) override {
    fit_ = fit, fitName_ = name;
    if (renderer_) renderer_->SetFit(fit, name);
  }
  void Repaint() override {
    if (renderer_) renderer_->Invalidate();
  }
  bool TooSmall() const override { return Attached() && renderer_->TooSmall(); }
  bool Colour() const override { return renderer_ ? renderer_->Colour() : true; }
  void DrawAtEarlyEnd(bool may) override { earlyEnd_ = may; }

  void Render(const TextScreen& s, bool force) override {
    if (done_ || !allowCalled_ || !allowed_) return;
    if (!attached_ && !Attach(s)) return;
    int64_t now = NowMs();
    if (!force && now - lastFrameMs_ < kFrameMs) return;
    lastFrameMs_ = now;  // a terminal still busy with the last frame is not asked again at once
    Draw(s, force);
  }

  int InputFd() const override { return attached_ && !done_ ? inFd_ : -1; }
  bool Attached() const override { return attached_ && !done_; }
  std::string Term() const override { return ti_ ? ti_->Name() : envTerm_; }
  bool Utf8() const override { return utf8_; }

  void Close(const TextScreen& s) override {
    if (done_) return;
    if (!allowCalled_) allowed_ = earlyEnd_;  // the end of a door that never got as far
    if (!allowed_ || (!attached_ && !Attach(s))) {
      done_ = true;
      return;
    }
    Drain(kCloseDrainMs);
    LookAtSize();
    // What a whole-screen program showed last is worth more than the notice.
    if (renderer_->TooSmall()) renderer_->SetFit(Fit::kClip);
    renderer_->Frame(s, out_);
    renderer_->Leave(s, out_);
    Drain(kCloseDrainMs);
    if (out_.empty()) reset_.clear();  // Leave has sent it already
    Restore();
    CloseFds();
  }

  void Restore() override {
    // Only system calls here, no allocation: this runs on a signal's way out.
    if (!attached_ || restored_) {
      done_ = true;
      return;
    }
    restored_ = done_ = true;
    if (!reset_.empty()) {
      ssize_t r = ::write(outFd_, reset_.data(), reset_.size());
      (void)r;
    }
    if (haveModes_) ::tcsetattr(modesFd_, TCSANOW, &savedModes_);
  }

 private:
  // Opens the terminal and makes it ours; false (and no console ever) when
  // it cannot be drawn on.
  bool Attach(const TextScreen& s) {
    if (!OpenFds() || (ti_ = Terminfo::Load(envTerm_, outFd_)) == nullptr) {
      CloseFds();
      done_ = true;
      return false;
    }
    renderer_ = std::make_unique<Renderer>(*ti_, utf8_ ? Glyphs::kUtf8 : Glyphs::kCp437);
    renderer_->SetFit(fit_, fitName_);
    LookAtSize();
    if (!renderer_->Usable()) {
      CloseFds();
      done_ = true;
      return false;
    }
    reset_ = renderer_->ResetBytes();
    modesFd_ = inFd_ >= 0 ? inFd_ : outFd_;
    if (::tcgetattr(modesFd_, &savedModes_) == 0) {
      haveModes_ = true;
      termios raw = savedModes_;
      raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(modesFd_, TCSANOW, &raw);
    }
    soundedBells_ = s.Bells();  // bells rung while nothing was shown are not heard late
    attached_ = true;
    lastFrameMs_ = NowMs() - kFrameMs;
    return true;
  }

  // Our own open file description of the terminal, so that non-blocking
  // output does not leak into the shell that shares the process's one.
  bool OpenFds() {
    const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (kind_ == Kind::Stdio) {
      if (!::isatty(STDOUT_FILENO)) return false;
      const char* name = ::ttyname(STDOUT_FILENO);
      int fd = name ? ::open(name, flags) : -1;
      if (fd >= 0) {
        outFd_ = fd, ownOut_ = true;
      } else {
        outFd_ = STDOUT_FILENO, ownOut_ = false;  // shared: writes wait for room by poll
      }
      if (::isatty(STDIN_FILENO)) inFd_ = SameDevice(STDIN_FILENO, outFd_) ? outFd_ : STDIN_FILENO;
      return true;
    }
    const char* name = kind_ == Kind::Tty ? "/dev/tty" : path_.c_str();
    int fd = ::open(name, flags);
    if (fd < 0) return false;
    if (!::isatty(fd)) {
      ::close(fd);
      return false;
    }
    outFd_ = inFd_ = fd, ownOut_ = true;
    return true;
  }

  static bool SameDevice(int a, int b) {
    struct stat sa{}, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
  }

  void CloseFds() {
    if (ownOut_ && outFd_ >= 0) ::close(outFd_);
    outFd_ = inFd_ = -1;
    ownOut_ = false;
  }

  void LookAtSize() {
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0) renderer_->SetSize(ws.ws_col, ws.ws_row);
  }

  // One frame, unless the terminal has not yet taken the previous one. The
  // size is looked at every time: a terminal that is not our controlling
  // one (DOS_CONSOLE=/dev/pts/N) sends no SIGWINCH.
  void Draw(const TextScreen& s, bool force) {
    if (!Flush()) return;
    LookAtSize();
    // Bells rung since the last frame; more than a few at once are one burst.
    int bells = static_cast<int>(std::min<uint64_t>(s.Bells() - soundedBells_, kMaxBellsPerFrame));
    soundedBells_ = s.Bells();
    if (!force && bells == 0 && s.Generation() == drawnGeneration_ && drewOnce_ && renderer_->Valid()) return;
    renderer_->Frame(s, out_);
    for (int i = 0; i < bells; ++i) out_ += renderer_->Bell();
    drawnGeneration_ = s.Generation();
    drewOnce_ = true;
    Flush();
  }

  // Writes what the terminal takes now; true when nothing is left waiting.
  bool Flush() {
    while (!out_.empty() && !done_) {
      size_t chunk = out_.size();
      if (!ownOut_) {
        // A descriptor shared with others stays blocking: write only what fits.
        pollfd p{outFd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return false;
        chunk = std::min<size_t>(chunk, 512);
      }
      ssize_t n = ::write(outFd_, out_.data(), chunk);
      if (n > 0) {
        out_.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return false;
      } else {
        // The terminal is gone (hang-up, EIO): the door goes on without it.
        out_.clear();
        Restore();
        return false;
      }
    }
    return out_.empty();
  }

  // Waits up to ms for the terminal to take what is queued.
  void Drain(int ms) {
    int64_t until = NowMs() + ms;
    while (!Flush() && !done_) {
      int64_t left = until - NowMs();
      if (left <= 0) break;
      pollfd p{outFd_, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100))) < 0 && errno != EINTR) break;
    }
  }

  Kind kind_;
  std::string path_, envTerm_;
  bool utf8_;
  bool allowCalled_ = false, allowed_ = false, earlyEnd_ = true;
  bool attached_ = false, done_ = false, restored_ = false;
  int outFd_ = -1, inFd_ = -1, modesFd_ = -1;
  bool ownOut_ = false;
  termios savedModes_{};
  bool haveModes_ = false;
  std::unique_ptr<Terminfo> ti_;
  std::unique_ptr<Renderer> renderer_;
  Fit fit_ = Fit::kStatusRows;
  std::string fitName_;
  std::string reset_;  // sent by Restore; made before any signal can need it
  std::string out_;    // bytes the terminal has not taken yet
  int64_t lastFrameMs_ = 0;
  uint64_t drawnGeneration_ = 0;
  uint64_t soundedBells_ = 0;  // the screen's bell count when bells were last sounded
  bool drewOnce_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeNullConsole() { return std::make_unique<NullConsole>(); }

bool Utf8Locale(const dos::Environment& env) {
  // POSIX order: the first of these that is set and not empty is the locale.
  std::string locale;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = env.Value(var);
    if (!locale.empty()) break;
  }
  if (locale.empty()) return true;
  // language_TERRITORY.codeset@modifier
  size_t dot = locale.find('.');
  if (dot == std::string::npos) return false;  // "C", "POSIX", "en_US": not UTF-8
  std::string codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

std::unique_ptr<Console> MakeConsole(const dos::Environment& env) {
  std::string which = env.Value("DOS_CONSOLE");
  std::string term = env.Value("TERM");
  bool utf8 = Utf8Locale(env);
  if (which.empty()) which = ::isatty(STDOUT_FILENO) ? "stdio" : "none";
  if (strcasecmp(which.c_str(), "none") == 0) return MakeNullConsole();
  if (strcasecmp(which.c_str(), "stdio") == 0) return std::make_unique<TerminalConsole>(Kind::Stdio, "", term, utf8);
  if (strcasecmp(which.c_str(), "tty") == 0) return std::make_unique<TerminalConsole>(Kind::Tty, "", term, utf8);
  return std::make_unique<TerminalConsole>(Kind::Device, which, term, utf8);
}

}  // namespace screen

// The terminal's console and keyboard with the watchers added: what the
// console draws goes to the watchers too, their keys come in beside the
// terminal's.
#include "platform/watch/server.h"

namespace watch {

using screen::Console;
using screen::Fit;
using screen::Keyboard;
using screen::TextScreen;

namespace {

class WatchConsole final : public Console {
 public:
  WatchConsole(std::unique_ptr<Console> terminal, std::shared_ptr<WatchServer> server)
      : terminal_(std::move(terminal)), server_(std::move(server)) {}
  void AllowAttach(bool callerOnStdio) override {
    terminal_->AllowAttach(callerOnStdio);
    server_->Allow();
  }
  void DrawAtEarlyEnd(bool may) override { terminal_->DrawAtEarlyEnd(may); }
  void Render(const TextScreen& s, bool force) override {
    terminal_->Render(s, force);
    server_->Render(s, force);
  }
  int InputFd() const override { return terminal_->InputFd(); }
  bool Attached() const override { return terminal_->Attached(); }
  bool Visible() const override { return terminal_->Visible() || server_->Watching(); }
  std::string Term() const override { return terminal_->Term(); }
  bool Utf8() const override { return terminal_->Utf8(); }
  void SetFit(Fit fit, const std::string& name) override { terminal_->SetFit(fit, name); }
  void Repaint() override { terminal_->Repaint(); }
  bool TooSmall() const override { return terminal_->TooSmall(); }
  bool Colour() const override { return terminal_->Colour(); }
  void Close(const TextScreen& s) override {
    terminal_->Close(s);
    server_->Close(s);
  }
  void Restore() override {
    terminal_->Restore();
    server_->RemoveFiles();
  }

 private:
  std::unique_ptr<Console> terminal_;
  std::shared_ptr<WatchServer> server_;
};

class WatchKeyboard final : public Keyboard {
 public:
  WatchKeyboard(std::unique_ptr<Keyboard> terminal, std::shared_ptr<WatchServer> server)
      : terminal_(std::move(terminal)), server_(std::move(server)) {}
  bool KeyWaiting() override {
    if (second_ == Source::kTerminal) return terminal_->KeyWaiting();
    if (second_ == Source::kWatcher) return server_->KeyWaiting();
    return terminal_->KeyWaiting() || server_->KeyWaiting();
  }
  // A two-code key's second code comes from where its first came from.
  uint8_t ReadCode() override {
    Source from = second_;
    if (from == Source::kNone) {
      if (terminal_->KeyWaiting()) from = Source::kTerminal;
      else if (server_->KeyWaiting()) from = Source::kWatcher;
      else return 0;
    }
    uint8_t c = from == Source::kTerminal ? terminal_->ReadCode() : server_->ReadCode();
    second_ = (c == 0 && second_ == Source::kNone) ? from : Source::kNone;
    return c;
  }
  int PollFd() const override { return server_->PollFd(terminal_->PollFd()); }
  int64_t Deadline() const override { return terminal_->Deadline(); }
  void WaitComing() override {
    terminal_->WaitComing();
    server_->WaitComing();
  }
  void Polled(bool ready) override {
    terminal_->Polled(ready);
    server_->Polled(ready);
  }

 private:
  enum class Source { kNone, kTerminal, kWatcher };
  std::unique_ptr<Keyboard> terminal_;
  std::shared_ptr<WatchServer> server_;
  Source second_ = Source::kNone;
};

}  // namespace

std::unique_ptr<Console> WithWatchers(std::unique_ptr<Console> terminal, std::shared_ptr<WatchServer> server) {
  return std::make_unique<WatchConsole>(std::move(terminal), std::move(server));
}

std::unique_ptr<Keyboard> WithWatchKeys(std::unique_ptr<Keyboard> terminal, std::shared_ptr<WatchServer> server) {
  return std::make_unique<WatchKeyboard>(std::move(terminal), std::move(server));
}

Watched OfferToWatchers(std::unique_ptr<Console> console, std::unique_ptr<Keyboard> keyboard, Sink debug,
                        Sink trouble) {
  auto offer = std::make_shared<WatchOffer>();
  auto server = std::make_shared<WatchServer>([offer] { return offer.get(); }, std::move(debug), std::move(trouble));
  return {WithWatchers(std::move(console), server), WithWatchKeys(std::move(keyboard), server), offer};
}

}  // namespace watch

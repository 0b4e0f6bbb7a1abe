// Session I/O: what the door shows, to the caller over the serial driver and
// to the sysop's local screen, with the colour, the snoop switch and the hot
// keys that may stop it; and the caller's side of the link (carrier, input).
// Every kind of output (characters, blocks, coloured runs, a shown file's
// lines) goes out through one call, Emit, which owns the hot-key pieces, the
// sysop's copy and its bell rule, the colour and the wait for the link.
// The lowest of the runtime's parts: it knows the link, the terminal, the
// clock and the Session record, and tells the parts above it what it needs
// of them through the two narrow faces below (OutputWatch, OutputKeys).
#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/runtime/color.h"
#include "door/runtime/session.h"
#include "platform/dos/clock.h"
#include "platform/fossil/driver.h"
#include "platform/terminal.h"
#include "platform/waits.h"

namespace door {

// A text in its colour, one of the pieces of SendRun.
struct ColorText {
  Color color;
  std::string_view text;
};

using KeySet = std::bitset<256>;
KeySet MakeKeySet(std::string_view keys);

// The session watch as output sees it: every output call ticks it (the
// status redraw, the time limit, inactivity, carrier), with the time of day
// read once for the call.
class OutputWatch {
 public:
  // The time an output call's watches judge by.
  virtual dos::DateTime CallTime() = 0;
  virtual void WatchSession(const dos::DateTime& now) = 0;
  virtual void WatchSession() = 0;

 protected:
  ~OutputWatch() = default;
};

// Key input as output sees it: a key that came while output went out,
// read as the door's own key reading reads it (a hot key may stop output).
class OutputKeys {
 public:
  // remote: a character of the caller's waits. False when no key waits on
  // either side; otherwise key is the key read.
  virtual bool KeyArrived(bool remote, uint8_t& key) = 0;

 protected:
  ~OutputKeys() = default;
};

class SessionIo {
 public:
  SessionIo(const Session& session, fossil::Driver& link, Terminal& terminal, dos::Clock& clock,
            LinkWaits& waits)
      : s_(session), link_(link), term_(terminal), clock_(clock), waits_(waits) {}
  // The parts above that output ticks and reads keys through; joined once,
  // before the first output.
  void Join(OutputWatch& watch, OutputKeys& keys) {
    watch_ = &watch;
    keys_ = &keys;
  }

  // Probes and initialises the driver for the caller's port; false when no driver answers.
  bool InitFossil();

  // --- output
  void SendText(Color c, std::string_view text);
  void SendLine(Color c, std::string_view text);
  // The pieces as SendText sends them one after another (and the last as
  // SendLine sends it when lineEnd), the same bytes to the caller and the
  // sysop's screen, but as one run to each where no hot key is looked for.
  void SendRun(std::span<const ColorText> pieces, bool lineEnd);
  // Rows of coloured pieces one after another (a listing): each row as
  // SendRun(pieces, true) sends it, the same bytes to the caller and the
  // same sysop's screen. While no hot key is looked for, rows gather into
  // batches, each sent to the caller in one transmit with one watch tick
  // and drawn on the sysop's screen row by row after it; batches are sized
  // by how fast the link takes them, as a shown file's are, so on a slow
  // link the mirror keeps pace with the caller. With hot keys on, each row
  // goes as SendRun sends it. A row of no pieces is a line end, as NewLine
  // sends it. EndRows sends what has gathered; no other output comes
  // between BeginRows and EndRows. glyphsOnly: the caller knows no piece
  // holds a byte below 20h (its text was made harmless), so the sysop's
  // copy need not look.
  void BeginRows();
  void SendRow(std::span<const ColorText> pieces, bool glyphsOnly = false);
  void EndRows();
  void NewLine();
  void SendChar(uint8_t ch);
  // A run of bytes to the caller as SendChar would send them one by one.
  void SendBlock(std::string_view bytes);
  void SetColor(Color c);
  void ClearScreen();
  void RubOut(uint8_t ch);
  // Text on the sysop's screen only, in its own colour.
  void LocalText(Color c, std::string_view text);
  void LocalLine(Color c, std::string_view text);
  // Bytes to the local stream (DOS standard output).
  void LocalWrite(std::string_view bytes);

  // --- the one way out
  // Where a piece of output is copied on the sysop's screen.
  enum class Copy : uint8_t {
    kNone,       // the caller's only (SendChar, SendBlock)
    kSnooped,    // while snooping, and always in local mode
    kFile,       // as kSnooped; under the status line the rows are kept after each character
    kAlways,     // whatever snoop says (a rub-out)
    kFileLines,  // the batch FlushFile sends, drawn by its line marks as kFile would draw it
    kRun,        // the run SendRun sends, drawn piece by piece
    kRows,       // the rows SendRow gathered, drawn piece by piece and row by row
  };
  // How output looks for a hot key between its pieces (while hot keys are on).
  // Session text takes the answer of the status call that asks room for the
  // piece (one call a piece); a shown file asks again after each piece.
  enum class Look : uint8_t { kNone, kRoomCheck, kFresh };
  // Bytes to the caller (not in local mode) and their copy on the sysop's
  // screen, where a remote bell rings at the caller only; false when a hot
  // key stopped them.
  bool Emit(std::string_view bytes, Copy copy, Look look = Look::kNone);
  // A shown file's text (Copy::kFile, a fresh look): while no hot key is
  // looked for, whole lines gather into batches, each sent to the caller in
  // one piece and drawn on the sysop's screen in one pass. EndFileLine says a
  // line (its CR LF included) is complete, and whether it was plain: glyphs
  // only, length of them (one as wide as the screen or wider counts as not
  // plain). FlushFile sends what has gathered.
  void BeginFile();
  bool EmitFile(std::string_view text, bool look = true);
  void EndFileLine(bool plain, size_t length);
  // Whole lines of glyphs, each ended by CR LF (ends: where each line's LF
  // is passed), taken as EmitFile and EndFileLine take them line by line
  // (only while no hot key is looked for). Batches go out from where the
  // lines lie whenever nothing is gathered before them. narrow: every line
  // is known to be narrower than the screen.
  void EmitFileLines(std::string_view lines, std::span<const uint32_t> ends, bool narrow = false);
  void FlushFile();
  // The display is over: the batch buffers give their room back, so a door
  // that has shown a large file does not idle at the menu holding it.
  void EndFile();

  // The colour the caller's screen is in; SendText changes it only when it differs.
  Color CurrentColor() const { return currentColor_; }
  // Takes the caller's screen to be in c (nothing is sent).
  void SetCurrentColor(Color c) { currentColor_ = c; }
  // The sysop sees what the caller is sent (Alt-D turns it over in remote mode).
  bool SnoopOn() const { return snoopOn_; }
  void SetSnoop(bool on) { snoopOn_ = on; }

  // --- the session area
  // Rows 24-25 are kept for the status display: session output scrolls
  // rows 1-23 only, and a clear screen leaves the two rows standing.
  void ReserveStatusRows(bool on) { statusRows_ = on; }
  bool StatusRowsReserved() const { return statusRows_; }
  // Output that reached row 24 while the status rows are reserved: rows
  // 1-23 move up one and the cursor stays on row 23.
  void ScrollSessionArea();

  // --- hot keys
  // The most characters that go to the driver between two looks for a hot
  // key. An output's first character goes alone, so that a key already
  // waiting stops it there; HotKeyPiece is the piece of text from at.
  static constexpr size_t kHotKeyPiece = 64;
  static std::string_view HotKeyPiece(std::string_view text, size_t at) {
    return text.substr(at, at == 0 ? 1 : kHotKeyPiece);
  }
  void SetHotKeys(bool keep, const KeySet& keys);
  void ClearHotKeys();
  bool HotKeysActive() const { return hotKeysActive_; }
  // A hot key stopped the output; cleared when the key is taken or another comes.
  bool OutputAborted() const { return outputAborted_; }
  // The look for a key between pieces of output; true when output must stop.
  // status: the answer of a status call made just before (-1: ask now).
  bool HotKeyCheck(int status = -1);
  // A hot key stopped output and waits to be the next key.
  bool HotKeyWaiting() const { return hotKeysActive_ && pendingHotKey_ != 0; }
  // Takes that key (only while HotKeyWaiting).
  uint8_t TakeHotKey();

  // --- the link
  void HangUp();
  bool CarrierDetected();
  bool RemoteCharWaiting();
  uint8_t ReadRemoteChar();

 private:
  // Before the first output sent with hot keys on: what was sent while
  // none was looked for is waited for until the caller has it (WaitSent).
  void WaitUnlooked();
  // The colour to the caller (as one block) and the sysop's screen.
  void EmitColour(Color c);
  // The sysop's copy of bytes the caller is sent (not drawn yet).
  void ToSysop(std::string_view bytes, Copy copy);
  // Text the caller is sent, on the sysop's screen by the bell rule.
  void ToSysopText(std::string_view bytes);
  // A file's characters on the sysop's screen, each acted on in turn.
  void ToSysopFile(std::string_view bytes, bool bells);
  // A batch of file lines on the sysop's screen (see FlushFile), lines
  // telling where each ends and its plain length (MarkedLines, PlainRun).
  struct MarkedLines;
  template <class Lines>
  void ToSysopLines(std::string_view bytes, const Lines& lines, bool bells);
  // SendRun's pieces on the sysop's screen.
  void ToSysopRun();
  // The rows SendRow gathered on the sysop's screen.
  void ToSysopRows();
  // The gathered rows to the caller and the sysop's screen; the next batch
  // is sized by how long this one took.
  void SendRowBatch();
  // ScrollSessionArea without drawing the frame: true when it scrolled.
  bool KeepSessionArea();
  // The one way to the caller: function 03h until there is room, then the
  // transmit; a link held back too long ends the door with 7. Gives the
  // answer of the last status call (-1 for none).
  int ToCaller(std::string_view bytes);
  // A batch of whole file lines, marked in fileMarks_, to the caller and the
  // sysop's screen; the next batch is sized by how long this one took.
  void SendFileBatch(std::string_view bytes);
  // The size of the next batch (of file lines or rows) after one of sent
  // bytes took took ms to go to the link, the last limit being limit.
  size_t NextBatch(size_t limit, size_t sent, int64_t took) const;

  const Session& s_;
  fossil::Driver& link_;
  Terminal& term_;
  dos::Clock& clock_;
  LinkWaits& waits_;
  OutputWatch* watch_ = nullptr;
  OutputKeys* keys_ = nullptr;
  bool fossilPresent_ = false;
  bool snoopOn_ = true;
  bool statusRows_ = false;
  Color currentColor_ = Color::kWhite;
  bool hotKeysActive_ = false;
  KeySet hotKeySet_ = MakeKeySet(std::string_view("\0", 1));
  bool keepHotKey_ = false;
  bool outputAborted_ = false;
  uint8_t pendingHotKey_ = 0;
  bool sentUnlooked_ = false;  // output went out while no hot key was looked for
  uint8_t initFunction_ = 0x04;  // the initialise function the probe chose
  // The run SendRun is sending: its pieces, the colour before them, its line end.
  struct Run {
    std::span<const ColorText> pieces;
    Color from;
    bool lineEnd = false;
  } run_;
  std::string runBytes_;  // the run as the caller gets it, kept for its capacity
  // The rows SendRow gathers: the caller's bytes, and each piece's colour
  // and where its text lies in them (rowEnd: the last piece of its row;
  // glyphs: known to hold no byte below 20h).
  struct RowPiece {
    Color color;
    bool rowEnd;
    bool glyphs;
    uint32_t at, size;
  };
  std::string rowBytes_;
  std::vector<RowPiece> rowPieces_;
  Color rowsFrom_;         // the colour before the gathered rows
  size_t rowLimit_ = 0;    // a batch is sent once it holds this much (0: no rows sent yet)
  // How ToSysopRows sees a batch: each row's pieces [from, to) and whether
  // it is plain (glyphs only, narrower than the screen); plain rows in a
  // row from each; the attributes hidden rows leave on row 23.
  struct RowSpan {
    size_t from, to;
    bool plain;
  };
  std::vector<RowSpan> rowSpans_;
  std::vector<uint32_t> rowRuns_;
  std::vector<uint8_t> rowAttrs_;

  // A shown file's batch: bytes gathered, where each line ends in them and
  // its length when plain; and how much to gather before sending.
  static constexpr uint8_t kNotPlain = 0xFF;
  struct LineMark {
    size_t end;
    uint8_t plainLength;
  };
  // The mark of a line ending at end: a plain line narrower than the screen
  // is drawn by its length, any other by its bytes.
  static LineMark MarkOf(size_t end, bool plain, size_t length);
  std::string filePending_;
  std::vector<LineMark> fileMarks_;
  // The lines of a batch sent from where they lie: all of them glyphs and
  // CR LF, ends[i] where line i ends, counted from base (where the batch
  // begins); narrow: every one is known to be narrower than the screen.
  // The batch being sent has one; ends is empty for a batch gathered in
  // filePending_.
  struct PlainRun {
    std::span<const uint32_t> ends;
    size_t base = 0;
    bool narrow = false;
    size_t size() const { return ends.size(); }
    size_t End(size_t i) const { return ends[i] - base; }
    uint32_t Begin(size_t i) const { return i == 0 ? static_cast<uint32_t>(base) : ends[i - 1]; }
    size_t PlainUntil(size_t m) const;
    size_t Longest(size_t from, size_t to) const;
  } plainRun_;
  size_t batchLimit_ = 0;           // 0 sends each line (a very slow link)
};

}  // namespace door

// The telnet filter (option word "telnet"): the door's side of an NVT link
// whose telnet protocol nobody else speaks, such as a raw socket handed over
// by a board. Inbound, commands and option negotiation (RFC 854/855) are
// taken out, IAC IAC is one 0xFF, and CR NUL and CR LF are the one CR a
// terminal's Enter sends. Outbound, 0xFF is doubled.
//
// Options are negotiated in the manner of RFC 1143 (a state per option and
// side, no answer to an answer, no answer when nothing changes), so no
// negotiation can loop. The door is a character-at-a-time program that
// echoes for itself, so it offers ECHO and SUPPRESS-GO-AHEAD (RFC 857, 858)
// when the link opens, lets the caller suppress go-ahead too, takes BINARY
// (RFC 856) either way when asked, as every byte already goes through
// unchanged, and refuses all else: what it cannot honour it never announces.
#include <array>
#include <cstring>

#include "platform/fossil/filter.h"

namespace fossil {

namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kEc = 247, kSe = 240;
constexpr uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3;
constexpr uint8_t kCr = 13, kLf = 10, kNul = 0, kBs = 8;
// A subnegotiation longer than this has lost its IAC SE: the rest is data again.
constexpr size_t kMaxSubnegotiation = 4096;

// What the door agrees to, for its own side (DO x asks it to) and for the
// caller's side (WILL x offers it).
struct OptionRow {
  uint8_t option;
  bool ours;    // we will, when asked with DO
  bool theirs;  // we ask the caller to, when offered with WILL
  bool offer;   // we offer WILL at the start
};
constexpr OptionRow kOptions[] = {
    {kOptBinary, true, true, false},
    {kOptEcho, true, false, true},  // the door echoes; the caller echoing too would double every key
    {kOptSga, true, true, true},
};

const OptionRow* FindOption(uint8_t option) {
  for (const OptionRow& row : kOptions)
    if (row.option == option) return &row;
  return nullptr;
}

// One side of one option (RFC 1143, without the queue bit: the door never
// changes its mind once it has asked).
enum class Side : uint8_t { kNo, kYes, kWantYes };

class TelnetFilter final : public LinkFilter {
 public:
  std::string Greeting() override {
    std::string out;
    for (const OptionRow& row : kOptions) {
      if (!row.offer) continue;
      us_[row.option] = Side::kWantYes;
      Command(out, kWill, row.option);
    }
    return out;
  }

  void Inbound(std::string_view wire, std::string& door, std::string& reply) override {
    for (unsigned char b : wire) Byte(b, door, reply);
  }

  // Runs between two 0xFF are copied in one piece.
  void Outbound(std::string_view bytes, std::string& wire) override {
    wire.reserve(wire.size() + bytes.size());
    while (!bytes.empty()) {
      const void* iac = std::memchr(bytes.data(), kIac, bytes.size());
      size_t run = iac ? static_cast<size_t>(static_cast<const char*>(iac) - bytes.data()) + 1 : bytes.size();
      wire.append(bytes.data(), run);
      if (iac) wire.push_back(static_cast<char>(kIac));
      bytes.remove_prefix(run);
    }
  }

 private:
  enum class State : uint8_t { kData, kAfterCr, kIac, kOption, kSub, kSubIac };

  static void Command(std::string& out, uint8_t verb, uint8_t option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
  }

  void Byte(uint8_t b, std::string& door, std::string& reply) {
    switch (state_) {
      case State::kAfterCr:
        state_ = State::kData;
        if (b == kNul || b == kLf) return;  // the CR already went to the door
        [[fallthrough]];
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          door.push_back(static_cast<char>(b));
          if (b == kCr) state_ = State::kAfterCr;
        }
        return;
      case State::kIac:
        AfterIac(b, door);
        return;
      case State::kOption:
        state_ = State::kData;
        Negotiate(verb_, b, reply);
        return;
      case State::kSub:
        if (b == kIac) state_ = State::kSubIac;
        else if (++subLength_ > kMaxSubnegotiation) state_ = State::kData;
        return;
      case State::kSubIac:
        if (b == kSe) {
          state_ = State::kData;
        } else if (b == kIac) {
          state_ = State::kSub;  // a doubled 0xFF inside the parameters
        } else {
          AfterIac(b, door);  // IAC SE went missing: this is a command of its own
        }
        return;
    }
  }

  // The byte after an IAC outside a subnegotiation.
  void AfterIac(uint8_t b, std::string& door) {
    state_ = State::kData;
    if (b == kIac) {
      door.push_back(static_cast<char>(kIac));
    } else if (b >= kWill && b <= kDont) {
      verb_ = b;
      state_ = State::kOption;
    } else if (b == kSb) {
      state_ = State::kSub;
      subLength_ = 0;
    } else if (b == kEc) {
      door.push_back(static_cast<char>(kBs));  // Erase Character is the Backspace key
    }
    // NOP, DM, BRK, IP, AO, AYT, EL, GA and a stray SE mean nothing to a door.
  }

  void Negotiate(uint8_t verb, uint8_t option, std::string& reply) {
    const OptionRow* row = FindOption(option);
    bool asking = verb == kDo || verb == kWill;       // the caller wants it on
    bool ourSide = verb == kDo || verb == kDont;       // DO/DONT are about what we do
    bool agree = row && (ourSide ? row->ours : row->theirs);
    Side& side = ourSide ? us_[option] : them_[option];
    uint8_t yes = ourSide ? kWill : kDo, no = ourSide ? kWont : kDont;
    if (asking) {
      if (side == Side::kYes) return;  // already on: no answer
      if (side == Side::kWantYes) {    // the answer to our own offer
        side = Side::kYes;
        return;
      }
      if (agree) {
        side = Side::kYes;
        Command(reply, yes, option);
      } else {
        Command(reply, no, option);  // refused; the side stays off
      }
      return;
    }
    // WONT/DONT: the caller turns it off, or refuses what we asked for.
    if (side == Side::kYes) Command(reply, no, option);
    side = Side::kNo;  // an answer to our offer, or off already: no answer
  }

  State state_ = State::kData;
  uint8_t verb_ = 0;
  size_t subLength_ = 0;
  std::array<Side, 256> us_{}, them_{};
};

}  // namespace

std::unique_ptr<LinkFilter> MakeTelnetFilter() { return std::make_unique<TelnetFilter>(); }

}  // namespace fossil

// The telnet filter alone: what the door gets from a telnet stream, what it
// answers, and that no negotiation can go on for ever.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/fossil/filter.h"

using namespace std::string_literals;

namespace {

const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0";
std::string Cmd(char verb, char option) { return IAC + verb + option; }
const char WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe';
const char kEcho = 1, kSga = 3, kBinary = 0, kTtype = 24, kNaws = 31;

struct Result {
  std::string door, reply;
};

// Feeds the reads one after another to a fresh filter.
Result Feed(const std::vector<std::string>& reads, bool greeted = true) {
  auto f = fossil::MakeTelnetFilter();
  if (greeted) f->Greeting();
  Result r;
  for (const std::string& w : reads) f->Inbound(w, r.door, r.reply);
  return r;
}

struct InboundCase {
  const char* what;
  std::string wire;
  std::string door;
};

TEST(TelnetFilter, InboundStreamsReachTheDoorAsPlainBytes) {
  const InboundCase cases[] = {
      {"plain text", "hello", "hello"},
      {"IAC IAC is one 0xFF", "a" + IAC + IAC + "b", "a\xff" "b"},
      {"CR NUL is CR", "a\r\0b"s, "a\rb"},
      {"CR LF is CR", "a\r\nb", "a\rb"},
      {"a bare CR stays", "a\rb", "a\rb"},
      {"CR CR LF is two Enters", "\r\r\n", "\r\r"},
      {"LF alone stays", "a\nb", "a\nb"},
      {"CR then IAC IAC", "\r" + IAC + IAC, "\r\xff"},
      {"NAWS subnegotiation skipped", "a" + IAC + SB + "\x1f\x00\x50\x00\x18"s + IAC + SE + "b", "ab"},
      {"doubled 0xFF inside a subnegotiation", IAC + SB + "\x1f\x00" + IAC + IAC + "\x00\x18"s + IAC + SE + "x", "x"},
      {"terminal type answer skipped", IAC + SB + "\x18\x00" "ANSI" + IAC + SE + "ok", "ok"},
      {"NOP, DM, BRK, IP, AO, AYT, EL, GA dropped",
       "a" + IAC + "\xf1" + IAC + "\xf2" + IAC + "\xf3" + IAC + "\xf4" + IAC + "\xf5" + IAC + "\xf6" + IAC + "\xf8" +
           IAC + "\xf9" + "b",
       "ab"},
      {"Erase Character is Backspace", "ab" + IAC + "\xf7", "ab\b"},
      {"stray SE dropped", "a" + IAC + SE + "b", "ab"},
      {"negotiation removed", "a" + Cmd(DO, kTtype) + Cmd(WILL, kNaws) + "b", "ab"},
      {"lost IAC SE: the next command still counts", IAC + SB + "\x18" + Cmd(WILL, kNaws) + "k", "k"},
  };
  for (const InboundCase& c : cases) EXPECT_EQ(Feed({c.wire}).door, c.door) << c.what;
}

// Reads may break anywhere: inside a command, a subnegotiation, CR NUL.
TEST(TelnetFilter, SplitAnywhereGivesTheSameBytes) {
  const std::string wire = "x\r\0y"s + IAC + IAC + Cmd(DO, kTtype) + IAC + SB + "\x1f\x00" + IAC + IAC +
                           "\x00\x18"s + IAC + SE + "\r\nz" + Cmd(WILL, kSga) + IAC;
  const Result whole = Feed({wire});
  EXPECT_EQ(whole.door, "x\ry\xff\rz");
  for (size_t a = 0; a <= wire.size(); ++a) {
    for (size_t b = a; b <= wire.size(); ++b) {
      Result r = Feed({wire.substr(0, a), wire.substr(a, b - a), wire.substr(b)});
      ASSERT_EQ(r.door, whole.door) << "split at " << a << "," << b;
      ASSERT_EQ(r.reply, whole.reply) << "split at " << a << "," << b;
    }
  }
}

TEST(TelnetFilter, AnEndlessSubnegotiationGivesTheLinkBack) {
  Result r = Feed({IAC + SB + "\x18" + std::string(5000, 'a') + "tail"});
  EXPECT_LT(r.door.size(), 1000u);
  EXPECT_EQ(r.door.substr(r.door.size() - 4), "tail");
}

TEST(TelnetFilter, OffersOnlyWhatTheDoorHonours) {
  auto f = fossil::MakeTelnetFilter();
  EXPECT_EQ(f->Greeting(), Cmd(WILL, kEcho) + Cmd(WILL, kSga));
}

struct NegotiationCase {
  const char* what;
  std::vector<std::string> reads;  // each after the greeting
  std::string reply;
};

TEST(TelnetFilter, AnswersRefuseAllButEchoSgaAndBinary) {
  const NegotiationCase cases[] = {
      {"agreement to our offers needs no answer", {Cmd(DO, kEcho) + Cmd(DO, kSga)}, ""},
      {"refusal of our offer needs no answer", {Cmd(DONT, kEcho)}, ""},
      {"terminal type refused", {Cmd(DO, kTtype)}, Cmd(WONT, kTtype)},
      {"window size refused", {Cmd(WILL, kNaws)}, Cmd(DONT, kNaws)},
      {"the caller echoing too is refused", {Cmd(WILL, kEcho)}, Cmd(DONT, kEcho)},
      {"the caller suppressing go-ahead is welcome", {Cmd(WILL, kSga)}, Cmd(DO, kSga)},
      {"binary accepted both ways", {Cmd(DO, kBinary) + Cmd(WILL, kBinary)}, Cmd(WILL, kBinary) + Cmd(DO, kBinary)},
      {"asked twice, answered once", {Cmd(WILL, kSga), Cmd(WILL, kSga)}, Cmd(DO, kSga)},
      {"already on: no answer", {Cmd(DO, kEcho), Cmd(DO, kEcho)}, ""},
      {"turned off after agreeing is acknowledged", {Cmd(DO, kEcho), Cmd(DONT, kEcho)}, Cmd(WONT, kEcho)},
      {"and may be turned on again", {Cmd(DO, kEcho), Cmd(DONT, kEcho), Cmd(DO, kEcho)},
       Cmd(WONT, kEcho) + Cmd(WILL, kEcho)},
      {"the caller's own off switch acknowledged", {Cmd(WILL, kSga), Cmd(WONT, kSga)}, Cmd(DO, kSga) + Cmd(DONT, kSga)},
      {"WONT or DONT for what is off: no answer", {Cmd(WONT, kTtype) + Cmd(DONT, kTtype) + Cmd(WONT, kEcho)}, ""},
  };
  for (const NegotiationCase& c : cases) EXPECT_EQ(Feed(c.reads).reply, c.reply) << c.what;
}

// Two doors wired to each other, each answering the other's answers, must
// fall silent: no negotiation loop, however the talk starts.
TEST(TelnetFilter, NegotiationAlwaysFallsSilent) {
  const std::string openers[] = {
      "", Cmd(DO, kTtype) + Cmd(WILL, kNaws), Cmd(DONT, kEcho) + Cmd(WONT, kSga),
      Cmd(WILL, kEcho) + Cmd(DO, kBinary) + Cmd(WILL, kBinary), Cmd(DO, '\xc8') + Cmd(WILL, '\xc8'),  // option 200: unknown
  };
  for (const std::string& opener : openers) {
    auto a = fossil::MakeTelnetFilter(), b = fossil::MakeTelnetFilter();
    std::string toB = a->Greeting() + opener, toA = b->Greeting();
    int rounds = 0;
    while ((!toA.empty() || !toB.empty()) && rounds < 20) {
      std::string door, fromB, fromA;
      b->Inbound(toB, door, fromB);
      a->Inbound(toA, door, fromA);
      EXPECT_EQ(door, "");
      toA = fromB;
      toB = fromA;
      ++rounds;
    }
    EXPECT_LT(rounds, 5) << "opener of " << opener.size() << " bytes";
  }
}

TEST(TelnetFilter, OutboundDoublesOnly0xFF) {
  auto f = fossil::MakeTelnetFilter();
  std::string all, wire;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  f->Outbound(all, wire);
  EXPECT_EQ(wire, all + "\xff");
  wire.clear();
  f->Outbound("\r\n\xff\xff", wire);
  EXPECT_EQ(wire, "\r\n\xff\xff\xff\xff");
}

}  // namespace

namespace {

// Any bytes at all, in reads of any size: the door never gets more bytes
// than came, and every answer is a whole three-byte refusal or agreement.
TEST(TelnetFilter, RandomStreamsGiveWellFormedAnswers) {
  std::mt19937 rng(1954);
  for (int run = 0; run < 200; ++run) {
    auto f = fossil::MakeTelnetFilter();
    f->Greeting();
    std::string wire, door, reply;
    for (int i = 0; i < 2000; ++i) {
      // Mostly IAC and commands, so the state machine is walked everywhere.
      uint32_t r = rng();
      wire.push_back(static_cast<char>(r % 3 == 0 ? 0xF0 + (r >> 8) % 16 : (r >> 8) % 256));
    }
    for (size_t at = 0; at < wire.size();) {
      size_t n = 1 + rng() % 64;
      f->Inbound(std::string_view(wire).substr(at, n), door, reply);
      at += n;
    }
    EXPECT_LE(door.size(), wire.size());
    ASSERT_EQ(reply.size() % 3, 0u);
    for (size_t i = 0; i < reply.size(); i += 3) {
      EXPECT_EQ(static_cast<uint8_t>(reply[i]), 0xFF);
      EXPECT_GE(static_cast<uint8_t>(reply[i + 1]), 0xFB);
    }
  }
}

}  // namespace

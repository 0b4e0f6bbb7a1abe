// The watch: a running door offers its sysop's screen on a Unix-domain
// socket in its directory, and `pirax --watch` lists the doors that offer
// one and attaches to a node's, drawing its frames and typing as its
// keyboard. This is all the rest of the program sees of it: the terminal
// puts its console and keyboard through OfferToWatchers, the door says what
// its session is in a WatchOffer, and main hands --watch to RunWatch.
// Inside the folder: protocol.h (the messages and the socket's name),
// server.h (the door's side), client.h (the watcher's side).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"

namespace watch {

// The name every door's socket starts with (pirax-nodeNN.sock).
inline constexpr std::string_view kDoorPrefix = "pirax-node";

// What a door tells about its session: the listing's columns.
struct WatchFacts {
  int node = 0;  // 0: not known yet (nothing is offered)
  int minutesLeft = 0;
  std::string caller, city, activity;
  bool operator==(const WatchFacts&) const = default;
};

// What a program offers: the files' prefix and the session's facts.
struct WatchOffer {
  std::string prefix;  // empty: nothing is offered
  std::function<WatchFacts()> facts;
};

using Sink = std::function<void(std::string_view)>;

// A terminal's console and keyboard with the watchers added: every frame
// the console draws goes to the watchers too, and their keys come in as the
// keyboard's. The screen is offered once the console is allowed to attach
// and the offer, which the program fills in when it knows its session,
// names a node; debug hears the watchers come and go, trouble why the
// screen could not be offered at all.
struct Watched {
  std::unique_ptr<screen::Console> console;
  std::unique_ptr<screen::Keyboard> keyboard;
  std::shared_ptr<WatchOffer> offer;
};
Watched OfferToWatchers(std::unique_ptr<screen::Console> console, std::unique_ptr<screen::Keyboard> keyboard,
                        Sink debug, Sink trouble);

// `pirax --watch [N] [-d DIR]` with the words after --watch: lists the live
// sessions, or attaches to node N's on this terminal. Gives the exit code.
int RunWatch(const std::vector<std::string>& args);

}  // namespace watch

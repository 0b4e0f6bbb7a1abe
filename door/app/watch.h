// pirax --watch: the sysop's view of the running doors in a directory.
#pragma once

#include <string>
#include <vector>

namespace door {

// `pirax --watch [N] [-d DIR]` with the words after --watch: lists the live
// sessions, or attaches to node N's on this terminal. Gives the exit code.
int RunWatch(const std::vector<std::string>& args);

}  // namespace door

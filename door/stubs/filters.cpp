// Placeholder for app/filters.cpp.
#include "door/app/door.h"
namespace door {
void Door::CheckNoAccess() { NoAccess = false; }
void Door::CheckBadWords() { msg.BadWordFound = false; }
void Door::ShowBadWords() {}
}  // namespace door

// Placeholder for app/message.cpp.
#include "door/app/door.h"
namespace door {
void Door::PostMessage() {}
}  // namespace door

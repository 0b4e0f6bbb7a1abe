// Placeholder for runtime/online.cpp.
#include "door/runtime/runtime.h"
namespace door {
int16_t Runtime::FindUserLine() { return 1; }
void Runtime::WhoIsOnline() {}
std::string Runtime::LineUserName(int16_t) { LineAcceptsMessages = false; return {}; }
}  // namespace door

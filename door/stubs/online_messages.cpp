// Placeholder for runtime/online_messages.cpp.
#include "door/runtime/runtime.h"
#include "door/runtime/text.h"
namespace door {
std::string Runtime::LineMessageFile(int line) { return SystemDir() + "node0" + IntToStr(line) + ".ra"; }
void Runtime::SendOnlineMessage() {}
void Runtime::GetOnlineMessage() {}
}  // namespace door

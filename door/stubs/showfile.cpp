// Placeholder for runtime/showfile.cpp.
#include "door/runtime/runtime.h"
namespace door {
void Runtime::ShowFile(uint8_t, uint8_t, uint8_t, std::string_view, std::string_view) {}
}  // namespace door

// Placeholder for app/output.cpp.
#include "door/app/door.h"
namespace door {
void Door::OpenOutputFiles(std::string_view, std::string_view, int) {}
void Door::WriteOutputLine(std::string_view, uint8_t, uint8_t, uint8_t, int, std::string_view) {}
void Door::CloseOutputFiles(std::string_view, std::string_view, int) {}
void Door::WriteMessage() {}
}  // namespace door

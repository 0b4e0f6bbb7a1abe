// Code page 437 and Unicode, as the screen's code names them; the table
// itself is the charset library's, shared with the serial driver.
#pragma once

#include "platform/charset/cp437.h"

namespace screen {

using charset::AppendUtf8;
using charset::Cp437ToUnicode;
using charset::Cp437ToUtf8;
using charset::UnicodeToCp437;

}  // namespace screen

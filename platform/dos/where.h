// A source location taken at the call site, the way std::source_location
// would, but built on __builtin_FILE/__builtin_LINE so that both g++ 12 and
// clang 14 (whose libstdc++ <source_location> it cannot compile) take it.
#pragma once

namespace dos {

struct Where {
  const char* file = "";
  unsigned line = 0;

  static constexpr Where Here(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE()) {
    return Where{f, l};
  }
};

}  // namespace dos

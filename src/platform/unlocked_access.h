// Memory the foreground may write without the interrupt lock while the
// player's tick reads it. By design single event bytes and single values
// are written directly: each store is whole, and the tick sees either the
// old or the new value, both of which it can play. Such memory is declared
// here, so that the race detector build leaves exactly these accesses
// alone and still reports every other unlocked access.
#pragma once

#include <cstddef>

namespace platform {

void AllowUnlockedAccess(const volatile void* address, size_t bytes, const char* what);

}  // namespace platform

// The host's memory, as the status panel shows it.
#pragma once

#include <cstdint>

namespace platform {

// Physical memory the host has free now, in bytes; 0 when it cannot tell.
uint64_t AvailableMemoryBytes();

}  // namespace platform

/*
 * Tells the race detector to ignore unlocked accesses to a given memory range when built with
 * VEXO_TSAN; in other builds the call does nothing.
 */
#include "platform/unlocked_access.h"

#if defined(VEXO_TSAN)
// Provided by the race detector's runtime.
extern "C" void AnnotateBenignRaceSized(const char* file, int line, const volatile void* address,
                                        unsigned long size, const char* description);
#endif

namespace platform {

void AllowUnlockedAccess(const volatile void* address, size_t bytes, const char* what) {
#if defined(VEXO_TSAN)
    // A null address or zero size is not passed on.
    if (address && bytes) AnnotateBenignRaceSized(__FILE__, __LINE__, address, bytes, what);
#else
    (void)address;
    (void)bytes;
    (void)what;
#endif
}

}  // namespace platform

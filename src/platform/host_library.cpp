/*
 * Loads the first of several candidate shared libraries with dlopen and copies each requested
 * function's address into the slot its HostSymbol points to, binding all symbols or none.
 */
#include "platform/host_library.h"

#include <dlfcn.h>

#include <vector>

namespace platform {

bool OpenHostLibrary(const char* const* names, size_t nameCount, const HostSymbol* symbols, size_t symbolCount,
                     std::string& error) {
    void* handle = nullptr;
    // Names are tried in order until one loads; each failure overwrites error, so after a full
    // miss it holds the last name's reason.
    for (size_t i = 0; i < nameCount && !handle; ++i) {
        handle = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            error = reason ? reason : std::string("cannot load ") + names[i];
        }
    }
    if (!handle) return false;
    // Addresses are collected before any slot is written, so a missing symbol closes the library
    // and leaves every slot untouched.
    std::vector<void*> addresses(symbolCount);
    for (size_t i = 0; i < symbolCount; ++i) {
        addresses[i] = dlsym(handle, symbols[i].name);
        if (!addresses[i]) {
            error = std::string(names[0]) + " has no " + symbols[i].name;
            dlclose(handle);
            return false;
        }
    }
    // The library stays loaded for the program's lifetime: its functions
    // are called until the end.
    for (size_t i = 0; i < symbolCount; ++i) std::memcpy(symbols[i].slot, &addresses[i], sizeof(void*));
    error.clear();
    return true;
}

}  // namespace platform

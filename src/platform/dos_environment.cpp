#include "platform/dos_environment.h"

#include <cstdlib>

namespace platform {

const char* DosGetEnvironment(const char* name) {
    if (!name || !*name) return nullptr;
    return std::getenv(name);
}

bool DosGetEnvironment(const char* name, std::string& value) {
    const char* found = DosGetEnvironment(name);
    value = found ? found : "";
    return found != nullptr;
}

}  // namespace platform

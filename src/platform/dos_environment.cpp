/*
 * Reads environment variables, either by exact name through getenv or by walking environ for a
 * case-blind name that may be followed by spaces before its '='.
 */
#include "platform/dos_environment.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {

const char* DosGetEnvironment(const char* name) {
    // A null or empty name counts as unset and never reaches getenv.
    if (!name || !*name) return nullptr;
    return std::getenv(name);
}

bool DosGetEnvironment(const char* name, std::string& value) {
    const char* found = DosGetEnvironment(name);
    value = found ? found : "";
    return found != nullptr;
}

bool DosFindEnvironmentIgnoringCase(const char* name, std::string& value) {
    value.clear();
    const size_t length = name ? std::strlen(name) : 0;
    if (length == 0) return false;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        // The character right after the matched prefix must be a space or '=', so "NAME" does not
        // match "NAMES=1"; the value is everything after the next '='.
        if (strncasecmp(e, name, length) != 0 || (e[length] != ' ' && e[length] != '=')) continue;
        const char* equals = std::strchr(e + length, '=');
        if (!equals) continue;
        value = equals + 1;
        return true;
    }
    return false;
}

}  // namespace platform

#include "song/formats/module_loader.h"

#include "song/formats/load_error.h"

// Interim: no reader is registered yet.
Song* LoadModule(const char* path, int* format) {
    if (format) *format = FormatNone;
    LoadError = LoadNotSupported;
    return nullptr;
}

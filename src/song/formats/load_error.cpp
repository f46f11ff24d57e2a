/*
 * Keeps the result of the last load or save in globals and maps each code to the text the
 * application shows.
 */
#include "song/formats/load_error.h"

uint8_t LoadError = 0;
const char* LoadErrorWhere = "";

uint8_t FailLoadAt(uint8_t code, const char* where) {
    LoadError = code;
    // A null where is stored as an empty text, so LoadErrorWhere is never null after this call.
    LoadErrorWhere = where ? where : "";
    return code;
}

uint8_t SetLoadError(int code) {
    LoadError = static_cast<uint8_t>(code);
    return LoadError;
}

const char* LoadErrorText(uint8_t code) {
    static const char* const texts[] = {
        "Not enough sound device memory",
        "Header truncated",
        "Not enough memory",
        "Samples data truncated",
        "Bad format",
        "Type of file not supported",
        "File does not exist",
        "File corrupted",
        "Not enough conventional memory",
        "Not enough memory for sample data",
        "Cannot write",
    };
    // Codes index the table directly; any code past its eleven entries gets "Unknown error".
    if (code < sizeof texts / sizeof texts[0]) return texts[code];
    return "Unknown error";
}

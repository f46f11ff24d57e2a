/*
 * Turns argv into short options, long options and file names. MakeCommandLine fixes optionsEnd
 * once, so every later lookup stops at the first "--". HasOption and GetOptionValue both go
 * through FindOption, which returns the first case-insensitive prefix match after any '-' in a
 * short-option argument. NextFileArgument is the only stateful call: it advances nextFileArgument,
 * so repeated calls give file names in order.
 */
#include "app/command_line.h"

#include <cstdlib>

#include <cctype>
#include <cstring>

namespace {

// Only the prefix must be used up: "help" starts with "h", but text that ends first ("h" for
// "help") fails.
bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text) return false;
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

// Where name's option begins in some option argument (just after its '-'),
// or nullptr.
const char* FindOption(const CommandLine& commandLine, const char* name) {
    // A null or empty name would match after every dash, so it finds nothing.
    if (!name || !*name) return nullptr;
    for (int i = 1; i < commandLine.optionsEnd; ++i) {
        const char* argument = commandLine.arguments[i];
        if (!IsOptionArgument(argument)) continue;
        // Every dash starts a candidate, so in "-S1-A220" the name "A" is found at "A220".
        for (const char* dash = std::strchr(argument, '-'); dash; dash = std::strchr(dash + 1, '-'))
            if (StartsWithIgnoringCase(dash + 1, name)) return dash + 1;
    }
    return nullptr;
}

int64_t ParseDigits(const std::string& value, int base) {
    constexpr int64_t kLimit = int64_t{1} << 40;  // far beyond any option's range
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && value[i] == '-') {
        negative = true;
        ++i;
    }
    int64_t result = 0;
    for (; i < value.size(); ++i) {
        int c = static_cast<unsigned char>(value[i]);
        int digit;
        if (std::isdigit(c)) digit = c - '0';
        else if (base == 16 && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
        else break;
        // Once result reaches 2^40, further digits are read but ignored, so a long digit run
        // cannot overflow int64_t; "12x" gives 12 and hex "ff" gives 255.
        if (result < kLimit) result = result * base + digit;
    }
    return negative ? -result : result;
}

}  // namespace

CommandLine MakeCommandLine(int argc, char** argv) {
    CommandLine commandLine;
    // A null argv gives zero arguments and an optionsEnd of 0, so no option or file is ever found.
    commandLine.argumentCount = argv ? argc : 0;
    commandLine.arguments = argv;
    commandLine.optionsEnd = EndOfOptions(commandLine.argumentCount, argv);
    return commandLine;
}

bool IsEndOfOptions(const char* argument) { return argument && std::strcmp(argument, "--") == 0; }

int EndOfOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (IsEndOfOptions(argv[i])) return i;
    return argc;
}

bool IsLongOption(const char* argument) {
    return argument && argument[0] == '-' && argument[1] == '-' && !IsEndOfOptions(argument);
}

bool IsOptionArgument(const char* argument) {
    return argument && argument[0] == '-' && !IsLongOption(argument) && !IsEndOfOptions(argument);
}

bool HasOption(const CommandLine& commandLine, const char* name) { return FindOption(commandLine, name) != nullptr; }

bool GetOptionValue(const CommandLine& commandLine, const char* name, std::string& value) {
    value.clear();
    const char* option = FindOption(commandLine, name);
    if (!option) return false;
    const char* start = option + std::strlen(name);
    if (*start == ':' || *start == '=') ++start;
    const char* end = start;
    // For "-S-1" with name "S" the value is "-1"; for "-S1-A220" it is "1".
    if (*end == '-' && std::isdigit(static_cast<unsigned char>(end[1]))) ++end;
    while (*end && *end != '-') ++end;
    value.assign(start, end);
    return true;
}

bool NextFileArgument(CommandLine& commandLine, std::string& name) {
    name.clear();
    while (commandLine.nextFileArgument < commandLine.argumentCount) {
        const int index = commandLine.nextFileArgument++;
        const char* argument = commandLine.arguments[index];
        // The "--" argument itself is never a file name; after it, even names beginning with '-'
        // are returned.
        if (!argument || !*argument || index == commandLine.optionsEnd) continue;
        // Before the "--", both short and long option arguments are skipped.
        if (index < commandLine.optionsEnd && argument[0] == '-') continue;
        name = argument;
        return true;
    }
    return false;
}

int64_t ParseDecimalValue(const std::string& value) { return ParseDigits(value, 10); }
int64_t ParseHexValue(const std::string& value) { return ParseDigits(value, 16); }

bool ParseWholeNumber(const std::string& text, long low, long high, int32_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Text after the digits, as in "44100x", is rejected, as is any value outside low..high.
    if (*end != '\0' || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

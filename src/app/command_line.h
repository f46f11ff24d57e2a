// The command-line parser: options and the module file name.
//
// An argument that begins with a single '-' carries options, and every '-'
// inside it starts one, so several options may share an argument
// ("-S1-A220"). Option names are matched without case and as prefixes, so
// "-h" and "-help" both hold the option "h". Arguments that begin with "--"
// are long options and hold no short ones; every other argument is a file
// name, taken whole ('/' is the path separator, '-' may appear in names).
// An argument "--" ends the options: every argument after it is a file
// name, even one that begins with '-'.
#pragma once

#include <cstdint>
#include <string>

struct CommandLine {
    int argumentCount = 0;
    char** arguments = nullptr;
    int nextFileArgument = 1;  // the first argument after the program name
    int optionsEnd = 0;        // the "--" argument, or argumentCount
};

CommandLine MakeCommandLine(int argc, char** argv);

bool HasOption(const CommandLine& commandLine, const char* name);
// The text after the option's name in its argument, without one ':' or '='
// directly after the name, up to the next '-' or the argument's end. A '-'
// directly followed by a digit at the start of the value is its sign
// ("-S-1"), not a new option.
bool GetOptionValue(const CommandLine& commandLine, const char* name, std::string& value);
// The next argument that is not an option argument, advancing past it;
// false (and an empty name) when there is none.
bool NextFileArgument(CommandLine& commandLine, std::string& name);

// Numbers are read from the start of a value and stop at the first
// character that is not a digit; no digits read as 0.
int64_t ParseDecimalValue(const std::string& value);
int64_t ParseHexValue(const std::string& value);

// True when the argument is a long option ("--name").
bool IsLongOption(const char* argument);
// True when the argument carries short options.
bool IsOptionArgument(const char* argument);
// True for "--", which ends the options.
bool IsEndOfOptions(const char* argument);
// The index of the "--" argument, or argc: options are looked for before it.
int EndOfOptions(int argc, char** argv);

// A whole decimal number, nothing else, within low..high (long options such
// as --rate=HZ of the headless modes).
bool ParseWholeNumber(const std::string& text, long low, long high, int32_t& out);

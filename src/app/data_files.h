// The data files the program reads at run time (help texts, demo song) and
// where it finds them, for --help.
#pragma once

#include <string>

// Where data files are looked for, then each file with the path it is read
// from, or "not found".
std::string DataFilesText();

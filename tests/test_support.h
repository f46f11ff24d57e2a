// Helpers shared by the test programs.
#pragma once

#include <string>

// Path of the shared corpus of real modules, or empty when VEXO_CORPUS is unset.
std::string CorpusDirectory();
// A fresh temporary directory for one test, removed by the caller if wanted.
std::string MakeTempDirectory();

// The words a musician reads for one command of a pattern event: its name
// and what its parameter means, as the pattern editor's status line shows
// them under the cursor.
#pragma once

#include <cstdint>
#include <string>

// "Vol down 4", "Set tempo 125", "Arpeggio +3 +7", "No effect"; an empty
// column (command 0, parameter 0) gives an empty text.
std::string DescribeCommand(uint8_t command, uint8_t parameter);

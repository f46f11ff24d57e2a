// Pattern numbers kept outside the song (the pattern editor's undo steps
// and its block mark) follow when the song's patterns are renumbered:
// otherwise they would name whichever pattern has the number afterwards.
#pragma once

#include <vector>

class PatternNumberUser {
public:
    PatternNumberUser();
    PatternNumberUser(const PatternNumberUser&);
    PatternNumberUser& operator=(const PatternNumberUser&) = default;
    virtual ~PatternNumberUser();
    // newNumber[old] is the pattern's new number, -1 when it went.
    virtual void PatternsRenumbered(const std::vector<int>& newNumber) = 0;
};

// Tells every user; called after the song's patterns moved.
void NotePatternsRenumbered(const std::vector<int>& newNumber);
// The new number of `pattern`, -1 when it went (numbers the map does not
// cover stay).
int RenumberedPattern(const std::vector<int>& newNumber, int pattern);

#include "edit/pattern_renumbering.h"

#include <algorithm>

namespace {

// Never destroyed: pattern steps kept in the global edit history leave it
// as the program ends, which may be after this file's statics have gone.
std::vector<PatternNumberUser*>& Users() {
    static auto* users = new std::vector<PatternNumberUser*>;
    return *users;
}

}  // namespace

PatternNumberUser::PatternNumberUser() { Users().push_back(this); }

PatternNumberUser::PatternNumberUser(const PatternNumberUser&) { Users().push_back(this); }

PatternNumberUser::~PatternNumberUser() { std::erase(Users(), this); }

void NotePatternsRenumbered(const std::vector<int>& newNumber) {
    for (PatternNumberUser* user : Users()) user->PatternsRenumbered(newNumber);
}

int RenumberedPattern(const std::vector<int>& newNumber, int pattern) {
    if (pattern < 0 || pattern >= static_cast<int>(newNumber.size())) return pattern;
    return newNumber[static_cast<size_t>(pattern)];
}

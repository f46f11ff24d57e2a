/*
 * Keeps a registry of every live PatternNumberUser, entered on construction or copy and removed on
 * destruction, so NotePatternsRenumbered can hand one old-to-new number table to each of them.
 */
#include "editors/pattern_renumbering.h"

#include <algorithm>

namespace {

std::vector<PatternNumberUser*>& Users() {
    static std::vector<PatternNumberUser*> users;
    return users;
}

}  // namespace

PatternNumberUser::PatternNumberUser() { Users().push_back(this); }

PatternNumberUser::PatternNumberUser(const PatternNumberUser&) { Users().push_back(this); }

PatternNumberUser::~PatternNumberUser() { std::erase(Users(), this); }

void NotePatternsRenumbered(const std::vector<int>& newNumber) {
    for (PatternNumberUser* user : Users()) user->PatternsRenumbered(newNumber);
}

int RenumberedPattern(const std::vector<int>& newNumber, int pattern) {
    // Numbers outside the table pass through unchanged; with table {2, 0, 1}, pattern 0 becomes 2
    // and pattern 5 stays 5.
    if (pattern < 0 || pattern >= static_cast<int>(newNumber.size())) return pattern;
    return newNumber[static_cast<size_t>(pattern)];
}

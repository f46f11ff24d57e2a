/*
 * Rebuilds an imported song's order list without skip markers or undeclared patterns. It then
 * rewrites every position-jump parameter in the song's patterns so that each one indexes the
 * shortened list. newIndex maps each file position to the number of entries kept before it.
 */
#include "song/formats/order_list.h"

#include <cstddef>
#include <new>

#include "song/effect_command.h"
#include "song/song.h"

namespace {

void RetargetJump(uint8_t command, uint8_t& parameter, const std::vector<uint16_t>& newIndex, int dropped) {
    if (command != CommandPositionJump) return;
    if (parameter < newIndex.size()) {
        // Example: file orders {0, skip, 1} give newIndex {0, 1, 1}. A jump to entry 1 (the skip)
        // or to entry 2 both land on new entry 1.
        parameter = static_cast<uint8_t>(newIndex[parameter]);
    } else {
        // Past the list's end it stays past the end.
        parameter = static_cast<uint8_t>(parameter - dropped);
    }
}

}  // namespace

bool SettleOrderList(Song& song, const std::vector<uint16_t>& fileOrders, int declaredPatterns, int skipMarker) {
    std::vector<uint16_t> kept;
    std::vector<uint16_t> newIndex(fileOrders.size());
    for (size_t i = 0; i < fileOrders.size(); ++i) {
        // This is recorded before the entry is judged, so a dropped entry maps to the index the
        // next kept entry takes.
        newIndex[i] = static_cast<uint16_t>(kept.size());
        const int entry = fileOrders[i];
        if (entry == skipMarker || entry >= declaredPatterns) continue;
        kept.push_back(fileOrders[i]);
    }
    // At least one element is allocated, so a song whose every entry was dropped still has an
    // array.
    auto* orders = new (std::nothrow) OrderEntry[kept.empty() ? 1 : kept.size()];
    if (!orders) return false;
    for (size_t i = 0; i < kept.size(); ++i) orders[i].pattern = kept[i];
    // The old list is freed only after the new one exists, so running out of memory keeps it.
    delete[] song.orders;
    song.orders = orders;
    song.orderCount = static_cast<uint16_t>(kept.size());

    const int dropped = static_cast<int>(fileOrders.size() - kept.size());
    // When nothing was dropped, every jump already points at the right entry, so the patterns are
    // not walked.
    if (dropped == 0) return true;
    for (int p = 0; p < song.patternCount; ++p) {
        Pattern& pattern = song.patterns[p];
        if (!pattern.events) continue;
        const size_t events = static_cast<size_t>(pattern.lastRow + 1) * song.patternWidth;
        for (size_t e = 0; e < events; ++e) {
            PatternEvent& event = pattern.events[e];
            RetargetJump(event.leftCommand, event.leftParameter, newIndex, dropped);
            RetargetJump(event.rightCommand, event.rightParameter, newIndex, dropped);
        }
    }
    return true;
}

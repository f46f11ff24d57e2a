/*
 * Orders keys by kind, then number, then index, so keys can be sorted and compared. Also turns a
 * key into the words the status line shows.
 */
#include "edit/object_key.h"

#include <tuple>

bool ObjectKey::operator<(const ObjectKey& other) const {
    return std::tie(kind, number, index) < std::tie(other.kind, other.number, other.index);
}

std::string ObjectName(const ObjectKey& key) {
    switch (key.kind) {
    // Instrument and sample index are joined by a dot; for example, SampleKey(3, 0) gives "sample
    // 3.0".
    case ObjectKind::Sample: return "sample " + std::to_string(key.number) + "." + std::to_string(key.index);
    case ObjectKind::Instrument: return "instrument " + std::to_string(key.number);
    case ObjectKind::Pattern: return "pattern " + std::to_string(key.number);
    case ObjectKind::PatternList: return "the pattern list";
    case ObjectKind::OrderList: return "the order list";
    case ObjectKind::SongVariables: return "the song's variables";
    case ObjectKind::InstrumentList: return "the instrument list";
    case ObjectKind::None: break;
    }
    // This is reached by None and by any kind without a case above.
    return "the song";
}

/*
 * Keeps the edit versions of the live song's objects. VersionField maps a key either to the
 * counter inside a record or to a file-level counter for the song's lists and variables; the
 * version functions read, set and hand out versions through it. The remaining functions find a
 * record's or an address's place by testing it against currentSong's arrays. With no current song,
 * every lookup yields kAbsent, 0, false or an empty key.
 */
#include "edit/edit_versions.h"

#include "song/song.h"

namespace door {

namespace {

// The last version handed out; starting at 0 makes the first one 1.
uint32_t lastVersion = 0;

// The song's lists and variables, which have no record of their own.
uint32_t patternListVersion = 0, orderListVersion = 0, variablesVersion = 0, instrumentListVersion = 0;

// Where the version of `key` is kept in the live song; null when the song
// has no such object.
uint32_t* VersionField(const ObjectKey& key) {
    Song* song = currentSong;
    if (!song) return nullptr;
    switch (key.kind) {
    case ObjectKind::Sample: {
        // Sample keys use a 1-based instrument number and a 0-based sample index.
        if (key.number < 1 || key.number > song->instrumentCount) return nullptr;
        Instrument& instrument = song->instruments[key.number - 1];
        if (key.index < 0 || key.index >= instrument.sampleCount || !instrument.samples) return nullptr;
        return &instrument.samples[key.index].editVersion;
    }
    case ObjectKind::Instrument:
        if (key.number < 1 || key.number > song->instrumentCount) return nullptr;
        return &song->instruments[key.number - 1].editVersion;
    case ObjectKind::Pattern:
        if (key.number < 0 || key.number >= song->patternCount || !song->patterns) return nullptr;
        return &song->patterns[key.number].editVersion;
    case ObjectKind::PatternList: return &patternListVersion;
    case ObjectKind::OrderList: return &orderListVersion;
    case ObjectKind::SongVariables: return &variablesVersion;
    case ObjectKind::InstrumentList: return &instrumentListVersion;
    case ObjectKind::None: break;
    }
    return nullptr;
}

// True only for an address inside the record's own bytes; memory the record points to, such as
// sample data, does not count.
template <typename Record>
bool Holds(const Record& record, const void* address) {
    const auto* first = reinterpret_cast<const char*>(&record);
    const auto* byte = static_cast<const char*>(address);
    return byte >= first && byte < first + sizeof(Record);
}

}  // namespace

uint32_t NewVersion() {
    // Wrapping would take four thousand million edits; kAbsent and 0 (never
    // versioned) are skipped.
    if (++lastVersion == kAbsent) lastVersion = 1;
    return lastVersion;
}

uint32_t VersionOf(const ObjectKey& key) {
    uint32_t* field = VersionField(key);
    if (!field) return kAbsent;
    // A record still at 0 is given a fresh version on its first read, so two unversioned records
    // never report the same version.
    if (*field == 0) *field = NewVersion();
    return *field;
}

void SetVersion(const ObjectKey& key, uint32_t version) {
    // Setting kAbsent writes nothing, so restoring the version of an object that did not exist
    // leaves the live one alone.
    if (version == kAbsent) return;
    if (uint32_t* field = VersionField(key)) *field = version;
}

int NumberOfInstrument(const Instrument& instrument) {
    const Song* song = currentSong;
    if (!song || !song->instruments || &instrument < song->instruments ||
        &instrument >= song->instruments + song->instrumentCount)
        return 0;
    // The pointer difference plus one: &instruments[2] gives 3.
    return static_cast<int>(&instrument - song->instruments) + 1;
}

bool PlaceOfSample(const Sample& sample, int& number, int& index) {
    const Song* song = currentSong;
    if (!song) return false;
    for (int i = 0; i < song->instrumentCount; ++i) {
        const Instrument& instrument = song->instruments[i];
        if (!instrument.samples || &sample < instrument.samples || &sample >= instrument.samples + instrument.sampleCount)
            continue;
        number = i + 1;
        index = static_cast<int>(&sample - instrument.samples);
        return true;
    }
    return false;
}

ObjectKey KeyOfAddress(const void* address) {
    const Song* song = currentSong;
    if (!song || !address) return {};
    // The Song record is tested first, then each pattern, then each instrument followed by its
    // samples; the first record holding the address decides.
    if (Holds(*song, address)) return SongVariablesKey();
    for (int p = 0; p < song->patternCount; ++p)
        if (Holds(song->patterns[p], address)) return PatternKey(p);
    for (int i = 0; i < song->instrumentCount; ++i) {
        const Instrument& instrument = song->instruments[i];
        if (Holds(instrument, address)) return InstrumentKey(i + 1);
        for (int j = 0; j < instrument.sampleCount; ++j)
            if (Holds(instrument.samples[j], address)) return SampleKey(i + 1, j);
    }
    return {};
}

}  // namespace door

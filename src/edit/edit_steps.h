// The kinds of undo step: each names the object it replaced by its place in
// the song (instrument number, sample index, pattern number) and holds the
// other version. The steps of one action go into the history together
// (edit_history.h), which takes them back all or none.
#pragma once

#include <memory>

#include "edit/edit_history.h"

struct Sample;
struct Instrument;
struct OrderEntry;
struct Pattern;

// Sample `index` of instrument `number` (1-based); takes over `other`'s
// record and data.
std::unique_ptr<EditStep> SampleStep(int number, int index, Sample& other);
// Instrument `number` whole (properties, envelopes, note map, samples).
std::unique_ptr<EditStep> InstrumentStep(int number, Instrument& other);
// A sample added to (nullptr) or taken from the end of instrument `number`.
std::unique_ptr<EditStep> SampleListStep(int number, Sample* taken);
// An instrument added to (nullptr) or taken from the end of the song.
std::unique_ptr<EditStep> InstrumentListStep(Instrument* taken);
// The order list before an edit; takes over the array.
std::unique_ptr<EditStep> OrdersStep(OrderEntry* orders, int count);
// Instrument `number`'s own properties (name, note map, envelopes, fadeout,
// vibrato, MIDI output) without its samples, as `before` holds them.
std::unique_ptr<EditStep> InstrumentPropertiesStep(int number, const Instrument& before);
// The properties of sample `index` of instrument `number` (name, volumes,
// tuning, panning, loop, quality flag) without its data, as `before` holds
// them.
std::unique_ptr<EditStep> SamplePropertiesStep(int number, int index, const Sample& before);
// The grid and length of pattern `number`, `width` events a row, following
// the pattern when it is renumbered later; takes over `other.events`
// (which may be null: a pattern with rows but no events). It cannot come
// back when its pattern went or the grids were widened since.
std::unique_ptr<EditStep> PatternGridStep(int number, int width, Pattern& other);

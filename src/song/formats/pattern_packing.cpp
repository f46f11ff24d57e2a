/*
 * Converts event grids to and from packed rows. An event's fields are written only when they are
 * set, and its track number is written only when the event is not on the track just after the
 * previous written event. Both sides reset their next-track counter at each row's closing 0 byte,
 * so they must keep the same field order.
 */
#include "song/formats/pattern_packing.h"

#include "song/formats/byte_io.h"
#include "song/formats/load_error.h"
#include "song/song.h"

uint8_t SanitiseNote(uint8_t note) {
    // Values past the note range, other than key off and no note, become no note.
    if (note < kNoteCount || note == EventKeyOff || note == EventNone) return note;
    return EventNone;
}

namespace {

// An event with nothing set gives 0 and is not written. That is what lets a 0 flag byte mean the
// end of a row.
uint8_t PresentBytes(const PatternEvent& event) {
    uint8_t flags = 0;
    if (event.note != EventNone) flags |= PackedNote;
    if (event.instrument != 0) flags |= PackedInstrument;
    if (event.rightCommand != 0) flags |= PackedRightCommand;
    if (event.rightParameter != 0) flags |= PackedRightParameter;
    if (event.leftCommand != 0) flags |= PackedLeftCommand;
    if (event.leftParameter != 0) flags |= PackedLeftParameter;
    return flags;
}

}  // namespace

void PackPatternRows(ByteWriter& out, const PatternEvent* events, int width, int tracks, int rows) {
    for (int row = 0; row < rows; ++row) {
        int nextTrack = 0;  // the track an entry without a track number applies to
        for (int track = 0; track < tracks && track < width; ++track) {
            const PatternEvent& event = events[static_cast<size_t>(row) * width + track];
            uint8_t flags = PresentBytes(event);
            if (flags == 0) continue;
            // Example: events on tracks 0, 1 and 5 of a row. Tracks 0 and 1 follow on and carry no
            // number; track 5 gets PackedTrack and the byte 5.
            if (track != nextTrack) flags |= PackedTrack;
            out.U8(flags);
            // The byte order here must match the order UnpackPatternRows reads them in.
            if (flags & PackedTrack) out.U8(static_cast<uint8_t>(track));
            if (flags & PackedNote) out.U8(event.note);
            if (flags & PackedInstrument) out.U8(event.instrument);
            if (flags & PackedRightCommand) out.U8(event.rightCommand);
            if (flags & PackedRightParameter) out.U8(event.rightParameter);
            if (flags & PackedLeftCommand) out.U8(event.leftCommand);
            if (flags & PackedLeftParameter) out.U8(event.leftParameter);
            nextTrack = track + 1;
        }
        // Every row is closed, empty rows included, so the reader's row count stays in step.
        out.U8(0);
    }
}

int UnpackPatternRows(const uint8_t* data, size_t size, PatternEvent* events, int width, int rows) {
    size_t position = 0;
    int row = 0;
    int nextTrack = 0;
    while (position < size) {
        uint8_t flags = data[position++];
        // A closing byte moves to the next row, and its first entry without a number is track 0.
        if (flags == 0) {
            ++row;
            nextTrack = 0;
            continue;
        }
        // An entry needs one byte per announced field; check them all at once.
        size_t needed = 0;
        // This counts one byte for each set bit from the track bit up to the left-parameter bit.
        for (uint8_t bit = PackedTrack; bit <= PackedLeftParameter; bit = static_cast<uint8_t>(bit << 1))
            if (flags & bit) ++needed;
        // All of an entry's bytes are checked before any is taken, so no read goes past size. An
        // entry after more closing bytes than rows is rejected.
        if (needed > size - position || row >= rows) return LoadCorrupted;
        int track = (flags & PackedTrack) ? data[position++] : nextTrack;
        // A stored track byte can be any value up to 255, so it is checked against the grid.
        if (track >= width) return LoadCorrupted;
        // Fields the flags do not announce keep a freshly built event's values, and the whole slot
        // is replaced.
        PatternEvent event;
        if (flags & PackedNote) event.note = SanitiseNote(data[position++]);
        if (flags & PackedInstrument) event.instrument = data[position++];
        if (flags & PackedRightCommand) event.rightCommand = data[position++];
        if (flags & PackedRightParameter) event.rightParameter = data[position++];
        if (flags & PackedLeftCommand) event.leftCommand = data[position++];
        if (flags & PackedLeftParameter) event.leftParameter = data[position++];
        events[static_cast<size_t>(row) * width + track] = event;
        nextTrack = track + 1;
    }
    // Data that ends early leaves the rows it did not reach as they were.
    return LoadOk;
}

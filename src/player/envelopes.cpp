/*
 * Moves a voice's envelope cursor through an instrument envelope. StartEnvelope and ResumeEnvelope
 * fill in the end, sustain and loop-end ticks from the envelope's points, and AdvanceEnvelope then
 * steps the position once per call. A missing sustain or loop flag puts that bound one past the
 * end, so the cursor never reaches it. EnvelopeCursor holds references, so passing it by value
 * still writes the voice's own fields.
 */
#include "player/envelopes.h"

#include "player/play_state.h"
#include "song/song.h"

namespace {

// Point indices come from files and editors: only existing points count.
int32_t PointX(const Envelope& envelope, int32_t index) {
    // Indices are clamped to the points that exist: index 9 on a four-point envelope reads point
    // 3, and a negative index reads point 0.
    int count = envelope.pointCount > kMaxEnvelopePoints ? kMaxEnvelopePoints : envelope.pointCount;
    if (count <= 0) return 0;
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    return envelope.points[index].x;
}

void SetBounds(const Envelope& envelope, EnvelopeCursor cursor) {
    cursor.end = PointX(envelope, envelope.pointCount - 1);
    cursor.sustain =
        (envelope.flags & EnvelopeSustain) ? PointX(envelope, envelope.sustainPoint) : cursor.end + 1;
    cursor.loopEnd =
        (envelope.flags & EnvelopeLoop) ? PointX(envelope, envelope.loopEnd) : cursor.end + 1;
}

}  // namespace

bool StartEnvelope(const Envelope& envelope, EnvelopeCursor cursor) {
    if (!(envelope.flags & EnvelopeOn) || !envelope.table || envelope.pointCount == 0) {
        cursor.flags = 0;
        return false;
    }
    cursor.flags = envelope.flags;
    cursor.position = 0;
    SetBounds(envelope, cursor);
    return true;
}

bool ResumeEnvelope(const Envelope& envelope, EnvelopeCursor cursor) {
    if (!envelope.table || envelope.pointCount == 0) return false;
    cursor.flags = static_cast<uint16_t>(envelope.flags | EnvelopeOn);
    SetBounds(envelope, cursor);
    if (cursor.position < 0) cursor.position = 0;
    if (cursor.position > cursor.end) cursor.position = cursor.end;
    return true;
}

void AdvanceEnvelope(const Envelope& envelope, EnvelopeCursor cursor, bool released) {
    // Stops at the last point. Before release the cursor holds at the sustain tick.
    if (cursor.position < cursor.end && (released || cursor.position < cursor.sustain)) {
        ++cursor.position;
    }
    // Checked after the step, so the tick that lands on the loop end is replaced by the loop
    // start's tick.
    if (cursor.position == cursor.loopEnd) cursor.position = PointX(envelope, envelope.loopStart);
}

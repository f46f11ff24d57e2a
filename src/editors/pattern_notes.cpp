/*
 * Enters notes from note input into the shown pattern and records pitch bends as slide commands.
 * EditorNoteOn and EditorNoteOff pick target tracks by the entry mode (the cursor track, chords
 * over free tracks to the right, or a rotation over all free tracks), tracking held notes in
 * chordNotes and calling EnterNote, which sounds a note and writes it. They only set
 * advancePending and releaseAdvance; ProcessNotes later makes the cursor moves and calls ApplyBend
 * while a bend value or its tick count remains. Values the tick writes are read under
 * platform::InterruptGuard.
 */
#include "editors/pattern_editor.h"

#include <algorithm>

#include "edit/song_door.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_editor_shared.h"
#include "editors/pattern_grid.h"
#include "midi/note_routing.h"
#include "platform/interrupt_lock.h"
#include "player/frequency_tables.h"
#include "player/sequencer.h"
#include "player/voice_snapshot.h"

using namespace pattern_editor_parts;

namespace {

// Slides that a recorded bend replaces.
bool IsBendCommand(uint8_t command, uint8_t parameter) {
    // Commands 1 and 2, and command 14 with high nibble 1 or 2, the forms ApplyBend writes.
    return command == 1 || command == 2 || (command == 14 && ((parameter >> 4) == 1 || (parameter >> 4) == 2));
}

// The tick writes the speed (a command may change it).
int PlayerSpeed() {
    platform::InterruptGuard guard;
    return playState.speed;
}

}  // namespace

// Notes --------------------------------------------------------------------------

bool PatternEditor::EnterNote(int track, int note) {
    if (!ShownSong() || track < 0 || track >= TrackCount()) return false;
    const Song& song = door::ReadSong();
    const PatternEditorSettings& s = patternEditorSettings;
    int pattern = GetPattern(), row = GetRow();
    int last = PatternRows(song, pattern) - 1;
    bool playing = Playing();
    int speed, countdown;
    {
        platform::InterruptGuard guard;  // the tick writes both
        speed = playState.speed;
        countdown = playState.tickCountdown;
    }
    // Ticks already played in the current row: speed 6 and countdown 2 give 3.
    int elapsed = speed - countdown - 1;
    bool deferred = false;
    // Without quantizing, a note struck in the second half of a row while recording goes to the
    // next row and is not sounded now (speed 6, elapsed 3 ≥ 3); the last row never defers.
    if (playing && !s.tickQuantize && editMode && elapsed >= speed / 2 && row < last) {
        ++row;
        deferred = true;  // the sequencer plays it from the pattern a moment later
    }
    const Instrument* instrument = ValidInstrument();
    bool velocity = s.recordVelocity && currentVelocity > 0;
    if (!deferred) {
        // Without a valid instrument, or for a key-off, the channel is silenced instead.
        if (!instrument || note == EventKeyOff) KeyOffChannel(track);
        else if (velocity) PlayNoteWithVolume(track, instrument, note, static_cast<uint8_t>(currentVelocity));
        else PlayNote(track, instrument, note);
    }
    // The note has already sounded, so locked tracks and view mode still play it.
    if (!editMode || TrackLocked(track)) return false;
    // A key-off is written only during play.
    if (note == EventKeyOff && !playing) return false;
    if (!EnsurePatternEvents(song, pattern)) return false;
    // Rejects a track beyond the pattern's width.
    if (!EventAt(song, pattern, row, track)) return false;
    BeginEdit(pattern, "note entry");
    PatternEvent event = ReadEvent(song, pattern, row, track);
    if (note == EventKeyOff) {
        event.note = EventKeyOff;
        event.instrument = 0;
    } else {
        event.note = static_cast<uint8_t>(note);
        // The instrument is stamped only for 1..255 and otherwise left as it was.
        if (currentInstrument > 0 && currentInstrument <= 255) event.instrument = static_cast<uint8_t>(currentInstrument);
        if (velocity) {
            // Velocity replaces the left command with command 12 and the velocity as parameter.
            event.leftCommand = 12;
            event.leftParameter = static_cast<uint8_t>(currentVelocity);
        }
    }
    // With quantizing on, the elapsed ticks go into the right command as 14 with 0xD0 plus the
    // ticks, capped at 15: elapsed 3 gives 0xD3.
    if (playing && s.tickQuantize && elapsed > 0) {
        event.rightCommand = 14;
        event.rightParameter = static_cast<uint8_t>(0xD0 + std::min(elapsed, 15));
    }
    StoreEvent(song, pattern, row, track, event);
    // A note typed over its like makes no undo step, yet the cursor moves
    // on as for any typed note: a line played again over itself must not
    // pile its notes onto one row.
    EndEdit();
    // True even when the event was unchanged, so the caller still advances the cursor.
    return true;
}

void PatternEditor::EditorNoteOn(int note) {
    // Notes are entered only with the cursor on the note field.
    if (!ShownSong() || cursorField != 0) return;
    int count = TrackCount();
    switch (patternEditorSettings.noteEntryMode) {
    case EntryChords:
        // The note takes the first track from the cursor rightwards that holds no note and is
        // unlocked; tracks left of the cursor are never used, and with none free the note is
        // dropped.
        for (int t = cursorTrack; t < count; ++t) {
            if (chordNotes[t] != EventNone || TrackLocked(t)) continue;
            chordNotes[t] = static_cast<uint8_t>(note);
            EnterNote(t, note);
            break;
        }
        break;
    case EntryMulti: {
        int start = multiTrack < 0 ? cursorTrack : multiTrack;
        // Searches all tracks with wrap-around: with 8 tracks, from 6 it checks 6, 7, then 0 to 5.
        auto freeTrack = [&](int from) {
            for (int i = 0; i < count; ++i) {
                int t = (from + i) % count;
                if (chordNotes[t] == EventNone && !TrackLocked(t)) return t;
            }
            return -1;
        };
        int t = freeTrack(start);
        if (t < 0) break;
        chordNotes[t] = static_cast<uint8_t>(note);
        EnterNote(t, note);
        int next = freeTrack((t + 1) % count);
        // The next free track becomes the cursor target; with none, the cursor goes to the track
        // just used.
        multiTrack = next < 0 ? t : next;
        advancePending = 1;
        break;
    }
    default:
        // Single mode advances only when a note was written.
        if (EnterNote(cursorTrack, note)) advancePending = 1;
        break;
    }
    // The entered notes marked the song changed as they were written.
    if (editMode)
        if (const Instrument* instrument = ValidInstrument()) door::NoteInstrumentUsed(*instrument);
}

void PatternEditor::EditorNoteOff(int note) {
    if (!ShownSong()) return;
    if (patternEditorSettings.noteEntryMode == EntrySingleNote) {
        // In single mode only the key-off recording matters; chordNotes is not used.
        if (patternEditorSettings.recordKeyOff && EnterNote(cursorTrack, EventKeyOff)) advancePending = 1;
        return;
    }
    bool freed = false;
    // Every unlocked track holding this note is freed, across all kMaxTracks entries.
    for (int t = 0; t < kMaxTracks; ++t) {
        if (chordNotes[t] != note || TrackLocked(t)) continue;
        chordNotes[t] = EventNone;
        freed = true;
        if (patternEditorSettings.recordKeyOff) EnterNote(t, EventKeyOff);
    }
    bool held = std::any_of(std::begin(chordNotes), std::end(chordNotes), [](uint8_t n) { return n != EventNone; });
    // The cursor advance waits until the last held note is released.
    if (freed && !held && editMode) releaseAdvance = 1;
}

void PatternEditor::ProcessNotes() {
    if (!ShownSong()) return;
    if (cursorField == 0) {
        bool multi = patternEditorSettings.noteEntryMode == EntryMulti;
        if (advancePending) {
            advancePending = 0;
            if (multi) {
                if (multiTrack >= 0) SetCursorTrack(multiTrack);
            } else if (patternEditorSettings.noteEntryMode == EntrySingleNote && !Playing()) {
                MoveCursorRows(step);
            }
        }
        if (releaseAdvance) {
            releaseAdvance = 0;
            if (multi && multiTrack >= 0) SetCursorTrack(multiTrack);
            // Release also steps the rows, again only while stopped.
            if (!Playing()) MoveCursorRows(step);
        }
    }
    if (bendValue != 0 || bendTicks != 0) ApplyBend();
}

void PatternEditor::SetBend(int value) {
    // Clamped to the 14-bit range -8192..8191.
    bendValue = static_cast<int16_t>(std::clamp(value, -8192, 8191));
    // Ten more ApplyBend calls follow even after the value returns to 0, so the bend settles back.
    bendTicks = 10;
}

void PatternEditor::ApplyBend() {
    int count = TrackCount();
    bool playing = Playing();
    const Instrument* current = ValidInstrument();
    // Which voices sound, as the player tells them under its lock.
    VoiceSnapshot sounding[kMaxTracks];
    // The snapshot is taken once, so all tracks in this pass see the same voices.
    TakeVoiceSnapshots(sounding, kMaxTracks);
    for (int t = 0; t < count; ++t) {
        uint8_t mode = patternEditorSettings.noteEntryMode;
        // Single mode bends only the cursor track; the other modes bend every unlocked track.
        if (mode == EntrySingleNote && t != cursorTrack) continue;
        if (mode != EntrySingleNote && TrackLocked(t)) continue;
        int voice = GetChannelVoice(t);
        // Only channels whose voice is sounding are bent.
        if (voice < 0 || voice >= kMaxTracks || !sounding[voice].active) continue;
        Instrument* instrument = GetVoiceInstrument(voice);
        Sample* sample = GetVoiceSample(voice);
        if (!instrument || !sample) continue;
        // In chord mode only voices of the current instrument follow the bend.
        if (mode == EntryChords && instrument != current) continue;
        // bendValue is scaled by the instrument's range over 128: value 8191 with range 2 gives
        // 127.
        int32_t bend = bendValue * instrument->benderRange / 128;
        // The bend is subtracted from the note's period, so a positive bend gives a smaller
        // period.
        int32_t target = PeriodOfNote(sample, GetChannelNote(t)) - bend;
        if (!playing) {
            // While stopped, the period is set directly and nothing is recorded.
            SetChannelPeriod(t, target);
            continue;
        }
        int32_t base = GetChannelBasePeriod(t);
        int32_t diff = target - base;
        if (diff == 0) continue;
        // 4 units per tick over the speed - 1 later ticks of a row: speed 6 gives 20.
        int32_t h = 4 * (PlayerSpeed() - 1);
        int32_t magnitude = diff < 0 ? -diff : diff;
        uint8_t command = 0, parameter = 0;
        // Without a command the whole difference is applied at once; with one, only the amount the
        // command covers, and the remainder waits for the next call.
        int32_t move = diff;
        if (h > 0 && magnitude > h) {
            // Large differences become command 2 (diff > 0) or 1 with parameter diff / h: diff 50
            // at speed 6 gives parameter 2 and a move of 40.
            command = diff > 0 ? 2 : 1;
            parameter = static_cast<uint8_t>(std::min(magnitude / h, 255));
            move = (diff > 0 ? 1 : -1) * parameter * h;
        } else if (h > 0 && magnitude > 4) {
            // Differences above 4 use command 14 with 0x2x or 0x1x and x = diff / 4 up to 15: diff
            // 13 gives 0x23 and a move of 12.
            command = 14;
            int x = std::min(magnitude / 4, 15);
            parameter = static_cast<uint8_t>((diff > 0 ? 0x20 : 0x10) | x);
            move = (diff > 0 ? 1 : -1) * 4 * x;
        }
        // At speed 1 there are no later ticks for a slide: no command, the
        // period is set at once.
        if (editMode && command != 0) {
            const Song& song = door::ReadSong();
            const PatternEvent* event =
                EnsurePatternEvents(song, GetPattern()) ? EventAt(song, GetPattern(), GetRow(), t) : nullptr;
            if (!event) continue;
            PatternEvent cleaned = *event;
            // Earlier bend commands are cleared first, so repeated calls on one row replace the
            // slide instead of stacking.
            if (IsBendCommand(cleaned.rightCommand, cleaned.rightParameter)) cleaned.rightCommand = cleaned.rightParameter = 0;
            if (IsBendCommand(cleaned.leftCommand, cleaned.leftParameter)) cleaned.leftCommand = cleaned.leftParameter = 0;
            // The right column is preferred for the new slide, then the left.
            if (cleaned.rightCommand == 0 && cleaned.rightParameter == 0) {
                cleaned.rightCommand = command;
                cleaned.rightParameter = parameter;
            } else if (cleaned.leftCommand == 0 && cleaned.leftParameter == 0) {
                cleaned.leftCommand = command;
                cleaned.leftParameter = parameter;
            } else {
                continue;  // both columns busy: nothing written or applied
            }
            BeginEdit(GetPattern(), "recorded bend");
            StoreEvent(song, GetPattern(), GetRow(), t, cleaned);
            EndEdit();
        }
        // The period moves relative to the channel's base period by what the recorded command
        // covers, or by the whole difference.
        SetChannelPeriod(t, base + move);
    }
    // Counts down the tail begun by SetBend and stops at 0.
    if (bendTicks > 0) --bendTicks;
}

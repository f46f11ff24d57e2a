// A pattern editor over a small song built in code: eight tracks, three
// patterns (64, 64 and 32 rows) in the order 0, 1, 2, one instrument, the
// song stopped at position 0, row 0, edit mode on. The editor is not on a
// screen; tests drive it through its operations and key codes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "edit/edit_history.h"
#include "editors/block_operations.h"
#include "editors/pattern_editor.h"
#include "editors/pattern_editor_settings.h"
#include "editors/pattern_grid.h"
#include "gui/key_map.h"
#include "midi/note_routing.h"
#include "player/play_state.h"
#include "player/recording_device.h"
#include "player/sequencer.h"

class EditorTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ResetKeyMap();
        patternEditorSettings = DefaultPatternEditorSettings();
        blockClipboard = trackClipboard = patternClipboard = PatternClipboard{};
        song->patternWidth = 8;
        song->trackCount = 8;
        AddPattern(64);
        AddPattern(64);
        AddPattern(32);
        SetOrders({0, 1, 2});
        AddInstrument();
        currentInstrument = 1;
        currentVelocity = -1;
        currentSong = song;
        ++songGeneration;
        editHistory.Clear();  // as replacing the song does
        PrepareSong(song);
        SetPosition(0);
        PlayFromRow(0);
        editor = new PatternEditor({0, 0, 639, 479});
        editor->editMode = 1;
    }
    void TearDown() override {
        delete editor;
        editHistory.Clear();
        editor = nullptr;
        currentSong = nullptr;
        currentInstrument = 0;
        playState.playing = 0;
        PlayerTest::TearDown();
    }

    PatternEvent& At(int pattern, int row, int track) { return *EventAt(*song, pattern, row, track); }
    // The pattern's bytes, for exact comparisons.
    std::vector<uint8_t> Bytes(int pattern) const {
        const Pattern& p = song->patterns[pattern];
        std::vector<uint8_t> bytes(sizeof(uint16_t) + (p.events ? (p.lastRow + 1) * song->patternWidth * sizeof(PatternEvent) : 0));
        std::memcpy(bytes.data(), &p.lastRow, sizeof(uint16_t));
        if (p.events) std::memcpy(bytes.data() + sizeof(uint16_t), p.events, bytes.size() - sizeof(uint16_t));
        return bytes;
    }
    void GoTo(int position, int row) {
        SetPosition(static_cast<uint16_t>(position));
        PlayFromRow(static_cast<uint16_t>(row));
    }
    // Plays as the tick would stand at `tick` of `row` at `speed`.
    void PlayingAt(int row, int tick, int speed) {
        PlayFromRow(static_cast<uint16_t>(row));
        playState.playing = 1;
        playState.speed = speed;
        playState.tickCountdown = speed - tick - 1;
    }
    static PatternEvent Event(int note, int instrument = 0, int leftCommand = 0, int leftParameter = 0,
                              int rightCommand = 0, int rightParameter = 0) {
        PatternEvent event;
        event.note = static_cast<uint8_t>(note);
        event.instrument = static_cast<uint8_t>(instrument);
        event.leftCommand = static_cast<uint8_t>(leftCommand);
        event.leftParameter = static_cast<uint8_t>(leftParameter);
        event.rightCommand = static_cast<uint8_t>(rightCommand);
        event.rightParameter = static_cast<uint8_t>(rightParameter);
        return event;
    }

    // Every event of a pattern gets distinct values, so a row or event put
    // back at the wrong place shows.
    void Fill(int pattern) {
        for (int row = 0; row < PatternRows(*song, pattern); ++row)
            for (int track = 0; track < song->patternWidth; ++track)
                At(pattern, row, track) = Event((row + track) % 120, track + 1, 3, row, 4, (row * row) & 0xFF);
    }

    PatternEditor* editor = nullptr;
};

inline bool operator==(const PatternEvent& a, const PatternEvent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

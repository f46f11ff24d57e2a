// Every window's real edit operations on the foreground while the real
// mixer, with volume ramping, plays the song and a preview on a thread of
// its own, as the audio callback does; the song's first instrument also
// plays to MIDI, through a port whose synthesizer stalls, while a MIDI
// keyboard plays and sets the global volume. Under the address sanitizer
// nothing may read freed memory; under the race detector nothing may race
// but the single values written without the lock by design.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/midi_input_handler.h"
#include "edit/edit_history.h"
#include "edit/instrument_edits.h"
#include "edit/instrument_list_edits.h"
#include "edit/property_undo.h"
#include "edit/song_door.h"
#include "editors/block_operations.h"
#include "editors/channels.h"
#include "editors/optimizer.h"
#include "editors/order_edits.h"
#include "editors/pattern_editor.h"
#include "editors/pattern_grid.h"
#include "editors/pattern_step.h"
#include "midi/midi_input_parser.h"
#include "midi/midi_output.h"
#include "platform/interrupt_lock.h"
#include "settings/instrument_library.h"
#include "settings/library_files.h"
#include "test_support.h"
#include "../editors/sample_editor_fixture.h"
#include "../sound/mixer_fixture.h"
#include "player/play_state.h"
#include "sound/mixer.h"

namespace {

constexpr int kTracks = 8;
constexpr int kTurnsPerOperation = 4;  // every operation four times a variant

// A pattern of rapid notes of instrument 1 on every track, looping.
void GiveBusyPattern(Song& song) {
    song.patternWidth = kTracks;
    song.trackCount = kTracks;
    song.initialSpeed = 1;
    song.patterns = new Pattern[1];
    song.patternCount = 1;
    song.patterns[0].lastRow = 15;
    song.patterns[0].events = AllocatePatternEvents(kTracks, 16);
    for (int row = 0; row < 16; ++row) {
        for (int track = 0; track < kTracks; track += 2) {
            PatternEvent& event = song.patterns[0].events[row * kTracks + (row + track) % kTracks];
            event.note = static_cast<uint8_t>(36 + (row * 5 + track) % 48);
            event.instrument = 1;
        }
    }
    song.orderCount = 1;
    song.orders = new OrderEntry[1];
}

struct Variant {
    const char* name;
    bool sixteenBit;
    int32_t loopType;
    int32_t mode = InterpolationRamping;
    // Notes that outlive their track's next one, with a duplicate check,
    // a filter and a sustain loop the key offs release.
    bool voicesOutliveNotes = false;
};

void LetNotesOutliveTheirTrack(Song& song, Sample& sample) {
    Instrument& instrument = song.instruments[0];
    instrument.newNoteAction = NewNoteFade;
    instrument.fadeout = 1024;
    instrument.duplicateCheckType = DuplicateCheckNote;
    instrument.duplicateCheckAction = DuplicateNoteOff;
    instrument.filterCutoff = kFilterValueSet | 70;
    instrument.filterResonance = kFilterValueSet | 40;
    sample.sustainLoopType = LoopForward;
    sample.sustainLoopStart = sample.loopStart;
    sample.sustainLoopEnd = sample.loopStart + (sample.loopEnd - sample.loopStart) / 2;
    for (int row = 3; row < 16; row += 4) song.patterns[0].events[row * kTracks + 1].note = EventKeyOff;
}
// A MIDI port whose synthesizer takes bytes only while `taking`: the
// tick's notes on instrument 1 (sent to MIDI too) and the foreground's
// sends fill its queue while it stalls.
class StalledPort : public MIDIInterface {
public:
    std::atomic<bool> taking{false};

protected:
    bool TransmitterReady() override { return taking.load(std::memory_order_relaxed); }
    void WriteData(uint8_t) override {}
};
StalledPort* stalledPort = nullptr;
MIDIInputParser keyboardParser(&midiInputHandler);

struct Operation {
    const char* name;
    std::function<void(SampleEditor&, Song&, int round)> run;
};

// An 8-bit WAV in a folder of the test's own, written once.
const std::string& LibraryWav() {
    static const std::string path = [] {
        std::string wav = "RIFF";
        auto put = [&wav](uint32_t value, int size) {
            for (int i = 0; i < size; ++i) wav.push_back(static_cast<char>(value >> (8 * i)));
        };
        const uint32_t frames = 700;
        put(36 + frames, 4);
        wav += "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
        wav += "data";
        put(frames, 4);
        for (uint32_t i = 0; i < frames; ++i) wav.push_back(static_cast<char>(128 + (i * 7) % 64));
        const std::string file = MakeTempDirectory() + "/kick.wav";
        std::ofstream(file, std::ios::binary) << wav;
        return file;
    }();
    return path;
}

Sample& FirstSample(Song& song) { return song.instruments[0].samples[0]; }

// As the pattern editor makes its edits: each one a step of its history.
void RecordedPatternEdit(Song& song, bool everyPattern, const std::function<void()>& edit) {
    PatternEditRecord record;
    if (everyPattern) record.BeginAll(song);
    else record.Begin(song, 0);
    edit();
    record.Commit(song);
}

const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        // The sample editor.
        {"preview", [](SampleEditor& e, Song&, int) { e.PlaySelection(); }},
        {"select", [](SampleEditor& e, Song&, int r) { e.SetSelection(r * 7 % 500, 50 + r % 200); }},
        {"insert silence", [](SampleEditor& e, Song&, int r) { e.InsertGap(r % 300, 64); }},
        {"delete", [](SampleEditor& e, Song&, int) { e.DeleteSelection(); }},
        {"cut", [](SampleEditor& e, Song&, int) { e.CutSelection(); }},
        {"paste", [](SampleEditor& e, Song&, int) { e.PasteClipboard(); }},
        {"mix", [](SampleEditor& e, Song&, int) { e.MixClipboard(); }},
        {"reverse", [](SampleEditor& e, Song&, int) { e.ApplyEffect(SampleEffect::Reverse); }},
        {"fix loop", [](SampleEditor& e, Song&, int) { e.FixLoop(); }},
        {"loop start marker", [](SampleEditor& e, Song&, int r) { e.MoveLoopStart(r % 400); }},
        {"loop end marker", [](SampleEditor& e, Song&, int r) { e.MoveLoopEnd(300 + r % 600); }},
        {"undo", [](SampleEditor& e, Song&, int) { e.Undo(); }},
        {"redo", [](SampleEditor& e, Song&, int) { e.Redo(); }},
        {"trim", [](SampleEditor& e, Song&, int r) {
             if (r % 5 == 0) e.TrimToSelection();
         }},
        // The instrument editor.
        {"quality", [](SampleEditor&, Song& s, int r) {
             SetSampleQuality(FirstSample(s), !(FirstSample(s).flags & Sample16Bit), r % 3 != 0);
         }},
        {"loop start counter", [](SampleEditor&, Song& s, int r) { SetLoopStartFrames(FirstSample(s), r % 300); }},
        {"loop end counter", [](SampleEditor&, Song& s, int r) { SetLoopEndFrames(FirstSample(s), 300 + r % 900); }},
        {"loop type", [](SampleEditor&, Song& s, int r) { SetLoopType(FirstSample(s), r % 3); }},
        {"add and sub sample", [](SampleEditor&, Song& s, int r) {
             if (r % 2) AddInstrumentSample(s.instruments[0]);
             else if (s.instruments[0].sampleCount > 1) RemoveLastInstrumentSample(s.instruments[0]);
         }},
        {"envelope", [](SampleEditor&, Song& s, int r) {
             // As the envelope editor does: points moved, added and taken
             // away, then the table made again.
             Envelope& envelope = s.instruments[0].volumeEnvelope;
             if (envelope.pointCount < 2) {
                 InsertEnvelopePoint(envelope, 20, 40, false);
             } else if (r % 3 == 0 && envelope.pointCount > 2) {
                 DeleteEnvelopePoint(envelope, 1);
             } else if (r % 3 == 1) {
                 InsertEnvelopePoint(envelope, 5 + r % 200, 32, false);
             } else {
                 MoveEnvelopePoint(envelope, envelope.pointCount - 1, 10 + r % 50, 32, false);
             }
             RebuildEnvelope(1, envelope);
         }},
        // The instrument list (instrument 1 stays: the sample editor shows it).
        {"add instrument", [](SampleEditor&, Song& s, int) {
             if (s.instrumentCount < 6) AddInstrument(s);
         }},
        {"clear instrument", [](SampleEditor&, Song& s, int) {
             if (s.instrumentCount > 1) ClearInstrument(s, s.instrumentCount);
         }},
        {"sub instrument", [](SampleEditor&, Song& s, int) {
             if (s.instrumentCount > 1) SubInstrument(s);
         }},
        // The order list and the optimizer.
        {"orders", [](SampleEditor&, Song& s, int r) {
             int position = 0;
             if (r % 2) InsertOrder(s, 0);
             else if (s.orderCount > 1) DeleteOrder(s, position);
         }},
        {"rearrange", [](SampleEditor&, Song& s, int) { RearrangePatterns(s); }},
        // (The round number is the same modulo 3 each time an operation
        // comes: these count their own turns.)
        {"pattern counter and copy", [](SampleEditor&, Song& s, int r) {
             static int turn = 0;
             if (turn % 3 == 0) SetOrderPattern(s, 0, 1 + r % 4);
             else if (turn % 3 == 1) CopyOrder(s, 0);
             else SetOrderPattern(s, 0, 0);
             ++turn;
         }},
        {"order list undo and redo", [](SampleEditor&, Song&, int) {
             static int turn = 0;
             if (turn++ % 3) editHistory.Undo({kOrderListScope, OrderListKey()});
             else editHistory.Redo({kOrderListScope, OrderListKey()});
         }},
        {"optimizer and its undo", [](SampleEditor&, Song& s, int r) {
             OptimizerOptions patternsOnly;
             patternsOnly.clearUnusedInstruments = patternsOnly.rearrangeInstruments = 0;
             if (r % 2) ApplyOptimizer(s, patternsOnly);
             else editHistory.Undo({kModuleVarsScope, SongVariablesKey()});
         }},
        // The instrument list rearranged (the patterns and the channels
        // following); clearing unused ones would leave the other operations
        // without their instrument.
        {"optimizer on instruments", [](SampleEditor&, Song& s, int) {
             OptimizerOptions instrumentsOnly;
             instrumentsOnly.clearUnusedPatterns = instrumentsOnly.rearrangePatterns = 0;
             instrumentsOnly.clearUnusedInstruments = 0;
             ApplyOptimizer(s, instrumentsOnly);
         }},
        // The pattern editor's grid and blocks, and its undo and redo.
        {"pattern length", [](SampleEditor&, Song& s, int r) {
             RecordedPatternEdit(s, false, [&] { ResizePatternRows(s, 0, 8 + r % 56); });
         }},
        {"transpose block", [](SampleEditor&, Song& s, int r) {
             RecordedPatternEdit(s, false, [&] { TransposeBlock(s, TrackScope(s, 0, r % kTracks), r % 2 ? 1 : -1); });
         }},
        {"pattern undo", [](SampleEditor&, Song&, int) { editHistory.Undo({kPatternEditorScope, PatternKey(0)}); }},
        {"pattern redo", [](SampleEditor&, Song&, int) { editHistory.Redo({kPatternEditorScope, PatternKey(0)}); }},
        {"swap tracks", [](SampleEditor&, Song& s, int r) {
             RecordedPatternEdit(s, r % 2 != 0, [&] { SwapTracks(s, r % 2 ? -1 : 0, r % kTracks, (r + 3) % kTracks); });
         }},
        {"expand and contract", [](SampleEditor&, Song& s, int r) {
             RecordedPatternEdit(s, false, [&] {
                 if (r % 2) ExpandPattern(s, 0);
                 else ContractPattern(s, 0);
             });
         }},
        // A note typed into the pattern editor while the song plays: its
        // real entry writes the event and records the step.
        {"note entry", [](SampleEditor&, Song&, int r) {
             PatternEditor editor({0, 0, 639, 479});
             editor.editMode = 1;
             editor.EnterNote(r % kTracks, r % 4 ? 36 + r % 48 : EventKeyOff);
         }},
        // Its line, field and block edits, each one step of its history
        // (the turns cycle through them across the variants).
        {"pattern editor edits", [](SampleEditor&, Song&, int r) {
             static int turn = 0;
             PatternEditor editor({0, 0, 639, 479});
             editor.editMode = 1;
             editor.SetCursorTrack(r % kTracks);
             switch (turn++ % 8) {
             case 0: editor.InsertLine(r % 2 != 0); break;
             case 1: editor.DeleteLine(r % 2 != 0); break;
             case 2: editor.DeleteField(); break;
             case 3:
                 editor.Copy(OperationScope::Track);
                 editor.SetCursorTrack((r + 1) % kTracks);
                 editor.Paste(OperationScope::Track);
                 break;
             case 4: editor.Interpolate(OperationScope::Track, r % 2 != 0); break;
             case 5: editor.Reverse(OperationScope::Pattern); break;
             case 6: editor.Remap(OperationScope::Pattern, r % 2 ? 1 : 2, r % 2 ? 2 : 1); break;
             default: editor.Clear(OperationScope::Track); break;
             }
         }},
        {"pattern undo twice", [](SampleEditor&, Song&, int) {
             editHistory.Undo({kPatternEditorScope, PatternKey(0)});
             editHistory.Undo({kPatternEditorScope, PatternKey(0)});
         }},
        // The channels window's panning menu, on the voices the mixer plays.
        {"channels panning menu", [](SampleEditor&, Song&, int r) {
             Channels window({29, 97, 604, 182});
             window.ApplyPanningChoice(r % kTracks, r % 4);
         }},
        // A MIDI keyboard's volume controller sets the global volume.
        {"MIDI volume controller", [](SampleEditor&, Song&, int r) {
             midiInputHandler.Controller(0, 7, (r * 37) % 128);
         }},
        // Notes mapped to the last sample, which then goes: the map entries
        // naming it are cleared while the tick reads the map.
        {"note map and sub sample", [](SampleEditor&, Song& s, int) {
             Instrument& instrument = s.instruments[0];
             if (instrument.sampleCount < 2) AddInstrumentSample(instrument);
             MapNoteRange(instrument, 0, kNoteCount - 1, instrument.sampleCount - 1);
             RemoveLastInstrumentSample(instrument);
         }},
        // A MIDI keyboard: notes (played on the tracks), a program change,
        // a bend and the volume controller, parsed on the foreground.
        {"MIDI keyboard", [](SampleEditor&, Song&, int r) {
             const uint8_t key = static_cast<uint8_t>(48 + r % 24);
             for (uint8_t byte : {uint8_t{0x90}, key, uint8_t{100}, uint8_t{0xE0}, uint8_t{0}, uint8_t(r % 128),
                                  uint8_t{0xB0}, uint8_t{7}, uint8_t(r % 128), uint8_t{0xC0}, uint8_t{1}, uint8_t{0x80},
                                  key, uint8_t{0}})
                 keyboardParser.Feed(byte);
         }},
        // The synthesizer stalls and takes bytes again; the main loop passes
        // the queue on.
        {"MIDI output stalls and recovers", [](SampleEditor&, Song&, int r) {
             stalledPort->taking = r % 3 == 0;
             stalledPort->Poll();
         }},
        // Undo and redo of the same sample and instrument in the other
        // windows (the instrument editor, the library, the instrument
        // list) while the sample editor edits it: what was changed since
        // is refused, what was not goes back.
        {"undo and redo across windows", [](SampleEditor&, Song&, int) {
             static int turn = 0;
             const UndoScope scopes[] = {{kInstrumentEditorScope, InstrumentKey(1)},
                                         {kLibraryLayoutNumber, InstrumentKey(1)},
                                         {kInstrumentListScope, InstrumentListKey()}};
             const UndoScope& scope = scopes[turn % 3];
             if ((turn++ / 3) % 2) editHistory.Redo(scope);
             else editHistory.Undo(scope);
         }},
        // The instrument library's "Load S"; into an unnamed instrument
        // every other time, which the load names as one undo action.
        {"library sample", [](SampleEditor&, Song& s, int r) {
             if (r % 4 < 2) door::WriteName(s.instruments[0].name, kNameSize, "");
             ReplaceSampleFromFile(s.instruments[0], r % 2, LibraryWav(), "kick");
         }},
    };
    return operations;
}

class EditStress : public SampleEditorScreen {};

TEST_F(EditStress, EveryWindowsEditsWhileTheMixerPlaysOnItsOwnThread) {
    const Variant variants[] = {
        {"8-bit forward", false, LoopForward},
        {"16-bit forward", true, LoopForward},
        {"8-bit ping-pong", false, LoopPingPong},
        {"16-bit ping-pong", true, LoopPingPong},
        {"8-bit forward, crossfading, notes outliving their track's next", false, LoopForward, InterpolationCrossfade,
         true},
        {"16-bit ping-pong, notes outliving their track's next", true, LoopPingPong, InterpolationRamping, true},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        ResetMixer(OutputStereo | Output16Bit, variant.mode, kTracks);
        ResetPlayerTables();
        Sample& sample = MakeSong(Ramp(2000, 3, -3000), variant.sixteenBit, variant.loopType, 200, 1800);
        ComputeSampleTuning(sample);
        GiveBusyPattern(*currentSong);
        if (variant.voicesOutliveNotes) LetNotesOutliveTheirTrack(*currentSong, sample);
        // Instrument 1 plays to MIDI too, into a port that stalls.
        currentSong->instruments[0].midiEnabled = 1;
        StalledPort port;
        stalledPort = &port;
        midiInterface = &port;
        MIDIOutput output(&port);
        midiOutput = &output;
        currentInstrument = 1;
        PrepareSong(currentSong);
        mixer.samplesPerTick = 64;
        mixer.samplesUntilTick = 0;
        VXA.SetTickCallback(PlayerTick);
        AnsweringSampleEditor* editor = Open();
        editor->SetSelection(0, 2000);
        editor->CopySelection();
        currentSong->Play();

        std::atomic<bool> stop{false};
        std::atomic<long> buffers{0};
        std::thread audio([&] {
            std::vector<uint8_t> out(1024);
            while (!stop.load(std::memory_order_relaxed)) {
                {
                    platform::InterruptGuard guard;
                    MixBuffer(out.data(), static_cast<uint32_t>(out.size()));
                    buffers.fetch_add(1, std::memory_order_relaxed);
                }
                // A callback comes once a buffer: the foreground gets the lock between.
                std::this_thread::yield();
            }
        });
        const std::vector<Operation>& operations = Operations();
        const int rounds = kTurnsPerOperation * static_cast<int>(operations.size());
        for (int round = 0; round < rounds; ++round) {
            // Each edit lands between two buffers the mixer made.
            const long seen = buffers.load();
            while (buffers.load() == seen) std::this_thread::yield();
            const Operation& operation = operations[static_cast<size_t>(round) % operations.size()];
            SCOPED_TRACE(operation.name);
            operation.run(*editor, *currentSong, round);
            if (round % 9 == 0) editor->PlaySelection();  // the preview keeps sounding
            manager->RefreshDirty();
        }
        stop = true;
        audio.join();
        EXPECT_GT(buffers.load(), 0);
        currentSong->Stop();
        manager->CloseTop();
        {
            platform::InterruptGuard guard;
            EndEveryChannelAtOnce();
            midiOutput = nullptr;
            midiInterface = nullptr;
        }
        stalledPort = nullptr;
        currentInstrument = 0;
    }
}

}  // namespace

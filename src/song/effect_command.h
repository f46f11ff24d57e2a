// The command numbers of the pattern events' two command columns: the one
// effect vocabulary the player runs and every file format converter maps
// onto. Numbers not named here (26, 32, 34) do nothing.
//
// 0..17 are the classic module commands (extended commands under 14),
// 20..33 the extended-module commands with this tracker's own additions,
// 36..40 the scaled-module commands whose parameters follow other rules, and
// 18, 19, 24 and 35 the commands of voices that outlive their note.
#pragma once

#include <cstdint>

enum EffectCommand : uint8_t {
    CommandArpeggio = 0,
    CommandPortaUp = 1,
    CommandPortaDown = 2,
    CommandTonePortamento = 3,
    CommandVibrato = 4,
    CommandTonePortamentoVolumeSlide = 5,
    CommandVibratoVolumeSlide = 6,
    CommandTremolo = 7,
    CommandFinePan = 8,
    CommandSampleOffset = 9,
    CommandVolumeSlide = 10,
    CommandPositionJump = 11,
    CommandSetVolume = 12,
    CommandPatternBreak = 13,
    CommandExtended = 14,
    CommandSpeedTempo = 15,
    CommandGlobalVolume = 16,
    CommandGlobalVolumeSlide = 17,
    // The track's earlier notes and its next notes' new-note action; the
    // parameter is NoteActionCommand.
    CommandNoteAction = 18,
    // 0y slows the tempo by y on every tick after the first, 1y speeds it up.
    CommandTempoSlide = 19,
    CommandKeyOff = 20,
    CommandEnvelopePosition = 21,
    CommandMidiController = 22,
    CommandTrackVolume = 23,
    // 1: the track's voices sound in surround from now on; 0: back to its panning.
    CommandSurround = 24,
    CommandPanSlide = 25,
    CommandMultiRetrigger = 27,
    CommandS = 28,
    CommandTremor = 29,
    CommandFineVibrato = 30,
    CommandMidiValue = 31,
    CommandExtraFinePorta = 33,
    // 00..7F the filter's cutoff, 80..8F its resonance (0..15, in steps of 8).
    CommandFilter = 35,
    CommandScaledVolumeSlide = 36,
    CommandScaledPortaUp = 37,
    CommandScaledPortaDown = 38,
    CommandScaledVibratoVolumeSlide = 39,
    CommandScaledSetSpeed = 40,
};

// How many command numbers there are (0..40).
constexpr int kEffectCommandCount = CommandScaledSetSpeed + 1;

// The extended command's sub-commands, in the parameter's high nibble.
enum ExtendedCommand : uint8_t {
    ExtendedFinePortaUpCommand = 0x1,
    ExtendedFinePortaDownCommand = 0x2,
    ExtendedGlissandoCommand = 0x3,
    ExtendedVibratoWaveCommand = 0x4,
    ExtendedFinetuneCommand = 0x5,
    ExtendedPatternLoopCommand = 0x6,
    ExtendedTremoloWaveCommand = 0x7,
    ExtendedPanningCommand = 0x8,
    ExtendedRetriggerCommand = 0x9,
    ExtendedFineVolumeUpCommand = 0xA,
    ExtendedFineVolumeDownCommand = 0xB,
    ExtendedNoteCutCommand = 0xC,
    ExtendedNoteDelayCommand = 0xD,
    ExtendedPatternDelayCommand = 0xE,
};

// CommandNoteAction's parameters.
enum NoteActionCommand : uint8_t {
    NoteActionPastCut = 0x0,
    NoteActionPastOff = 0x1,
    NoteActionPastFade = 0x2,
    NoteActionSetCut = 0x3,
    NoteActionSetContinue = 0x4,
    NoteActionSetOff = 0x5,
    NoteActionSetFade = 0x6,
    NoteActionVolumeEnvelopeOff = 0x7,
    NoteActionVolumeEnvelopeOn = 0x8,
    NoteActionPanningEnvelopeOff = 0x9,
    NoteActionPanningEnvelopeOn = 0xA,
    NoteActionPitchEnvelopeOff = 0xB,
    NoteActionPitchEnvelopeOn = 0xC,
};

// The command with a parameter's high nibble replaced: the extended
// commands' sub-command and its value.
constexpr uint8_t ExtendedParameter(ExtendedCommand command, int value) {
    return static_cast<uint8_t>((command << 4) | (value & 0x0F));
}

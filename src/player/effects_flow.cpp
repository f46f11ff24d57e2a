// Song-flow commands: position jump, pattern break, pattern loop, pattern
// delay, speed and tempo, and the S command (high sample offset, quit).
#include "player/effect_commands.h"
#include "player/play_rules.h"
#include "player/sequencer.h"

void FirstTickPositionJump(int channel, int column) {
    playState.newPosition = 1;
    playState.loopJump = 0;
    playState.jumpPending = 1;
    playState.startRow = 0;
    playState.jumpTarget = ColumnState(channel, column).parameter;
}

// The parameter reads as two decimal digits; the sequencer holds the row
// inside the next pattern.
void FirstTickPatternBreak(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    playState.newPosition = 1;
    playState.loopJump = 0;
    playState.startRow = static_cast<uint16_t>(10 * (parameter >> 4) + (parameter & 15));
}

void FirstTickSpeedTempo(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    if (parameter > 32) {
        SetPlayTempo(parameter);
    } else if (parameter != 0) {
        // The current row already lasts the new number of ticks.
        playState.speed = playState.tickCountdown = parameter;
    }
}

namespace {

constexpr int32_t kLowestSlidTempo = 32;
constexpr int32_t kHighestSlidTempo = 255;

void TempoSlideTick(int channel, int column) {
    if (IsFirstTickOfRow()) return;
    const uint8_t memory = ColumnState(channel, column).tempoSlideMemory;
    const int32_t step = memory & 15;
    const int32_t tempo = playState.tempo + ((memory >> 4) == 1 ? step : -step);
    SetPlayTempo(static_cast<uint8_t>(ClampInt(tempo, kLowestSlidTempo, kHighestSlidTempo)));
}

}  // namespace

// 0y slows down by y on every tick but the row's first, 1y speeds up; a y
// of 0 slides as the column's last tempo slide did.
void FirstTickTempoSlide(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    if ((state.parameter >> 4) > 1) return;
    if ((state.parameter & 15) != 0) state.tempoSlideMemory = state.parameter;
    if (state.tempoSlideMemory != 0) state.tickHandler = TempoSlideTick;
}

void FirstTickScaledSpeed(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    if (parameter != 0) playState.speed = playState.tickCountdown = parameter;
}

void FirstTickS(int channel, int column) {
    uint8_t parameter = ColumnState(channel, column).parameter;
    int x = parameter >> 4;
    int y = parameter & 15;
    if (x == 10) {
        channels[channel].highOffset = static_cast<uint8_t>(y);
    } else if (x == 12 && (y & 1)) {
        // Only recorded: whether it ends the program is the application's
        // decision (a render or a headless run ignores it).
        playState.quitRequested = 1;
    }
}

// Loop state belongs to the column, so both columns loop independently; the
// count stays 0 after a loop so the next loop end counts afresh. Where the
// format says so, a finished loop's start moves to the row after it.
void ExtendedPatternLoop(int channel, int column) {
    EffectColumnState& state = ColumnState(channel, column);
    int y = state.parameter & 15;
    if (y == 0) {
        state.loopRow = playState.row;
        return;
    }
    if (state.loopCount == 0) state.loopCount = static_cast<uint8_t>(y + 1);
    state.loopCount -= 1;
    if (state.loopCount != 0) {
        playState.newPosition = 1;
        playState.startRow = state.loopRow;
        playState.jumpPending = 1;
        playState.jumpTarget = playState.position;
        playState.loopJump = 1;
    } else if (FollowsRule(PlayBehaviourLoopStartMovesOn)) {
        state.loopRow = static_cast<uint16_t>(playState.row + 1);
    }
}

void ExtendedPatternDelay(int channel, int column) {
    if (playState.patternDelay == 0) playState.patternDelay = ColumnState(channel, column).parameter & 15;
}

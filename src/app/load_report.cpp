/*
 * Turns what the module loader and writers report into the command line's messages on stderr, each
 * naming the file. LoadForCommandLine clears the global LoadError before it loads and then either
 * returns the song, keeps a partly read one with a warning, or prints the error and deletes the
 * song. SaveConversion adds the load's losses to the writer's global tally after a good save, and
 * LossSummary phrases that tally as one warning. LastLoadErrorText is shared by both paths, and it
 * prefers the reader's own account of where it failed.
 */
#include "app/load_report.h"

#include <cstdio>

#include "song/formats/conversion_losses.h"
#include "song/formats/load_error.h"
#include "platform/dos_file.h"
#include "song/formats/module_loader.h"
#include "song/formats/module_saver.h"
#include "song/name_text.h"
#include "song/song.h"

namespace {

// The path and the reader's text (which may name a sample) as the
// terminal may show them.
void PrintFileMessage(const std::string& path, const char* kind, const std::string& text, const char* tail) {
    // Every line starts "vexo: PATH: ". Kind is either "" or "warning: ", and tail follows the
    // text directly, so the callers supply their own spacing.
    std::fprintf(stderr, "vexo: %s: %s%s%s\n", TerminalText(path).c_str(), kind, TerminalText(text).c_str(), tail);
}

}  // namespace

std::string LossSummary(const ConversionLosses& losses) {
    struct Part {
        uint32_t count;
        const char* one;
        const char* many;
    };
    // The order here is the order of the summary. Entries with a zero count are skipped, so an
    // empty ConversionLosses gives an empty string.
    const Part parts[] = {
        {losses.commands, "command", "commands"},
        {losses.notes, "note", "notes"},
        {losses.structure, "order, pattern, track or instrument entry", "order, pattern, track or instrument entries"},
        {losses.samples, "sample", "samples"},
        {losses.instruments, "instrument setting", "instrument settings"},
    };
    std::string text;
    for (const Part& part : parts) {
        if (part.count == 0) continue;
        if (!text.empty()) text += ", ";
        // For example, commands 3 and notes 1 with nothing else gives "3 commands, 1 note". The
        // singular is chosen only when the count is exactly 1.
        text += std::to_string(part.count) + " " + (part.count == 1 ? part.one : part.many);
    }
    // Features come after the counts, separated by "; " rather than ", ". With no counts the text
    // is just "features: ...".
    if (losses.features != 0) {
        if (!text.empty()) text += "; ";
        text += "features: " + LostFeatureList(losses.features);
    }
    return text;
}

std::string LastLoadErrorText() {
    // A non-empty location text from the reader wins over the generic text for the code.
    if (LoadErrorWhere[0] != '\0') return LoadErrorWhere;
    return LoadErrorText(LoadError);
}

bool IsUsableSong(const Song& song) {
    // A track count outside 1..kMaxTracks, or missing orders or patterns arrays, fails before any
    // position is looked at.
    if (song.trackCount < 1 || song.trackCount > kMaxTracks || !song.orders || !song.patterns) return false;
    for (int position = 0; position < song.orderCount; ++position) {
        const int pattern = song.orders[position].pattern;
        // Returns at the first position whose pattern index is below patternCount and has events.
        // With orderCount 0 the loop never runs and the song is unusable.
        if (pattern < song.patternCount && song.patterns[pattern].events) return true;
    }
    return false;
}

namespace {

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string SongContents(const Song& song) {
    return Counted(song.orderCount, "position", "positions") + ", " +
           Counted(song.patternCount, "pattern", "patterns") + ", " +
           Counted(song.instrumentCount, "instrument", "instruments");
}

Song* LoadForCommandLine(const std::string& path, int* format, PartialSong partial) {
    // Reset first so that an error left over from an earlier load cannot be taken for this one.
    LoadError = LoadOk;
    Song* song = LoadModule(path.c_str(), format);
    if (song && LoadError == LoadOk) return song;
    const std::string text = LastLoadErrorText();
    // A partial song survives only when the caller asked for that and HasPatternData finds
    // something to play. Otherwise the same text is printed as a plain error.
    if (song && partial == PartialSong::KeepWithPatterns && HasPatternData(*song)) {
        PrintFileMessage(path, "warning: ", text, " (going on with what was read)");
        return song;
    }
    PrintFileMessage(path, "", text, "");
    // Also reached when LoadModule returned null, where delete does nothing.
    delete song;
    return nullptr;
}

int SaveConversion(const std::string& path, Song* song, const ConversionLosses& loadLosses) {
    const int result = SaveModuleFile(path.c_str(), song);
    if (result != 0) {
        // Saving replaces a file only once the new one is complete: a
        // failure leaves whatever was there before untouched.
        PrintFileMessage(path, "", LoadErrorText(static_cast<uint8_t>(result)), "");
        return result;
    }
    // What the load could not take is missing from the file as well.
    AddConversionLosses(conversionLosses, loadLosses);
    if (AnythingLost())
        PrintFileMessage(path, "warning: ", "the format cannot hold everything; changed or left out: ",
                         LossSummary(conversionLosses).c_str());
    return 0;
}

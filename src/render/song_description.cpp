/*
 * Summarises a loaded song: its counts, its playing time, its play rules by name, and how much
 * saving it as XM or MOD would lose. DescribeSong gathers the counts and measures the time with a
 * dry run of the renderer at default settings. It then runs both module writers into a writer that
 * discards its bytes, only to collect the loss counters. SongDescriptionJson joins these fields
 * into one JSON object, and every text passes through JsonString.
 */
#include "render/song_description.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "render/disk_writer.h"
#include "song/formats/byte_io.h"
#include "song/formats/mod_module.h"
#include "song/formats/xm_module.h"
#include "song/name_text.h"
#include "song/play_behaviour.h"
#include "song/song.h"

namespace {

// Adds up each instrument's sampleCount, so the total counts samples across all instruments.
int SampleCount(const Song& song) {
    int count = 0;
    for (int i = 0; i < song.instrumentCount; ++i) count += song.instruments[i].sampleCount;
    return count;
}

using ModuleWriter = int (*)(ByteWriter&, Song*);

// The shared conversionLosses counters are reset before the writer runs and again afterwards. That
// way the counts belong to this writer alone and nothing carries over to the next. written is true
// when the writer returns 0.
FormatLosses LossesOf(const char* format, ModuleWriter write, Song* song) {
    FormatLosses result;
    result.format = format;
    ResetConversionLosses();
    // Only the counts are wanted: the bytes are not kept.
    ByteWriter out(ByteWriter::Discard::Output);
    result.written = write(out, song) == 0;
    result.losses = conversionLosses;
    ResetConversionLosses();
    return result;
}

std::string LossesJson(const FormatLosses& losses) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer,
                  "\"%s\":{\"written\":%s,\"commands\":%u,\"notes\":%u,\"structure\":%u,\"samples\":%u}",
                  losses.format, losses.written ? "true" : "false", losses.losses.commands, losses.losses.notes,
                  losses.losses.structure, losses.losses.samples);
    return buffer;
}

// A bit this program has no name for (one a later version set) is shown
// by its number.
std::vector<std::string> PlayRuleNames(uint32_t rules) {
    std::vector<std::string> names;
    // Set bits are visited from lowest to highest; a bit without a name appears as, for example,
    // "rule-5".
    for (int bit = 0; bit < 32; ++bit) {
        if (!(rules & (1u << bit))) continue;
        const char* name = PlayBehaviourName(bit);
        names.push_back(name ? name : "rule-" + std::to_string(bit));
    }
    return names;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = ValidUtf8Length(text, i);
        // A length of 0 means no valid sequence starts here. Only this one byte becomes U+FFFD,
        // and the scan resumes at the next byte.
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // The C1 controls (U+0080 to U+009F) are escaped as the C0 ones are.
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c1) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c1 ? static_cast<unsigned char>(text[i + 1]) : c);
            out += escape;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

SongDescription DescribeSong(const std::string& file, const std::string& format, Song* song) {
    SongDescription description;
    description.file = file;
    description.format = format;
    description.name = NameToUtf8(song->name, sizeof song->name);
    description.tracks = song->trackCount;
    description.orders = song->orderCount;
    description.patterns = song->patternCount;
    description.instruments = song->instrumentCount;
    description.samples = SampleCount(*song);
    description.rules = song->playBehaviour;
    // currentSong points at this song only while it is measured, then the previous song is
    // restored.
    Song* previous = currentSong;
    currentSong = song;
    const RenderSettings settings;
    // Default settings mix at 44100 Hz, so 441000 frames give 10.0 seconds.
    description.seconds = static_cast<double>(MeasureRendering(song, settings)) / settings.rate;
    currentSong = previous;
    description.losses[0] = LossesOf("xm", WriteXmModule, song);
    description.losses[1] = LossesOf("mod", WriteModModule, song);
    return description;
}

std::string PlayRulesText(uint32_t rules) {
    std::string text;
    for (const std::string& name : PlayRuleNames(rules)) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string SongDescriptionJson(const SongDescription& d) {
    char counts[256];
    std::snprintf(counts, sizeof counts,
                  ",\"tracks\":%d,\"orders\":%d,\"patterns\":%d,\"instruments\":%d,\"samples\":%d,\"duration\":%.3f",
                  d.tracks, d.orders, d.patterns, d.instruments, d.samples, d.seconds);
    std::string json = "{\"file\":" + JsonString(d.file) + ",\"format\":" + JsonString(d.format) +
                       ",\"title\":" + JsonString(d.name) + counts + ",\"losses\":{";
    for (size_t i = 0; i < sizeof d.losses / sizeof d.losses[0]; ++i) json += (i ? "," : "") + LossesJson(d.losses[i]);
    json += "}";
    // "lost" appears only when it is non-empty, and "rules" only when some bit is set.
    if (!d.lost.empty()) json += ",\"lost\":" + JsonString(d.lost);
    if (d.rules != 0) {
        std::string names;
        // Each rule name is a separate JSON string in the array.
        for (const std::string& name : PlayRuleNames(d.rules)) names += (names.empty() ? "" : ",") + JsonString(name);
        json += ",\"rules\":[" + names + "]";
    }
    return json + "}";
}

// Rendering many songs into one directory on every core: each song is
// rendered by a worker process (the program itself, run with --render for
// one file), since the sound engine is one per process. Up to `jobs`
// workers run at once; a line per song says how it went as it ends, and a
// summary closes the batch.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Set in every worker's environment: a worker draws no progress bar of its
// own (the batch's lines say how it goes).
constexpr char kBatchWorkerVariable[] = "VEXO_BATCH_WORKER";

struct BatchRender {
    std::string program;               // run once per song
    std::vector<std::string> options;  // every worker's options, besides --render=OUT and the song
    std::string directory;             // where the files go, ending in '/'
    std::string extension;             // of every file written (".flac")
    std::vector<std::string> files;    // the songs
    int jobs = 1;
};

// The file each song is rendered into: DIR/name.EXT for the song's name
// without its extension; a name met before gets -2, -3... so that no song
// overwrites another's file.
std::vector<std::string> BatchOutputNames(const BatchRender& batch);

// Runs the batch, writing its lines to `lines`. stopRequested (may be
// null) is asked between songs: once it says so, no more songs start.
// Returns 0 when every song was rendered, 130 when stopped, 1 otherwise.
int RunBatchRender(const BatchRender& batch, bool (*stopRequested)(), std::FILE* lines);

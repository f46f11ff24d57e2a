// Rendering many songs into one directory on every core: each song is
// rendered by a worker process (the program itself, run with --render for
// one file), since the sound engine is one per process. Up to `jobs`
// workers run at once; a line per song says how it went as it ends, and a
// summary closes the batch.
//
// A worker writes into a directory of its own inside the target one
// (".vexo-batch-PID-N/"); its files are moved into the target only when it
// ended well. A song that failed, or was stopped, leaves nothing behind
// under the name a finished rendering would have. Ctrl+C reaches the batch
// alone (the workers run in process groups of their own): it starts no
// more songs and stops the running ones, whose files are removed, and the
// summary still comes. A closed output (the batch piped into `head`) ends
// the batch the same way, with the summary on the messages' stream.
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
// without its extension, cut to fit the file system's limit on a name; a
// name met before gets -2, -3... so that no song overwrites another's file.
std::vector<std::string> BatchOutputNames(const BatchRender& batch);

// Runs the batch, writing its lines to `lines`. stopRequested (may be
// null) is asked as the batch waits: once it says so, no more songs start
// and the running ones are stopped. When `lines` can be written no more,
// the batch ends and its summary goes to `messages` (may be null).
// Returns 0 when every song was rendered, 130 when stopped, 1 otherwise.
int RunBatchRender(const BatchRender& batch, bool (*stopRequested)(), std::FILE* lines,
                   std::FILE* messages = nullptr);

#include "render/batch_render.h"

#include <algorithm>
#include <set>

#include "platform/dos_directory.h"
#include "platform/dos_file.h"
#include "platform/file_name_limit.h"
#include "platform/worker_process.h"
#include "song/name_text.h"

namespace {

constexpr int kExitInterrupted = 130;
// How long the batch waits for a worker before it looks at the stop
// request and its output again.
constexpr int kWaitMilliseconds = 50;

// The song's file name without directory and extension (a leading dot
// names a hidden file, not an extension).
std::string SongName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Running {
    int64_t process = -1;
    size_t song = 0;
    std::string workDirectory;  // ends in '/'
};

// Removes the worker's directory and whatever it holds (a rendering that
// was stopped, a temporary file of one that was killed).
void RemoveWorkDirectory(const std::string& directory) {
    std::vector<std::string> names;
    platform::DosFindData find;
    const uint8_t everything = platform::AttributeHidden | platform::AttributeDirectory;
    for (bool found = platform::DosFindFirst((directory + "*").c_str(), everything, find); found;
         found = platform::DosFindNext(find))
        names.push_back(find.name);
    for (const std::string& name : names) platform::DosDelete((directory + name).c_str());
    platform::DosRemoveDirectory(directory.c_str());
}

// Moves the files a worker wrote (one rendering, or its stems) into the
// target directory. False when one could not be moved.
bool MoveRenderedFiles(const std::string& from, const std::string& to) {
    std::vector<std::string> names;
    platform::DosFindData find;
    for (bool found = platform::DosFindFirst((from + "*").c_str(), 0, find); found; found = platform::DosFindNext(find))
        names.push_back(find.name);
    bool moved = !names.empty();
    for (const std::string& name : names) moved = platform::DosRename((from + name).c_str(), (to + name).c_str()) && moved;
    return moved;
}

// The batch's state, and how it reports.
struct BatchRun {
    const BatchRender& batch;
    std::vector<std::string> outputs;
    std::FILE* lines;
    std::FILE* messages;
    std::vector<Running> running;
    size_t next = 0, done = 0, failed = 0;
    bool stopped = false;       // Ctrl+C, or a worker stopped by it
    bool outputClosed = false;  // `lines` can be written no more
    bool workersStopped = false;

    // A line to `lines`; a failed write ends the batch.
    template <typename... Values>
    void Line(const char* format, Values... values) {
        if (outputClosed) return;
        if (std::fprintf(lines, format, values...) < 0 || std::fflush(lines) != 0) outputClosed = true;
    }
};

bool StartNext(BatchRun& run) {
    const BatchRender& batch = run.batch;
    const size_t song = run.next++;
    Running worker;
    worker.song = song;
    worker.workDirectory =
        batch.directory + ".vexo-batch-" + std::to_string(platform::OwnProcessId()) + "-" + std::to_string(song) + "/";
    std::vector<std::string> arguments{batch.program};
    arguments.insert(arguments.end(), batch.options.begin(), batch.options.end());
    arguments.push_back("--render=" + worker.workDirectory + BaseName(run.outputs[song]));
    // A song whose name begins with '-' is no option to the worker.
    if (!batch.files[song].empty() && batch.files[song][0] == '-') arguments.push_back("--");
    arguments.push_back(batch.files[song]);
    const bool made = platform::DosMakeDirectory(worker.workDirectory.c_str()) == platform::DirectoryResult::Ok;
    worker.process =
        made ? platform::StartWorker(batch.program, arguments, {std::string(kBatchWorkerVariable) + "=1"}) : -1;
    if (worker.process < 0) {
        if (made) RemoveWorkDirectory(worker.workDirectory);
        ++run.done;
        ++run.failed;
        run.Line("[%zu/%zu] %s: could not start a worker\n", run.done, batch.files.size(),
                 TerminalText(batch.files[song]).c_str());
        return false;
    }
    run.running.push_back(worker);
    return true;
}

void Finished(BatchRun& run, const Running& worker, int code) {
    const BatchRender& batch = run.batch;
    ++run.done;
    if (code == kExitInterrupted) run.stopped = true;
    const bool kept = code == 0 && MoveRenderedFiles(worker.workDirectory, batch.directory);
    RemoveWorkDirectory(worker.workDirectory);
    const std::string song = TerminalText(batch.files[worker.song]);
    if (kept) {
        run.Line("[%zu/%zu] %s -> %s\n", run.done, batch.files.size(), song.c_str(),
                 TerminalText(run.outputs[worker.song]).c_str());
        return;
    }
    ++run.failed;
    if (code == 0) {
        run.Line("[%zu/%zu] %s: its files could not be moved into %s\n", run.done, batch.files.size(), song.c_str(),
                 TerminalText(batch.directory).c_str());
    } else {
        run.Line("[%zu/%zu] %s: failed (exit %d)\n", run.done, batch.files.size(), song.c_str(), code);
    }
}

// Once stopped or cut off, the running workers are told once: Ctrl+C's
// way for a stop (their renderings end as a stopped one does), an end for
// a closed output.
void StopRunning(BatchRun& run) {
    if (run.workersStopped) return;
    run.workersStopped = true;
    for (const Running& worker : run.running) {
        if (run.outputClosed) platform::EndWorker(worker.process);
        else platform::StopWorker(worker.process);
    }
}

void Summary(BatchRun& run) {
    const size_t notStarted = run.batch.files.size() - run.next;
    std::string summary = std::to_string(run.done - run.failed) + " rendered, " + std::to_string(run.failed) + " failed";
    if (notStarted) summary += ", " + std::to_string(notStarted) + " not started";
    run.Line("%s\n", summary.c_str());
    if (run.outputClosed && run.messages) {
        std::fprintf(run.messages, "vexo: the output was closed: the batch ended; %s\n", summary.c_str());
        std::fflush(run.messages);
    }
}

}  // namespace

std::vector<std::string> BatchOutputNames(const BatchRender& batch) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    const char* extension = batch.extension.empty() ? "wav" : batch.extension.c_str() + (batch.extension[0] == '.');
    for (const std::string& file : batch.files) {
        const std::string stem = SongName(file);
        std::string name = platform::FitFileName(stem + "." + extension);
        for (int copy = 2; taken.count(name); ++copy) {
            const std::string suffix = "-" + std::to_string(copy);
            name = platform::FitFileName(stem + suffix + "." + extension, suffix.size());
        }
        taken.insert(name);
        names.push_back(batch.directory + name);
    }
    return names;
}

int RunBatchRender(const BatchRender& batch, bool (*stopRequested)(), std::FILE* lines, std::FILE* messages) {
    BatchRun run{batch, BatchOutputNames(batch), lines, messages, {}};
    const size_t jobs = static_cast<size_t>(std::max(1, batch.jobs));
    for (;;) {
        if (stopRequested && stopRequested()) run.stopped = true;
        const bool ending = run.stopped || run.outputClosed;
        if (ending) StopRunning(run);
        while (!ending && run.next < batch.files.size() && run.running.size() < jobs) StartNext(run);
        if (run.running.empty()) {
            if (ending || run.next >= batch.files.size()) break;
            continue;
        }
        int code = 0;
        const int64_t ended = platform::WaitForWorker(code, kWaitMilliseconds);
        if (ended < 0) {
            // No process is left to wait for: those still listed are gone.
            for (const Running& worker : run.running) Finished(run, worker, 1);
            run.running.clear();
            continue;
        }
        if (ended == 0) continue;
        const auto it = std::find_if(run.running.begin(), run.running.end(),
                                     [&](const Running& r) { return r.process == ended; });
        if (it == run.running.end()) continue;
        const Running worker = *it;
        run.running.erase(it);
        Finished(run, worker, code);
    }
    Summary(run);
    if (run.stopped) return kExitInterrupted;
    return run.failed || run.next < batch.files.size() ? 1 : 0;
}

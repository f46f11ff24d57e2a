#include "render/batch_render.h"

#include <algorithm>
#include <set>

#include "platform/worker_process.h"
#include "song/name_text.h"

namespace {

constexpr int kExitInterrupted = 130;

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

struct Running {
    int64_t process = -1;
    size_t song = 0;
};

}  // namespace

std::vector<std::string> BatchOutputNames(const BatchRender& batch) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    const char* extension = batch.extension.empty() ? "wav" : batch.extension.c_str() + (batch.extension[0] == '.');
    for (const std::string& file : batch.files) {
        const std::string stem = SongName(file);
        std::string name = stem;
        for (int copy = 2; taken.count(name); ++copy) name = stem + "-" + std::to_string(copy);
        taken.insert(name);
        names.push_back(batch.directory + name + "." + extension);
    }
    return names;
}

int RunBatchRender(const BatchRender& batch, bool (*stopRequested)(), std::FILE* lines) {
    const std::vector<std::string> outputs = BatchOutputNames(batch);
    const size_t total = batch.files.size();
    const size_t jobs = static_cast<size_t>(std::max(1, batch.jobs));
    std::vector<Running> running;
    size_t next = 0, done = 0, failed = 0;
    bool stopped = false;
    while (next < total || !running.empty()) {
        while (!stopped && next < total && running.size() < jobs) {
            if (stopRequested && stopRequested()) {
                stopped = true;
                break;
            }
            std::vector<std::string> arguments{batch.program};
            arguments.insert(arguments.end(), batch.options.begin(), batch.options.end());
            arguments.push_back("--render=" + outputs[next]);
            // A song whose name begins with '-' is no option to the worker.
            if (!batch.files[next].empty() && batch.files[next][0] == '-') arguments.push_back("--");
            arguments.push_back(batch.files[next]);
            const int64_t process =
                platform::StartWorker(batch.program, arguments, {std::string(kBatchWorkerVariable) + "=1"});
            if (process < 0) {
                ++done;
                ++failed;
                std::fprintf(lines, "[%zu/%zu] %s: could not start a worker\n", done, total,
                             TerminalText(batch.files[next]).c_str());
            } else {
                running.push_back(Running{process, next});
            }
            ++next;
        }
        if (running.empty()) break;
        int code = 0;
        const int64_t ended = platform::WaitForWorker(code);
        if (ended < 0) break;
        const auto it = std::find_if(running.begin(), running.end(), [&](const Running& r) { return r.process == ended; });
        if (it == running.end()) continue;
        const size_t song = it->song;
        running.erase(it);
        ++done;
        if (code == kExitInterrupted) stopped = true;
        if (code != 0) ++failed;
        if (code == 0)
            std::fprintf(lines, "[%zu/%zu] %s -> %s\n", done, total, TerminalText(batch.files[song]).c_str(),
                         TerminalText(outputs[song]).c_str());
        else
            std::fprintf(lines, "[%zu/%zu] %s: failed (exit %d)\n", done, total, TerminalText(batch.files[song]).c_str(),
                         code);
        std::fflush(lines);
    }
    const size_t notStarted = total - next;
    std::fprintf(lines, "%zu rendered, %zu failed", done - failed, failed);
    if (notStarted) std::fprintf(lines, ", %zu not started", notStarted);
    std::fprintf(lines, "\n");
    if (stopped || (stopRequested && stopRequested())) return kExitInterrupted;
    return failed ? 1 : 0;
}

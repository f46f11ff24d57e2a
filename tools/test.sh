#!/bin/sh
# Installs what is missing, then builds and runs every test: once with
# warnings as errors, once under AddressSanitizer and UndefinedBehaviorSanitizer,
# and, when clang is present, every fuzzer for a short while.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VEXO_JOBS:-2}
fuzz_seconds=${VEXO_FUZZ_SECONDS:-10}
# Where build/, build-asan/ and build-fuzz/ go (the repository by default).
out=${VEXO_BUILD_ROOT:-$root}

"$root/tools/install-deps.sh"

# Tests that read real modules find them here when the shared corpus is present.
if [ -z "${VEXO_CORPUS:-}" ] && [ -d "$root/../shared/corpus" ]; then
    VEXO_CORPUS=$(cd "$root/../shared/corpus" && pwd)
    export VEXO_CORPUS
fi

step() { printf '\n=== %s (%s)\n' "$*" "$(date +%T)"; }

step "only src/platform/ includes host headers"
sh "$root/tools/check_host_headers.sh" "$root"
step "includes point down the layers"
sh "$root/tools/check_layers.sh" "$root"

# The configuration users build and benchmarks run, with warnings as errors.
step "release build with warnings as errors"
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_WERROR=ON
cmake --build "$out/build" -j "$jobs"
step "tests"
ctest --test-dir "$out/build" --output-on-failure -j "$jobs"
step "Debian package"
"$root/tools/package_check.sh" "$out/build"

step "build with sanitizers"
cmake -S "$root" -B "$out/build-asan" -G Ninja -DVEXO_WERROR=ON -DVEXO_SANITIZE=ON
cmake --build "$out/build-asan" -j "$jobs"
step "tests under sanitizers"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --test-dir "$out/build-asan" --output-on-failure -j "$jobs"

step "build with the race detector"
cmake -S "$root" -B "$out/build-tsan" -G Ninja -DVEXO_WERROR=ON -DVEXO_TSAN=ON
cmake --build "$out/build-tsan" -j "$jobs" --target test_app test_sound test_edit
step "audio-thread tests under the race detector"
# Only what drives the audio thread: the stress tests, the real-time card
# path and the timer service.
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    "$out/build-tsan/test_app" --gtest_filter='AudioStress*:VoiceEnd*'
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    "$out/build-tsan/test_sound" --gtest_filter='AudioThread*:RingsAndRequests*:SbCard*:TimerService*:SilentDevice*'
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
    "$out/build-tsan/test_edit"

if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1 && [ -d "$root/fuzz" ]; then
    step "fuzz build"
    CC=clang CXX=clang++ cmake -S "$root" -B "$out/build-fuzz" -G Ninja -DVEXO_FUZZ=ON
    # Only the fuzzers (and the engine under them) are built here.
    targets=""
    for source in "$root"/fuzz/*.cpp; do
        [ -f "$source" ] && targets="$targets $(basename "$source" .cpp)"
    done
    # shellcheck disable=SC2086
    [ -n "$targets" ] && cmake --build "$out/build-fuzz" -j "$jobs" --target $targets
    for fuzzer in "$out"/build-fuzz/fuzz/*; do
        [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
        name=$(basename "$fuzzer")
        step "fuzzing $name for ${fuzz_seconds}s"
        corpus=$(mktemp -d)
        seeds="$root/fuzz/seeds/$name"
        if [ -d "$seeds" ]; then
            "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
                -print_final_stats=1 "$corpus" "$seeds" || { rm -rf "$corpus"; exit 1; }
        else
            "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
                -print_final_stats=1 "$corpus" || { rm -rf "$corpus"; exit 1; }
        fi
        rm -rf "$corpus"
    done
else
    step "clang not found: fuzzers skipped"
fi

step "all tests passed"

#!/bin/sh
# What the running tracker costs the machine: starts the real program on a
# virtual X server (Xvfb) with SDL's disk audio driver writing to /dev/null,
# closes the welcome box with Escape, and reads the whole process's CPU time
# (user + system, all threads, from /proc/PID/stat) over a measuring span
#   - idle: an empty song, stopped, nothing touched;
#   - playing: the busy 32-channel song of bench/busy_song.h (every channel
#     sounding), started from the command line, the control bar following.
# Prints the share of one core for each, and each thread's share.
#
#   bench/idle_cpu.sh [build directory]      (default: build-bench)
# The build directory needs the benchmarks (-DVEXO_BENCH=ON) for
# make_busy_song. VEXO_BENCH_SECONDS sets the span (default 10);
# VEXO_PROGRAM runs another build of the program (to compare with an older
# one).
# Needs Xvfb and libXtst (Debian packages xvfb and libxtst6).
set -e
build=${1:-build-bench}
seconds=${VEXO_BENCH_SECONDS:-10}
program=${VEXO_PROGRAM:-$build/vexo}
[ -x "$build/make_busy_song" ] || { echo "no $build/make_busy_song (configure with -DVEXO_BENCH=ON)"; exit 1; }
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
. "$(dirname "$0")/../tools/xvfb_session.sh"
start_xvfb 70
"$build/make_busy_song" "$work/busy.qzm"
ticks_per_second=$(getconf CLK_TCK)

# utime + stime (fields 14 and 15; the name in field 2 has no blanks here).
cpu_ticks() { awk '{ print $14 + $15 }' "$1"; }

thread_ticks() {
    for task in /proc/"$vexo"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' <"$task/comm")" "$(cpu_ticks "$task/stat")"
    done 2>/dev/null | sort
}

# measure LABEL [song]
measure() {
    XDG_CONFIG_HOME=$work/config DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        BLASTER=${BLASTER:-A220 I5 D1 H5 T6} "$program" "$@" >"$work/vexo.log" 2>&1 &
    vexo=$!
    sleep 2
    fake_keys Escape
    sleep 1
    thread_ticks >"$work/threads.before"
    before=$(cpu_ticks /proc/"$vexo"/stat)
    sleep "$seconds"
    after=$(cpu_ticks /proc/"$vexo"/stat)
    thread_ticks >"$work/threads.after"
    kill "$vexo"
    wait "$vexo" 2>/dev/null || true
    vexo=
    awk -v label="$label" -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
        'BEGIN { printf "%-8s %5.1f %% of a core over %d s (all threads)\n", label, 100 * t / hz / s, s }'
    join -a 1 "$work/threads.after" "$work/threads.before" |
        awk -v hz="$ticks_per_second" -v s="$seconds" \
            '{ printf "         %-16s %5.1f %%\n", $2, 100 * ($3 - ($5 == "" ? 0 : $5)) / hz / s }'
}

label=idle measure
label=playing measure "$work/busy.qzm"

#!/bin/sh
# Only src/platform/ talks to the host: every other source file may include
# the C++ standard library (less its threads, clocks, signals, streams and
# file system, which are the platform's business), the compiler's vector
# intrinsics and the project's own headers. Prints each offending include
# and fails when there is one.
#   sh tools/check_host_headers.sh [source_dir]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
allowed='algorithm|array|atomic|bit|cassert|cctype|cerrno|cinttypes|climits|cmath|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|functional|initializer_list|iterator|limits|memory|new|numeric|optional|span|string|string_view|tuple|type_traits|utility|vector|deque|map|set|unordered_map|unordered_set|[a-z]*mmintrin\.h|immintrin\.h'
status=0
files=$(find "$root/src" -path "$root/src/platform" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
for file in $files; do
    # Angle-bracket includes outside the allowed list.
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" | grep -Ev "<($allowed)>" |
        while IFS= read -r line; do
            echo "${file#"$root"/}:$line: a host header above src/platform/"
        done | grep . && status=1
    # Quoted includes must be the project's own headers.
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        if [ ! -f "$root/src/$header" ] && [ ! -f "$(dirname "$file")/$header" ]; then
            echo "${file#"$root"/}: includes \"$header\", which is not a project header"
            status=1
        fi
    done
done
[ "$status" -eq 0 ] && echo "host headers: only src/platform/ includes them"
exit "$status"

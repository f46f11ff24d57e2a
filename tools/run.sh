#!/bin/sh
# Installs what is missing, builds the tracker in build/ and starts it with
# the given arguments, or with the demo song when there are none.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target vexo demo_song
if [ $# -eq 0 ] && [ -f "$root/build/data/demo.qzm" ]; then
    set -- "$root/build/data/demo.qzm"
fi
exec "$root/build/vexo" "$@"

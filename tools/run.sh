#!/bin/sh
# Installs what is missing, builds the tracker in build/ and starts it with
# the given arguments.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target vexo
exec "$root/build/vexo" "$@"

#!/bin/sh
# Installs, with apt-get, whatever the build and the tests need and the
# machine lacks. Safe to run again: nothing is installed twice.
set -eu

PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libasound2-dev libsndfile1-dev libsndfile1 googletest libgtest-dev
libbenchmark-dev clang libclang-rt-14-dev xvfb xauth x11-apps libxtst6
dpkg-dev lintian desktop-file-utils shared-mime-info"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "install-deps: run as root to install:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -q
# shellcheck disable=SC2086
$run apt-get install -y -q --no-install-recommends $missing

#!/bin/sh
# Builds the Debian package from a configured and built tree and checks it
# as a user would meet it: unpacks it into a temporary root (dpkg-deb -x)
# and from there
#   - checks that it depends on the host libraries the program opens itself,
#   - runs the installed vexo with --version,
#   - runs --info on the installed demo song,
#   - checks that the installed vexo finds its help texts and demo song in
#     ../share/vexo (its --help says where each data file is read from),
#   - checks the manual page, the desktop entry (desktop-file-validate) and
#     the MIME types (update-mime-database on the unpacked tree),
# then runs lintian on the package: errors fail, warnings are listed.
#
#   tools/package_check.sh [build directory]     (default: build)
# Needs dpkg-dev, lintian, desktop-file-utils and shared-mime-info.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package="$build/vexo-tracker_${version}_$(dpkg --print-architecture).deb"
rm -f "$package"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
[ -f "$package" ] || { echo "FAIL: cpack made no $(basename "$package")"; ls "$build"/*.deb; exit 1; }
echo "package: $(basename "$package")"
depends=$(dpkg-deb -f "$package" Depends)
echo "$depends"
# The program opens these when it needs them, so no tool finds them in it.
for library in libsdl2-2.0-0 libasound2 libsndfile1; do
    echo "$depends" | grep -q "$library" || fail "the package does not depend on $library"
done

installed="$work/root"
dpkg-deb -x "$package" "$installed"
vexo="$installed/usr/bin/vexo"
share="$installed/usr/share"

if ! "$vexo" --version >"$work/version" 2>&1 || [ ! -s "$work/version" ]; then
    fail "vexo --version:"; cat "$work/version"
fi

if ! "$vexo" --info "$share/vexo/demo.qzm" >"$work/info" 2>&1 || ! grep -q '^format: QZM$' "$work/info"; then
    fail "vexo --info on the installed demo song:"; cat "$work/info"
fi

# Every help text of the sources, and the demo song, read from share/vexo.
"$vexo" --help >"$work/help" 2>&1 || fail "vexo --help exited with $?"
for file in "$root"/data/help/*.TXT demo.qzm; do
    [ -e "$file" ] || [ "$file" = demo.qzm ] || continue
    name=$(basename "$file")
    if ! grep -q "^  $name *$share/vexo/$name\$" "$work/help"; then
        fail "the installed vexo does not find $name in $share/vexo:"; grep "$name" "$work/help" || true
    fi
done

for page in "$root"/doc/*.1; do
    [ -e "$page" ] || continue
    [ -f "$share/man/man1/$(basename "$page").gz" ] || fail "manual page $(basename "$page") not installed"
done

desktop-file-validate "$share/applications/vexo-tracker.desktop" || fail "desktop-file-validate"

# The MIME database built from the unpacked tree knows the tracker's types.
if XDG_DATA_DIRS="$share" update-mime-database "$share/mime" >"$work/mime" 2>&1; then
    for type in module instrument sample; do
        [ -f "$share/mime/application/x-vexo-$type.xml" ] || fail "MIME type application/x-vexo-$type not registered"
    done
    [ -s "$work/mime" ] && { fail "update-mime-database complained:"; cat "$work/mime"; }
else
    fail "update-mime-database:"; cat "$work/mime"
fi

# lintian warns when it runs as root; that one line is no finding.
if ! lintian --fail-on error "$package" >"$work/lintian" 2>&1; then
    fail "lintian reports errors:"
fi
grep -v 'running with root privileges' "$work/lintian" || true

[ "$status" -eq 0 ] && echo "package: ok"
exit $status

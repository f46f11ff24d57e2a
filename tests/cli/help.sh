#!/bin/sh
# Usage text and exit codes of the help options, --help's long options,
# --version, and unknown long options.
# Run as: sh help.sh path/to/vexo source_dir
vexo="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

printf '\nCommand line options :\n-Sx     Sound device :\n\t0 : Silence\n\t1 : Sound Blaster\n\t2 : Gravis Ultrasound\n        3 : AMD InterWave\n-Axxx   Sound device address\n-Ixx    Sound device IRQ\n-Dx     Sound device DMA\n-Bxxxxx DMA buffer size (256-32768)\n-T\tUse PC timer for playing (GUS)\n-F      Disable linear frame buffer\n-N\tDisable drive detection\n\t\n' > "$work/expected"

for option in -h -? -H -S1-h; do
    "$vexo" "$option" > "$work/out" 2> "$work/err"
    code=$?
    if [ "$code" -ne 0 ]; then
        echo "FAIL: vexo $option exited with $code, expected 0"
        status=1
    fi
    if ! cmp -s "$work/expected" "$work/out"; then
        echo "FAIL: vexo $option printed a different usage text:"
        diff "$work/expected" "$work/out" | od -c | head -20
        status=1
    fi
done

# --help: the usage text, then every long option on a line of its own.
"$vexo" --help > "$work/out" 2> "$work/err" || { echo "FAIL: vexo --help exited with $?"; status=1; }
size=$(wc -c < "$work/expected")
if ! head -c "$size" "$work/out" | cmp -s "$work/expected" -; then
    echo "FAIL: vexo --help does not begin with the usage text"
    status=1
fi
for long in --render= --rate= --bits= --mono --volume= --interpolation= --start= --end= --play --loop --info \
    --convert= --scale= --default-settings --help --version --quality= --stems --jobs= --format= --json; do
    if ! grep -q -- "^$long" "$work/out"; then
        echo "FAIL: vexo --help does not list $long"
        status=1
    fi
done

# --version: the program's name and version, and nothing else.
"$vexo" --version > "$work/out" 2> "$work/err"
code=$?
if [ "$code" -ne 0 ] || ! grep -q "^Vexo Tracker [0-9][0-9.]*$" "$work/out" || [ "$(wc -l < "$work/out")" -ne 1 ]; then
    echo "FAIL: vexo --version exited with $code and printed:"
    cat "$work/out"
    status=1
fi

"$vexo" --no-such-option > "$work/out" 2> "$work/err"
code=$?
if [ "$code" -ne 2 ]; then
    echo "FAIL: an unknown long option exited with $code, expected 2"
    status=1
fi
if [ -s "$work/out" ]; then
    echo "FAIL: an unknown long option wrote to standard output"
    status=1
fi
if ! grep -q -- "--no-such-option" "$work/err" || ! grep -q "Try 'vexo --help'." "$work/err"; then
    echo "FAIL: an unknown long option did not name it and give the hint:"
    cat "$work/err"
    status=1
fi

# --help ends with where the data files are read from.
"$vexo" --help > "$work/out" 2> "$work/err"
if ! grep -q '^Data files (help texts, demo song) are read from /.*/data$' "$work/out" ||
   ! grep -q '^  QZ_ENG.TXT ' "$work/out" || ! grep -q '^  demo.qzm ' "$work/out"; then
    echo "FAIL: vexo --help does not say where the data files are read from:"
    cat "$work/out"
    status=1
fi

[ "$status" -eq 0 ] && echo "help: ok"
exit $status

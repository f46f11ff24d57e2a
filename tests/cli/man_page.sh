#!/bin/sh
# The manual page follows the usage text: every option the usage text
# lists, every headless mode and every long option of the program is
# documented in doc/vexo.1, and the page renders without warnings.
# Run as: sh man_page.sh path/to/vexo source_dir
vexo="$1"
page="$2/doc/vexo.1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

if [ ! -f "$page" ]; then
    echo "FAIL: no manual page at $page"
    exit 1
fi
"$vexo" --help > "$work/usage"
# The option letters of the usage text: "-Sx", "-Axxx", "-T", ...
options=$(sed -n 's/^-\([A-Za-z]\).*/\1/p' "$work/usage")
if [ -z "$options" ]; then
    echo "FAIL: no options found in the usage text"
    status=1
fi
for letter in $options; do
    if ! grep -q -- "^\.BI\{0,1\} \\\\-$letter" "$page"; then
        echo "FAIL: option -$letter of the usage text is not in the manual page"
        status=1
    fi
done
for long in help scale default-settings render rate bits mono start end volume info convert play loop quality stems jobs format json; do
    if ! grep -q -- "\\\\-\\\\-$long" "$page"; then
        echo "FAIL: --$long is not in the manual page"
        status=1
    fi
done

if command -v man > /dev/null 2>&1; then
    if ! MANWIDTH=80 man --warnings -l "$page" > /dev/null 2> "$work/warnings" || [ -s "$work/warnings" ]; then
        echo "FAIL: the manual page renders with warnings:"
        cat "$work/warnings"
        status=1
    fi
fi

[ "$status" -eq 0 ] && echo "man_page: ok"
exit $status

# Sourced by the scripts that drive the real program on a virtual X server:
#   . "$(dirname "$0")/xvfb_session.sh"
#   start_xvfb 80        # display :80 to :88, by process number
#   start_xvfb 80 1920x1200   # the same on a screen of another size
# gives $work (a new directory, removed at exit unless KEEP=1), $display
# and $tools; $vexo, once the caller has started the program, is killed at
# exit if it still runs. Needs Xvfb, xwd and libXtst (tools/install-deps.sh).
tools=$(cd "$(dirname "$0")" && pwd)
[ -f "$tools/x_input.py" ] || tools=$(cd "$(dirname "$0")/../tools" && pwd)

start_xvfb() {
    work=$(mktemp -d)
    display=:$(($1 + $$ % 9))
    Xvfb "$display" -screen 0 "${2:-1600x1200}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    vexo=
    trap end_xvfb_session EXIT
    sleep 1
}

end_xvfb_session() {
    [ -n "$vexo" ] && kill "$vexo" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    if [ -n "${KEEP:-}" ]; then echo "kept in $work"; else rm -rf "$work"; fi
}

# Python with the tools' modules (x_input, xwd_image) importable.
tools_python() {
    DISPLAY=$display PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$tools${PYTHONPATH:+:$PYTHONPATH}" python3 "$@"
}

# fake_keys CHORD...: each chord ("Escape", "Alt_L+s") pressed in turn, the
# pointer in the window.
fake_keys() { tools_python "$tools/x_input.py" "$@"; }

# Waits up to 5 s for the program to end after Ctrl+Q; prints why and
# returns 1 when it did not end, or ended with an error.
wait_for_quit() {
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$vexo" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$vexo" 2>/dev/null; then
        echo "FAIL: vexo did not quit on Ctrl+Q"
        return 1
    fi
    ended=0
    wait "$vexo" || ended=$?
    vexo=
    [ "$ended" -eq 0 ] || { echo "FAIL: vexo ended with exit code $ended"; return 1; }
}

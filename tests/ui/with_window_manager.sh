#!/usr/bin/env bash
# Runs a test program on a private X server with a real window manager (openbox), where the
# frames, title bars and placement rules of a desktop apply.
#   with_window_manager.sh PROGRAM [ARGS...]
# ORVX_SCREEN sets the screen's size (default 1920x1080, a common desktop).
# Skips (status 77) only where no X server can be started; a missing window manager fails.
set -uo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed, no X server can be started"; exit 77; }
command -v openbox >/dev/null || { echo "FAIL: openbox is not installed (scripts/deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
xvfb_pid= wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${ORVX_SCREEN:-1920x1080}x24" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.05; done
[ -s "$work/display" ] || { echo "SKIP: the X server did not start"; cat "$work/xvfb.log"; exit 77; }
export DISPLAY=":$(cat "$work/display")"

# openbox owns the screen once it holds the WM_S0 selection; wait for that.
HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "FAIL: openbox did not take the screen"; cat "$work/openbox.log"; exit 1; }

QT_QPA_PLATFORM=xcb "$@"

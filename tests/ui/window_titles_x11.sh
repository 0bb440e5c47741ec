#!/usr/bin/env bash
# The titles a real X server receives from the panel: _NET_WM_NAME and WM_NAME of each window
# are its caption alone. Starts a private Xvfb and the panel with a missing COM1 device, so the
# port's error box is up beside the monitors and the main window.
#   window_titles_x11.sh PANEL
set -euo pipefail
panel=$1
for tool in Xvfb xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid= panel_pid=
cleanup() {
    [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

(cd "$work" && ORVX_COM1=/nonexistent/orvex-port QT_QPA_PLATFORM=xcb exec "$panel" --no-api) \
    >"$work/panel.log" 2>&1 &
panel_pid=$!

titles() {
    xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": (.*/\1 \2/p'
}
expected=("Orvex-S4 Control" "Send Monitor" "Rec Monitor" "Orvex Control")
for _ in $(seq 100); do
    found=0
    for t in "${expected[@]}"; do titles | grep -qx "0x[0-9a-f]* $t" && found=$((found + 1)); done
    [ "$found" -eq ${#expected[@]} ] && break
    sleep 0.1
done

status=0
for t in "${expected[@]}"; do
    id=$(titles | grep -x "0x[0-9a-f]* $t" | head -1 | cut -d' ' -f1)
    if [ -z "$id" ]; then
        echo "FAIL: no window titled \"$t\""; titles; status=1; continue
    fi
    net=$(xprop -id "$id" _NET_WM_NAME)
    wm=$(xprop -id "$id" WM_NAME)
    if [ "$net" != "_NET_WM_NAME(UTF8_STRING) = \"$t\"" ] || [ "$wm" != "WM_NAME(STRING) = \"$t\"" ]; then
        echo "FAIL: \"$t\" reaches the server as: $net / $wm"; status=1
    else
        echo "ok: $t"
    fi
done
exit $status

#!/usr/bin/env bash
# Installs the Debian packages the panel needs to build and run, only those that are missing.
# Sourced by scripts/run, scripts/test and the other scripts.

orvex_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev
    # the control API: WebSocket server, the OSC wire format, and the OSC tools its tests run
    qt6-websockets-dev liblo-dev liblo-tools
    # QR codes of the tablet page's address in the preferences
    libqrencode-dev
    # DNS-SD announcement of the control API through the system's Avahi daemon; the daemon,
    # its system bus, avahi-browse and Python's WebSocket client for the API's tests
    libavahi-client-dev avahi-daemon avahi-utils dbus python3-websockets
    # the network-line tests put the distribution's ser2net in front of the camera simulator
    ser2net
    # fonts: sans faces for the window fonts, a CJK face so the fixed port-error texts render
    fonts-liberation2 fonts-dejavu-core fonts-ipafont-gothic
    # a private X server and its inspectors: the test of the titles the window system receives
    xvfb x11-utils
    # a real window manager on that server: frames and title bars, for the window-place test
    openbox
)

orvex_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" \
        || { "${sudo[@]}" apt-get update && "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; }
}

orvex_deps() {
    orvex_install_packages "${orvex_packages[@]}"
}

# The tablet page's browser tests and benchmark: the distribution's Chromium, Node, and
# playwright-core from npm (it drives the installed Chromium and downloads no browser). Without
# npm's registry the browser tests say so and are skipped.
orvex_page_test_deps() {
    local pkgs=(chromium)
    command -v node >/dev/null 2>&1 || pkgs+=(nodejs npm)
    orvex_install_packages "${pkgs[@]}"
    local dir=tests/page
    if [ ! -f "$dir/node_modules/.package-lock.json" ] \
        || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) \
            || echo "npm could not install $dir's packages: the page's browser tests will be skipped" >&2
    fi
}

# The tally end-to-end tests' TSL 5.0 sender: Node and tsl-umd-v5 from npm. Without npm's
# registry those cases say so and are skipped.
orvex_tally_test_deps() {
    command -v node >/dev/null 2>&1 || orvex_install_packages nodejs npm
    local dir=tests/e2e/tally
    if [ ! -f "$dir/node_modules/.package-lock.json" ] \
        || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) \
            || echo "npm could not install $dir's packages: the tally sender's cases will be skipped" >&2
    fi
}

# The DNS-SD test needs an Avahi daemon on the system bus. Where none runs (a fresh container,
# CI), both are started when this user may; otherwise the test says so and is skipped. A bus or
# daemon that died leaves its socket and pid file behind: those are cleared, not trusted.
orvex_avahi_up() {
    command -v avahi-daemon >/dev/null 2>&1 || return 0
    avahi-daemon --check 2>/dev/null && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || {
            echo "no avahi-daemon runs and this user cannot start one: the DNS-SD test will be skipped" >&2
            return 0
        }
        sudo=(sudo -n)
    fi
    local bus_pid
    bus_pid=$(cat /run/dbus/pid 2>/dev/null)
    if [ -z "$bus_pid" ] || [ ! -d "/proc/$bus_pid" ]; then
        "${sudo[@]}" rm -f /run/dbus/pid /run/dbus/system_bus_socket
        "${sudo[@]}" mkdir -p /run/dbus
        "${sudo[@]}" dbus-daemon --system --fork >/dev/null 2>&1 \
            || echo "the system bus did not start: the DNS-SD test will be skipped" >&2
    fi
    # --no-rlimits: a container may refuse the limits the daemon sets on itself.
    "${sudo[@]}" avahi-daemon --daemonize --no-rlimits >/dev/null 2>&1 \
        || echo "avahi-daemon did not start: the DNS-SD test will be skipped" >&2
    # The daemon registers on the bus a moment after it forks.
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        avahi-daemon --check 2>/dev/null && return 0
        sleep 0.2
    done
}

orvex_jobs() {
    nproc 2>/dev/null || echo 2
}

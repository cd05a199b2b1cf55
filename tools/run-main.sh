#!/bin/sh
# Installs what the suite needs, builds it into build/ (a second run reuses the built tree) and
# starts the trading terminal on the sample market of this machine: the stand-in business and
# data server, a mosquitto broker with the quote publisher and the simulated exchange, all on
# 127.0.0.1, and the terminal Zephdesk_Sp logged in with the demo account. Closing the terminal stops them.
# Without a display the same road runs headless for RUN_SECONDS (default 60) and the
# screenshots of the main window are listed at the end.
set -eu
cd "$(dirname "$0")/.."
# A terminal of an earlier run reads build/out while it runs, and a build lays that tree out anew.
if [ -e build/market/run.lock ] && ! flock -n build/market/run.lock true; then
    echo "run-main: the terminal an earlier run started from $(pwd)/build is still running; close it first," >&2
    echo "or run the command from another checkout" >&2
    exit 1
fi
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec sh tools/market/run-market.sh build
fi
echo "No display: the terminal runs headless for ${RUN_SECONDS:-60} s and saves screenshots of its main window."
exec sh tools/market/run-market.sh build --headless "${RUN_SECONDS:-60}"

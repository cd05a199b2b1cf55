#!/bin/sh
# Installs what the suite needs, builds it and lays out the install tree in build/out.
# The terminal does not exist yet: with a display this starts the control gallery, which
# shows every control of the window layer.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Install tree laid out in build/out:"
ls build/out
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/out/gallery
fi
echo "No display: start build/out/gallery on a desktop to see the controls."

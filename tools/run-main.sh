#!/bin/sh
# Installs what the suite needs, builds it and lays out the install tree in build/out.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Install tree laid out in build/out:"
ls build/out

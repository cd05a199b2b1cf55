#!/bin/sh
# Installs what the suite needs, builds it with ASan+UBSan and runs every test,
# then builds with TSan and runs the tests labelled "threads".
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
JOBS=$(nproc)
start=$(date +%s)

build() { # build folder, sanitizer, target
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_SANITIZE="$2" >/dev/null
    cmake --build "$1" -j "$JOBS" --target "$3"
}

build build-asan address all
built=$(date +%s)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-asan -j "$JOBS" --output-on-failure --timeout 300
tested=$(date +%s)

build build-tsan thread thread_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -L threads -j "$JOBS" --output-on-failure --timeout 300 --no-tests=ignore
done_at=$(date +%s)
echo "build $((built - start)) s, tests $((tested - built)) s, thread build and tests $((done_at - tested)) s"

#!/bin/sh
# Installs what the suite needs, builds it with ASan+UBSan and runs every test (the road test by
# itself after the others), then builds with TSan and runs the tests labelled "threads".
# Each step prints its name as it starts and its time as it ends; the times of all steps that ran
# are printed again at the end, also when a step fails.
set -eu
cd "$(dirname "$0")/.."
JOBS=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tools/testing/tsan-suppressions.txt"

times=""
running=""
thread_build=""
summary() {
    [ -z "$running" ] || times="$times$running: failed after $(($(date +%s) - begin)) s\n"
    [ -z "$thread_build" ] || kill -- "-$thread_build" 2>/dev/null || true
    printf '%b' "$times"
}
trap summary EXIT

step() { # name, command...
    running=$1
    shift
    echo "== $running"
    begin=$(date +%s)
    "$@"
    took=$(($(date +%s) - begin))
    echo "== $running: $took s"
    times="$times$running: $took s\n"
    running=""
}

# A tree is configured once; its build configures it again by itself when a CMakeLists changes.
configure() { # build folder, sanitizer
    [ -f "$1/build.ninja" ] || cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_SANITIZE="$2" >/dev/null
}

# The thread tree builds at the lowest priority while the ASan tests and the road run, on the
# cores their waits leave idle (a third of two cores in the tests); its output goes to
# build-tsan/build.log and is shown if it fails. It runs in a process group of its own, which an
# early end of this script stops.
start_thread_build() {
    setsid nice -n 19 sh -c 'begin=$(date +%s); status=0
        cmake --build build-tsan -j "$1" --target thread_tests || status=$?
        echo "build build-tsan took $(($(date +%s) - begin)) s beside the ASan tests and the road"
        exit $status' sh "$JOBS" >build-tsan/build.log 2>&1 &
    thread_build=$!
}
finish_thread_build() {
    status=0
    wait "$thread_build" || status=$?
    thread_build=""
    if [ "$status" -eq 0 ]; then tail -n 1 build-tsan/build.log; else tail -n 80 build-tsan/build.log; fi
    return "$status"
}

# Both trees compile through the same compiler cache, which keeps the objects of any folder.
step "install packages" tools/install-deps.sh
step "configure build-asan" configure build-asan address
step "build build-asan" cmake --build build-asan -j "$JOBS"
step "configure build-tsan" configure build-tsan thread
start_thread_build
# A test without a time-out of its own gets 300 s (suite_test gives every GoogleTest case 300 s).
step "tests build-asan" ctest --test-dir build-asan -LE road -j "$JOBS" --output-on-failure --timeout 300
step "road test build-asan" ctest --test-dir build-asan -L road --output-on-failure --no-tests=ignore
step "build build-tsan (the rest)" finish_thread_build
step "thread tests build-tsan" ctest --test-dir build-tsan -L threads -LE road -j "$JOBS" --output-on-failure --timeout 300 --no-tests=ignore

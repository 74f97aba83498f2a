#!/bin/sh
# The whole test suite on a fresh Debian machine: install, build, run.
# Two builds: the program and the library with their tests (build/), and the
# fuzz targets under clang with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-fuzz/), each of which runs briefly.
# Building and fuzzing run at the lowest priority: on a machine that runs
# other work (another clone's suite, say), they give way to the tests that
# measure time.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
fuzzbuild=${FUZZ_BUILD_DIR:-$root/build-fuzz}
sh "$root/scripts/install-deps.sh"
BUILD_DIR=$build nice -n 19 sh "$root/scripts/build.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzzbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF
nice -n 19 cmake --build "$fuzzbuild" -j"$(nproc)"

status=0
nice -n 19 ctest --test-dir "$fuzzbuild" -L fuzz -j"$(nproc)" --output-on-failure || status=1
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 600 || status=1
exit $status

#!/bin/sh
# The whole test suite on a fresh Debian machine: install, build, run.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/install-deps.sh"
sh "$root/scripts/build.sh"
cd "${BUILD_DIR:-$root/build}"
ctest -j"$(nproc)" --output-on-failure --timeout 600

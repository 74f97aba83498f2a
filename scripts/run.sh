#!/bin/sh
# On a fresh Debian machine: install, build, then run the updater end to
# end against a local Apache serving a sample update folder (under Xvfb
# with a screenshot when there is no display).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sh "$root/scripts/install-deps.sh"
BUILD_DIR=$build sh "$root/scripts/build.sh"
BUILD_DIR=$build exec bash "$root/updater/demo/run-demo.sh" "$build/updater/update" "$build/update-demo"

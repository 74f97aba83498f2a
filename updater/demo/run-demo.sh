#!/bin/bash
# Runs the updater end to end against a local Apache httpd that serves the
# sample update folder beside this script: the window appears after a
# second, fills its log, the missing files arrive and "weiter" is enabled.
#
#   updater/demo/run-demo.sh [UPDATE_BINARY [OUT_DIR]]
#
# UPDATE_BINARY defaults to $BUILD_DIR/updater/update (BUILD_DIR: build/),
# OUT_DIR to $BUILD_DIR/update-demo; it receives the working directory the
# updater ran in, its output, the server's access log and a screenshot.
# With a usable display the window shows there and you press "weiter";
# without one the demo runs under Xvfb, saves the screenshot and presses
# "weiter" itself. Needs root: the server runs on 127.0.0.1:80 in a private
# network namespace, so it collides with nothing on this machine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
bin=$(realpath -m "${1:-$build/updater/update}")
out=$(realpath -m "${2:-$build/update-demo}")

if [ -z "${DEMO_STAGE:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "run-demo: needs root (network namespace, Apache)" >&2; exit 1; fi
  if [ ! -x "$bin" ]; then echo "run-demo: no updater at $bin (build first)" >&2; exit 1; fi
  # The host the binary was built for: from the CMake cache beside it.
  host=${UPDATE_HOST:-$(sed -n 's/^UPDATE_HOST:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)}
  export DEMO_HOST=${host:-localhost}
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    DEMO_STAGE=live exec "$root/testing/netns-run" "$0" "$bin" "$out"
  fi
  DEMO_STAGE=xvfb exec "$root/testing/gui-run" "$0" "$bin" "$out"
fi

. "$here/update-server.sh"

if ! host_is_loopback "$DEMO_HOST"; then
  if [ -z "${DEMO_MNTNS:-}" ]; then
    DEMO_MNTNS=1 exec unshare -m --propagation private "$0" "$bin" "$out"
  fi
fi

rm -rf "$out"
mkdir -p "$out/work"
state=$(mktemp -d /tmp/korvel-demo.XXXXXX)
trap 'update_server_stop; [ -n "${upid:-}" ] && kill "$upid" 2>/dev/null; rm -rf "$state"' EXIT
if ! host_is_loopback "$DEMO_HOST" && ! map_host_to_loopback "$DEMO_HOST" "$state"; then
  echo "run-demo: cannot point $DEMO_HOST at 127.0.0.1" >&2; exit 1
fi
if [ "$DEMO_STAGE" = live ] && ! xdpyinfo >/dev/null 2>&1; then
  echo "run-demo: display $DISPLAY not reachable from the network namespace; unset DISPLAY to use Xvfb" >&2
  exit 1
fi

# The working directory: an older version, one file already there, and a
# stand-in for the main program that notes how it was started.
work=$out/work
printf '2.0.0\n' > "$work/version.txt"
printf 'Korvel 2.0.0\n' > "$work/liesmich.txt"
touch -d '2010-06-30 16:31' "$work/liesmich.txt" "$work/version.txt"
printf '#!/bin/sh\necho "main gestartet mit: $*" > main.log\n' > "$work/main"
chmod 755 "$work/main"

update_server_start "$state" "$here/sample-update" || exit 1
echo "update server: Apache on 127.0.0.1:80 as $DEMO_HOST, serving $here/sample-update as /KVL/update/"

cd "$work" || exit 1
"$bin" > "$out/update.log" 2>&1 &
upid=$!
if ! wait_for '[ -n "$(update_window)" ]' 15; then
  echo "run-demo: the window did not appear" >&2; cat "$out/update.log" >&2; exit 1
fi
window=$(update_window)
echo "window shown"
# Both listing requests, then the missing files (the present ones count as
# current: Apache 2.4 writes its dates year-month-day).
wait_for '[ -f orte.csv ] && [ -f KorvelHilfe.html ]' 20 || echo "run-demo: files did not arrive" >&2
sleep 1
import -window "$window" "$out/update-demo.png" 2>/dev/null && echo "screenshot: $out/update-demo.png"

if [ "$DEMO_STAGE" = live ]; then
  echo "press \"weiter\" in the window to finish"
  wait "$upid"; status=$?
else
  click_weiter "$window"
  wait_for '! kill -0 "$upid" 2>/dev/null' 10
  wait "$upid"; status=$?
fi
upid=
wait_for '[ -f main.log ]' 5

echo
echo "update exited with status $status"
echo "requests the server saw (request line, status, User-Agent):"
sed 's/^/  /' "$state/access.log"
cp "$state/access.log" "$out/access.log"
echo "working directory now (liesmich.txt and version.txt were there before and stay: Apache 2.4"
echo "lists dates as year-month-day, which the updater takes as current, so it fetches only missing files):"
ls -l "$work" | sed 's/^/  /'
[ -f main.log ] && sed 's/^/  /' main.log
[ "$status" -eq 0 ]

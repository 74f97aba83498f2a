#!/bin/bash
# The updater against a real update server: Debian's Apache httpd on
# 127.0.0.1:80 (private network namespace, own Xvfb display) with
# mod_autoindex in table layout, configured as updater/demo/update-server.sh
# says an update server must be.
#
#   apache-check.sh UPDATE_BINARY UPDATE_HOST OUT_DIR
#
# Exits 77 (skipped) without root or without apache2. Leaves the window's
# screenshot, the server's access log and the program's output in OUT_DIR.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$1 host=$2 out=$3

if [ -z "${CHECK_STAGE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
  command -v apache2 >/dev/null || { echo "skipped: no apache2"; exit 77; }
  CHECK_STAGE=display exec "$root/testing/gui-run" "$0" "$@"
fi

. "$root/updater/demo/update-server.sh"

if ! host_is_loopback "$host" && [ "$CHECK_STAGE" != mntns ]; then
  CHECK_STAGE=mntns exec unshare -m --propagation private "$0" "$@"
fi

failures=0
check() {   # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

state=$(mktemp -d /tmp/update-apache.XXXXXX)
chmod 755 "$state"    # the server's user reads below it
trap 'update_server_stop; [ -n "${upid:-}" ] && kill "$upid" 2>/dev/null; rm -rf "$state"' EXIT
if ! host_is_loopback "$host"; then
  map_host_to_loopback "$host" "$state" || { echo "cannot point $host at 127.0.0.1"; exit 1; }
fi
rm -rf "$out" && mkdir -p "$out/work"
work=$out/work

# The update folder: the demo's sample, a binary file of several blocks, a
# Latin-1 file name (listed percent-escaped) and a sub-folder.
folder=$state/folder
mkdir -p "$folder/sub"
cp -a "$root/updater/demo/sample-update/." "$folder/"
head -c 700000 /dev/urandom > "$folder/KorvelPlz.dll"
printf 'a\r\nb\0c\344\n' >> "$folder/KorvelPlz.dll"
printf 'Stra\337e\n' > "$folder/gro$(printf '\337').txt"
printf 'drin\n' > "$folder/sub/drin.txt"
# A compressed file, which the server names by its coding (x-gzip).
tar -C "$root/updater/demo" -czf "$folder/data.tar.gz" sample-update

# The working directory: an older version and an older copy of one file.
printf '9.9.9\nzweite Zeile\n' > "$work/version.txt"
printf 'Korvel 2.0.0\n' > "$work/liesmich.txt"
touch -d '2010-06-30 16:31' "$work/version.txt" "$work/liesmich.txt"
printf '#!/bin/sh\necho "$*" > main.args\n' > "$work/main"
chmod 755 "$work/main"
printf 'alt\n' > "$work/update.exe"

# Why the server needs "HttpProtocolOptions Unsafe": the listing request.
update_server_start "$state/strict" "$folder" strict || exit 1
strict=$(update_server_listing_status)
update_server_stop
check "Apache 2.4 by default answers the listing request with 400 (got $strict)" [ "$strict" = 400 ]
update_server_start "$state/server" "$folder" || exit 1
check "with HttpProtocolOptions Unsafe it lists the folder" [ "$(update_server_listing_status)" = 200 ]
: > "$state/server/access.log"

cd "$work" || exit 1
t0=$(date +%s.%N)
"$bin" > "$out/update.log" 2>&1 &
upid=$!
wait_for '[ -n "$(update_window)" ]' 15
t1=$(date +%s.%N)
window=$(update_window)
check "the window appears" [ -n "$window" ]
[ -n "$window" ] || { cat "$out/update.log"; exit 1; }
took=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", b - a}')
check "about a second after the start ($took s)" awk -v t="$took" 'BEGIN {exit !(t >= 0.95)}' 
check "update.exe is removed at start" [ ! -e update.exe ]

wait_for '[ "$(wc -l < "$state/server/access.log")" -ge 8 ]' 30
sleep 1
import -window "$window" "$out/update-apache.png" 2>/dev/null
check "screenshot $out/update-apache.png" [ -s "$out/update-apache.png" ]
click_weiter "$window"
wait_for '! kill -0 "$upid" 2>/dev/null' 10
wait "$upid"; status=$?
upid=
check "update exits with 0 after \"weiter\" (got $status)" [ "$status" = 0 ]
wait_for '[ -f main.args ]' 5
check "\"./main aj\" was started" [ "$(cat main.args 2>/dev/null)" = aj ]

cp "$state/server/access.log" "$out/access.log"
log=$out/access.log
browser='Mozilla/5.0 (X11; U; Linux i686; de; rv:1.9.0.3) Gecko/2008101315 Ubuntu/8.10 (intrepid) Firefox/3.0.3'
check "the check's listing request carries the version as User-Agent" \
  [ "$(sed -n 1p "$log")" = '"GET /KVL/update/ HTTP/1.0" 200 "9.9.9"' ]
check "the download run's listing request carries the browser User-Agent" \
  [ "$(sed -n 2p "$log")" = "\"GET /KVL/update/ HTTP/1.0\" 200 \"$browser\"" ]
check "the server names data.tar.gz's coding" \
  [ -n "$(curl -sI http://127.0.0.1/KVL/update/data.tar.gz | grep -i '^Content-Encoding: x-gzip')" ]
for f in KorvelHilfe.html orte.csv KorvelPlz.dll data.tar.gz; do
  check "missing $f arrived byte for byte" cmp -s "$folder/$f" "$work/$f"
done
# Apache 2.4 escapes it "gro%df.txt"; the updater keeps the escape.
check "the Latin-1 name arrived under its listed, escaped name" \
  cmp -s "$folder/gro$(printf '\337').txt" "$work/gro%df.txt"
check "the folder row made no local folder" [ ! -e "$work/sub" ]
# Apache 2.4 writes dates year-month-day: present files count as current.
check "present liesmich.txt was not fetched (listing date 2010-... reads as current)" \
  [ "$(cat "$work/liesmich.txt")" = "Korvel 2.0.0" ]
check "present version.txt was not fetched either" [ "$(head -n1 "$work/version.txt")" = 9.9.9 ]
check "no request outside the update folder" [ -z "$(grep -v '"GET /KVL/update/' "$log")" ]
check "no toolkit errors or assertions (each would be a dialog)" \
  [ -z "$(grep -E 'Error|assert|Warning' "$out/update.log")" ]

echo "requests:"; sed 's/^/  /' "$log"
[ "$failures" -eq 0 ] && echo "apache check passed" || { echo "$failures checks failed"; cat "$out/update.log"; }
[ "$failures" -eq 0 ]

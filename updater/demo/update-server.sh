# Shell functions (bash) for a local update server: Debian's Apache httpd on
# 127.0.0.1:80 serving a folder as the update folder /KVL/update/, with
# mod_autoindex in table layout. Meant to run inside a private network
# namespace (testing/netns-run or gui-run), as root.
#
# What an update server for `update` must do, and how Apache is told so:
#   - answer "GET /KVL/update/  HTTP/1.1": the updater asks for the folder
#     path with one blank after it, so the request line has two blanks in a
#     row. Apache 2.4 rejects that with 400 unless "HttpProtocolOptions
#     Unsafe" is set.
#   - list the folder as an HTML table, one row per line, a "Parent
#     Directory" row first, each file's date in a right-aligned cell:
#     "IndexOptions FancyIndexing HTMLTable".
#   - write that date as 30-Jun-2010 16:31. Apache 2.4 writes 2010-06-30
#     16:31, which the updater reads as "current": with Apache 2.4 only
#     files missing in the working directory are fetched, never newer ones.

# update_server_start STATE_DIR UPDATE_FOLDER [strict]
#   Serves UPDATE_FOLDER's files as /KVL/update/. STATE_DIR receives the
#   configuration, the logs (access.log: request line, status, User-Agent)
#   and the document root. With "strict", Apache's default request-line
#   parsing is kept (for showing the 400).
update_server_start() {
  local state=$1 folder=$2 mode=${3:-unsafe}
  local mods=/usr/lib/apache2/modules
  mkdir -p "$state/htdocs/KVL/update"
  cp -a "$folder/." "$state/htdocs/KVL/update/"
  chmod 755 "$state" "$state/htdocs" "$state/htdocs/KVL" "$state/htdocs/KVL/update"
  chmod -R a+rX "$state/htdocs"
  local protocol="HttpProtocolOptions Unsafe"
  [ "$mode" = strict ] && protocol="# HttpProtocolOptions Strict (the default)"
  cat > "$state/apache2.conf" <<CONF
ServerRoot "$state"
ServerName localhost
Listen 127.0.0.1:80
PidFile "$state/apache2.pid"
DefaultRuntimeDir "$state"
Mutex file:$state default
User www-data
Group www-data
ErrorLog "$state/error.log"
LogLevel warn
LogFormat "\"%r\" %>s \"%{User-Agent}i\"" update
CustomLog "$state/access.log" update

LoadModule mpm_event_module $mods/mod_mpm_event.so
LoadModule authz_core_module $mods/mod_authz_core.so
LoadModule mime_module $mods/mod_mime.so
LoadModule alias_module $mods/mod_alias.so
LoadModule autoindex_module $mods/mod_autoindex.so
TypesConfig /etc/mime.types
# A common setting: a .gz file goes out with "Content-Encoding: x-gzip",
# its bytes the file as stored. The updater saves them as they come.
AddEncoding x-gzip .gz

# The updater asks for "/KVL/update/ " (a blank after the path).
$protocol

DocumentRoot "$state/htdocs"
<Directory />
  AllowOverride None
  Require all denied
</Directory>
<Directory "$state/htdocs">
  Options Indexes
  Require all granted
  # One table row per line, dates in right-aligned cells.
  IndexOptions FancyIndexing HTMLTable
</Directory>
Alias /icons/ "/usr/share/apache2/icons/"
<Directory "/usr/share/apache2/icons">
  Require all granted
</Directory>
CONF
  apache2 -f "$state/apache2.conf" -DFOREGROUND &
  UPDATE_SERVER_PID=$!
  local i=0
  until curl -s -o /dev/null "http://127.0.0.1/KVL/update/"; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$UPDATE_SERVER_PID" 2>/dev/null; then
      echo "update server did not start:" >&2
      cat "$state/error.log" >&2
      return 1
    fi
    sleep 0.1
  done
  : > "$state/access.log"     # only the updater's requests from here on
}

update_server_stop() {
  if [ -n "${UPDATE_SERVER_PID:-}" ]; then
    kill "$UPDATE_SERVER_PID" 2>/dev/null
    wait "$UPDATE_SERVER_PID" 2>/dev/null
    UPDATE_SERVER_PID=
  fi
}

# update_server_listing_status: the status code Apache answers
# to the updater's listing request line (two blanks before HTTP/1.1).
update_server_listing_status() {
  local reply
  exec 3<>/dev/tcp/127.0.0.1/80 || return 1
  printf 'GET /KVL/update/  HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' >&3
  IFS= read -r reply <&3
  # Apache logs a request only after answering it: read to its close, so
  # the line is in the access log before the caller looks at or empties it.
  cat <&3 >/dev/null
  exec 3<&-
  reply=${reply#* }
  echo "${reply%% *}"
}

# The updater asks the host it was built with (UPDATE_HOST).
# (getent ahosts would ask with AI_ADDRCONFIG, which finds nothing in a
# namespace that has only the loopback.)
host_is_loopback() {
  getent hosts "$1" 2>/dev/null | awk '$1 ~ /^127\./ {found = 1} END {exit !found}'
}

# map_host_to_loopback HOST SCRATCH_DIR: makes HOST name 127.0.0.1 by a
# hosts file bound over /etc/hosts. Call only in a mount namespace of its
# own (unshare -m), so nothing outside sees it.
map_host_to_loopback() {
  { printf '127.0.0.1 %s\n' "$1"; cat /etc/hosts; } > "$2/hosts"
  mount --bind "$2/hosts" /etc/hosts && host_is_loopback "$1"
}

# Waits up to $2 seconds for the command $1 (a string for eval) to succeed.
wait_for() {
  local cond=$1 limit=$2 i=0
  while ! eval "$cond"; do
    i=$((i + 1))
    [ "$i" -gt $((limit * 10)) ] && return 1
    sleep 0.1
  done
}

# The updater's window once it is mapped (its X window id), or nothing.
update_window() {
  xdotool search --onlyvisible --name '^Update Korvel$' 2>/dev/null | head -n1
}

# Clicks "weiter": without a window manager the frame is undecorated and
# the button spans its width 5 pixels above the bottom edge.
click_weiter() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 20)) click 1
}

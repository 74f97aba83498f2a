#!/bin/sh
# Installs everything the build, the tests and the demo need (Debian 12, as root).
set -e
packages="
  build-essential cmake pkg-config
  libwxgtk3.2-dev
  libgtest-dev googletest
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core
  apache2
  iproute2 util-linux procps curl
  clang libclang-rt-14-dev
"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi

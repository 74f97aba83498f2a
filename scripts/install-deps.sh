#!/bin/sh
# Installs everything the build, the tests and the demo need (Debian 12, as root).
set -e
packages="
  build-essential cmake pkg-config
  libwxgtk3.2-dev libgtk-3-dev
  libgtest-dev googletest
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core
  apache2
  iproute2 util-linux procps curl
  tzdata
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

# A German locale, for the test that the span follows the C locale's decimal point.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed" || {
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends locales; }
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen
fi

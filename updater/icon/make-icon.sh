#!/bin/sh
# Draws the window icon "ravlin" (44 x 44, 32-bit with alpha) and writes the
# two forms the build uses: ravlin.ico for the Windows resource script and
# ravlin.xpm, compiled in elsewhere. Run by hand after changing the picture;
# both outputs are committed.
set -e
cd "$(dirname "$0")"
IM=convert
[ -x /usr/bin/convert ] && IM=/usr/bin/convert
# A dark raven head on a round blue badge with a light-green down arrow.
$IM -size 44x44 xc:none \
  -fill '#1f5fa8' -stroke '#123c6b' -strokewidth 2 -draw 'circle 22,22 22,2' \
  -stroke none -fill '#202428' \
  -draw 'polygon 9,24 16,13 27,10 35,15 40,20 33,21 28,24 24,32 15,33' \
  -fill '#f0c020' -draw 'polygon 33,15 42,19 33,21' \
  -fill white -draw 'circle 27,16 27,14' \
  -fill '#202428' -draw 'circle 27,16 27,15.2' \
  -fill '#8fe07f' -draw 'polygon 19,27 25,27 25,34 29,34 22,41 15,34 19,34' \
  PNG32:ravlin.png
$IM ravlin.png -define icon:auto-resize=44 ravlin.ico
$IM ravlin.png XPM:ravlin.xpm.tmp
# The array name follows the file name; make it the one the code expects.
sed -e 's/^static .*\[\] = {/static const char *const ravlin_xpm[] = {/' \
    ravlin.xpm.tmp > ravlin.xpm
rm -f ravlin.xpm.tmp ravlin.png

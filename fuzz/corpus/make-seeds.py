#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/.

The seeds are committed; run this again only when a target's input layout
changes (see the comment at the top of each *_fuzz.cpp).
"""
import calendar
import datetime
import os
import struct
import zoneinfo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
LISTINGS = os.path.join(ROOT, "updater", "tests", "fixtures")


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# linescan: N, N calls, page
# ---------------------------------------------------------------------------
MARKER = {"": 0x80, "Parent Directory": 0x81, "href=": 0x82, "right": 0x83, '"': 0x84,
          ">": 0x85, "<": 0x86}


def text(t):
    if t in MARKER:
        return bytes([MARKER[t]])
    b = t.encode("latin-1")
    return bytes([len(b)]) + b


def calls(*seq):
    out = bytes([len(seq)])
    for op, *arg in seq:
        out += bytes([op])
        if arg:
            out += text(arg[0])
    return out


READ, CONTAINS, FIND, QUOTED, NEXT, ADVANCE, CUT, SCAN = range(8)

for name in sorted(os.listdir(LISTINGS)):
    with open(os.path.join(LISTINGS, name), "rb") as f:
        page = f.read()
    write("linescan", "scan-" + name, calls((SCAN,)) + page)
    write("linescan", "crlf-scan-" + name, calls((SCAN,)) + page.replace(b"\n", b"\r\n"))

mixed = open(os.path.join(LISTINGS, "listing-mixed.html"), "rb").read()
write("linescan", "advance-row", calls((ADVANCE, "Parent Directory"), (READ, ""), (CONTAINS, "href="),
                                       (QUOTED, "href="), (FIND, "right"), (NEXT,), (NEXT,), (NEXT,)) + mixed)
write("linescan", "cut-then-scan", calls((CUT, "Parent Directory"), (SCAN,)) + mixed)
write("linescan", "read-then-cut", calls((READ, ""), (READ, ""), (CUT, "</html>"), (READ, ""), (READ, "")) + mixed)
write("linescan", "stop-marker", calls((READ, "STOP"), (READ, "STOP"), (READ, "STOP"), (READ, "STOP"))
      + b"one\nSTOP two\nthree\nmore")
write("linescan", "find-repeat", calls((READ, ""), (FIND, "ab"), (FIND, "ab"), (FIND, "ab"), (FIND, "ab"),
                                       (FIND, "ab")) + b"ab x ab y ab\nz")
write("linescan", "quotes", calls((READ, ""), (QUOTED, "href="), (QUOTED, "x"), (FIND, '"'), (READ, ""),
                                  (QUOTED, "a"), (READ, ""), (QUOTED, "a")) +
      b'<a href="/f.txt">f</a>\nx a""\ny a"only\n')
write("linescan", "cell-text", calls((READ, ""), (FIND, "right"), (NEXT,), (NEXT,), (NEXT,)) +
      b'<td align="right">30-Jun-2010 16:31  </td><td></td><td>x</td>\n')
write("linescan", "latin1-nul", calls((READ, ""), (READ, ""), (READ, ""), (FIND, "\xf6")) +
      b"gr\xf6\x00\xdf\r\n\xff\rz")
write("linescan", "empty", calls((READ, ""), (ADVANCE, ""), (CUT, "")))

# ---------------------------------------------------------------------------
# tokens: start (2 bytes), k, page
# ---------------------------------------------------------------------------
WORKED = (b'<a href="/k" title="Top">Home</a><img alt=" Logo "><i onclick="f(1,\'z\')" '
          b'data-v="{n:\'A\'}">Hi\r\n there</i>\r\n</body></html>\r\n')


def tokens(page, start=0, singles=0):
    return struct.pack("<HB", start, singles) + page


write("tokens", "worked-example", tokens(WORKED))
write("tokens", "worked-example-singles", tokens(WORKED, singles=12))
write("tokens", "worked-example-midway", tokens(WORKED, start=40, singles=3))
write("tokens", "near-end", tokens(b"><" + b"." * 10, singles=2))
write("tokens", "open-title", tokens(b'<i title="Sale>B</i>' + b"." * 20, singles=2))
write("tokens", "upper-case", tokens(b'<A HREF="/x">Go</A>' + b"." * 20))
write("tokens", "gt-in-value", tokens(b'<b onclick="if(a>b)">X</b>' + b"." * 20))
write("tokens", "listing", tokens(mixed))
write("tokens", "cells", tokens(b"<tr><td> \r\n </td><td>a\nb</td></tr>" + b"." * 12))

# ---------------------------------------------------------------------------
# isuptodate: time_t (8 bytes), mode, date text
# ---------------------------------------------------------------------------
BERLIN = zoneinfo.ZoneInfo("Europe/Berlin")


def local(y, mo, d, h, mi, s=0):
    return int(datetime.datetime(y, mo, d, h, mi, s, tzinfo=BERLIN).timestamp())


def date(name, t, txt, wide=False):
    if wide:
        write("isuptodate", name, struct.pack("<qB", t, 1) + txt.encode("utf-16-le"))
    else:
        write("isuptodate", name, struct.pack("<qB", t, 0) + txt.encode("latin-1"))


june30 = local(2010, 6, 30, 16, 31, 40)
for i, txt in enumerate(["30-Jun-2010 16:31", "01-Jul-2010 09:05", "15-Jun-2010 23:59",
                         "30-Jun-2010 16:32", "30-Jun-2010 16:31:45", "30-Jun-2010 16:31   ",
                         " 5-Jul-2010  9:05", "30-JUN-2010 16:31", "xx Mar yy Jan", "",
                         "5-Jul-2010 16:31", "2010-06-30 16:31", "30-Jun-1e99 16:31",
                         "30-Jun--.5e 16:31", "\xa030-Jun-2010 16:31"]):
    date("listing-%02d" % i, june30, txt)
date("year-boundary", local(2010, 12, 31, 23, 59), "01-Jan-2011 00:00")
date("dst-change", local(2010, 3, 28, 3, 0), "28-Mar-2010 02:59")
date("epoch", 0, "01-Jan-1970 01:00")
date("far-future", 2 ** 40, "30-Jun-2010 16:31")
date("before-epoch", -(2 ** 33), "30-Jun-2010 16:31")
date("wide", june30, "30-Jun-2010 16:31\u20ac", wide=True)
# file times the toolkit's calendar cannot hold as they stand (tmpfs keeps them)
date("minus-one", -1, "01-Jan-1970 00:59")
date("before-calendar", -300000000000, "30-Jun-2010 16:31")
date("beyond-milliseconds", 10 ** 16, "30-Jun-2010 16:31")
date("lowest", -(2 ** 63), "30-Jun-2010 16:31")
date("highest", 2 ** 63 - 1, "30-Jun-2010 16:31")

# ---------------------------------------------------------------------------
# geodex: calls, each an opcode and its texts
# ---------------------------------------------------------------------------
EXIST, EXIST_WIDE, GEODEX, SPANNE, RAD, PLZ = range(6)


def lit(t):
    b = t.encode("latin-1")
    assert len(b) < 0x80
    return bytes([len(b)]) + b


NULL = b"\xff"


def g(*parts):
    return b"".join(parts)


write("geodex", "exist", g(*[bytes([EXIST]) + lit(n) for n in
                             ["dresden", "main", "altstadt", "5105", "Dresden", "", "zzlang", "k\xf6rner"]]))
write("geodex", "exist-wide", bytes([EXIST_WIDE]) + lit("m\x00\xfc\x00n\x00") + bytes([EXIST_WIDE]) + lit("\xac\x20"))
write("geodex", "geodex", g(*[bytes([GEODEX]) + lit(t) for t in
                              ["dresden", "frankfurt am main", "bad ems", "stadt essen", "halle &#40;saale&#41;",
                               "berlin, mitte, tiergarten", "landkreis ulm", "m\xfcnchen/schwabing",
                               "weiden amberg", "Frankfurt am Main", "  dresden   ", "frankfurt am main hessen",
                               "am main", "bad&#40;ems", "", "   "]] + [bytes([GEODEX]) + NULL]))
write("geodex", "box", g(bytes([SPANNE]) + lit("50") + lit("01067"),
                         *[bytes([RAD]) + lit(c) for c in ["01069", "01906", "01979", "10115", "00000", "01067"]]))
write("geodex", "box-edges", g(bytes([SPANNE]) + lit("112") + lit("01067"), bytes([RAD]) + lit("01906"),
                               bytes([SPANNE]) + lit("-50") + lit("01067"), bytes([RAD]) + lit("01067"),
                               bytes([SPANNE]) + lit("50km") + lit("00000"), bytes([RAD]) + NULL,
                               bytes([SPANNE]) + NULL + NULL, bytes([SPANNE]) + lit("3e9") + lit("01067"),
                               bytes([RAD]) + lit("01067"), bytes([SPANNE]) + lit("") + lit("79280"),
                               bytes([RAD]) + lit("79280")))
write("geodex", "plz", g(*[bytes([PLZ]) + lit(c) for c in ["01067", "1067", " 01067", "99997", ""]],
                         bytes([PLZ]) + NULL))

#!/usr/bin/env python3
"""The help guide's search page text, by Python's own URL quoting: for each
search text, its UTF-16 units in hex and the quoted UTF-8 text, cut before
the first character whose quoted bytes would pass the page's room."""
import urllib.parse

ROOM = 256  # the escaped text's bytes

TEXTS = [
    "Vendral keep",
    "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e",
    "\u5e2e\u52a9\u6307\u5357 Tolvaric",
    "a&b?c%d=e+f/g",
    "\U0001F600 smile",
    "\u4e2d" * 30,
    "ab" + "\u4e2d" * 30,
    "a" + "\u00e9" * 60,
    "x" * 300,
]

for text in TEXTS:
    out = ""
    for ch in text:
        piece = urllib.parse.quote_plus(ch.encode("utf-8"), safe="")
        if len(out) + len(piece) > ROOM:
            break
        out += piece
    print(text.encode("utf-16-le").hex(), out)

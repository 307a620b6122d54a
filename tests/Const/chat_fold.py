#!/usr/bin/env python3
"""Prints what the chat filter's folding must give for the full-width forms
0xFF01..0xFF5E and the half-width katakana 0xFF66..0xFF9F, from Unicode's own
compatibility forms (NFKC): a full-width form becomes its ASCII character,
then A..Z become lower case and ASCII punctuation a space; a half-width
katakana becomes its katakana, then the hiragana 0x60 below it. The voiced
and semi-voiced marks (0xFF9E, 0xFF9F) are the exceptions: NFKC gives the
combining marks U+3099 and U+309A, the filter the spacing marks U+309B and
U+309C."""
import unicodedata


def ascii_fold(c):
    if ord("A") <= c <= ord("Z"):
        return c + 32
    if 0x20 <= c <= 0x2F or 0x3A <= c <= 0x40 or 0x5B <= c <= 0x60 or 0x7B <= c <= 0xBF:
        return 0x20
    return c


out = []
for unit in list(range(0xFF01, 0xFF5F)) + list(range(0xFF66, 0xFFA0)):
    if unit == 0xFF9E:
        folded = 0x309B
    elif unit == 0xFF9F:
        folded = 0x309C
    else:
        n = unicodedata.normalize("NFKC", chr(unit))
        assert len(n) == 1
        c = ord(n)
        folded = ascii_fold(c) if c < 0x100 else c - 0x60
    out.append(folded)
for i in range(0, len(out), 10):
    print("    " + " ".join("0x%04X," % x for x in out[i:i + 10]))

#!/usr/bin/env python3
"""Writes the client chat filter fuzz target's seeds into fuzz/corpus/CtFilter:
a level byte, the user filter file and the message-of-the-day file each
behind a 16-bit little-endian length, then a line as little-endian UTF-16."""
import hashlib
import os

USER = "[ChatFilter]\nzorp=Suppress,Word\nqux=Censor\nblim=censor,word\nodd=Hide\n"
MOTD = "[ChatFilter]\nplonk=Suppress\nwarg=Censor,Word\n"
WIDE = "\ufeff[ChatFilter]\r\nqux=Suppress\r\n".encode("utf-16-le")

SEEDS = [
    (0, USER.encode(), b"", "a zorp. reQUXs blim"),
    (1, USER.encode(), MOTD.encode(), "warg plonk qux"),
    (2, b"", MOTD.encode(), "wargs <warg>"),
    (3, WIDE, b"\xff\xfe\x00", "qux"),
    (1, ("[ChatFilter]\n" + "k" * 400 + "=Censor\n=Suppress\n").encode(), b"", "k" * 300),
    (4, b"[ChatFilter\n\"\x00\x80", b"\xef\xbb\xbf[ChatFilter]\nq=Suppress", "q"),
    (1, b"", b"", ""),
]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "CtFilter")
os.makedirs(out, exist_ok=True)
for level, user, motd, text in SEEDS:
    data = (bytes([level]) + len(user).to_bytes(2, "little") + user + len(motd).to_bytes(2, "little") + motd
            + text.encode("utf-16-le"))
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)

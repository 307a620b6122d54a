#!/usr/bin/env python3
"""Writes the markup fuzz target's seeds into fuzz/corpus/Markup: a flags
byte (bit 0 images placed, bits 1-2 image count), the base line height, the
column width byte, then the marked-up text as little-endian UTF-16."""
import hashlib
import os

TEXTS = [
    (7, 10, 40, "<c=@ItemRare>Rare</c> <a=7 color=#3080FF>link</a> <b><u><s>x</s></u></b>"),
    (7, 10, 10, "<img=1 size=(40,30) halign=left>" + "word " * 40),
    (7, 10, 10, "<img=0 size=(40,30) halign=right consumeV=1 textFlow=0>" + "word " * 40),
    (5, 12, 30, "<img=1 size=(8,8) halign=center artSize=(16,16) viewPos=(0, 8) viewSize=(8,8)>centred"),
    (1, 10, 40, "<quote=3><b>x<quote>everything <c> after"),
    (1, 10, 40, "<li>one</li><li size=(8,8)>two<indent>three</indent></li><br>x<brx>y<p>z"),
    (1, 10, 40, "<font=$Header>big</font><font=2>two</font><font>own</font>"),
    (1, 10, 40, "<zz><<b>>< <b x=1><c=12,5><img=1 size=(10)><img=1 size=(10,)><img=3 size=(8,8)>"),
    (1, 10, 40, "<img fileId=0 size=(8,8)><img fileId=4000000000 size=(8,8)><img size=(0,8)><c=#12345G>"),
    (0, 0, 0, "line\nfeeds\n<br>\n"),
    (3, 10, 40, "<img=1 size=(10,10"),
    (3, 10, 40, "<quote=4000000000>abc"),
    (3, 10, 40, "<a=7 color=#30"),
    (1, 10, 40, "<c=16711680>alpha-less red<a=3 color=0x3080FF hoverColor=5>link</a></c>"),
]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "Markup")
os.makedirs(out, exist_ok=True)
for flags, base, width, text in TEXTS:
    data = bytes([flags, base, width]) + text.encode("utf-16-le")
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)

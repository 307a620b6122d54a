#!/usr/bin/env python3
"""Writes the seed corpora of the map readers from the synthetic map
generator (tests/worldgen): fuzz/corpus/MapDataLoad (full forms),
MapDataBloat (compact forms), MapPathRead (dependency chunks) and MsChunk
(record streams: the first byte picks the form and the expected tag)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "worldgen"))
import worldgen as wg  # noqa: E402
import world  # noqa: E402

wg.load_modules()


def put(corpus, name, data):
    folder = os.path.join(here, "corpus", corpus)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


maps = {name: builder() for name, builder in sorted(wg.MAPS.items())}
maps["world900001"] = world.world_map()
for name, chunks in maps.items():
    put("MapDataLoad", name, wg.full_map(chunks))
    put("MapDataBloat", name, wg.compact_map(chunks))
put("MapDataLoad", "header-only", wg.full_map([wg.header_chunk()]))
put("MapDataBloat", "header-version-2", wg.compact_map([wg.header_chunk(version=2)]))

put("MapPathRead", "two-names", wg.dependency_chunk(["props\\tree.mdl", wg.pseudo_name(900010)]))
put("MapPathRead", "old-signature", wg.dependency_chunk(["a"], wg.PATH_SIGNATURE_OLD))
put("MapPathRead", "unterminated", wg.dependency_chunk(["a"]) + b"b\0c\0")
put("MapPathRead", "empty-name", wg.dependency_chunk(["a", ""]))
put("MapPathRead", "long-name", wg.dependency_chunk(["n" * 260]))

for form in (wg.FORM_RAW, wg.FORM_STRIPPED, wg.FORM_BLOATED):
    records = wg.tag(form, 0, struct.pack("<H", 1) + b"abc") + wg.tag(form, 3, b"") + wg.tag(form, 0xff, b"")
    put("MsChunk", "records-form%d" % form, bytes([form]) + records)
put("MsChunk", "length-past-end", bytes([2]) + b"\x04\xff\xff\xff\xff\x01")

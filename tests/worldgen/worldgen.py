#!/usr/bin/env python3
"""Synthetic map generator: writes map files in the compact form ("Stripped",
the form the file servers deliver) and in the full form ("Bloated", the form
the client expands them into and loads).

Written from the container and map file descriptions only (the chunk
container: magic "ffvr", a type byte, chunks {u32 id, u32 size, data}; the
map's chunk ids type | form << 28, dependency chunks | 0x1000000, the client
kind's chunk order), so that the reader and this writer cannot share a
misreading.

Chunk writers register per chunk type (register_chunk); every module file
named chunks_*.py beside this one is imported and registers its own. A map is
a list of Chunk records in any order; the full form lists them in the client
kind's order, each data chunk followed by its dependency chunk.

Usage:
  worldgen.py maps OUT_DIR    the test maps and fuzz seeds
  worldgen.py world OUT_DIR   the synthetic world's files (archive ids 900000..900099)
  worldgen.py bench OUT_DIR   the benchmarks' maps
"""
import glob
import importlib
import os
import struct
import sys

RIFF_MAGIC = b"ffvr"
FORM_RAW, FORM_STRIPPED, FORM_BLOATED = 0, 1, 2
DEPENDENCY_BIT = 0x1000000

# Chunk types.
HEADER, EDITOR_OLD, TERRAIN, ZONES, PROPS, OBSOLETE1, WATER, MISSION, PATH, ENVIRONMENT, LOCATIONS, \
    OBSOLETE2, PARAMS, EDITOR, COLLISION, LIGHT, SHORE, SIGHT, SOUND, CUBEMAP, VISDATA, OCCLUDERS, \
    PATHENGINE = range(23)

# The client kind: its chunk list in loading order, container type 3.
CLIENT_ORDER = [HEADER, PARAMS, PROPS, ZONES, COLLISION, CUBEMAP, TERRAIN, MISSION, WATER, PATH,
                ENVIRONMENT, LOCATIONS, LIGHT, SHORE, SIGHT, SOUND, VISDATA, OCCLUDERS, PATHENGINE]
CLIENT_RIFF_TYPE = 3

HEADER_MAGIC = 0x39871124
PATH_SIGNATURE = 0x29939830
PATH_SIGNATURE_OLD = 0x76981124


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def i32(v):
    return struct.pack("<i", v)


def f32(v):
    return struct.pack("<f", v)


def chunk_id(ctype, form):
    assert ctype < DEPENDENCY_BIT and form < 16
    return ctype | form << 28


def riff(rtype, chunks):
    """A container of type rtype; chunks is a list of (id, bytes). Empty
    chunks are left out, as a reader drops them."""
    out = bytearray(RIFF_MAGIC + u8(rtype))
    for cid, data in chunks:
        if data:
            out += u32(cid) + u32(len(data)) + data
    return bytes(out)


def tag(form, t, payload):
    """One tagged record: the tag alone in the compact form, the tag and the
    u32 payload length in the full forms."""
    assert 0 <= t < 256
    if form == FORM_STRIPPED:
        return u8(t) + payload
    return u8(t) + u32(len(payload)) + payload


def wide(name):
    return name.encode("utf-16-le") + b"\0\0"


def dependency_chunk(names, signature=PATH_SIGNATURE):
    return u32(signature) + u8(1) + b"".join(wide(n) for n in names)


def pseudo_name(file_id):
    """The two-character archive name of a file id's stream 0."""
    return chr((file_id - 1) % 65280 + 256) + chr((file_id - 1) // 65280 + 256)


class Chunk:
    """One chunk of a map: its type, its compact and full payloads (either
    may be empty when only the dependency chunk exists) and its dependency
    names (None: no dependency chunk)."""

    def __init__(self, ctype, stripped, bloated=None, deps=None):
        self.ctype = ctype
        self.stripped = stripped
        self.bloated = stripped if bloated is None else bloated
        self.deps = deps


# type -> writer(**params) -> Chunk
WRITERS = {}


def register_chunk(ctype, writer):
    assert ctype not in WRITERS, "chunk type %d registered twice" % ctype
    WRITERS[ctype] = writer


def make(ctype, **params):
    return WRITERS[ctype](**params)


def header_chunk(version=3, magic=HEADER_MAGIC):
    return Chunk(HEADER, u32(magic) + u32(version))


def filler_chunk(ctype, size=8, seed=0, deps=None):
    """A chunk of a module that reads nothing of it yet: size bytes of a
    tagged-record-shaped pattern, copied unchanged by the expansion."""
    body = bytes((seed + ctype * 31 + i * 7) & 0xFF for i in range(size))
    return Chunk(ctype, body, deps=deps)


register_chunk(HEADER, header_chunk)


def compact_map(chunks, rtype=CLIENT_RIFF_TYPE):
    pairs = []
    for c in chunks:
        pairs.append((chunk_id(c.ctype, FORM_STRIPPED), c.stripped))
        if c.deps is not None:
            pairs.append((chunk_id(c.ctype, FORM_STRIPPED) | DEPENDENCY_BIT, dependency_chunk(c.deps)))
    return riff(rtype, pairs)


def full_map(chunks, rtype=CLIENT_RIFF_TYPE):
    """The full form the expansion writes: the client kind's order, each data
    chunk followed by its dependency chunk, always with the written
    signature."""
    by_type = {c.ctype: c for c in chunks}
    pairs = []
    for t in CLIENT_ORDER:
        c = by_type.get(t)
        if c is None:
            continue
        pairs.append((chunk_id(t, FORM_BLOATED), c.bloated))
        if c.deps is not None:
            pairs.append((chunk_id(t, FORM_BLOATED) | DEPENDENCY_BIT, dependency_chunk(c.deps)))
    return riff(rtype, pairs)


def write(out_dir, name, data):
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)


def write_map(out_dir, name, chunks):
    write(out_dir, name + ".stripped", compact_map(chunks))
    write(out_dir, name + ".bloated", full_map(chunks))


# Maps the test programs read, by name -> function() -> list of chunks.
# Module files add theirs with register_map; bench=True keeps a large map
# to the benchmarks.
MAPS = {}
BENCH_MAPS = {}


def register_map(name, builder, bench=False):
    table = BENCH_MAPS if bench else MAPS
    assert name not in table
    table[name] = builder


def load_modules():
    # The module files import this one as "worldgen": one registry, also when
    # it runs as the program.
    sys.modules.setdefault("worldgen", sys.modules[__name__])
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    for path in sorted(glob.glob(os.path.join(here, "chunks_*.py"))):
        importlib.import_module(os.path.splitext(os.path.basename(path))[0])


def main(argv):
    if len(argv) != 3 or argv[1] not in ("maps", "world", "bench"):
        sys.stderr.write(__doc__)
        return 2
    load_modules()
    out_dir = argv[2]
    os.makedirs(out_dir, exist_ok=True)
    if argv[1] in ("maps", "bench"):
        for name, builder in sorted((MAPS if argv[1] == "maps" else BENCH_MAPS).items()):
            write_map(out_dir, name, builder())
    else:
        import world
        world.write_world(out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

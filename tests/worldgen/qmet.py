"""Synthetic model effect files ("QMET" version 1) for the tests, the fuzz
corpus and the world's effect file.

Layout: a 76-byte header of little-endian words, then the tables. A relative
offset is counted from the position of the word that holds it.

    qmet(keys, textures, colours, materials, ids=True) -> bytes

keys: ascending list of dicts {"key": word, "flags": record flags,
"stages": [(file op, source, index, file stage flags, slot)], "entries":
[None or {"file": id or name, "textures": [(kind, index)], "consts":
[(name index, kind, value index)]}] one per material}.
textures: archive ids (ids=True) or relative paths. materials: archive ids
or names (sorted without regard to case). const_names: narrow names;
const_values: 4-float tuples.
"""
import os
import random
import struct
import sys

HEADER = 76
# The archive file id the client loads its effect file from.
EFFECT_FILE_ID = 206255


class Writer:
    def __init__(self):
        self.data = bytearray(HEADER)

    def here(self):
        return len(self.data)

    def put(self, blob, align=4):
        while len(self.data) % align:
            self.data.append(0)
        at = len(self.data)
        self.data += blob
        return at

    def word(self, at, value):
        struct.pack_into("<I", self.data, at, value & 0xFFFFFFFF)

    def rel(self, field, target):
        self.word(field, target - field)


def words(values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def wide(text):
    return text.encode("utf-16-le") + b"\0\0"


def qmet(keys, textures=(), colours=(), materials=(), ids=True, const_names=(), const_values=(),
         version=1, size_word=None):
    w = Writer()
    w.data[0:4] = b"QMET"
    w.word(4, version)
    w.word(12, 1 if ids else 0)
    w.word(16, len(keys))
    w.rel(20, w.put(words([k["key"] for k in keys])))
    # Stage records: 7 words then the five arrays.
    record_at = []
    for k in keys:
        st = k.get("stages", [])
        at = w.put(bytes(28))
        w.word(at, k.get("flags", 0))
        w.word(at + 4, len(st))
        for n, col in enumerate((0, 1, 2, 3, 4)):
            w.rel(at + 8 + 4 * n, w.put(words([s[col] for s in st])))
        record_at.append(at)
    table = w.put(bytes(4 * len(keys)))
    for i, at in enumerate(record_at):
        w.rel(table + 4 * i, at)
    w.rel(28, table)
    # Textures and colours.
    w.word(52, len(textures))
    tex_table = w.put(bytes(4 * len(textures)))
    for i, t in enumerate(textures):
        if ids:
            w.word(tex_table + 4 * i, t)
        else:
            w.rel(tex_table + 4 * i, w.put(wide(t), 2))
    w.rel(56, tex_table)
    w.word(60, len(colours))
    w.rel(64, w.put(words(colours)))
    # Materials, their names and the entry tables.
    w.word(32, len(materials))
    mat_table = w.put(bytes(4 * len(materials)))
    for i, m in enumerate(materials):
        if ids:
            w.word(mat_table + 4 * i, m)
        else:
            w.rel(mat_table + 4 * i, w.put(wide(m), 2))
    w.rel(36, mat_table)
    name_table = w.put(bytes(4 * len(const_names)))
    for i, n in enumerate(const_names):
        w.rel(name_table + 4 * i, w.put(n.encode() + b"\0", 1))
    w.rel(48, name_table)
    w.rel(72, w.put(b"".join(struct.pack("<4f", *v) for v in const_values)))
    entry_tables = []
    for k in keys:
        entries = k.get("entries", [None] * len(materials))
        at = w.put(bytes(32 * len(materials)))
        for m, e in enumerate(entries):
            if e is None:
                continue
            e_at = at + 32 * m
            if ids:
                w.word(e_at, e["file"])
            else:
                w.rel(e_at, w.put(wide(e["file"]), 2))
            tex = e.get("textures", [])
            w.word(e_at + 4, len(tex))
            w.rel(e_at + 8, w.put(words([t[0] for t in tex])))
            w.rel(e_at + 12, w.put(words([t[1] for t in tex])))
            consts = e.get("consts", [])
            w.word(e_at + 16, len(consts))
            for n in range(3):
                w.rel(e_at + 20 + 4 * n, w.put(words([c[n] for c in consts])))
        entry_tables.append(at)
    et = w.put(bytes(4 * len(keys)))
    for i, at in enumerate(entry_tables):
        w.rel(et + 4 * i, at)
    w.rel(40, et)
    w.word(8, HEADER if size_word is None else size_word)
    return bytes(w.data)


def glow(texture_id=900030):
    """The world's effect file: effect id 3 adds a glow stage (the colour
    table's one colour, added), effect id 5 the texture table's texture,
    multiplied. Ids 1 and 2 are left alone: their keys name the translucent
    and the black-stage sets."""
    return qmet([{"key": 3, "flags": 0x2, "stages": [(1, 0, 0, 0x1, 0)]},
                 {"key": 5, "stages": [(6, 1, 0, 0x2, 0)]}],
                textures=[texture_id], colours=[0xFF3060C0])


def random_file(seed):
    """A valid file of a few keys, stages, textures and material entries,
    for the fuzz corpus."""
    r = random.Random(seed)
    textures = [900040 + i for i in range(r.randrange(0, 3))]
    colours = [r.randrange(1 << 32) for _ in range(r.randrange(0, 3))]
    materials = sorted(r.sample(range(1000, 2000), r.randrange(0, 3)))
    keys = []
    for key in sorted(r.sample(range(1, 1 << 16), r.randrange(1, 4))):
        stages = []
        for _ in range(r.randrange(0, 4)):
            source = r.randrange(3)
            table = colours if source == 0 else textures
            stages.append((r.randrange(13), source, r.randrange(max(1, len(table))) if table else 0,
                           r.randrange(1 << 16), r.randrange(-3, 2)))
        stages = [s for s in stages if s[1] == 2 or (colours if s[1] == 0 else textures)]
        entries = []
        for _ in materials:
            if r.randrange(2):
                entries.append(None)
                continue
            entries.append({"file": r.randrange(1, 5000),
                            "textures": [(1, r.randrange(len(textures)))] if textures else [],
                            "consts": [(0, 3, 0)]})
        keys.append({"key": key, "flags": r.randrange(4), "stages": stages, "entries": entries})
    return qmet(keys, textures, colours, materials, const_names=["vdGlow"], const_values=[(1, 0.5, 0.25, 1)])


def main(argv):
    if len(argv) != 3 or argv[1] not in ("world", "corpus"):
        print("usage: qmet.py world|corpus OUT_DIR", file=sys.stderr)
        return 2
    os.makedirs(argv[2], exist_ok=True)
    if argv[1] == "world":
        with open(os.path.join(argv[2], str(EFFECT_FILE_ID)), "wb") as f:
            f.write(glow())
    else:
        for seed in range(8):
            with open(os.path.join(argv[2], "seed_%d" % seed), "wb") as f:
                f.write(random_file(seed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

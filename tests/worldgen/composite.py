"""The composite data file, written from its description alone, so that the
reader and this writer cannot share a misreading.

Layout (little-endian): one byte R (race rows); for every row, profession
0..10 and list kind 0..19 (kind fastest) a 16-bit count and that many 16-bit
composite ids; then records until fewer than four bytes remain: a 32-bit
header W and one 32-bit file id for each set bit b of W & 0x7FF, lowest
first, which is word b + 1 of the record.

Header word W: bits 0..10 the present words, 0x800 texture B dyeable, 0x4000
keeps the base part, 0x20000 development only, bits 18..21 profession, bits
22..31 class (14 and above an item).

Besides the world's file (archive id 13290, served by the loopback world)
this writes the cases the data tests read: composite/<name>.bin with the
expected answers in composite/cases.txt, one line per fact:
  case NAME PARSES SIZE
  record W1 .. W12
  list KIND RACE PROFESSION : IDS
  manifest_all : FILES
  manifest IDS : FILES
"""
import os
import struct

PROFESSIONS = 11
KINDS = 20
COMPOSITE_FILE_ID = 13290
# The chapter of each profession 0..10 (the professions' constant table);
# an empty list falls back to row chapter - 1 (row 0 for chapter 0).
CHAPTERS = [0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3]
TEXTURE_WORDS = (2, 3, 4, 5, 7, 8, 9, 10)


def header(cls, profession=0, words=(), flags=0):
    w = cls << 22 | profession << 18 | flags
    for word in words:
        w |= 1 << (word - 1)
    return w


def record_bytes(w, files):
    """files: {word 1..11: file id}; W's present bits are taken as given."""
    out = struct.pack("<I", w)
    for bit in range(11):
        if w & (1 << bit):
            out += struct.pack("<I", files.get(bit + 1, 0))
    return out


def data_file(rows, records, tail=b""):
    """rows: one dict per race row {(profession, kind): [ids]}; records: list
    of (W, {word: file}), record 0 first."""
    assert len(rows) < 256
    out = bytearray(struct.pack("<B", len(rows)))
    for lists in rows:
        for p in range(PROFESSIONS):
            for k in range(KINDS):
                ids = lists.get((p, k), [])
                out += struct.pack("<H", len(ids))
                out += b"".join(struct.pack("<H", i) for i in ids)
    for w, files in records:
        out += record_bytes(w, files)
    return bytes(out + tail)


def full_record(w, files):
    words = [w] + [0] * 11
    for word, f in files.items():
        if w & (1 << (word - 1)):
            words[word] = f
    return words


def list_answer(rows, kind, race, profession):
    if race >= len(rows):
        return []
    ids = rows[race].get((profession, kind), [])
    if ids:
        return ids
    chapter = CHAPTERS[profession]
    row = chapter - 1 if chapter else 0
    if row >= len(rows):
        row = 0
    return rows[row].get((profession, kind), [])


def add_files(words, low_res):
    if words[0] & 0x20000:
        return []
    out = []
    for w in range(1, 12):
        if words[w]:
            out.append(words[w] + 1 if low_res and w in TEXTURE_WORDS else words[w])
    return out


# ---------------------------------------------------------------------------
# The world's file: one race row; the skeleton, four body parts, faces, hair
# styles and an emblem for every profession 1..10, and two armour items. Each
# part has five archive ids from its own: the geometry, texture A and its
# half-resolution companion, texture B and its companion.
# ---------------------------------------------------------------------------
WORLD_PART_FIRST = 900040
PART_IDS = 5
# The parts in record order (record id = index + 1): name, class,
# profession, header flags.
WORLD_PARTS = [("skeleton", 1, 0, 0), ("body0", 3, 0, 0), ("body1", 4, 0, 0), ("body2", 5, 0, 0),
               ("body3", 6, 0, 0), ("face", 10, 0, 0), ("hair", 12, 0, 0), ("emblem", 7, 0, 0),
               ("chest", 15, 1, 0x800), ("helm", 16, 1, 0x4000), ("hood", 17, 1, 0), ("mask", 19, 1, 0)]


def part_geometry_id(index):
    return WORLD_PART_FIRST + PART_IDS * index


def world_data():
    records = [(header(0), {})]  # record 0, never asked for

    def add(cls, profession=0, flags=0, textures=True):
        g = part_geometry_id(len(records) - 1)
        words = {1: g, 6: g}
        if textures:
            words.update({2: g + 1, 4: g + 3, 7: g + 1, 9: g + 3})
        records.append((header(cls, profession, words.keys(), flags), words))
        return len(records) - 1

    lists = {}
    skeleton = add(1, textures=False)
    body = [add(c) for c in (3, 4, 5, 6)]
    face = add(10)
    hair = add(12)
    emblem = add(7)
    for p in range(1, PROFESSIONS):
        lists[(p, 1)] = [skeleton]
        lists[(p, 2)] = [skeleton]  # the alternative list, which the front end's characters ask for
        for kind, part in zip((3, 4, 5, 6), body):
            lists[(p, kind)] = [part]
        lists[(p, 9)] = [emblem]
        for kind in (10, 11):
            lists[(p, kind)] = [face]
        for kind in (12, 13):
            lists[(p, kind)] = [hair]
    add(15, 1, flags=0x800)  # a chest armour item of profession 1
    add(16, 1, flags=0x4000)  # a headgear item beside the base part
    add(17, 1)  # a hair item (position 2)
    add(19, 1)  # an item of the item-only position 1
    assert [cls for _, cls, _, _ in WORLD_PARTS] == [w >> 22 for w, _ in records[1:]]
    return data_file([lists], records)


# ---------------------------------------------------------------------------
# The parts' model files (compact, as the file servers deliver them): every
# part is made for one two-bone skeleton. Each part is a cross of two
# 20-unit quads standing on one vertical axis, one across the figure's
# forward (model y) and one along it, so that the figure has depth: a single
# quad seen side on, as a figure walking across the view straight ahead of
# the camera is, covers no pixel. The four body parts' crosses are stacked,
# and their shared edges carry seam records with one key per edge vertex and
# the same texture coordinates, so combining merges them; the face, hair,
# emblem and armour parts are single crosses.
# ---------------------------------------------------------------------------
SEAM_KEY_BASE = 0x5EA0
# The skeleton's model and visibility signatures: combining takes only the
# parts whose meshes carry the same pair.
PART_SIGNATURE = (0xC0C, 0x5E1)


# The skeleton's one link location: where a one-handed weapon hangs (the
# composite's second link slot), at the figure's right hand half way up,
# outside its crossed quads, on the root bone (which carries its count).
WEAPON_LINK_ID = 0x5F19EA9B
WEAPON_LINK_OFFSET = (14.0, 0.0, -40.0)
BONE_ONE_LINK = 1 << 8


def part_skeleton():
    import model_compact as mc
    track = ((0, 0, 0, 0), [], [], [])
    root = ((0, 0, 0, BONE_ONE_LINK), [], [], [])
    return mc.skeleton_pair(extents=[(0, 12.0, 0.0, -80.0)], tracks=[root, track],
                            links=[(WEAPON_LINK_ID, WEAPON_LINK_OFFSET, 0, 0)],
                            sequences=[(1, 0, 100000, 0, 0, 0, 0)], flags28=0x1, signature=PART_SIGNATURE)


def quad(z_low, z_high, x=10.0, y=0.0, seams_low=None, seams_high=None):
    """Two crossed quads about the axis through (0, y): the one across the
    forward spans model x from -x to x, the one along it spans model y from
    y - x to y + x. Vertices: the bottom pair of the first quad, the bottom
    pair of the second, then their top pairs in the same order (altitude
    grows towards negative z): the bottoms on bone 0, the tops on bone 1;
    texture v runs 1 at the bottom to 0 at the top. The second quad's edge
    vertices take the seam keys' high words 2 and 3."""
    positions = [(-x, y, z_low), (x, y, z_low), (0.0, y - x, z_low), (0.0, y + x, z_low),
                 (-x, y, z_high), (x, y, z_high), (0.0, y - x, z_high), (0.0, y + x, z_high)]
    uvs = [(0.0, 1.0), (1.0, 1.0)] * 2 + [(0.0, 0.0), (1.0, 0.0)] * 2
    seams = []
    if seams_low is not None:
        seams += [(v, SEAM_KEY_BASE + seams_low, v) for v in range(4)]
    if seams_high is not None:
        seams += [(4 + v, SEAM_KEY_BASE + seams_high, v) for v in range(4)]
    return positions, uvs, seams


QUAD_NORMALS = [(0.0, -1.0, 0.0), (0.0, -1.0, 0.0), (1.0, 0.0, 0.0), (1.0, 0.0, 0.0)] * 2
QUAD_INDICES = [0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6]


def part_file(index, geometry):
    import model_compact as mc
    from model import riff
    skel = part_skeleton()
    names = mc.compact_name_list([mc.file_name(geometry + 1), mc.file_name(geometry + 3)])
    if geometry is None or index == 0:
        return riff(2, [(3001, bytes(skel.c))])
    name = WORLD_PARTS[index][0]
    if name.startswith("body"):
        k = int(name[4:])
        positions, uvs, seams = quad(-20.0 * k, -20.0 * (k + 1), seams_low=k if k else None,
                                     seams_high=k + 1 if k < 3 else None)
    else:
        z = {"face": (-70.0, -78.0), "hair": (-74.0, -82.0), "emblem": (-40.0, -60.0),
             "chest": (-20.0, -40.0), "helm": (-72.0, -84.0), "hood": (-73.0, -83.0),
             "mask": (-70.0, -76.0)}[name]
        positions, uvs, seams = quad(*z, y=0.0 if name in ("face", "hair") else 1.0)
    mesh = mc.mesh_pair([lambda p: mc.geoset_pair(p, 0, QUAD_INDICES, positions, QUAD_NORMALS, [uvs], [4, 4], [1, 1],
                                                  [0, 1], seams=seams)],
                        signature=PART_SIGNATURE)
    return riff(2, [(3000, bytes(mesh.c)), (3001, bytes(skel.c)), (3003, names)])


def write_parts(out_dir):
    import model_compact as mc
    for index, (name, _, _, _) in enumerate(WORLD_PARTS):
        g = part_geometry_id(index)
        with open(os.path.join(out_dir, str(g)), "wb") as f:
            f.write(part_file(index, g))
        if index == 0:
            continue
        # Textures A and B, each with its half-resolution companion at id + 1.
        for tid, bgr in ((g + 1, (60 + 15 * index, 90, 140)), (g + 3, (30, 50 + 15 * index, 200))):
            with open(os.path.join(out_dir, str(tid)), "wb") as f:
                f.write(mc.tga(8, 8, bgr))
            with open(os.path.join(out_dir, str(tid + 1)), "wb") as f:
                f.write(mc.tga(4, 4, bgr))


# ---------------------------------------------------------------------------
# The cases of the data tests.
# ---------------------------------------------------------------------------
def cases():
    out = {}

    def case(name, rows, records, tail=b"", parses=True, queries=(), manifest=()):
        data = data_file(rows, records, tail)
        full = [full_record(w, files) for w, files in records]
        out[name] = {
            "bytes": data,
            "parses": parses,
            "size": len(data),
            "records": full if parses else [],
            "lists": [[k, r, p, list_answer(rows, k, r, p) if parses else []] for k, r, p in queries],
            "manifest_all": [x for words in full[1:] for x in add_files(words, True)] if parses else [],
            "manifest": {"ids": list(manifest),
                         "files": [x for i in manifest for x in add_files(full[i], False)] if parses else []},
        }

    item = header(15, 2, (1, 2, 3, 4, 5, 11))
    rows = [{(2, 3): [1, 2], (0, 10): [3]}, {(7, 3): [2], (7, 4): [1]}, {(9, 12): [3, 1]}]
    records = [(header(0), {}),
               (item, {1: 101, 2: 202, 3: 303, 4: 404, 5: 505, 11: 1111}),
               (header(3, 7, (1, 6, 7), 0x4000), {1: 11, 6: 16, 7: 17}),
               (header(0), {}),  # W & 0x7FF = 0: exactly four bytes
               (header(20, 1, (1, 2), 0x20000), {1: 31, 2: 32})]  # development only
    queries = [(3, 0, 2), (10, 0, 0), (3, 0, 7), (4, 0, 7), (4, 1, 7), (12, 0, 9), (12, 2, 9), (12, 0, 10),
               (3, 3, 2), (5, 0, 1), (3, 1, 2)]
    case("tables", rows, records, queries=queries, manifest=(1, 2))
    # Three rows and one byte to spare after the records: the remainder
    # ends the section without failing.
    case("tail_remainder", rows, records, tail=b"\x01\x02\x03", queries=queries, manifest=(1,))
    # The list section complete and nothing after it.
    case("lists_only", [{(1, 1): [5]}], [], queries=[(1, 0, 1), (1, 0, 2)])
    # A profession whose chapter is 3 with only two rows falls back to row 0.
    case("chapter_row_missing", [{(9, 12): [4]}, {}], [(header(0), {})] * 5, queries=[(12, 1, 9), (12, 5, 9)])
    # Cut inside the lists, and cut inside a record's announced words.
    lists_cut = data_file(rows, records)[:1 + 2 * 100]
    out["cut_in_lists"] = {"bytes": lists_cut, "parses": False, "size": 0, "records": [], "lists": [],
                           "manifest_all": [], "manifest": {"ids": [], "files": []}}
    whole = data_file(rows, records[:2])
    out["cut_in_record"] = {"bytes": whole[:-2], "parses": False, "size": 0, "records": [], "lists": [],
                            "manifest_all": [], "manifest": {"ids": [], "files": []}}
    out["empty"] = {"bytes": b"", "parses": False, "size": 0, "records": [], "lists": [],
                    "manifest_all": [], "manifest": {"ids": [], "files": []}}
    return out


def write(out_dir):
    with open(os.path.join(out_dir, str(COMPOSITE_FILE_ID)), "wb") as f:
        f.write(world_data())
    write_parts(out_dir)
    case_dir = os.path.join(out_dir, "composite")
    os.makedirs(case_dir, exist_ok=True)
    lines = []
    for name, c in sorted(cases().items()):
        with open(os.path.join(case_dir, name + ".bin"), "wb") as f:
            f.write(c["bytes"])
        lines.append("case %s %d %d" % (name, int(c["parses"]), c["size"]))
        lines += ["record " + " ".join(map(str, words)) for words in c["records"]]
        lines += ["list %d %d %d : %s" % (k, r, p, " ".join(map(str, ids))) for k, r, p, ids in c["lists"]]
        lines.append("manifest_all : " + " ".join(map(str, c["manifest_all"])))
        m = c["manifest"]
        lines.append("manifest %s : %s" % (" ".join(map(str, m["ids"])), " ".join(map(str, m["files"]))))
    with open(os.path.join(case_dir, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def fuzz_seeds(out_dir):
    """The fuzz target's seed corpus: the world's file and every case."""
    os.makedirs(out_dir, exist_ok=True)
    seeds = {"world": world_data()}
    seeds.update({name: c["bytes"] for name, c in cases().items()})
    for name, data in sorted(seeds.items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "seeds":
        fuzz_seeds(sys.argv[2])
    elif len(sys.argv) == 2:
        write(sys.argv[1])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)

"""The compact form of model files (test-only), written from the file
description alone: the two variable-length codes, packed vectors and
coordinate runs, hand-assembled byte fixtures of the codes annotated against
the code tables, and compact writers of the synthetic world's textured cube
and two-bone skinned strip (with their textures as small TGA files).

The compact form expands into the bloated form the loader reads; each world
model comes with a JSON description of what its expansion must hold."""
import json
import math
import os
import struct

from model import f32, i32, name_list, r32, riff, s8, u8, u16, u32

# ---------------------------------------------------------------------------
# The codes.
# ---------------------------------------------------------------------------
M32 = 0xFFFFFFFF


def unsigned_dd(value, p1, p2):
    """The unsigned delta-delta code of value after p1 (the previous value)
    and p2 (the one before): value = 2 p1 - p2 + magnitude when bit 6 of byte
    0 is set, minus it when clear. Byte 0 holds magnitude bits 0..5, bytes
    1..3 seven bits each (6..12, 13..19, 20..26), byte 4 bits 27..31; bit 7
    of bytes 0..3 says another byte follows."""
    assert value >= p1 >= p2, "a time list never decreases"
    delta = value - (2 * p1 - p2)
    plus = delta >= 0
    mag = abs(delta)
    assert mag <= M32
    groups = [mag & 0x3F, (mag >> 6) & 0x7F, (mag >> 13) & 0x7F, (mag >> 20) & 0x7F, (mag >> 27) & 0x1F]
    used = max([0] + [k for k in range(1, 5) if groups[k]])
    out = bytearray()
    for k in range(used + 1):
        b = groups[k]
        if k == 0 and plus:
            b |= 0x40
        if k < used:
            b |= 0x80
        out.append(b)
    return bytes(out)


def time_list(values):
    """n key times: each coded against the two before it (0 and 0 first)."""
    out, p1, p2 = b"", 0, 0
    for v in values:
        out += unsigned_dd(v, p1, p2)
        p1, p2 = v, p1
    return out


def signed_delta(value, previous):
    """The signed delta code of a 16-bit value after previous: previous minus
    the magnitude when bit 6 of byte 0 is set, plus it when clear (the
    opposite sense of the unsigned code). Byte 0 holds bits 0..5, byte 1 bits
    6..12, byte 2 bits 13..15."""
    delta = ((value - previous + 0x8000) & 0xFFFF) - 0x8000
    minus = delta < 0
    mag = abs(delta)
    groups = [mag & 0x3F, (mag >> 6) & 0x7F, (mag >> 13) & 0x7]
    used = max([0] + [k for k in range(1, 3) if groups[k]])
    out = bytearray()
    for k in range(used + 1):
        b = groups[k]
        if k == 0 and minus:
            b |= 0x40
        if k < used:
            b |= 0x80
        out.append(b)
    return bytes(out)


def pack_vector(x, y, z):
    """A unit vector as u16 a, u16 b: x = a 2/65535 - 1, y = (b & 0x7fff)
    2/32767 - 1, z from the unit length, negative when bit 15 of b is set."""
    a = int(round((x + 1.0) * 65535.0 / 2.0))
    b = int(round((y + 1.0) * 32767.0 / 2.0)) | (0x8000 if z < 0 else 0)
    return a, b


def unpack_vector(a, b):
    x = a * 2.0 / 65535.0 - 1.0
    y = (b & 0x7FFF) * 2.0 / 32767.0 - 1.0
    z = math.sqrt(1.0 - min(1.0, x * x + y * y))
    return x, y, -z if b & 0x8000 else z


def runs(values):
    """[(length, value)] runs of equal values in order."""
    out = []
    for v in values:
        if out and out[-1][1] == v:
            out[-1][0] += 1
        else:
            out.append([1, v])
    return [tuple(r) for r in out]


def coordinates(pairs):
    """The coordinate block of a compact geoset for pairs [(u, v)] in file
    order: u16 U, u16 A, the run lengths, the run values (signed 16-bit
    integer parts), then the fractions as one u16 pair per coordinate."""
    ints_u = [math.floor(u) for u, _ in pairs]
    ints_v = [math.floor(v) for _, v in pairs]
    ru, rv = runs(ints_u), runs(ints_v)
    out = u16(len(ru)) + u16(len(rv))
    out += b"".join(u16(n) for n, _ in ru) + b"".join(u16(n) for n, _ in rv)
    out += b"".join(struct.pack("<h", v) for _, v in ru) + b"".join(struct.pack("<h", v) for _, v in rv)
    fractions = b""
    for (u, v), iu, iv in zip(pairs, ints_u, ints_v):
        fractions += u16(int(round((u - iu) * 65535))) + u16(int(round((v - iv) * 65535)))
    return out, fractions


# ---------------------------------------------------------------------------
# Hand-assembled fixtures of the codes, annotated against their tables; the
# encoders above must give the same bytes.
# ---------------------------------------------------------------------------
FIXTURES = [
    {"code": "unsigned", "bytes": "45", "p1": 10, "p2": 7, "value": 18,
     "note": "0x45 = 0b0_1_000101: magnitude bits 0..5 = 5, bit 6 set (plus), bit 7 clear (last byte); "
             "2 x 10 - 7 + 5 = 18"},
    {"code": "unsigned", "bytes": "05", "p1": 10, "p2": 7, "value": 8, "fails": "lvl(5)",
     "note": "bit 6 clear (minus): 2 x 10 - 7 - 5 = 8, below the previous value 10: a decomp error"},
    {"code": "unsigned", "bytes": "c001", "p1": 0, "p2": 0, "value": 64,
     "note": "byte 0 = 0xc0: magnitude bits 0..5 = 0, plus, another byte follows; byte 1 = 0x01: "
             "magnitude bit 6; 0 + 64"},
    {"code": "signed", "bytes": "45", "previous": 100, "value": 95,
     "note": "bit 6 set means minus here: 100 - 5 = 95"},
    {"code": "signed", "bytes": "05", "previous": 100, "value": 105,
     "note": "bit 6 clear: 100 + 5 = 105"},
    {"code": "signed", "bytes": "80c001", "previous": 0, "value": 12288,
     "note": "byte 0 = 0x80: bits 0..5 = 0, bit 6 clear (plus), more; byte 1 = 0xc0: bits 0..6 = 0x40 "
             "are magnitude bits 6..12 (4096), more; byte 2 = 0x01: magnitude bit 13 (8192); 0 + 12288"},
    {"code": "vector", "bytes": "ff7fff7f", "a": 32767, "b": 32767, "x": -1.5259022e-05, "y": 1.0, "z": 0.0,
     "note": "a = 32767: x = 32767 x 2/65535 - 1 (about 0); b = 32767: y = 1, bit 15 clear; "
             "x^2 + y^2 >= 1 gives z = 0"},
    {"code": "coordinates", "bytes": "01000100010001000300ffffff7f0000", "u": 3.4999924, "v": -1.0,
     "note": "U = 1, A = 1 runs; lengths 1 and 1; values 3 and -1 (0xffff); fractions 32767 and 0: "
             "u = 3 + 32767/65535, v = -1 + 0"},
]


def decode_signed(data, previous):
    mag = data[0] & 0x3F
    if data[0] & 0x80:
        mag |= (data[1] & 0x7F) << 6
        if data[1] & 0x80:
            mag |= (data[2] & 0x7) << 13
    return (previous - mag if data[0] & 0x40 else previous + mag) & 0xFFFF


def check_fixtures():
    """Every fixture agrees with its annotation and the encoders."""
    for f in FIXTURES:
        data = bytes.fromhex(f["bytes"])
        if f["code"] == "unsigned":
            if "fails" not in f:
                assert unsigned_dd(f["value"], f["p1"], f["p2"]) == data, f
        elif f["code"] == "signed":
            assert decode_signed(data, f["previous"]) == f["value"], f
            assert signed_delta(f["value"], f["previous"]) == data, f
        elif f["code"] == "vector":
            x, y, z = unpack_vector(f["a"], f["b"])
            assert (r32(x), r32(y), r32(z)) == (r32(f["x"]), r32(f["y"]), r32(f["z"])), (x, y, z)
            assert u16(f["a"]) + u16(f["b"]) == data
        elif f["code"] == "coordinates":
            head, fractions = coordinates([(3 + 32767 / 65535, -1.0)])
            assert head + fractions == data, (head + fractions).hex()
            assert r32(3 + 32767 / 65535) == r32(f["u"])


# ---------------------------------------------------------------------------
# Compact chunks.
# ---------------------------------------------------------------------------
def compact_name_list(names):
    return u32(1) + name_list(names)


def file_name(file_id):
    """The archive file's pseudo name (two UTF-16 units)."""
    return chr(0x100 + (file_id - 1) % 0xFF00) + chr(0x100 + (file_id - 1) // 0xFF00)


def compact_geoset(material, indices, positions, normals, pairs, group_runs, bones_per_group, bone_ids):
    """One compact geoset with one coordinate set."""
    v = len(positions)
    head = [0, material, len(indices), v, 1, len(group_runs), len(bone_ids), 0]
    out = b"".join(u32(w) for w in head)
    out += b"".join(u16(i) for i in indices)
    out += b"".join(f32(c) for p in positions for c in p)
    out += b"".join(u16(a) + u16(b) for a, b in (pack_vector(*n) for n in normals))
    runs_block, fractions = coordinates(pairs)
    out += runs_block + fractions
    out += b"".join(u16(n) for n in group_runs) + bytes(bones_per_group) + bytes(bone_ids)
    return out


def compact_mesh(texture_stage_name, geosets, blend=0x01, operation=1):
    """Chunk 3000: one material of one stage on the fixed texture of name 0
    (blit byte 0), no shader materials, the geosets; blend byte and texture
    operation of the material as given."""
    h = bytearray(48)
    struct.pack_into("<IIIII", h, 0, 38, 0, 0x8, 0x1234, 0x5678)
    h[24] = 1  # materials
    h[28] = 1  # stages
    struct.pack_into("<I", h, 32, 1)  # stages carry their blit byte
    # material {blend, sort, colour track, flags, stage count}; stage arrays
    # {flags u16, slot s8, transform track u32, operation, name index, blit}.
    body = u8(blend) + u8(0) + u32(0) + u8(0) + u8(1)
    body += u16(0x1) + s8(0) + u32(0) + u8(operation) + u8(texture_stage_name) + u8(0)
    body += u32(len(geosets)) + b"".join(geosets)
    return bytes(h) + body


def quaternion(a, b, c):
    """The unit quaternion (x, y, z, w) of the row-vector matrix
    X(a) Y(b) Z(c), by the trace method."""
    def mul(p, q):
        return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    ca, sa, cb, sb, cc, sc = math.cos(a), math.sin(a), math.cos(b), math.sin(b), math.cos(c), math.sin(c)
    x = [[1, 0, 0], [0, ca, sa], [0, -sa, ca]]
    y = [[cb, 0, -sb], [0, 1, 0], [sb, 0, cb]]
    z = [[cc, sc, 0], [-sc, cc, 0], [0, 0, 1]]
    m = mul(mul(x, y), z)
    trace = m[0][0] + m[1][1] + m[2][2]
    if trace > 0:
        s = math.sqrt(trace + 1.0)
        w = s / 2
        return [(m[1][2] - m[2][1]) / (2 * s), (m[2][0] - m[0][2]) / (2 * s), (m[0][1] - m[1][0]) / (2 * s), w]
    i = max(range(3), key=lambda k: m[k][k])
    j, k = (i + 1) % 3, (i + 2) % 3
    s = math.sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0)
    q = [0.0] * 4
    q[i] = s / 2
    s = 0.5 / s
    q[3] = (m[j][k] - m[k][j]) * s
    q[j] = (m[i][j] + m[j][i]) * s
    q[k] = (m[i][k] + m[k][i]) * s
    return q


def angle(value):
    return value * 2.0 * math.pi / 65535.0 - math.pi


def bone_track(pivot, positions=(), rotations=(), scales=()):
    """22-byte head {pivot 3 x f32, flags u32, u16 p, u16 r, u16 s}, then the
    coded times and values of each key kind; rotations are (time, (a, b, c))
    with angles as u16 codes, each coded against the previous key's."""
    out = b"".join(f32(c) for c in pivot) + u32(0) + u16(len(positions)) + u16(len(rotations)) + u16(len(scales))
    out += time_list([t for t, _ in positions]) + b"".join(f32(c) for _, p in positions for c in p)
    out += time_list([t for t, _ in rotations])
    previous = (0, 0, 0)
    for _, codes in rotations:
        out += b"".join(signed_delta(v, p) for v, p in zip(codes, previous))
        previous = codes
    out += time_list([t for t, _ in scales]) + b"".join(f32(c) for _, p in scales for c in p)
    return out


PLACED_SOUND_ID = 3552441033  # names no sequence: a sound placed with the model


def compact_skeleton(extents, tracks, sequences, links=(), sounds=()):
    """Chunk 3001: 44-byte header, extents, link locations, bone tracks,
    22-byte sequences (id, start, end, first key, end key, data, loop start)
    and 20-byte sound effects."""
    sections = 0x10 | (0x8 if links else 0) | (0x200 if sounds else 0)
    h = bytearray(44)
    struct.pack_into("<IIIIIII", h, 0, 38, 0, sections, 0xABC, 0xDEF, len(extents), len(sequences))
    out = bytes(h)
    out += b"".join(u32(k) + f32(r) + f32(t) + f32(b) for k, r, t, b in extents)
    if links:
        out += u32(len(links)) + b"".join(u32(i) + bytes(20) for i in links)
    out += u32(len(tracks)) + u32(0) + b"".join(tracks)
    out += b"".join(u32(i) + i32(s) + i32(e) + u8(0) + u8(0) + u32(0) + i32(loop) for i, s, e, loop in sequences)
    if sounds:
        out += u32(len(sounds)) + u32(0)
        for time, seq, name, distance, pos in sounds:
            out += i32(time) + u32(seq) + u8(0) + u8(name) + u32(distance) + b"".join(struct.pack("<h", c)
                                                                                    for c in pos)
    return out


def tga(width, height, bgr):
    """An uncompressed 24-bit TGA image, rows from the top."""
    head = u8(0) + u8(0) + u8(2) + bytes(5) + u16(0) + u16(0) + u16(width) + u16(height) + u8(24) + u8(0x20)
    return head + bytes(bgr) * (width * height)


def cube_geometry(half):
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, -1, 0), (0, 0, 1)),
             ((0, 1, 0), (-1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    positions, normals, pairs, indices = [], [], [], []
    for n, s, t in faces:
        base = len(positions)
        for du, dv in ((0, 0), (1, 0), (1, 1), (0, 1)):
            su, sv = 2 * du - 1, 2 * dv - 1
            positions.append(tuple(half * (n[k] + su * s[k] + sv * t[k]) for k in range(3)))
            normals.append(n)
            pairs.append((float(du), float(dv)))
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return positions, normals, pairs, indices


# The world's cube: its half side, and its extent record, whose radius
# bounds the corners (half the side times the square root of 2), so a
# bounding cylinder from it holds the whole cube whichever way it turns.
WORLD_CUBE_HALF = 16.0
WORLD_CUBE_EXTENTS = [(0, r32(math.ceil(math.hypot(WORLD_CUBE_HALF, WORLD_CUBE_HALF) * 1000.0) / 1000.0),
                       2 * WORLD_CUBE_HALF, -WORLD_CUBE_HALF)]


def world_models(out_dir, cube_id, strip_id, texture_ids):
    """The world's cube and skinned strip (compact, type 2) and their TGA
    textures, each a file named by its decimal id; descriptions go to
    models/world_<id>.json."""
    check_fixtures()
    models_dir = os.path.join(out_dir, "models")
    os.makedirs(models_dir, exist_ok=True)
    for tid, bgr in zip(texture_ids, ((40, 160, 220), (200, 90, 30))):
        with open(os.path.join(out_dir, str(tid)), "wb") as f:
            f.write(tga(4, 4, bgr))

    # The cube: 24 vertices on one bone, a still sequence.
    half = WORLD_CUBE_HALF
    positions, normals, pairs, indices = cube_geometry(half)
    cube_mesh = compact_mesh(0, [compact_geoset(0, indices, positions, normals, pairs, [24], [1], [0])])
    cube_skel = compact_skeleton(WORLD_CUBE_EXTENTS, [bone_track((0, 0, 0))], [(1, 0, 100000, -1)])
    chunks = [(3000, cube_mesh), (3001, cube_skel), (3003, compact_name_list([file_name(texture_ids[0])]))]
    with open(os.path.join(out_dir, str(cube_id)), "wb") as f:
        f.write(riff(2, chunks))
    cube_desc = {"geosets": 1, "vertices": 24, "indices": 36, "groups": 1, "bone_tracks": 1, "sequences": 1,
                 "sequence.0.id": 1, "sequence.0.end": 100000, "extent.0": list(WORLD_CUBE_EXTENTS[0][1:]), "half": half,
                 "texture": texture_ids[0], "blend": "add"}

    # The strip: two quads, one group per bone, the second bone turning
    # about z through a looping sequence; a link location at its end and a
    # sound placed with the model.
    positions = [(x, 0.0, z) for z in (0.0, -40.0) for x in (-8.0, 8.0)]
    positions += [(x, 0.0, z) for z in (-40.0, -80.0) for x in (-8.0, 8.0)]
    normals = [(0.0, -1.0, 0.0)] * 8
    pairs = [(u, v) for v in (0.0, 0.5) for u in (0.0, 1.0)] + [(u, v) for v in (0.5, 1.0) for u in (0.0, 1.0)]
    indices = [0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6]
    strip_mesh = compact_mesh(0, [compact_geoset(0, indices, positions, normals, pairs, [4, 4], [1, 1], [0, 1])])
    turns = [(0, (32767, 32767, 32767)), (50000, (32767, 32767, 40959)), (100000, (32767, 32767, 32767))]
    tracks = [bone_track((0, 0, 0)), bone_track((0, 0, -40.0), rotations=turns)]
    strip_skel = compact_skeleton([(0, 8.0, 80.0, 0.0)], tracks, [(7, 0, 100000, 0)], links=[0x1000],
                                  sounds=[(0, PLACED_SOUND_ID, 0, 600, (0, 0, -80))])
    chunks = [(3000, strip_mesh), (3001, strip_skel), (3003, compact_name_list([file_name(texture_ids[1])])),
              (3004, compact_name_list(["strip_hum"]))]
    with open(os.path.join(out_dir, str(strip_id)), "wb") as f:
        f.write(riff(2, chunks))
    quats = []
    for n, (_, codes) in enumerate(turns):
        q = quaternion(*(angle(c) for c in codes))
        if n == 0 and q[3] < 0:
            q = [-c for c in q]  # the first key of a track keeps w positive
        quats.append([r32(c) for c in q])
    strip_desc = {"geosets": 1, "vertices": 8, "indices": 12, "groups": 2, "bone_tracks": 2, "sequences": 1,
                  "sequence.0.id": 7, "sequence.0.loop": 0, "links": 1, "link.0.id": 0x1000,
                  "sounds": 1, "sound.0.sequence_index": 65536, "rotation_keys": quats,
                  "rotation_times": [t for t, _ in turns], "extent.0": [8.0, 80.0, 0.0],
                  "texture": texture_ids[1], "blend": "add"}
    for fid, desc in ((cube_id, cube_desc), (strip_id, strip_desc)):
        with open(os.path.join(models_dir, "world_%d.json" % fid), "w") as f:
            json.dump(desc, f, indent=0, sort_keys=True)
    with open(os.path.join(models_dir, "codes.json"), "w") as f:
        json.dump(FIXTURES, f, indent=1)
    compact_pairs(out_dir, cube_id, strip_id, texture_ids)
    random_codes(os.path.join(models_dir, "codes_random.txt"))


def world_picture_model(out_dir, model_id, texture_id, half, picture, mask):
    """A textured cube of the given half size in a compact type-5 file, whose
    chunks 4003 and 4010 carry two pictures (no 4010 without a mask); its
    description goes to models/world_<id>.json."""
    positions, normals, pairs, indices = cube_geometry(half)
    mesh = compact_mesh(0, [compact_geoset(0, indices, positions, normals, pairs, [24], [1], [0])], blend=0,
                        operation=0)
    skel = compact_skeleton([(0, half, 2 * half, -half)], [bone_track((0, 0, 0))], [(1, 0, 100000, -1)])
    chunks = [(3000, mesh), (3001, skel), (3003, compact_name_list([file_name(texture_id)])), (4003, picture)]
    if mask is not None:
        chunks.append((4010, mask))
    with open(os.path.join(out_dir, str(model_id)), "wb") as f:
        f.write(riff(5, chunks))
    desc = {"geosets": 1, "vertices": 24, "indices": 36, "groups": 1, "bone_tracks": 1, "sequences": 1,
            "extent.0": [half, 2 * half, -half], "texture": texture_id, "type": 5, "blend": "opaque"}
    with open(os.path.join(out_dir, "models", "world_%d.json" % model_id), "w") as f:
        json.dump(desc, f, indent=0, sort_keys=True)


def random_codes(path):
    """Random never decreasing time lists and 16-bit angle tracks with their
    codes: "u|s HEX n values..." per line."""
    import random
    rng = random.Random(78)
    lines = []
    for n in range(30):
        count = rng.randint(1, 40)
        step = rng.choice([3, 200, 70000, 1 << 27])
        values, v = [], 0
        for _ in range(count):
            v = min(v + rng.randint(0, step), M32)
            values.append(v)
        lines.append("u %s %d %s" % (time_list(values).hex(), count, " ".join(map(str, values))))
        words = [rng.randint(0, 65535) if n % 2 else rng.randint(30000, 30400) for _ in range(count)]
        code, prev = b"", 0
        for w in words:
            code += signed_delta(w, prev)
            prev = w
        lines.append("s %s %d %s" % (code.hex(), count, " ".join(map(str, words))))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------------------
# Both forms at once: each builder returns the compact chunk, the bloated
# chunk its expansion must give, and the spans of f32 values in the bloated
# chunk that are computed (decoded vectors, coordinates and rotations), which
# may differ in the last bits; every other byte must match exactly.
# ---------------------------------------------------------------------------
class Pair:
    def __init__(self, compact_head, bloated_head):
        self.c = bytearray(compact_head)
        self.b = bytearray(bloated_head)
        self.spans = []  # (offset, f32 count)

    def both(self, data, compact_only=b""):
        self.c += compact_only + data
        self.b += data

    def floats(self, values):
        self.spans.append((len(self.b), len(values)))
        self.b += b"".join(f32(v) for v in values)


def vertex_layout(gfmt):
    """Component offsets of the graphics format: components follow in
    ascending bit order (position 12, group index 4, normal 12, diffuse 4,
    second and third vectors 12 each, coordinate sets 8 each)."""
    sizes = [(0x1, 12), (0x2, 4), (0x4, 12), (0x8, 4), (0x10, 12), (0x20, 12)]
    sizes += [(0x100 << t, 8) for t in range(8)]
    offsets, at = {}, 0
    for bit, size in sizes:
        if gfmt & bit:
            offsets[bit] = at
            at += size
    return offsets, at


def geoset_pair(p, material, indices, positions, normals, sets, group_runs, bones_per_group, bone_ids,
                seams=(), seconds=None, thirds=None, flags=0, force_groups=False):
    """One geoset: sets is a list of T coordinate lists [(u, v)] per vertex."""
    from model import fvf_graphics
    v, t = len(positions), len(sets)
    flags |= (0x8 if seconds else 0) | (0x10 if thirds else 0)
    head = [flags, material, len(indices), v, t, len(group_runs), len(bone_ids), len(seams)]
    c = b"".join(u32(w) for w in head)
    c += b"".join(u16(i) for i in indices) + b"".join(f32(x) for q in positions for x in q)
    streams = [normals] + [s for s in (seconds, thirds) if s]
    packed = [[pack_vector(*n) for n in s] for s in streams]
    for s in packed:
        c += b"".join(u16(a) + u16(b) for a, b in s)
    pairs = [uv for s in sets for uv in s]
    runs_block, fractions = coordinates(pairs)
    c += runs_block + fractions
    c += b"".join(u16(n) for n in group_runs) + bytes(bones_per_group) + bytes(bone_ids)
    c += b"".join(b"".join(u32(w) for w in s) for s in seams)
    p.c += c
    if t > 8:
        return None  # no bloated form: the format has bits for eight sets

    file_fvf = 1 | 4 | (16 * ((1 << t) - 1)) | (2 if force_groups or len(group_runs) > 1 else 0)
    file_fvf |= (0x1000 if seconds else 0) | (0x2000 if thirds else 0)
    gfmt = fvf_graphics(file_fvf)
    offsets, size = vertex_layout(gfmt)
    group_of = []
    for g, n in enumerate(group_runs):
        group_of += [g] * n
    group_of += [0] * (v - len(group_of))
    b = u16(material) + u16(1 if flags & 0x20 else 0) + b"".join(u32(w) for w in (
        len(indices), len(indices), len(indices), v, file_fvf, len(group_runs), len(bone_ids), len(seams)))
    b += b"".join(u16(i) for i in indices)
    p.b += b
    decoded = [[unpack_vector(a, bb) for a, bb in s] for s in packed]
    coordinate = []
    for (u, vv) in pairs:
        iu, iv = math.floor(u), math.floor(vv)
        fu, fv = int(round((u - iu) * 65535)), int(round((vv - iv) * 65535))
        coordinate.append((iu + fu / 65535.0, iv + fv / 65535.0))
    for j in range(v):
        vertex = [None] * size
        base = len(p.b)
        parts = {0x1: ("copy", f32(positions[j][0]) + f32(positions[j][1]) + f32(positions[j][2]))}
        if gfmt & 0x2:
            parts[0x2] = ("copy", u32(group_of[j]))
        for bit, s in zip((0x4, 0x10, 0x20), decoded):
            parts[bit] = ("float", list(s[j]))
        for k in range(t):
            parts[0x100 << k] = ("float", list(coordinate[k * v + j]))
        chunk = bytearray(size)
        for bit, (kind, value) in parts.items():
            at = offsets[bit]
            if kind == "copy":
                chunk[at:at + len(value)] = value
            else:
                chunk[at:at + 4 * len(value)] = b"".join(f32(x) for x in value)
                p.spans.append((base + at, len(value)))
        del vertex
        p.b += chunk
    p.b += b"".join(u32(x) for x in bones_per_group) + b"".join(u32(x) for x in bone_ids)
    p.b += b"".join(b"".join(u32(w) for w in s) for s in seams)
    return file_fvf


def mesh_pair(geosets, *, lights=(), light_tracks=(), lightning=None, collision=(), sec400=(), streaks=None,
              toggles=None, clouds=None, file_flags=0, stage_name=0, signature=(0x1234, 0x5678)):
    """Chunk 3000 and the 4000 it expands to: one material of one stage
    (blit bytes), no shader materials, the given sections. geosets are
    functions of a Pair that append one geoset each; signature: the model
    and visibility signatures (a part to combine carries its skeleton's)."""
    sections = 0
    for flag, present in ((0x2, lights), (0x40, light_tracks), (0x80, lightning), (0x8, geosets),
                          (0x10, collision), (0x400, sec400), (0x200, streaks), (0x100, toggles is not None),
                          (0x4, clouds)):
        if present:
            sections |= flag
    h = bytearray(48)
    struct.pack_into("<IIIII", h, 0, 38, 0, sections, signature[0], signature[1])
    h[24], h[28] = 1, 1
    struct.pack_into("<II", h, 32, 1, file_flags)
    b = bytearray(h) + bytes(36)
    p = Pair(h, b)
    if lights:
        p.both(b"".join(lights), u32(len(lights)))
        p.b[48] = len(lights)
    if light_tracks:
        p.both(b"".join(light_tracks), u32(len(light_tracks)))
        struct.pack_into("<H", p.b, 80, len(light_tracks))
    p.both(u8(0x01) + u8(0) + u32(0) + u8(0) + u8(1) + u16(0x1) + s8(0) + u32(0) + u8(1) + u8(stage_name) + u8(0))
    if lightning:
        a, bb, c = lightning
        p.both(bytes(range(48)) * a + bytes(24 * bb) + bytes(16 * c), u32(a) + u32(bb) + u32(c))
        struct.pack_into("<H", p.b, 82, a)
    if geosets:
        p.c += u32(len(geosets))
        for g in geosets:
            g(p)
        struct.pack_into("<I", p.b, 68, len(geosets))
    if collision:
        p.both(b"".join(u32(len(i)) + u32(len(v)) + b"".join(u16(x) for x in i) +
                        b"".join(f32(x) for q in v for x in q) for i, v in collision), u32(len(collision)))
        struct.pack_into("<H", p.b, 76, len(collision))
    if sec400:
        p.both(b"".join(u32(9) + u32(i) + u32(v) + bytes(2 * i + 12 * v) for i, v in sec400), u32(len(sec400)))
        struct.pack_into("<H", p.b, 78, len(sec400))
    if streaks:
        a, bb = streaks
        p.both(bytes(16 * a) + bytes(84 * bb), u32(a) + u32(bb))
        p.b[49], p.b[50] = a, bb
    if toggles is not None:
        p.both(b"".join(u32(len(t)) + b"".join(u32(k) + u32(i) for k, i in t) for t in toggles), u32(len(toggles)))
        struct.pack_into("<I", p.b, 72, len(toggles))
    if clouds:
        body, n_clouds, n_emitters, n_obstacles = clouds
        p.both(body, u32(len(body)) + u32(n_clouds) + u32(n_emitters) + u32(n_obstacles))
        struct.pack_into("<IIII", p.b, 52, len(body), n_clouds, n_emitters, n_obstacles)
    return p


def rotation_keys(codes_list):
    """The stored quaternions of a track's rotation keys: the first key keeps
    w positive, each later one the side of the previous key."""
    out = []
    for codes in codes_list:
        q = quaternion(*(angle(c) for c in codes))
        if not out:
            flip = q[3] < 0
        else:
            flip = sum(a * b for a, b in zip(q, out[-1])) < 0
        out.append([-c for c in q] if flip else q)
    return out


def skeleton_pair(*, extents=(), links=(), tracks=(), markers=(), sequences=(), deformers=(), sounds=(),
                  sound_tail=0, wide_sounds=False, colour=(), tex=(), scalar=(), byte=(), vector=(), attach=(),
                  toggles=(), cloud=(), flags28=0, signature=(0xABC, 0xDEF), track_word=0):
    """Chunk 3001 and its 4001 (no combining). tracks: (head words, positions
    [(t, xyz)], rotations [(t, codes)], scales [(t, xyz)]); sequences: (id,
    start, end, first key, end key, data, loop); sounds: (time, sequence id,
    variant, name, distance, position, resolved index or None when
    dropped)."""
    sections = 0
    for flag, present in ((0x8, links), (0x10, tracks), (0x100, markers), (0x4000, deformers), (0x200, sounds),
                          (0x40, colour), (0x20, tex), (0x800, scalar), (0x2000, byte), (0x1000, vector),
                          (0x8000, attach), (0x80, toggles), (0x400, cloud)):
        if present:
            sections |= flag
    h = bytearray(44)
    struct.pack_into("<IIIIIIII", h, 0, 38, 0, sections, signature[0], signature[1], len(extents),
                     len(sequences), flags28)
    p = Pair(h, bytes(h) + bytes(44))
    b = p.b
    ext = b"".join(u32(k) + f32(r) + f32(t) + f32(bb) for k, r, t, bb in extents)
    p.both(ext)
    if links:
        # A link is an id (filler after it) or (id, offset, bone, group).
        def link_record(link):
            if isinstance(link, tuple):
                i, offset, bone, group = link
                return u32(i) + b"".join(f32(c) for c in offset) + u32(bone) + u32(group)
            return u32(link) + bytes(range(20))
        p.both(b"".join(link_record(i) for i in links), u32(len(links)))
        struct.pack_into("<I", b, 52, len(links))
    # Sections the expansion gathers separately, in bloated order.
    tail = {}
    if tracks:
        p.c += u32(len(tracks)) + u32(track_word)
        table, body, spans = b"", b"", []
        for words, pos, rots, scales in tracks:
            head = b"".join(u32(w) for w in words)
            p.c += head + u16(len(pos)) + u16(len(rots)) + u16(len(scales))
            p.c += time_list([t for t, _ in pos]) + b"".join(f32(x) for _, q in pos for x in q)
            p.c += time_list([t for t, _ in rots])
            prev = (0, 0, 0)
            for _, codes in rots:
                p.c += b"".join(signed_delta(v, pv) for v, pv in zip(codes, prev))
                prev = codes
            p.c += time_list([t for t, _ in scales]) + b"".join(f32(x) for _, q in scales for x in q)
            table += head
            body += u16(len(pos)) + u16(len(rots)) + u16(len(scales))
            body += b"".join(u32(t) for t, _ in pos) + b"".join(f32(x) for _, q in pos for x in q)
            body += b"".join(u32(t) for t, _ in rots)
            spans.append((len(body), 4 * len(rots)))
            body += b"".join(f32(x) for q in rotation_keys([c for _, c in rots]) for x in q)
            body += b"".join(u32(t) for t, _ in scales) + b"".join(f32(x) for _, q in scales for x in q)
        # spans are relative to the start of the table; fixed below
        struct.pack_into("<II", b, 44, len(tracks), track_word)
        tail["bones"] = (table + body, [(len(table) + o, n) for o, n in spans], len(table))
    if markers:
        p.c += u32(len(markers)) + b"".join(u32(t) for t, _ in markers) + bytes(v for _, v in markers)
        struct.pack_into("<H", b, 60, len(markers))
    p.c += b"".join(u32(i) + i32(s) + i32(e) + u8(fk) + u8(ek) + u32(d) + i32(lp)
                    for i, s, e, fk, ek, d, lp in sequences)
    if deformers:
        p.c += u32(len(deformers))
        tail["deformers"] = b"".join(u32(0) + u32(sq) + u32(var) + u32(len(bs)) + b"".join(u32(x) for x in bs)
                                     for sq, var, bs in deformers)
        p.c += tail["deformers"]
        struct.pack_into("<H", b, 82, len(deformers))
    if sounds:
        p.c += u32(len(sounds) | (0x10000 if wide_sounds else 0)) + u32(sound_tail)
        for tm, sq, var, name, dist, pos, _ in sounds:
            p.c += i32(tm) + u32(sq) + (u16(var) if wide_sounds else u8(var)) + u8(name) + u32(dist)
            p.c += b"".join(struct.pack("<h", x) for x in pos)
        p.c += bytes(range(12)) * sound_tail
        kept = [(r, tm, name, dist, pos) for tm, sq, var, name, dist, pos, r in sounds if r is not None]
        kept.sort(key=lambda k: (k[0], k[1]))
        tail["sounds"] = b"".join(u32(k[0]) for k in kept) + b"".join(
            i32(tm) + u32(name) + u32(dist) + b"".join(struct.pack("<h", x) for x in pos)
            for _, tm, name, dist, pos in kept) + bytes(range(12)) * sound_tail
        struct.pack_into("<II", b, 64, len(kept), sound_tail)

    def keyed(tracks_, width):
        return b"".join(u32(i) + u32(len(keys)) + b"".join(u32(t) for t, _ in keys) + b"".join(
            bytes((x * 7 + j) & 0xFF for j in range(width)) for _, x in keys) for i, keys in tracks_)
    if colour:
        tail["colour"] = keyed(colour, 4)
        p.c += u32(len(colour)) + tail["colour"]
        struct.pack_into("<H", b, 80, len(colour))
    if tex:
        p.c += u32(len(tex)) + u32(3)
        table, body = b"", b""
        for words, trans, scales in tex:
            head = b"".join(u32(w) for w in words)
            p.c += head + u16(len(trans)) + u16(len(scales))
            p.c += time_list([t for t, _ in trans]) + b"".join(f32(x) for _, q in trans for x in q)
            p.c += time_list([t for t, _ in scales]) + b"".join(f32(x) for _, q in scales for x in q)
            table += head
            body += u16(len(trans)) + u16(len(scales))
            body += b"".join(u32(t) for t, _ in trans) + b"".join(f32(x) for _, q in trans for x in q)
            body += b"".join(u32(t) for t, _ in scales) + b"".join(f32(x) for _, q in scales for x in q)
        tail["tex"] = table + body
        struct.pack_into("<II", b, 72, len(tex), 3)
    for key, tracks_, width, at, flag in (("scalar", scalar, 4, 85, 0x800), ("byte", byte, 1, 86, 0x2000),
                                          ("vector", vector, 16, 87, 0x1000)):
        if tracks_:
            tail[key] = keyed(tracks_, width)
            p.c += u32(len(tracks_)) + tail[key]
            b[at] = len(tracks_)
    if attach:
        p.c += u32(len(attach)) + b"".join(i32(t) for t, _, _ in attach) + bytes(k for _, k, _ in attach)
        p.c += bytes(i for _, _, i in attach)
        tail["attach"] = b"".join(i32(t) for t, _, _ in attach) + b"".join(u32(k) + u32(i) for _, k, i in attach)
        struct.pack_into("<H", b, 62, len(attach))
    if toggles:
        tail["toggles"] = b"".join(u32(bit) + u32(len(ts)) + u32(rest) + b"".join(i32(t) for t in ts)
                                   for bit, rest, ts in toggles)
        p.c += u32(len(toggles)) + tail["toggles"]
        struct.pack_into("<I", b, 56, len(toggles))
    if cloud:
        tail["cloud"] = keyed(cloud, 4)
        p.c += u32(len(cloud)) + tail["cloud"]
        b[84] = len(cloud)

    # The bloated order after the links.
    if "bones" in tail:
        data, spans, _ = tail["bones"]
        for o, n in spans:
            p.spans.append((len(b) + o, n))
        b += data
    b += tail.get("toggles", b"")
    b += b"".join(u32(t) for t, _ in markers) + bytes(v for _, v in markers)
    b += b"".join(u8(0) + u32(i) + i32(s) + i32(e) + u8(fk) + u8(ek) + i32(lp) + u32(d)
                  for i, s, e, fk, ek, d, lp in sequences)
    for key in ("deformers", "sounds", "tex", "colour", "cloud", "scalar", "byte", "vector", "attach"):
        b += tail.get(key, b"")
    return p


def both_forms(out_dir, name, rtype, chunks):
    """Writes models/<name>.compact and models/<name>.bloated (type rtype,
    the bloated file's chunks) and models/<name>.floats (chunk id, offset and
    count of each computed f32 span)."""
    models_dir = os.path.join(out_dir, "models")
    os.makedirs(models_dir, exist_ok=True)
    compact = [(cid, c) for cid, c, _, _ in chunks if cid]
    bloated, spans = [], []
    for cid, c, bid, b in chunks:
        if isinstance(b, Pair):
            spans += ["%d %d %d" % (bid, o, n) for o, n in b.spans]
            b = bytes(b.b)
        if bid and b:
            bloated.append((bid, b))
    collision = [(bid, b) for bid, b in bloated if bid in (4004, 4007, 4011, 4012)]
    bloated = [(bid, b) for bid, b in bloated if bid not in (4004, 4007, 4011, 4012)]
    with open(os.path.join(models_dir, name + ".compact"), "wb") as f:
        f.write(riff(rtype, compact))
    with open(os.path.join(models_dir, name + ".bloated"), "wb") as f:
        f.write(riff(rtype, bloated))
    with open(os.path.join(models_dir, name + ".collision"), "wb") as f:
        f.write(riff(2, collision))
    with open(os.path.join(models_dir, name + ".floats"), "w") as f:
        f.write("".join(s + "\n" for s in spans))


def flags_chunk(mesh_word36, skeleton_word28):
    return u32(1) + u32(mesh_word36) + u32(skeleton_word28)


def extents_chunk(extents):
    return u32(1) + u32(len(extents)) + b"".join(u32(k) + f32(r) + f32(t) + f32(b) for k, r, t, b in extents)


def compact_pairs(out_dir, cube_id, strip_id, texture_ids):
    """Every compact model of the generator in both forms: the world's cube
    and strip (their compact bytes must equal the world files), a model with
    every section of both chunks, and the edge cases of the small chunks."""
    # The world cube.
    positions, normals, pairs, indices = cube_geometry(WORLD_CUBE_HALF)
    cube = mesh_pair([lambda p: geoset_pair(p, 0, indices, positions, normals, [pairs], [24], [1], [0])])
    cube_extents = WORLD_CUBE_EXTENTS
    cube_skel = skeleton_pair(extents=cube_extents, tracks=[((0, 0, 0, 0), [], [], [])],
                              sequences=[(1, 0, 100000, 0, 0, 0, -1)])
    tex0 = compact_name_list([file_name(texture_ids[0])])
    chunks = [(3000, bytes(cube.c), 4000, cube), (3001, bytes(cube_skel.c), 4001, cube_skel),
              (3003, tex0, 4005, tex0[4:]), (0, None, 4012, flags_chunk(0, 0)),
              (0, None, 4007, extents_chunk(cube_extents))]
    with open(os.path.join(out_dir, str(cube_id)), "rb") as f:
        assert f.read() == riff(2, [(c, d) for c, d, _, _ in chunks if c]), "cube forms disagree"
    both_forms(out_dir, "world_%d" % cube_id, 2, chunks)

    # The world strip.
    positions = [(x, 0.0, z) for z in (0.0, -40.0) for x in (-8.0, 8.0)]
    positions += [(x, 0.0, z) for z in (-40.0, -80.0) for x in (-8.0, 8.0)]
    normals = [(0.0, -1.0, 0.0)] * 8
    pairs = [(u, v) for v in (0.0, 0.5) for u in (0.0, 1.0)] + [(u, v) for v in (0.5, 1.0) for u in (0.0, 1.0)]
    indices = [0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6]
    strip = mesh_pair([lambda p: geoset_pair(p, 0, indices, positions, normals, [pairs], [4, 4], [1, 1], [0, 1])])
    turns = [(0, (32767, 32767, 32767)), (50000, (32767, 32767, 40959)), (100000, (32767, 32767, 32767))]
    strip_extents = [(0, 8.0, 80.0, 0.0)]
    strip_skel = skeleton_pair(
        extents=strip_extents, links=[0x1000],
        tracks=[((0, 0, 0, 0), [], [], []), ((0, 0, struct.unpack("<I", f32(-40.0))[0], 0), [], turns, [])],
        sequences=[(7, 0, 100000, 0, 0, 0, 0)],
        sounds=[(0, PLACED_SOUND_ID, 0, 0, 600, (0, 0, -80), 65536)])
    tex1 = compact_name_list([file_name(texture_ids[1])])
    hum = compact_name_list(["strip_hum"])
    chunks = [(3000, bytes(strip.c), 4000, strip), (3001, bytes(strip_skel.c), 4001, strip_skel),
              (3003, tex1, 4005, tex1[4:]), (3004, hum, 4006, hum[4:]), (0, None, 4012, flags_chunk(0, 0)),
              (0, None, 4007, extents_chunk(strip_extents))]
    both_forms(out_dir, "world_%d" % strip_id, 2, chunks)

    # Every section of both chunks: two coordinate sets, both vector streams,
    # three groups, seams, and the keyed tracks; sounds resolved by variant,
    # placed, and one dropped for a missing sequence.
    grid = [(float(x), float(y), float((x * y) % 3)) for y in range(3) for x in range(3)]
    tris = []
    for y in range(2):
        for x in range(2):
            a = 3 * y + x
            tris += [a, a + 1, a + 4, a, a + 4, a + 3]
    up = [(0.0, 0.0, -1.0)] * 9
    tangent = [(0.6, 0.8, 0.0)] * 9
    slant = [(0.0, 0.6, 0.8)] * 9
    set0 = [(x * 0.5, y * -0.25) for y in range(3) for x in range(3)]
    set1 = [(2.75 - x, 7.125 + y) for y in range(3) for x in range(3)]
    light = u8(0) + bytes((10, 20, 30)) + f32(1.5) + f32(10.0) + f32(20.0) + f32(0.0) + f32(0.0) + f32(1.0)
    track = u32(1) + u32(0) + u32(1) + u32(2) + u32(0) + u32(1) + f32(0.25) + bytes((1, 2, 3))
    track += f32(0.0) + f32(1.0) + f32(1.5) + f32(2.0) + f32(2.5) + f32(7.0)
    rich = mesh_pair(
        [lambda p: geoset_pair(p, 0, tris, grid, up, [set0, set1], [3, 4, 2], [1, 2, 1], [0, 1, 2, 1],
                               seams=[(4, 11, 12)], seconds=tangent, thirds=slant, flags=0x20),
         lambda p: geoset_pair(p, 0, [0, 1, 2], grid[:3], up[:3], [set0[:3]], [3], [1], [0], force_groups=True)],
        lights=[light], light_tracks=[track], lightning=(1, 2, 1),
        collision=[([0, 1, 2], [(0, 0, 0), (1, 0, 0), (0, 1, 0)])], sec400=[(3, 2)], streaks=(2, 1),
        toggles=[[(0, 1), (5, 2)], []], clouds=(bytes(range(200)), 1, 2, 0), file_flags=0x1)
    rich_extents = [(0, 5.0, 9.0, -1.0), (2, 3.0, 4.0, 1.0)]
    rich_skel = skeleton_pair(
        extents=rich_extents, links=[5, 0x64B0B3FA],
        tracks=[((1, 2, 3, 0x101), [(0, (1.0, 2.0, 3.0)), (100, (4.0, 5.0, 6.0)), (250, (0.5, 0.5, 0.5))],
                 [(0, (0, 0, 0)), (70000, (65535, 100, 30000)), (70001, (1, 65000, 2)), (4000000, (12345, 54321, 0))],
                 [(5, (1.0, 1.0, 1.0))]),
                ((0, 0, 0, 0), [], [(0, (20000, 20000, 20000))], [])],
        markers=[(0, 1), (50000, 2), (123457, 3)],
        sequences=[(10, 0, 100000, 0, 2, 77, 500), (10, 0, 50000, 2, 3, 78, -1), (20, 100000, 200000, 3, 3, 79, 0)],
        deformers=[(10, 0, [1, 2]), (20, 1, [3])],
        sounds=[(500, 20, 0, 1, 300, (1, 2, 3), 2), (100, 10, 1, 0, 200, (4, 5, 6), 1),
                (50, 10, 0, 0, 100, (7, 8, 9), 0), (0, PLACED_SOUND_ID, 0, 1, 600, (0, 0, -80), 65536),
                (0, 99, 0, 0, 0, (0, 0, 0), None), (0, 10, 2, 0, 0, (0, 0, 0), None)],
        sound_tail=1, wide_sounds=True,
        colour=[(1, [(0, 3), (9, 4)])], tex=[((0, 0, 0, 0, 4), [(0, (0.1, 0.2, 0.3))], [(0, (1, 1, 1)), (9, (2, 2, 2))])],
        scalar=[(2, [(1, 1)])], byte=[(3, [(0, 1), (5, 2)])], vector=[(4, [(7, 9)])],
        attach=[(0, 0, 1), (0x7FFFFFFF, 2, 3)], toggles=[(3, 1, [100, 200])], cloud=[(6, [(0, 1)])],
        flags28=0x3, track_word=5)
    path = u32(2) + u32(2) + bytes(range(32))
    shapes = u32(1) + u32(2) + u32(0) + u32(1) + bytes(16) + u32(4) + u32(0)
    blob = u32(1) + b"blob bytes"
    chunks = [(3000, bytes(rich.c), 4000, rich), (3001, bytes(rich_skel.c), 4001, rich_skel),
              (3003, tex0, 4005, tex0[4:]), (3004, hum, 4006, hum[4:]),
              (3008, compact_name_list(["m"]), 4013, name_list(["m"])),
              (3009, compact_name_list([]), 4014, name_list([])), (3006, blob, 4009, blob),
              (3002, path, 4004, path), (3007, shapes, 4011, shapes),
              (0, None, 4012, flags_chunk(0x1, 0x3)), (0, None, 4007, extents_chunk(rich_extents))]
    both_forms(out_dir, "rich", 5, chunks + [(4003, b"ui image one", 0, None), (4010, b"ui image two", 0, None)])

    # Damaged files: each fails one chunk, reported with its size, flags word
    # and checksum; the other chunks are still written.
    def checksum(data):
        c = 0xa20b56f5
        for b in data:
            c = (((4 * b) ^ b ^ c) << 1) & M32
        return c

    def one(pv):
        return [lambda p: geoset_pair(p, 0, [0, 1, 2], grid[:3], pv.get("normals", up[:3]),
                                      pv.get("sets", [set0[:3]]), pv.get("runs", [3]), [1], [0])]
    skel_ok = bytes(cube_skel.c)
    faults = []
    for label, mesh_bytes in (("normal", one({"normals": [(-1.0, -1.0, 0.0)] * 3})),
                              ("group_run", one({"runs": [2, 2]})),
                              ("nine_sets", one({"sets": [set0[:3]] * 9})),
                              ("cloth", None), ("trailing", None), ("cut", None)):
        if label == "cloth":
            m = bytearray(cube.c)
            struct.pack_into("<I", m, 8, 0x8 | 0x20)
            m = bytes(m)
        elif label == "trailing":
            m = bytes(cube.c) + b"\0"
        elif label == "cut":
            m = bytes(cube.c)[:len(cube.c) // 2]
        else:
            m = bytes(mesh_pair(mesh_bytes, file_flags=0x40).c)
        faults.append((label, [(3000, m), (3001, skel_ok), (3003, tex0)], 3000, m, struct.unpack_from("<I", m, 36)[0]))
    bad_rotation = bytearray(strip_skel.c)
    # The strip's second track holds rotation codes; the first key's angles
    # are 32767 = 0xbf 0xff 0x03: make the third byte 0x0b (bits 3..7 set).
    at = bytes(bad_rotation).index(bytes.fromhex("bfff03"))
    bad_rotation[at + 2] = 0x0B
    for label, chunk_id, data in (("skeleton_cut", 3001, bytes(rich_skel.c)[:200]),
                                  ("rotation_code", 3001, bytes(bad_rotation)),
                                  ("path_version", 3002, u32(1) + u32(0)),
                                  ("names_version", 3003, u32(2) + u32(0)),
                                  ("shapes_outside", 3007, u32(1) + u32(1) + u32(0) + u32(3) + bytes(16))):
        chunks = {3000: bytes(cube.c), 3001: skel_ok, 3003: tex0}
        chunks[chunk_id] = data
        flags = struct.unpack_from("<I", data, 28)[0] if chunk_id == 3001 else 0
        faults.append((label, sorted(chunks.items()), chunk_id, data, flags))
    lines = []
    for label, chunks, chunk_id, data, flags in faults:
        with open(os.path.join(out_dir, "models", "fault_%s.compact" % label), "wb") as f:
            f.write(riff(2, chunks))
        lines.append("fault_%s %d %d %x %x" % (label, chunk_id, len(data), flags, checksum(data)))
    with open(os.path.join(out_dir, "models", "faults.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    combine_files(out_dir)
    lod_model(out_dir, cube_skel, tex0)

    # The small chunks' edges: 4-byte mesh and skeleton chunks expand to
    # nothing, a 3007 below 5 bytes gives an empty 4011 and no failure.
    chunks = [(3000, u32(38), 4000, b""), (3001, u32(38), 4001, b""), (3007, u32(1), 4011, b""),
              (0, None, 4012, flags_chunk(0, 0))]
    both_forms(out_dir, "small_chunks", 2, chunks)


COMBINE_BASE_ID = 900049


def combine_files(out_dir):
    """Skeleton combining through chunk 3005, as archive streams named
    models/combine_<id>.s<stream>: the base model 900049 borrows the
    sequences of 900050 (which also holds sequence 7, and attach events),
    900051 (a different bone track count), 900052 (whose own list names
    900053, whose list names the base again), a missing 900054 and itself."""
    track = [((0, 0, 0, 0), [], [], [])]

    def write(fid, pair, names=None, extra=()):
        compact = [(3001, bytes(pair.c))] + ([(3005, compact_name_list([file_name(n) for n in names]))]
                                              if names else []) + list(extra)
        for stream, data in ((0, riff(2, compact)), (2, riff(2, [(4001, bytes(pair.b))]))):
            with open(os.path.join(out_dir, "models", "combine_%d.s%d" % (fid, stream)), "wb") as f:
                f.write(data)

    base = skeleton_pair(extents=[(0, 1.0, 2.0, 0.0)], tracks=track, markers=[(0, 1), (10, 2), (20, 3)],
                         sequences=[(7, 0, 100, 0, 1, 0, 0), (9, 0, 100, 1, 3, 0, 0)],
                         sounds=[(0, 8, 0, 0, 0, (0, 0, 0), None)])
    write(COMBINE_BASE_ID, base, [900050, 900051, 900052, 900054, COMBINE_BASE_ID],
          [(3004, compact_name_list(["step"]))])
    write(900050, skeleton_pair(tracks=track, markers=[(0, 11), (5, 12), (6, 13), (7, 14)],
                                sequences=[(7, 0, 50, 0, 2, 0, 0), (8, 0, 50, 2, 4, 0, 0)],
                                attach=[(0, 0, 1), (5, 1, 2)]))
    write(900051, skeleton_pair(tracks=track * 2, sequences=[(5, 0, 1, 0, 0, 0, 0)]))
    write(900052, skeleton_pair(tracks=track, markers=[(5, 21)], sequences=[(11, 0, 9, 0, 1, 0, 0)]), [900053])
    write(900053, skeleton_pair(tracks=track, sequences=[(12, 0, 9, 0, 0, 0, 0)]), [COMBINE_BASE_ID])


def lod_model(out_dir, skel, names):
    """models/lod.compact: a mesh with both reduction targets over three
    12 x 12 flat grids: one reduced for both levels, one with no level 1
    (geoset flag 0x2), and one whose seam records lock every vertex but one,
    so its reduction keeps almost every triangle."""
    side = 12
    grid = [(float(x), float(y), 0.0) for y in range(side) for x in range(side)]
    uvs = [(x / side, y / side) for y in range(side) for x in range(side)]
    tris = []
    for y in range(side - 1):
        for x in range(side - 1):
            a = y * side + x
            tris += [a, a + 1, a + side + 1, a, a + side + 1, a + side]
    up = [(0.0, 0.0, -1.0)] * len(grid)
    locked = [(v, 0, 0) for v in range(len(grid)) if v != 5 * side + 5]
    geosets = [lambda p: geoset_pair(p, 0, tris, grid, up, [uvs], [len(grid)], [1], [0]),
               lambda p: geoset_pair(p, 0, tris, grid, up, [uvs], [len(grid)], [1], [0], flags=0x2),
               lambda p: geoset_pair(p, 0, tris, grid, up, [uvs], [len(grid)], [1], [0], seams=locked)]
    mesh = mesh_pair(geosets)
    struct.pack_into("<ff", mesh.c, 40, 0.5, 5.0)
    with open(os.path.join(out_dir, "models", "lod.compact"), "wb") as f:
        f.write(riff(2, [(3000, bytes(mesh.c)), (3001, bytes(skel.c)), (3003, names)]))

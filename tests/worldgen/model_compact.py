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


def compact_mesh(texture_stage_name, geosets):
    """Chunk 3000: one material of one stage on the fixed texture of name 0
    (blit byte 0), no shader materials, the geosets."""
    h = bytearray(48)
    struct.pack_into("<IIIII", h, 0, 38, 0, 0x8, 0x1234, 0x5678)
    h[24] = 1  # materials
    h[28] = 1  # stages
    struct.pack_into("<I", h, 32, 1)  # stages carry their blit byte
    # material {blend, sort, colour track, flags, stage count}; stage arrays
    # {flags u16, slot s8, transform track u32, operation, name index, blit}.
    body = u8(0x01) + u8(0) + u32(0) + u8(0) + u8(1)
    body += u16(0x1) + s8(0) + u32(0) + u8(1) + u8(texture_stage_name) + u8(0)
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
    positions, normals, pairs, indices = cube_geometry(16.0)
    cube_mesh = compact_mesh(0, [compact_geoset(0, indices, positions, normals, pairs, [24], [1], [0])])
    cube_skel = compact_skeleton([(0, 16.0, 32.0, -16.0)], [bone_track((0, 0, 0))], [(1, 0, 100000, -1)])
    chunks = [(3000, cube_mesh), (3001, cube_skel), (3003, compact_name_list([file_name(texture_ids[0])]))]
    with open(os.path.join(out_dir, str(cube_id)), "wb") as f:
        f.write(riff(2, chunks))
    cube_desc = {"geosets": 1, "vertices": 24, "indices": 36, "groups": 1, "bone_tracks": 1, "sequences": 1,
                 "sequence.0.id": 1, "sequence.0.end": 100000, "extent.0": [16.0, 32.0, -16.0],
                 "texture": texture_ids[0]}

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
                  "texture": texture_ids[1]}
    for fid, desc in ((cube_id, cube_desc), (strip_id, strip_desc)):
        with open(os.path.join(models_dir, "world_%d.json" % fid), "w") as f:
            json.dump(desc, f, indent=0, sort_keys=True)
    with open(os.path.join(models_dir, "codes.json"), "w") as f:
        json.dump(FIXTURES, f, indent=1)

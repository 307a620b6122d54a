#!/usr/bin/env python3
"""Composite part models made for one skeleton, in the bloated form, for
model combining: a base skeleton (bone flags carrying 1-based parent
numbers, header flag 1, two visibility tracks, link locations) and part
files whose geosets carry bone groups and seam records.

The parts are described by PARTS below; the model check of the combiner
(tests/Engine/Mdl/mdl_combine_model.py) reads the same description to pose
them. Seam keys shared by two parts place equal positions and normals on
both copies, with texture coordinates equal, within 1/256, or farther
apart, as SEAMS says.

Usage: composite_parts.py OUT_DIR     (writes OUT_DIR/composite/*.mdl and
faults.txt: each faulty part's name and the reason logged, tab between)
"""
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402

SIGNATURE = (0x5EC0, 0x77A1)
# Bones 0..10: 1-based parent numbers (0 for the root) and extra flag bits.
# Bone 0 is only a parent, bone 5 only the parent of bone 6, bone 9 holds
# only a link location and bone 10 nothing at all.
PARENTS = [0, 1, 2, 2, 4, 2, 6, 1, 1, 9, 1]
BONE_BITS = {2: 0x40000000, 3: 0x4000000, 6: 0x80000000}
PIVOTS = [(float(j), 2.0 * j + 0.5, -1.0 * j) for j in range(len(PARENTS))]
# Link locations: id, bone, visibility group (1-based; 0 always visible).
LINKS = [(7, 2, 1), (0, 4, 0), (9, 9, 2)]
VISIBILITY_TRACKS = 2

# Seam keys: position, normal and texture coordinates of their first copy.
SEAMS = {
    (1, 100): ((0.0, 1.0, 8.0), (0.0, 0.0, 1.0), (0.25, 0.5)),
    (1, 101): ((0.5, 1.0, 8.0), (0.0, 0.6, 0.8), (0.5, 0.5)),
    (1, 102): ((1.0, 1.0, 8.0), (0.6, 0.0, 0.8), (0.75, 0.5)),
    (2, 200): ((3.0, 0.0, 6.0), (1.0, 0.0, 0.0), (0.1, 0.9)),
}
FVF = 0x17  # position, group, normal, one coordinate pair
VERTEX_SIZE = 36


def part(name, material, groups, count, seams=(), group_of=None, visibility=0, texture="Body.dds",
         signature=SIGNATURE, **extra):
    """groups: bone lists (as stored, unsorted allowed); seams: {vertex:
    (key, du, dpos, group)}; group_of(v): the group of a vertex that is no
    seam; visibility: 1-based visibility group of the geoset."""
    return dict(name=name, material=material, groups=groups, count=count, seams=dict(seams),
                group_of=group_of or (lambda v: (v // 3) % len(groups)), visibility=visibility,
                texture=texture, signature=signature, extra=extra)


PARTS = [
    part("torso", 0, [[1], [3, 1], [3], [2, 1]], 14,
         seams={3: ((1, 100), 0.0, 0.0, 0), 5: ((1, 101), 0.0, 0.0, 0), 7: ((1, 102), 0.0, 0.0, 0),
                9: ((2, 200), 0.0, 0.0, 1)}),
    part("head", 0, [[2], [1, 2]], 10,
         seams={0: ((1, 100), 0.0, 0.0, 0), 2: ((1, 101), 1.0 / 512, 0.001, 0), 4: ((1, 102), 1.0 / 64, 0.0, 1)}),
    part("hands", 0, [[4], [6], [4, 3]], 12, seams={1: ((2, 200), 0.0, 0.0, 0)}, visibility=1,
         texture="Hands.dds"),
    part("legs", 0, [[7], [8], [7, 8]], 9, visibility=2, texture="body.DDS"),
    part("alien", 0, [[1]], 6, signature=(0x1111, 0x77A1)),
    part("lamp", 0, [[1]], 6, lights=True),
    part("warped", 0, [[1]], 6, group_of=lambda v: 5),
    part("sparks", 0, [], 0, texture="Spark.dds", cloud_bone=6),
    part("gloves", 0, [[4], [6]], 6, texture="Gloves.dds", slot=True),
]
# A cape: cloth alone, on bone 10, which nothing else uses.
CAPE = part("cape", 0, [], 0, texture="Cape.dds", cloth_bone=10)
# Parts whose content the merge cannot take, each with the reason the
# combiner logs: visibility entries of a light and of an unknown kind, vertex
# formats without normals or with colours, a bone the skeleton lacks, seam
# records out of vertex order, streaks.
FAULTS = [
    (part("fault_kind1", 0, [[1]], 6, toggles=[[(1, 0)]]), "visibility entry"),
    (part("fault_kind5", 0, [[1]], 6, toggles=[[(5, 0)]]), "visibility entry"),
    (part("fault_no_normal", 0, [[1]], 6, fvf=0x13), "vertex format"),
    (part("fault_colour", 0, [[1]], 6, fvf=0x1F), "vertex format"),
    (part("fault_bone", 0, [[40]], 6), "bone index"),
    (part("fault_seams", 0, [[1]], 6, seams={1: ((1, 100), 0.0, 0.0, 0), 3: ((1, 101), 0.0, 0.0, 0)},
          seams_reversed=True), "seam records"),
    (part("fault_streaks", 0, [[1]], 6, streaks=True), "streaks"),
]
BASE = "base"


def posed_parts():
    """The parts the combiner must take, in order."""
    return [p for p in PARTS if p["name"] not in ("alien", "lamp", "warped")]


def vertex_data(p):
    """Per vertex: position, normal, (u, v), group index and seam key or
    None; deterministic per part."""
    rng = random.Random(p["name"])
    out = []
    for v in range(p["count"]):
        if v in p["seams"]:
            key, du, dpos, group = p["seams"][v]
            pos, normal, uv = SEAMS[key]
            pos = tuple(model.r32(c + dpos) for c in pos)
            uv = (model.r32(uv[0] + du), model.r32(uv[1]))
            out.append((pos, tuple(model.r32(c) for c in normal), uv, group, key))
            continue
        pos = tuple(model.r32(rng.uniform(-5.0, 5.0)) for _ in range(3))
        normal = tuple(model.r32(rng.uniform(-1.0, 1.0)) for _ in range(3))
        uv = (model.r32(rng.random()), model.r32(rng.random()))
        out.append((pos, normal, uv, p["group_of"](v), None))
    return out


def triangles(count):
    """A strip over the vertices: quads between vertex pairs."""
    idx = []
    for k in range(0, count - 3, 2):
        idx += [k, k + 1, k + 2, k + 1, k + 3, k + 2]
    return idx


def geoset(p):
    verts = vertex_data(p)
    fvf = p["extra"].get("fvf", FVF)
    size = model.fvf_size(model.fvf_graphics(fvf))
    data = b""
    for pos, normal, uv, group, _ in verts:
        vertex = b"".join(model.f32(c) for c in pos) + model.u32(group)
        vertex += b"".join(model.f32(c) for c in normal) + model.f32(uv[0]) + model.f32(uv[1])
        data += (vertex + bytes(size))[:size]  # other formats: the same bytes cut or padded
    idx = triangles(p["count"])
    seams = [(v, x[4][0], x[4][1]) for v, x in enumerate(verts) if x[4] is not None]
    if p["extra"].get("seams_reversed"):
        seams.reverse()
    return dict(material=p["material"], fvf=fvf, vertices=data, indices=[idx, idx[:len(idx) // 2 // 3 * 3], []],
                groups=[len(g) for g in p["groups"]], bones=[b for g in p["groups"] for b in g], seams=seams)


def file_flags(p):
    """A distinct file flags word per part (bits the loader gives no meaning)."""
    return 0x100000 * ((PARTS + [CAPE] + [f for f, _ in FAULTS]).index(p) + 1)


def part_mesh(p):
    extra = p["extra"]
    desc = {}
    stage_blit = 1 if extra.get("slot") else 0  # blit id 1 is texture slot 0
    kwargs = dict(materials=[(0, 2, 0, 0, 1)], stages=[(0x1, 0, 0, 1, 0, stage_blit)], blit_bytes=True,
                  file_flags=file_flags(p),
                  signature=p["signature"][0], vis_signature=p["signature"][1])
    if p["count"]:
        kwargs["geosets"] = [geoset(p)]
    if p["visibility"]:
        kwargs["toggles"] = [[] for _ in range(p["visibility"] - 1)] + [[(0, 0)]]
    if "toggles" in extra:
        kwargs["toggles"] = extra["toggles"]
    if extra.get("streaks"):
        kwargs["streaks"] = ([1], 1)
    if extra.get("lights"):
        kwargs["lights"] = [(0, (255, 255, 255), 1.0, 0.0, 0.0, (0.0, 0.0, 0.0))]
    if "cloth_bone" in extra:
        kwargs["cloth"] = [model.cloth_record(bone=extra["cloth_bone"])]
    if "cloud_bone" in extra:
        # one cloud on the bone, one emitter (its first word 0: on bone 0)
        kwargs["clouds"] = ([(extra["cloud_bone"], 0, 1)], [3], [])
    m, _ = model.mesh(desc, **kwargs)
    return m


def base_skeleton():
    desc = {}
    flags = [PARENTS[j] | BONE_BITS.get(j, 0) for j in range(len(PARENTS))]
    s, _ = model.skeleton(desc, extents=[(0, 4.0, 8.0, 0.0)], bone_keys=[(0, 0, 0)] * len(PARENTS),
                          bone_flags=flags, pivots=PIVOTS, sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)],
                          header_flags=0x1, signatures=SIGNATURE, links=len(LINKS),
                          link_ids=[i for i, _, _ in LINKS], link_bones=[b for _, b, _ in LINKS],
                          link_groups=[g for _, _, g in LINKS],
                          toggles=[(n, [100 * (n + 1)]) for n in range(VISIBILITY_TRACKS)])
    return s


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = os.path.join(argv[1], "composite")
    os.makedirs(out, exist_ok=True)
    s = base_skeleton()
    empty = model.mesh({}, signature=SIGNATURE[0], vis_signature=SIGNATURE[1])[0]
    model.write_model(out, BASE + ".mdl", empty, s)
    for p in PARTS + [CAPE] + [f for f, _ in FAULTS]:
        names = [(4005, model.name_list([p["texture"]]))]
        model.write_model(out, p["name"] + ".mdl", part_mesh(p), s, names)
    with open(os.path.join(out, "faults.txt"), "w") as f:
        for p, reason in FAULTS:
            f.write("%s\t%s\n" % (p["name"], reason))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

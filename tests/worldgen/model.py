#!/usr/bin/env python3
"""Synthetic model files in the bloated form (chunks 4000, 4001, 4005, 4006,
4008, 4013, 4014 in a chunk container of type 2), each with a JSON
description of what the loader must make of it.

Written from the model file description only: the mesh chunk's 84-byte
header and its sections in file order, the skeleton chunk's 88-byte header
and its sections in the loader's order, and the loader's conversions (blend
bits, sort order, texture operation and blit tables, stage flag bits and
their tidying, light-track times in 1e-5 s, extents by kind, the derived
impostor distance, record flags). Float results are rounded to IEEE single
after every step, as the client computes them.

Besides the models it writes damaged copies: for every section, the chunk
cut in the middle of that section, listed in cuts.txt with the load result
the loader must report ("mesh" or "skeleton", result, file).

Usage: model.py OUT_DIR     (writes OUT_DIR/models/...)
"""
import json
import os
import struct
import sys


def u8(v):
    return struct.pack("<B", v)


def s8(v):
    return struct.pack("<b", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


def f32(v):
    return struct.pack("<f", v)


def r32(v):
    """v rounded to IEEE single."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


def riff(rtype, chunks):
    out = bytearray(b"ffvr" + u8(rtype))
    for cid, data in chunks:
        if data:
            out += u32(cid) + u32(len(data)) + data
    return bytes(out)


def name_list(names):
    return u32(len(names)) + b"".join(n.encode("utf-16-le") + b"\0\0" for n in names)


# ---------------------------------------------------------------------------
# The loader's conversions, from the tables of the description.
# ---------------------------------------------------------------------------
SORT = [0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15]
OPS = [0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6]
BLITS = [6, 0, 1, 2, 3, 4, 5]
STAGE_BITS = {0x1: 0x1, 0x2: 0x2, 0x4: 0x8, 0x8: 0x20, 0x10: 0x200000, 0x20: 0x40000, 0x40: 0x800,
              0x80: 0x80, 0x100: 0x100, 0x200: 0x200, 0x400: 0x400, 0x800: 0x10, 0x1000: 0x40,
              0x2000: 0x4000, 0x4000: 0x8000, 0x8000: 0x20000, 0x10000: 0x80000}


def blend_bits(b):
    v = 0
    if b & 2:
        v |= 0x20000
    if b & 4:
        v |= 0x80000
    if b & 2 and b & 4:
        v |= 0x40000
    if b & 8 and b & 1:
        v |= 192
    elif b & 8:
        v |= 64
    elif b & 1:
        v |= 128
    return v


def blend_second(b):
    # bit 1 stays; bits 4 and 5 move to bits 2 and 3
    return (b & 2) | ((b >> 4) & 1) << 2 | ((b >> 5) & 1) << 3


def stage_flags(file_bits):
    f = 0
    for bit, flag in STAGE_BITS.items():
        if file_bits & bit:
            f |= flag
    if f & 0x1 and f & 0x2:
        f &= ~0x3
    if f & 0x8 and f & 0x20:
        f &= ~0x28
    if f & 0x10 and f & 0x40:
        f &= ~0x50
    if not f & 0x3:
        f &= ~0x78
    if not f & 0x78:
        f &= ~0x3
    return f


def sort_order(b):
    v = b & 0x7F
    return SORT[v] if v <= 10 else 0


def tex_op(b):
    return OPS[b] if b <= 12 else 0


def blit(b):
    i = b & 0x1F
    return (BLITS[i] if i <= 6 else 6) | (b & 0x20)


def fvf_graphics(file_fvf):
    return (file_fvf & 0xF) | ((file_fvf >> 12) & 3) << 4 | ((file_fvf >> 4) & 0xFF) << 8


def fvf_size(g):
    size = 0
    if g & 0x1:
        size += 12
    if g & 0x2:
        size += 4
    if g & 0x4:
        size += 12
    if g & 0x8:
        size += 4
    if g & 0x10:
        size += 12
    if g & 0x20:
        size += 12
    size += 8 * bin(g & 0xFF00).count("1")
    return size


# ---------------------------------------------------------------------------
# The mesh chunk.
# ---------------------------------------------------------------------------
class Sections:
    """The chunk's bytes with each section's span and load result."""

    def __init__(self, header):
        self.data = bytearray(header)
        self.spans = []

    def add(self, result, data):
        if data:
            self.spans.append((len(self.data), len(self.data) + len(data), result))
            self.data += data


def geoset_given(g):
    """A bloated geoset from its own arrays: material, file vertex format
    fvf, vertices (bytes), index lists of levels 0..2, groups (bones per
    group), bones (all groups' bones) and seams ((vertex, key A, key B))."""
    levels = g["indices"]
    size = fvf_size(fvf_graphics(g["fvf"]))
    count = len(g["vertices"]) // size
    out = u16(g["material"]) + u16(0) + b"".join(u32(len(x)) for x in levels) + u32(count) + u32(g["fvf"])
    out += u32(len(g["groups"])) + u32(len(g["bones"])) + u32(len(g["seams"]))
    out += b"".join(u16(i) for i in levels[0])
    if len(levels[1]) != len(levels[0]):
        out += b"".join(u16(i) for i in levels[1])
    if len(levels[2]) != len(levels[1]):
        out += b"".join(u16(i) for i in levels[2])
    out += g["vertices"] + b"".join(u32(x) for x in g["groups"]) + b"".join(u32(x) for x in g["bones"])
    return out + b"".join(u32(v) + u32(a) + u32(b) for v, a, b in g["seams"])


def mesh(desc, *, lights=(), light_tracks=(), materials=(), stages=(), shaders=(), shader_stages=(),
         consts=(), values=(), blit_bytes=False, geosets=(), collision=(), sec400=(), streaks=None,
         streak_link=None, emitter_mass=1.0,
         toggles=None, clouds=None, lightning=None, cloth=None, file_flags=0, texture_names=0,
         signature=0x1234, vis_signature=0x5678):
    """The 4000 chunk; desc gets what the loader must make of it."""
    sections = 0
    if lights:
        sections |= 0x2
    if light_tracks:
        sections |= 0x40
    if cloth:
        sections |= 0x20
    if lightning:
        sections |= 0x80
    if geosets:
        sections |= 0x8
    if collision:
        sections |= 0x10
    if sec400:
        sections |= 0x400
    if streaks:
        sections |= 0x200
    if toggles is not None:
        sections |= 0x100
    if clouds:
        sections |= 0x4
    h = bytearray(84)
    struct.pack_into("<IIIII", h, 0, 38, 0, sections, signature, vis_signature)
    h[24] = len(materials)
    h[25] = len(shaders)
    struct.pack_into("<H", h, 26, len(consts))
    h[28] = len(stages)
    h[29] = len(shader_stages)
    struct.pack_into("<H", h, 30, len(values))
    struct.pack_into("<I", h, 32, 1 if blit_bytes else 0)
    struct.pack_into("<I", h, 36, file_flags)
    h[48] = len(lights)
    if streaks:
        h[49], h[50] = len(streaks[0]), streaks[1]
    flags = 0
    bones = 0

    s = Sections(h)
    # lights and light tracks
    s.add(20, b"".join(u8(t) + bytes(c) + f32(i) + f32(r1) + f32(r2) + f32(x) + f32(y) + f32(z)
                       for t, c, i, r1, r2, (x, y, z) in lights))
    tracks = b""
    for n, t in enumerate(light_tracks):
        light, colour_keys, scalars = t
        tracks += u32(light) + u32(0) + u32(len(colour_keys)) + b"".join(u32(len(k)) for k in scalars)
        tracks += b"".join(f32(tm) for tm, _ in colour_keys) + b"".join(bytes(c) for _, c in colour_keys)
        times = [[tm for tm, _ in colour_keys]]
        for keys in scalars:
            tracks += b"".join(f32(tm) for tm, _ in keys) + b"".join(f32(v) for _, v in keys)
            times.append([tm for tm, _ in keys])
        desc["track.%d.light" % n] = light
        for k, ts in enumerate(times):
            for j, tm in enumerate(ts):
                desc["track.%d.time.%d.%d" % (n, k, j)] = int(r32(r32(tm) * 100000.0))
    struct.pack_into("<H", s.data, 80, len(light_tracks))
    s.add(20, tracks)
    desc["light_tracks"] = len(light_tracks)
    desc["lights"] = len(lights)

    # materials: records, then the parallel stage arrays
    mats = b""
    seconds = []
    sorts = []
    first = 0
    for i, (blend, sort, track, mflags, count) in enumerate(materials):
        mats += u8(blend) + u8(sort) + u32(track) + u8(mflags) + u8(count)
        second = blend_second(blend)
        for st in stages[first:first + count]:
            if stage_flags(st[0]) & 0x60:
                second |= 1
        first += count
        seconds.append(second)
        sorts.append(sort_order(sort))
        desc["material.%d.blend" % i] = blend_bits(blend)
        desc["material.%d.colour" % i] = track
        desc["material.%d.stages" % i] = count
    mats += b"".join(u16(st[0]) for st in stages) + b"".join(s8(st[1]) for st in stages)
    mats += b"".join(u32(st[2]) for st in stages) + b"".join(u8(st[3]) for st in stages)
    mats += b"".join(u8(st[4]) for st in stages)
    if blit_bytes:
        mats += b"".join(u8(st[5]) for st in stages)
    for n, (fl, slot, track, op, name, bb) in enumerate(stages):
        desc["stage.%d.flags" % n] = stage_flags(fl)
        desc["stage.%d.op" % n] = tex_op(op)
        value = 6
        if blit_bytes:
            value = blit(bb)
            if bb & 0x1F == 5 and not name & 0x80:
                value = 6 | (bb & 0x20)
        desc["stage.%d.blit" % n] = value
        desc["stage.%d.slot" % n] = slot
        if slot < 0 and not stage_flags(fl) & 0x800:
            flags |= 8
    s.add(11, mats)

    sh = b""
    sh_seconds = []
    for i, (blend, count) in enumerate(shaders):
        sh += u8(blend) + u8(0) + u32(0) + u8(0) + u8(count) + u8(0)
        desc["shader.%d.blend" % i] = blend_bits(blend)
        sh_seconds.append(blend_second(blend) | 1)
    sh += b"".join(u16(st[0]) for st in shader_stages) + b"".join(s8(st[1]) for st in shader_stages)
    if blit_bytes:
        sh += b"".join(u8(st[2]) for st in shader_stages)
    for n, (fl, slot, bb) in enumerate(shader_stages):
        desc["sstage.%d.flags" % n] = stage_flags(fl)
        value = 6
        if blit_bytes:
            value = blit(bb)
            if bb & 0x1F == 5 and slot >= 0:
                value = 6 | (bb & 0x20)
        desc["sstage.%d.blit" % n] = value
    sh += b"".join(u32(k) for k, _, _ in consts) + b"".join(u32(t) for _, t, _ in consts)
    sh += b"".join(n.encode("ascii") + b"\0" for _, _, n in consts)
    sh += b"".join(u32(i) for i, _ in values) + b"".join(u32(v) for _, v in values)
    if any(v == 0 for _, v in values):
        flags |= 4
    s.add(11, sh)

    if cloth:
        records = b"".join(cloth)
        s.add(16, u32(len(records)) + u32(len(cloth)) + records)
        flags |= 2
    desc["cloth"] = len(cloth or ())

    if lightning:
        recs, srcs, tgts = lightning
        body = b"".join(r for r in recs) + bytes(24 * srcs) + bytes(16 * tgts)
        struct.pack_into("<H", s.data, 82, len(recs))
        s.add(27, body)
        flags |= 3
        desc["lightning_sources"], desc["lightning_targets"] = srcs, tgts
    desc["lightning"] = len(lightning[0]) if lightning else 0

    struct.pack_into("<I", s.data, 68, len(geosets))
    gs = b""
    for n, g in enumerate(geosets):
        if isinstance(g, dict):
            gs += geoset_given(g)
            bones = max([bones] + [b + 1 for b in g["bones"]])
            continue
        counts, vcount, file_fvf, groups, bone_ids, seams, material = g[:7]
        lod_flag = g[7] if len(g) > 7 else 0  # 1: hidden at the lowest level of detail
        gfmt = fvf_graphics(file_fvf)
        gs += u16(material) + u16(lod_flag) + b"".join(u32(c) for c in counts) + u32(vcount) + u32(file_fvf)
        gs += u32(len(groups)) + u32(len(bone_ids)) + u32(seams)
        lists = [counts[0]]
        if counts[1] != counts[0]:
            lists.append(counts[1])
        if counts[2] != counts[1]:
            lists.append(counts[2])
        for c in lists:
            gs += b"".join(u16(j % vcount) for j in range(c))
        # Positions a little apart; the rest of each vertex a byte pattern.
        rest = fvf_size(gfmt) - 12
        for j in range(vcount):
            gs += f32(float(j)) + f32(2.0 * j) + f32(-float(j % 3))
            gs += bytes((7 * (j * rest + k)) & 0x7F for k in range(rest))
        gs += b"".join(u32(x) for x in groups) + b"".join(u32(x) for x in bone_ids) + bytes(12 * seams)
        bones = max([bones] + [b + 1 for b in bone_ids])
        desc["geoset.%d.format" % n] = gfmt
        desc["geoset.%d.size" % n] = fvf_size(gfmt)
        for lv in range(3):
            desc["geoset.%d.l%d" % (n, lv)] = counts[lv]
        desc["geoset.%d.material" % n] = material
    s.add(14, gs)
    desc["geosets"] = len(geosets)

    struct.pack_into("<H", s.data, 76, len(collision))
    s.add(14, b"".join(u32(len(idx)) + u32(len(pos)) + b"".join(u16(i) for i in idx) +
                       b"".join(f32(c) for p in pos for c in p) for idx, pos in collision))
    desc["collision"] = len(collision)
    struct.pack_into("<H", s.data, 78, len(sec400))
    s.add(14, b"".join(u32(0) + u32(i) + u32(v) + bytes(2 * i + 12 * v) for i, v in sec400))

    if streaks:
        bone_list, links = streaks
        # links on streak 0: lifetime 1 s, a sample every 0.1 s
        body = b"".join(u32(0) + u32(0) + u32(b) + u32(0) for b in bone_list)
        body += (streak_link or u32(0) + u32(0) + f32(1.0) + f32(0.1) + f32(1.0) + bytes(64)) * links
        for b in bone_list:
            if b == 0xFFFFFFFF:
                flags |= 1
                bones = max(bones, 1)
            else:
                bones = max(bones, b + 1)
        s.add(29, body)
    desc["streaks"] = len(streaks[0]) if streaks else 0

    if toggles is not None:
        struct.pack_into("<I", s.data, 72, len(toggles))
        s.add(28, b"".join(u32(len(t)) + b"".join(u32(k) + u32(i) for k, i in t) for t in toggles))
        for n, t in enumerate(toggles):
            desc["toggle.%d.entries" % n] = len(t)
    desc["toggle_lists"] = len(toggles or ())

    if clouds:
        cloud_recs, emitter_keys, obstacle_types = clouds
        body = b""
        emitters = []
        for c, (bone, material, owned, *word5) in enumerate(cloud_recs):
            words = [0] * 22
            words[1], words[2], words[20] = bone, material, owned
            # puffs live 1 to 2 s
            words[12], words[13] = struct.unpack("<II", f32(1.0) + f32(2.0))
            if word5:
                words[5] = struct.unpack("<I", f32(word5[0]))[0]
            body += b"".join(u32(w) for w in words)
            emitters += [c] * owned
            bones = max(bones, 1 if bone == 0xFFFFFFFF else bone + 1)
            if bone == 0xFFFFFFFF:
                flags |= 1
            if material < len(materials):
                seconds[material] |= 8
                if sorts[material] in (0, 11):
                    sorts[material] = 15
            elif material - len(materials) < len(sh_seconds):
                sh_seconds[material - len(materials)] |= 8
        for e, key in enumerate(emitter_keys):
            rec = bytearray(80)
            rec[16] = key
            rec[0] = e  # the emitter's place in the file, to follow it through the sort
            struct.pack_into("<f", rec, 4, 0.1)  # a puff every 0.1 s
            struct.pack_into("<ff", rec, 56, emitter_mass, 1.0)  # of mass 1
            body += bytes(rec)
        body += bytes(20 * len(obstacle_types)) + b"".join(u32(t) for t in obstacle_types)
        struct.pack_into("<IIII", s.data, 52, len(body), len(cloud_recs), len(emitter_keys),
                         len(obstacle_types))
        s.add(15, body)
        flags |= 2
        # sorted by key; keys here are distinct, so the order is fixed
        order = sorted(range(len(emitter_keys)), key=lambda e: emitter_keys[e])
        running = {}
        for n, e in enumerate(order):
            desc["emitter.%d.file_index" % n] = e
            desc["emitter.%d.cloud" % n] = emitters[e]
            desc["emitter.%d.number" % n] = running.get(emitters[e], 0)
            running[emitters[e]] = running.get(emitters[e], 0) + 1
        for n, t in enumerate(obstacle_types):
            desc["obstacle.%d.type" % n] = t if t <= 3 else 0
    desc["clouds"] = len(clouds[0]) if clouds else 0

    for i, v in enumerate(seconds):
        desc["material.%d.second" % i] = v
        desc["material.%d.sort" % i] = sorts[i]
    for i, v in enumerate(sh_seconds):
        desc["shader.%d.second" % i] = v
    if file_flags & 0x1000:
        flags |= 0x20
    if file_flags & 0x10000:
        flags |= 8
    if file_flags & 0x8000:
        flags |= 4
    desc["flags"] = flags | 0x40  # loaded from a path
    desc["bones"] = bones
    desc["file_flags"] = file_flags
    desc["signature"] = signature
    return bytes(s.data), s.spans


# ---------------------------------------------------------------------------
# The skeleton chunk.
# ---------------------------------------------------------------------------
def skeleton(desc, *, extents=(), links=0, bone_keys=((0, 0, 0),), toggles=(), markers=(), sequences=(),
             deformers=(), sounds=0, sound_tail=0, tex_transforms=(), colour=(), cloud_scale=(), scalar=(),
             byte=(), vector=(), attach=0, header_flags=0, impostor=0.0, word48=0, link_ids=None,
             default_scale=0.0, sound_records=None, bone_flags=None, attach_events=None, attach_location=0,
             link_offsets=None, pivots=None, signatures=(0xABC, 0xDEF), link_bones=None, link_groups=None):
    if sound_records:
        sounds = len(sound_records)
    if attach_events:
        attach = len(attach_events)
    sections = 0x10
    for flag, present in ((0x8, links), (0x80, toggles), (0x100, markers), (0x4000, deformers),
                          (0x200, sounds), (0x20, tex_transforms), (0x40, colour), (0x400, cloud_scale),
                          (0x800, scalar), (0x2000, byte), (0x1000, vector), (0x8000, attach)):
        if present:
            sections |= flag
    h = bytearray(88)
    struct.pack_into("<IIIIIIIIf", h, 0, 38, 0, sections, signatures[0], signatures[1], len(extents), len(sequences),
                     header_flags, impostor)
    struct.pack_into("<fI", h, 36, default_scale, attach_location)
    struct.pack_into("<IIiII", h, 44, len(bone_keys), word48, links, len(toggles), 0)
    struct.pack_into("<HH", h, 60, len(markers), attach)
    struct.pack_into("<IIII", h, 64, sounds, sound_tail, len(tex_transforms), 0)
    struct.pack_into("<HH", h, 80, len(colour), len(deformers))
    h[84], h[85], h[86], h[87] = len(cloud_scale), len(scalar), len(byte), len(vector)
    s = Sections(h)
    s.add(19, b"".join(u32(k) + f32(r) + f32(t) + f32(b) for k, r, t, b in extents))
    offsets = link_offsets or [(0.0, 0.0, 0.0)] * links
    s.add(9, b"".join(u32(i) + b"".join(f32(c) for c in o) + u32(b) + u32(g)
                      for i, o, b, g in zip(link_ids or [0] * links, offsets, link_bones or [0] * links,
                                            link_groups or [0] * links)))
    bt = b"".join(b"".join(f32(c) for c in p) + u32(f)
                  for p, f in zip(pivots or [(0.0, 0.0, 0.0)] * len(bone_keys),
                                  bone_flags or [0] * len(bone_keys)))
    for p, r, sc in bone_keys:
        bt += u16(p) + u16(r) + u16(sc) + bytes(16 * p + 20 * r + 16 * sc)
    s.add(12, bt)
    s.add(17, b"".join(u32(b) + u32(len(ts)) + u32(0) + b"".join(i32(t) for t in ts) for b, ts in toggles))
    s.add(23, b"".join(u32(t) for t, _ in markers) + b"".join(u8(v) for _, v in markers))
    s.add(8, b"".join(u8(aset) + u32(sid) + i32(st) + i32(en) + u8(fk) + u8(ek) + i32(loop) + u32(data)
                      for aset, sid, st, en, fk, ek, loop, data in sequences))
    s.add(33, b"".join(u32(0) + u32(sq) + u32(var) + u32(len(bs)) + b"".join(u32(b) for b in bs)
                       for sq, var, bs in deformers))
    # Sound effects: the sequence indices, then {time, name index, 3D
    # distance, position as three i16}; zeros unless given.
    records = sound_records or [(0, 0, 0, 0, (0, 0, 0))] * sounds
    s.add(25, b"".join(u32(q) for q, _, _, _, _ in records) +
          b"".join(i32(t) + u32(n) + u32(d) + b"".join(struct.pack("<h", c) for c in pos)
                   for _, t, n, d, pos in records) + bytes(12 * sound_tail))
    tt = bytes(20 * len(tex_transforms))
    for p, q in tex_transforms:
        tt += u16(p) + u16(q) + bytes(16 * (p + q))
    s.add(13, tt)
    for result, tracks, width in ((18, colour, 4), (15, cloud_scale, 4), (30, scalar, 4), (31, byte, 1),
                                  (32, vector, 16)):
        s.add(result, b"".join(u32(i) + u32(k) + bytes((4 + width) * k) for i, k in tracks))
    if attach_events:
        s.add(34, b"".join(i32(t) for t, _, _ in attach_events) +
              b"".join(u32(k) + u32(i) for _, k, i in attach_events))
    else:
        s.add(34, bytes(12 * attach))

    # what the loader derives
    by_kind = {}
    for k, r, t, b in extents:
        by_kind.setdefault(k, (r32(r), r32(t), r32(b)))
    default = (r32(extents[0][1]), r32(extents[0][2]), r32(extents[0][3])) if extents else (36.0, 72.0, 0.0)
    for kind in range(3):
        for c, v in enumerate(by_kind.get(kind, default)):
            desc["extent.%d.%d" % (kind, c)] = v
    radius, top = by_kind.get(0, default)[0], by_kind.get(0, default)[1]
    distance = r32(impostor)
    if distance <= 0:
        distance = r32(r32(max(r32(2 * radius), top) * r32(5.2083335)) * r32(1.3032253))
        distance = min(max(distance, 3000.0), 16000.0)
    desc["impostor_distance"] = distance
    flags = 0x2
    if header_flags & 1:
        flags |= 4
    if header_flags & 6:
        flags |= 1
    still = (len(sequences) == 1 and not toggles and len(bone_keys) == 1 and bone_keys[0] == (0, 0, 0)
             and word48 >= 0 and not colour and not tex_transforms)
    if still:
        flags &= ~0x2
    desc["flags"] = flags
    desc["sequences"] = len(sequences)
    for n, (aset, sid, st, en, fk, ek, loop, data) in enumerate(sequences):
        for key, v in (("id", sid), ("set", aset), ("start", st), ("end", en), ("data", data), ("loop", loop),
                       ("keys", ek - fk), ("first", fk)):
            desc["seq.%d.%s" % (n, key)] = v
    for n, (t, v) in enumerate(markers):
        desc["marker.%d.value" % n] = v
        desc["marker.%d.seconds" % n] = r32(r32(float(t)) * r32(0.00001))
    for key, v in (("bone_tracks", len(bone_keys)), ("links", links), ("toggle_tracks", len(toggles)),
                   ("deformers", len(deformers)), ("sounds", sounds), ("sound_tail", sound_tail),
                   ("tex_transforms", len(tex_transforms)), ("colour_tracks", len(colour)),
                   ("cloud_scale", len(cloud_scale)), ("scalar", len(scalar)), ("byte", len(byte)),
                   ("vector", len(vector)), ("attach", attach), ("file_flags", header_flags)):
        desc[key] = v
    return bytes(s.data), s.spans


def lightning_record(sources, targets):
    """A lightning record: bolts of 0.1 to 0.2 s in four segments on
    material 0, with its end point counts."""
    return (f32(0.1) + f32(0.2) + u32(0) + f32(0.0) + u32(4) + f32(0.0) + f32(100.0) + f32(2.0) + f32(0.1) +
            u32(0) + u32(sources) + u32(targets))


def cloth_record(v=4, i=6, sets=1, flags=0x2, bone=0, material=0):
    """A bloated cloth record: 46-byte head, then its arrays (no reduced
    level, no weights, edges or bindings); one bone group of one bone."""
    # mass 2.0 at 8, the material at 13, four iterations at 17
    head = u32(1) + u32(1) + f32(2.0) + u8(flags) + u32(material) + u8(4) + u8(0) + u8(sets) + u16(v) + u32(i)
    head += u32(2) + u32(1) + u16(0) + u16(0) + u16(0) + u16(0) + u32(0)
    assert len(head) == 46
    words = v if flags & 0x40 else 2
    return head + u32(1) + u32(bone) + bytes(4 * words + v * (12 + 8 * sets) + 2 * i + 36)


# ---------------------------------------------------------------------------
# The models.
# ---------------------------------------------------------------------------
def cube():
    """A textured cube: a light with a track, fixed and shader materials over
    every conversion table, one geoset with three levels of detail."""
    d_mesh, d_skel = {}, {}
    m, mspans = mesh(
        d_mesh,
        lights=[(0, (255, 128, 0), 1.5, 10.0, 20.0, (0.0, 0.0, 1.0))],
        light_tracks=[(1, [(0.25, (1, 2, 3))], [[(0.0, 1.0), (1.33333, 2.0)], [], [(2.5, 7.0)]])],
        materials=[(0x07, 8, 0, 0, 2), (0x39, 13, 5, 0, 1)],
        # {file flags, texture slot, transform track, operation, name index, blit byte}
        stages=[(0x1 | 0x4 | 0x800, 0, 0, 12, 0, 0x25), (0x3 | 0x8, -1, 0, 20, 0x81, 0x05),
                (0x20 | 0x1, 1, 0, 3, 1, 0x1F)],
        shaders=[(0x0A, 2)],
        shader_stages=[(0x2 | 0x40, 0, 0x05), (0x1, -2, 0x05)],
        consts=[(1, 0, "vdTint"), (2, 7, "vdGlow")],
        values=[(0, 3), (1, 0)],
        blit_bytes=True,
        geosets=[((36, 24, 12), 24, 0x15, [1], [2], 1, 1)],
        texture_names=2, file_flags=0x1000)
    s, sspans = skeleton(
        d_skel,
        extents=[(0, 10.0, 30.0, 0.0), (2, 3.0, 4.0, 1.0)],  # ascending kinds; kind 1 takes the first
        links=1, bone_keys=[(2, 1, 0), (0, 0, 1)], toggles=[(3, [100, 200])],
        markers=[(0, 1), (50000, 2), (123457, 3)],
        sequences=[(0, 10, 0, 100000, 0, 2, 500, 77), (0, 20, 100000, 200000, 2, 3, -1, 78)],
        deformers=[(10, 0, [1, 2])], sounds=1, sound_tail=1, tex_transforms=[(1, 1)], colour=[(1, 2)],
        cloud_scale=[(2, 1)], scalar=[(3, 1)], byte=[(4, 2)], vector=[(5, 1)], attach=1,
        header_flags=0x3, impostor=0.0)
    names = [(4005, name_list(["cube.tga", "cube_n.tga"])), (4013, name_list(["m"])),
             (4006, name_list(["sound"])), (4014, name_list([]))]
    return m, mspans, d_mesh, s, sspans, d_skel, names


def effects():
    """Lights of every effect kind: cloth, lightning, collision geosets, the
    unread section 0x400, streaks (one on no bone), toggle lists and
    particle clouds with their emitters sorted; a still skeleton."""
    d_mesh, d_skel = {}, {}
    m, mspans = mesh(
        d_mesh,
        materials=[(0x01, 0, 0, 0, 0), (0x00, 9, 0, 0, 0)], shaders=[(0x00, 0)],
        cloth=[cloth_record(), cloth_record(v=3, i=3, sets=1, flags=0x42)],
        lightning=([lightning_record(2, 1), lightning_record(1, 1)], 3, 2),
        geosets=[((3, 3, 3), 3, 0x1, [1], [4], 0, 0)],
        collision=[([0, 1, 2], [(0, 0, 0), (1, 0, 0), (0, 1, 0)])],
        sec400=[(3, 2)],
        streaks=([0xFFFFFFFF, 6], 1),
        toggles=[[(0, 1), (5, 2)], []],
        clouds=([(2, 0, 2), (0xFFFFFFFF, 2, 1)], [9, 3, 5], [1, 7]))
    s, sspans = skeleton(d_skel, extents=[(1, 5.0, 5.0, 0.0)], sequences=[(0, 1, 0, 0, 0, 0, 0, 0)],
                         header_flags=0x4, impostor=500.0)
    return m, mspans, d_mesh, s, sspans, d_skel, []


def tables():
    """Every row of the conversion tables: sort orders 0..11 (one material
    each), every stage flag bit alone and the pairs the tidying clears,
    texture operations 0..13 and blit bytes 0..7 with and without bit 5,
    blend bytes 0..63."""
    d_mesh, d_skel = {}, {}
    # The flags word is 16 bits wide: file bit 0x10000 never occurs.
    flag_rows = [1 << b for b in range(16)] + [0x3, 0x1 | 0x4 | 0x8, 0x2 | 0x800 | 0x1000, 0x1 | 0x800,
                                               0x2 | 0x1000, 0x1 | 0x4 | 0x1000, 0x3 | 0x4, 0x1 | 0x30]
    stages = []
    for n, fl in enumerate(flag_rows):
        bb = n % 8 | (0x20 if n & 8 else 0)
        stages.append((fl | 0x10, 0, 0, n % 14, 0x80 if n % 3 else 0, bb))
    materials = []
    left = len(stages)
    for sort in range(12):
        count = left if sort == 11 else min(3, left)
        materials.append((sort * 5 % 64, sort, 0, 0, count))
        left -= count
    shaders = [(b, 0) for b in range(12, 64)]
    m, _ = mesh(d_mesh, materials=materials, stages=stages, shaders=shaders, blit_bytes=True)
    s, _ = skeleton(d_skel, sequences=[(0, 1, 0, 0, 0, 0, 0, 0)])
    return m, [], d_mesh, s, [], d_skel, [(4005, name_list(["t.tga"]))]


def parts():
    """Three geoset parts naming materials 2, 0 and 1 in that order, the
    second hidden at the lowest level of detail, with levels that share and
    levels that differ; two textured materials and one without stages; two
    link locations, the first the view anchor."""
    d_mesh, d_skel = {}, {}
    m, _ = mesh(
        d_mesh,
        materials=[(0x01, 0, 0, 0, 1), (0x00, 2, 0, 0, 0), (0x01, 1, 0, 0, 1)],
        stages=[(0x1, 0, 0, 1, 0, 0x01), (0x1, 0, 0, 1, 1, 0x00)],
        blit_bytes=True,
        geosets=[((6, 6, 3), 4, 0x1, [1], [0], 0, 2), ((6, 3, 3), 4, 0x1, [1], [0], 0, 0, 1),
                 ((3, 3, 3), 3, 0x1, [1], [0], 0, 1)],
        texture_names=2)
    s, _ = skeleton(d_skel, extents=[(0, 10.0, 30.0, 0.0), (2, 7.0, 20.0, 0.0)], links=2,
                    link_ids=[0x64B0B3FA, 5], sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)], default_scale=1.25)
    return m, [], d_mesh, s, [], d_skel, [(4005, name_list(["parts0.tga", "parts1.tga"]))]


def still():
    """A mesh with geometry and no skeleton chunk, so no sequences (a
    skeleton chunk must hold at least one)."""
    d_mesh = {}
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    return m, [], d_mesh, None, [], {}, []


def sounding():
    """Two sound effects under one sequence: one of the sequence, one placed
    with the model (its sequence index past the sequence count) at a
    model-space position."""
    d_mesh, d_skel = {}, {}
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = skeleton(d_skel, extents=[(0, 4.0, 8.0, 0.0)], sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)],
                    sound_records=[(0, 0, 0, 500, (0, 0, 0)), (65536, 0, 1, 700, (10, 20, -30))])
    return m, [], d_mesh, s, [], d_skel, [(4006, name_list(["step", "hum"]))]


def twin():
    """Two link locations of one id under a skeleton of header flag 1, so
    that combined meshes may replace its mesh."""
    d_mesh, d_skel = {}, {}
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = skeleton(d_skel, extents=[(0, 4.0, 8.0, 0.0)], links=2, link_ids=[5, 5],
                    sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)], header_flags=0x1)
    return m, [], d_mesh, s, [], d_skel, []


# The sequences of "sequenced": (id, start, end, loop offset). Long and short
# loops, two variants of one id, a loop offset inside the range and one past
# it, a sequence without length; ids sorted as the loader keeps them.
SEQUENCED = [(10, 0, 30000, 0), (10, 30000, 45000, 0), (20, 50000, 80000, 10000), (30, 90000, 90000, 0),
             (40, 100000, 125000, 40000), (50, 130000, 160000, 0), (60, 170000, 200000, 30000)]
# Its partial skeleton records: (sequence id, variant, 1-based bones).
SEQUENCED_DEFORMERS = [(20, 0, [3]), (50, 0, [2, 1]), (60, 1, [1])]


def sequenced():
    """A model of several sequences and partial sequences for the sequence
    state machine: four bones, no tracks."""
    d_mesh, d_skel = {}, {}
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = skeleton(d_skel, extents=[(0, 4.0, 8.0, 0.0)], bone_keys=[(0, 0, 0)] * 4,
                    sequences=[(0, i, st, en, 0, 0, loop, n) for n, (i, st, en, loop) in enumerate(SEQUENCED)],
                    deformers=SEQUENCED_DEFORMERS)
    return m, [], d_mesh, s, [], d_skel, []


def linking(kind):
    """Models that link into each other: a holder with link locations 7, 7
    and 9 on its bone and attach events naming a child (attach location 7,
    with a particle cloud) and a loner (no attach location); a keeper whose
    permanent event hangs the child at once; a selfish model whose permanent
    event names itself."""
    d_mesh, d_skel = {}, {}
    geosets = [((3, 3, 3), 3, 0x1, [1], [0], 0, 0)]
    clouds = ([(0, 0, 1)], [0], []) if kind == "child" else None
    # The holder's streak link and bolt end points hang at its location 0.
    effects = dict(streaks=([0], 1), lightning=([lightning_record(1, 1)], 1, 1)) if kind == "holder" else {}
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=geosets, clouds=clouds, **effects)
    names = []
    if kind == "holder":
        s, _ = skeleton(d_skel, links=3, link_ids=[7, 7, 9], bone_flags=[3 << 8],
                        link_offsets=[(1.0, 0.0, 0.0), (0.0, 2.0, 0.0), (0.0, 0.0, 3.0)],
                        sequences=[(0, 1, 0, 30000, 0, 0, 0, 0)],
                        attach_events=[(10000, 0, 0), (20000, 0, 0), (25000, 0, 1), (26000, 1, 0)])
        names = [(4014, name_list(["child.mdl", "loner.mdl"]))]
    elif kind == "selfish":
        s, _ = skeleton(d_skel, links=1, link_ids=[7], bone_flags=[1 << 8], attach_location=7,
                        sequences=[(0, 1, 0, 30000, 0, 0, 0, 0)], attach_events=[(0x7FFFFFFF, 0, 0)])
        names = [(4014, name_list(["selfish.mdl"]))]
    elif kind == "keeper":
        s, _ = skeleton(d_skel, links=1, link_ids=[7], bone_flags=[1 << 8],
                        sequences=[(0, 1, 0, 30000, 0, 0, 0, 0)], attach_events=[(0x7FFFFFFF, 0, 0)])
        names = [(4014, name_list(["child.mdl"]))]
    else:
        # The child's sequence lasts long enough (0.3 s) for its cloud to puff.
        s, _ = skeleton(d_skel, sequences=[(0, 1, 0, 30000 if kind == "child" else 1000, 0, 0, 0, 0)],
                        attach_location=7 if kind == "child" else 0)
    return m, [], d_mesh, s, [], d_skel, names


def toggled():
    """Toggle list 0 switches geoset part 1, light 0, cloud 0 and link
    location 0; its track (bit number 5, rest state 0) switches at 100 and
    200."""
    d_mesh, d_skel = {}, {}
    geoset = ((3, 3, 3), 3, 0x1, [1], [0], 0, 0)
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[geoset, geoset],
                lights=[(0, (10, 20, 30), 1.0, 0.0, 0.0, (0.0, 0.0, 0.0))],
                toggles=[[(0, 1), (1, 0), (2, 0), (3, 0)]], clouds=([(0, 0, 1)], [0], []))
    s, _ = skeleton(d_skel, links=1, link_ids=[4], toggles=[(5, [100, 200])],
                    sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)])
    return m, [], d_mesh, s, [], d_skel, []


def impostor_case(l2, height):
    """A mesh of one geoset with l2 level-2 indices under a skeleton asking
    for impostors whose first extent is height tall."""
    d_mesh, d_skel = {}, {}
    m, _ = mesh(d_mesh, materials=[(0, 0, 0, 0, 0)], geosets=[((l2, l2, l2), 3, 0x1, [1], [0], 0, 0)])
    s, _ = skeleton(d_skel, extents=[(0, 1.0, height, 0.0)], sequences=[(0, 1, 0, 0, 0, 0, 0, 0)],
                    header_flags=0x2)
    return m, d_mesh, s, d_skel


def write_model(out, name, mesh_bytes, skel_bytes, names=(), extra=()):
    chunks = [(4000, mesh_bytes)] + ([(4001, skel_bytes)] if skel_bytes is not None else [])
    chunks += list(names) + list(extra)
    with open(os.path.join(out, name), "wb") as f:
        f.write(riff(2, chunks))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = os.path.join(argv[1], "models")
    os.makedirs(out, exist_ok=True)
    cuts = []
    for name, build in (("cube", cube), ("effects", effects), ("tables", tables), ("parts", parts),
                        ("still", still), ("twin", twin),
                        ("sounding", sounding), ("sequenced", sequenced)):
        m, mspans, d_mesh, s, sspans, d_skel, names = build()
        write_model(out, name + ".mdl", m, s, names)
        with open(os.path.join(out, name + ".json"), "w") as f:
            json.dump({"mesh": d_mesh, "skeleton": d_skel}, f, indent=0, sort_keys=True)
        for start, end, result in mspans:
            cut = "%s_mesh_%d.mdl" % (name, start)
            write_model(out, cut, m[:(start + end) // 2], s, names)
            cuts.append(("mesh", result, cut))
        for start, end, result in sspans:
            cut = "%s_skeleton_%d.mdl" % (name, start)
            write_model(out, cut, m, s[:(start + end) // 2], names)
            cuts.append(("skeleton", result, cut))
        write_model(out, name + "_trailing.mdl", m + b"\0", s, names)
        cuts.append(("mesh", 4, name + "_trailing.mdl"))
    cube_parts = cube()
    for label, m, s in (("format37", struct.pack("<I", 37) + cube_parts[0][4:], cube_parts[3]),
                        ("three_bytes", cube_parts[0][:3], cube_parts[3]),
                        ("short_header", cube_parts[0][:83], cube_parts[3])):
        write_model(out, "mesh_%s.mdl" % label, m, s, cube_parts[6])
        cuts.append(("mesh", {"format37": 6, "three_bytes": 6, "short_header": 3}[label], "mesh_%s.mdl" % label))
    write_model(out, "skeleton_short_header.mdl", cube_parts[0], cube_parts[3][:87], cube_parts[6])
    cuts.append(("skeleton", 3, "skeleton_short_header.mdl"))
    # Indices the runtime would trust, out of range: each fails its section.
    faults = (
        ("light_number_0", 20, dict(lights=[(0, (1, 1, 1), 1.0, 1.0, 1.0, (0, 0, 0))],
                                    light_tracks=[(0, [], [[], [], []])])),
        ("light_number_2", 20, dict(lights=[(0, (1, 1, 1), 1.0, 1.0, 1.0, (0, 0, 0))],
                                    light_tracks=[(2, [], [[], [], []])])),
        ("stage_slot", 11, dict(materials=[(0, 0, 0, 0, 1)], stages=[(0x800, -4, 0, 0, 0, 0)])),
        ("stage_name", 11, dict(materials=[(0, 0, 0, 0, 1)], stages=[(0, 0, 0, 0, 1, 0)], texture_names=1)),
        ("material_flag_8", 11, dict(materials=[(0, 0, 0, 8, 0)])),
        # 16 stages: more than a material draws (15 would pass).
        ("stage_count", 11, dict(materials=[(0, 0, 0, 0, 16)], stages=[(0, 0, 0, 0, 0, 0)] * 16,
                                 texture_names=1)),
        ("builtin_transform", 11, dict(materials=[(0, 0, 0, 0, 1)], stages=[(0, -1, 9, 0, 0, 0)])),
        ("geoset_material", 14, dict(materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 1)])),
        ("toggle_kind", 28, dict(toggles=[[(6, 0)]])),
        ("cloud_word5", 15, dict(materials=[(0, 0, 0, 0, 0)], clouds=([(0, 0, 1, -0.5)], [1], []))),
        ("cloud_material", 15, dict(materials=[(0, 0, 0, 0, 0)], clouds=([(0, 1, 1)], [1], []))),
        ("streak_count", 29, dict(streaks=([0] * 33, 1))),
    )
    for label, result, params in faults:
        m, _ = mesh({}, **params)
        # The cube's skeleton keeps its sound names.
        if label == "stage_name":
            names = [(4005, name_list(["only.tga"])), (4006, name_list(["sound"]))]
        else:
            names = [(4005, name_list(["a.tga"])), (4006, name_list(["sound"]))]
        write_model(out, "fault_%s.mdl" % label, m, cube_parts[3], names)
        cuts.append(("mesh", result, "fault_%s.mdl" % label))
    # A sound naming an entry past the skeleton's name list.
    m = sounding()[0]
    s, _ = skeleton({}, sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)], sound_records=[(65536, 0, 2, 0, (0, 0, 0))])
    write_model(out, "fault_sound_name.mdl", m, s, [(4006, name_list(["step", "hum"]))])
    cuts.append(("skeleton", 25, "fault_sound_name.mdl"))
    # Geometry the loader accepts but a build cannot draw: a blend group
    # without bones.
    m, _ = mesh({}, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [0], [0], 0, 0)])
    write_model(out, "fault_geoset_empty_group.mdl", m, cube_parts[3],
                [(4005, name_list(["a.tga"])), (4006, name_list(["sound"]))])
    with open(os.path.join(out, "cuts.txt"), "w") as f:
        for kind, result, cut in cuts:
            f.write("%s %d %s\n" % (kind, result, cut))

    # A celebration banner: one sequence of id 0x35E6AE29, 1.5 s long.
    m, _ = mesh({}, materials=[(0, 0, 0, 0, 0)], geosets=[((3, 3, 3), 3, 0x1, [1], [0], 0, 0)])
    s, _ = skeleton({}, extents=[(0, 4.0, 8.0, 0.0)], sequences=[(0, 0x35E6AE29, 0, 150000, 0, 0, 0, 0)])
    write_model(out, "banner.mdl", m, s, [])

    # Combined skeleton files (chunk 4008), by paths relative to the model:
    # one with sequences, one without (its skeleton chunk is a bare header),
    # one that would leave the model's folder, and files naming themselves,
    # directly or through each other.
    m, _, _, s, _, _, names = cube()
    for name, combined in (("combined_ok.mdl", ["cube.mdl"]), ("combined_bare.mdl", ["mesh_only.mdl"]),
                           ("combined_escape.mdl", ["../models/cube.mdl"]),
                           ("combined_self.mdl", ["combined_self.mdl"]),
                           ("combined_loop_a.mdl", ["combined_loop_b.mdl"]),
                           ("combined_loop_b.mdl", ["combined_loop_a.mdl"])):
        write_model(out, name, m, s, names, [(4008, name_list(combined))])
    write_model(out, "mesh_only.mdl", m, b"", names)

    m, _, _, s, _, _, names = toggled()
    write_model(out, "toggled.mdl", m, s, names)
    # Effect records whose values the graphics core would refuse: the mesh
    # loads, its instances stay unbuilt. (label, load result, mesh arguments)
    geoset = ((3, 3, 3), 3, 0x1, [1], [0], 0, 0)
    no_segments = lightning_record(1, 1)[:16] + u32(0) + lightning_record(1, 1)[20:]
    long_first = f32(0.5) + f32(0.2) + lightning_record(1, 1)[8:]
    effect_faults = (
        ("lightning_segments", 27, dict(lightning=([no_segments], 1, 1))),
        ("lightning_lifetime", 27, dict(lightning=([long_first], 1, 1))),
        ("cloth_sets", 16, dict(cloth=[cloth_record(sets=0)])),
        ("streak_interval", 29, dict(streaks=([0], 1), streak_link=u32(0) * 2 + f32(1.0) + f32(0.0) + bytes(68))),
        ("emitter_mass", 15, dict(clouds=([(0, 0, 1)], [0], []), emitter_mass=0.0)),
    )
    with open(os.path.join(out, "effect_faults.txt"), "w") as f:
        for label, result, params in effect_faults:
            m, _ = mesh({}, materials=[(0, 0, 0, 0, 0)], geosets=[geoset], **params)
            s, _ = skeleton({}, sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)])
            write_model(out, "effect_fault_%s.mdl" % label, m, s)
            f.write("%s %d\n" % (label, result))
    for kind in ("holder", "keeper", "selfish", "child", "loner"):
        m, _, _, s, _, _, names = linking(kind)
        write_model(out, kind + ".mdl", m, s, names)

    impostors = []
    for l2, height in ((299, 10.0), (300, 10.0), (300, 1.99), (300, 2.0)):
        m, _, s, _ = impostor_case(l2, height)
        name = "impostor_%d_%s.mdl" % (l2, str(height).replace(".", "_"))
        write_model(out, name, m, s)
        impostors.append((name, 0 if l2 < 300 or height < 2.0 else 1))
    with open(os.path.join(out, "impostors.txt"), "w") as f:
        for name, kept in impostors:
            f.write("%s %d\n" % (name, kept))

    # Models with user-interface pictures.
    import model_ui
    model_ui.write(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Model of mesh combining, checked against what the client made of the
composite parts of tests/worldgen/composite_parts.py.

The combined mesh, posed by the rewritten skeleton (its climb counts and
skinning slots read back into a hierarchy), must equal the input parts
posed by the original skeleton (1-based parent numbers), triangle by
triangle, at random bone poses; seam copies deform with the union of the
bones of every copy of their key and keep the first copy's position and
normal; a seam key yields one vertex per output geoset for coordinates
within 1/256 and one per distinct coordinates otherwise. Bones, link
locations and visibility lists are checked against the same description.

Usage: mdl_combine_model.py check DUMP.json    (prints "ok" and the counts)
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
import composite_parts as cp  # noqa: E402

NO_SLOT = 0x10000000


def fail(msg):
    print("FAIL", msg)
    sys.exit(1)


def expect(cond, msg):
    if not cond:
        fail(msg)


def random_pose(rng, n):
    local = []
    for _ in range(n):
        q = rng.normal(size=4)
        q /= np.linalg.norm(q)
        x, y, z, w = q
        r = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                      [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                      [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
        m = np.eye(4)
        m[:3, :3] = r
        m[:3, 3] = rng.uniform(-2.0, 2.0, size=3)
        local.append(m)
    return local


def world(parents, local_of):
    out = []
    for k, p in enumerate(parents):
        out.append(local_of(k) if p < 0 else out[p] @ local_of(k))
    return out


def skin(matrices, bones, position):
    p = np.append(np.array(position, dtype=np.float64), 1.0)
    return np.mean([matrices[b] @ p for b in bones], axis=0)[:3]


def expected_outputs(parts):
    """Output geosets in creation order: (texture, slot stage, visibility)
    keys, each with its parts."""
    keys, members = [], {}
    for p in parts:
        key = (p["texture"].lower(), bool(p["extra"].get("slot")), p["visibility"])
        if key not in members:
            keys.append(key)
            members[key] = []
        members[key].append(p)
    return keys, members


def check(dump_path):
    d = json.load(open(dump_path))
    parts = cp.posed_parts()
    taken = {p["name"] for p in parts}
    expect(len(d["results"]) == len(cp.PARTS), "one result per part")
    for p, w in zip(cp.PARTS, d["results"]):
        expect(w == (cp.file_flags(p) if p["name"] in taken else 0), "result of %s: %#x" % (p["name"], w))

    # Bones: the used ones, their parents and the link locations' bones.
    used = set()
    for p in parts:
        for g in p["groups"]:
            used |= set(g)
        if "cloud_bone" in p["extra"]:
            used.add(p["extra"]["cloud_bone"])
    links = [(i, b, g) for i, b, g in cp.LINKS] + [(0, 0, 0)]  # the cloud's emitter sits on bone 0
    needed = set(used) | {b for _, b, _ in links}
    for j in sorted(needed, reverse=True):
        p = cp.PARENTS[j] - 1
        while p >= 0 and p not in needed:
            needed.add(p)
            p = cp.PARENTS[p] - 1
    kept_orig = sorted(needed)
    bones = d["bones"]
    expect(len(bones) == len(kept_orig), "kept bones %d, expected %d" % (len(bones), len(kept_orig)))
    pivot_of = {tuple(np.float32(c) for c in pv): j for j, pv in enumerate(cp.PIVOTS)}
    orig = [pivot_of[tuple(np.float32(c) for c in b[:3])] for b in bones]
    expect(orig == kept_orig, "kept bones %s, expected %s" % (orig, kept_orig))
    stack, comb_parents = [], []
    for k, b in enumerate(bones):
        flags = b[3]
        for _ in range(flags & 0xFF):
            expect(stack, "climb past the first bone")
            stack.pop()
        comb_parents.append(stack[-1] if stack else -1)
        stack.append(k)
        j = orig[k]
        parent = comb_parents[-1]
        expect((orig[parent] if parent >= 0 else -1) == cp.PARENTS[j] - 1, "parent of bone %d" % j)
        expect(bool(flags & NO_SLOT) == (j not in used), "skinning slot of bone %d" % j)
        expect(flags & 0xC4000000 == cp.BONE_BITS.get(j, 0) & 0xC0000000, "kept flag bits of bone %d" % j)
        expect((flags >> 8) & 0x1F == sum(1 for _, lb, _ in links if lb == j), "link count of bone %d" % j)
    expect(d["final_depth"] == len(stack), "final stack depth")
    skin_bone = [k for k, b in enumerate(bones) if not b[3] & NO_SLOT]

    # Link locations sorted by bone, the emitter's first.
    order = sorted(range(len(links)), key=lambda n: (links[n][1], 0 if n == len(links) - 1 else 1))
    expect([tuple(x) for x in d["links"]] == [(links[n][0], links[n][1]) for n in order],
           "link table %s" % d["links"])
    new_link = {n: order.index(n) for n in range(len(links))}

    keys, members = expected_outputs(parts)
    drawn = [k for k in keys if any(p["count"] for p in members[k])]
    geosets = d["geosets"]
    expect(len(geosets) == len(drawn), "geosets %d, expected %d" % (len(geosets), len(drawn)))
    names = [os.path.basename(n).lower() for n in d["names"]]

    # Visibility lists: link locations of nonzero id, then the geosets.
    lists = [[] for _ in range(cp.VISIBILITY_TRACKS)]
    for n, (i, _, g) in enumerate(cp.LINKS):
        if i and g:
            lists[g - 1] += [3, new_link[n]]
    for n, k in enumerate(drawn):
        if k[2]:
            lists[k[2] - 1] += [0, n]
    for k in keys:
        if k not in drawn and k[2]:
            lists[k[2] - 1] += [2, 0]
    expect(d["toggles"] == lists, "visibility lists %s, expected %s" % (d["toggles"], lists))

    # The cloud: its bone's skinning slot, its output number, the emitter's link.
    cloud_key = next(k for k in keys if k not in drawn)
    sparks = members[cloud_key][0]
    expect(d["clouds"] == [[skin_bone.index(orig.index(sparks["extra"]["cloud_bone"])), keys.index(cloud_key)]],
           "cloud record %s" % d["clouds"])
    expect(d["emitters"] == [new_link[len(links) - 1]], "emitter link %s" % d["emitters"])

    # Seam copies: first position and normal, union of bones.
    first_seen, union = {}, {}
    for p in parts:
        for v, (pos, normal, uv, group, key) in enumerate(cp.vertex_data(p)):
            if key is None:
                continue
            first_seen.setdefault(key, (pos, normal))
            union.setdefault(key, set()).update(b for b in p["groups"][group] if b in used)

    rng = np.random.default_rng(85)
    poses = []
    for local in (random_pose(rng, len(cp.PARENTS)) for _ in range(5)):
        poses.append((world([q - 1 for q in cp.PARENTS], lambda j: local[j]),
                      world(comb_parents, lambda k: local[orig[k]])))
    triangles = 0
    for n, key in enumerate(drawn):
        g = geosets[n]
        expect(g["material"] == keys.index(key), "material number of geoset %d" % n)
        expect(names[d["materials"][g["material"]]] == key[0], "texture of geoset %d" % n)
        # The expected vertices, level by level, and the vertex count with seams merged.
        exp = [[], [], []]
        vertex_count = 0
        commands = {}
        for p in members[key]:
            verts = cp.vertex_data(p)
            full = cp.triangles(p["count"])
            levels = [full, full[:len(full) // 2 // 3 * 3], []]
            for v, (pos, normal, uv, group, sk) in enumerate(verts):
                if sk is None:
                    vertex_count += 1
                    continue
                cmds = commands.setdefault(sk, [])
                if not any(abs(uv[0] - c[0]) <= 1 / 256 and abs(uv[1] - c[1]) <= 1 / 256 for c in cmds):
                    cmds.append(uv)
                    vertex_count += 1
            for lv in range(3):
                for i in levels[lv]:
                    pos, normal, uv, group, sk = verts[i]
                    if sk is not None:
                        exp[lv].append((first_seen[sk][0], first_seen[sk][1], sorted(union[sk])))
                    else:
                        exp[lv].append((pos, normal, sorted(p["groups"][group])))
        vertices = g["vertices"]
        expect(len(vertices) == vertex_count, "geoset %d: %d vertices, expected %d" % (n, len(vertices),
                                                                                     vertex_count))
        starts = np.cumsum([0] + g["groups"])
        group_bones = [[skin_bone[s] for s in g["bones"][starts[k]:starts[k + 1]]] for k in range(len(g["groups"]))]
        for lv in range(3):
            got = g["indices"][lv]
            expect(len(got) == len(exp[lv]), "geoset %d level %d: %d indices, expected %d" %
                   (n, lv, len(got), len(exp[lv])))
            for i, (pos, normal, bone_list) in zip(got, exp[lv]):
                vx = vertices[i]
                expect(np.allclose(vx[0:3], pos, atol=1e-6) and np.allclose(vx[4:7], normal, atol=1e-6),
                       "geoset %d level %d: vertex %d at %s, expected %s" % (n, lv, i, vx[0:3], pos))
                if lv:
                    continue
                for w_orig, w_comb in poses:
                    a = skin(w_comb, group_bones[vx[3]], vx[0:3])
                    b = skin(w_orig, bone_list, pos)
                    expect(np.allclose(a, b, atol=1e-5), "geoset %d: posed %s, expected %s" % (n, a, b))
            triangles += len(got) // 3 if lv == 0 else 0
    print("ok %d geosets %d triangles" % (len(geosets), triangles))


def main(argv):
    if len(argv) == 3 and argv[1] == "check":
        check(argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

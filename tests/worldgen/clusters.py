#!/usr/bin/env python3
"""Cluster models: small ground-cover models of one geoset, one material and
one texture, in the bloated model form (model.py's writers), and their
textures (32-bit TGA pictures).

The tuft is two crossed upright quads of 48 x 40 units standing on the
ground (altitude grows towards negative z), textured with one picture of
blades whose alpha is 0 between them. Its material draws one stage of
texture operation 4 (the graphics core's 7) on both sides (blend bit 0x01).

tuft_files(texture_name) -> (model bytes, texture bytes) is what the world
writer uses; the geometry is also returned by tuft_geometry() for the
tests' placement models.

Usage: clusters.py OUT_DIR   writes OUT_DIR/clusters/ with the tuft and the
variants the cluster-load tests read (see write_variants).
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from model import f32, mesh, name_list, riff, skeleton, u8, u16, u32  # noqa: E402

FILE_FVF = 0x15          # position, normal, one coordinate set (graphics 0x105)
CULLING_OFF = 0x01       # blend byte bit 0: the graphics core's two-sided flag
FILE_OP_BLEND = 4        # the graphics core's operation 7
TEXTURE_SIDE = 64
COMPACT_TEXTURE_ID = 900041  # the compact tuft's texture in the tests' archive


def tuft_geometry(width=48.0, height=40.0):
    """(vertices as (x, y, z, nx, ny, nz, u, v) tuples, triangle indices)."""
    w = width / 2.0
    verts = []
    for axis in (0, 1):
        for (s, t) in ((-1.0, 1.0), (1.0, 1.0), (1.0, 0.0), (-1.0, 0.0)):
            x, y = (s * w, 0.0) if axis == 0 else (0.0, s * w)
            z = -height * (1.0 - t)
            nx, ny = (0.0, 1.0) if axis == 0 else (1.0, 0.0)
            verts.append((x, y, z, nx, ny, 0.0, (s + 1.0) / 2.0, t))
    indices = []
    for q in (0, 4):
        indices += [q, q + 1, q + 2, q, q + 2, q + 3]
    return verts, indices


def geoset(verts, indices, material=0, two_groups=False):
    """One blend group, or (two_groups) each quad in a group of its own:
    the vertex then carries its group index after the position."""
    if not two_groups:
        data = b"".join(b"".join(f32(c) for c in v) for v in verts)
        return {"material": material, "fvf": FILE_FVF, "vertices": data, "indices": [indices] * 3,
                "groups": [1], "bones": [0], "seams": []}
    data = b"".join(b"".join(f32(c) for c in v[:3]) + u32(n // 4) + b"".join(f32(c) for c in v[3:])
                    for n, v in enumerate(verts))
    return {"material": material, "fvf": FILE_FVF | 0x2, "vertices": data, "indices": [indices] * 3,
            "groups": [1, 1], "bones": [0, 1], "seams": []}


def cluster_model(texture, *, blend=CULLING_OFF, op=FILE_OP_BLEND, stage_flags=0, geosets=1, blit=False,
                  shader=False, file_flags=0, extra_material=False, two_groups=False):
    """A bloated model file's bytes; the arguments break one cluster rule
    each (two geosets, a blit byte, another operation, ...)."""
    verts, indices = tuft_geometry()
    desc = {}
    kwargs = {}
    if shader:
        kwargs.update(shaders=[(0, 0)], shader_stages=[(0, 0, 0)])
    else:
        mats = [(blend, 0, 0, 0, 1)]
        stages = [(stage_flags, 0, 0, op, 0, 0)]
        if extra_material:
            mats.append((blend, 0, 0, 0, 1))
            stages.append((stage_flags, 0, 0, op, 0, 0))
        kwargs.update(materials=mats, stages=stages)
    m, _ = mesh(desc, geosets=[geoset(verts, indices, two_groups=two_groups)] * geosets, blit_bytes=blit, file_flags=file_flags,
                **kwargs)
    s, _ = skeleton({}, extents=[(0, 24.0, 40.0, 0.0)], sequences=[(0, 1, 0, 1000, 0, 0, 0, 0)])
    return riff(2, [(4000, m), (4001, s), (4005, name_list([texture]))])


def tga32(width, height, pixels):
    """An uncompressed 32-bit TGA picture (bytes blue, green, red, alpha),
    rows from the top."""
    head = u8(0) + u8(0) + u8(2) + bytes(5) + u16(0) + u16(0) + u16(width) + u16(height) + u8(32) + u8(0x28)
    return head + bytes(pixels)


def tuft_texture(side=TEXTURE_SIDE, colour=(40, 150, 60)):
    """Green blades on a clear ground: a blade every eighth column, opaque
    from its foot up to a height that varies with the column."""
    px = bytearray()
    for row in range(side):
        for col in range(side):
            blade = col % 8 in (3, 4) and row >= (col * 7) % (side // 2)
            b, g, r = colour
            px += bytes((b, g, r, 255 if blade else 0))
    return tga32(side, side, px)


def tuft_files(texture_name="tuft.tga"):
    return cluster_model(texture_name), tuft_texture()


def compact_tuft(texture_id):
    """The tuft in the compact form the file servers deliver (type 2,
    chunks 3000, 3001 and 3003), its texture the archive file texture_id."""
    import model_compact as mc
    verts, indices = tuft_geometry()
    geo = mc.compact_geoset(0, indices, [v[:3] for v in verts], [v[3:6] for v in verts], [v[6:] for v in verts],
                            [len(verts)], [1], [0])
    h = bytearray(48)
    struct.pack_into("<IIIII", h, 0, 38, 0, 0x8, 0x1234, 0x5678)
    h[24] = 1  # one material of one stage; no blit bytes (header word 32 stays 0)
    h[28] = 1
    body = u8(CULLING_OFF) + u8(0) + u32(0) + u8(0) + u8(1)
    body += u16(0) + bytes(1) + u32(0) + u8(FILE_OP_BLEND) + u8(0)
    mesh_chunk = bytes(h) + body + u32(1) + geo
    skel = mc.compact_skeleton([(0, 24.0, 40.0, 0.0)], [mc.bone_track((0, 0, 0))], [(1, 0, 100000, -1)])
    return riff(2, [(3000, mesh_chunk), (3001, skel), (3003, mc.compact_name_list([mc.file_name(texture_id)]))])


def world_tuft(out_dir, model_id, texture_id):
    """The compact tuft and its texture as the world's archive files, each a
    file named by its decimal id."""
    for file_id, data in ((model_id, compact_tuft(texture_id)), (texture_id, tuft_texture())):
        with open(os.path.join(out_dir, str(file_id)), "wb") as f:
            f.write(data)


def write_variants(out):
    """The cluster-load tests' files under out/clusters:
    a/tuft.mdl, a/tuft2.mdl   same texture name in one folder (one texture)
    b/tuft.mdl                the same name in another folder (another texture)
    c/abs.mdl, d/abs.mdl      one absolute texture name (one texture)
    culling.mdl               drawn one-sided: accepted, logged
    shader.mdl                a shader material only: accepted
    translucent.mdl           file flag 0x1000: cluster flag bit 0
    two_geosets.mdl, blit.mdl, op.mdl, stage_flags.mdl, two_materials.mdl,
    two_groups.mdl            each breaks one rule: refused
    compact_tuft              the compact tuft over archive file COMPACT_TEXTURE_ID
    """
    root = os.path.join(out, "clusters")
    for sub in ("a", "b", "c", "d"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)

    def put(rel, data):
        with open(os.path.join(root, rel), "wb") as f:
            f.write(data)

    texture = tuft_texture()
    put("a/tuft.tga", texture)
    put("b/tuft.tga", tuft_texture(colour=(200, 30, 30)))
    put("tuft.tga", texture)
    put("a/tuft.mdl", cluster_model("tuft.tga"))
    put("a/tuft2.mdl", cluster_model("tuft.tga"))
    put("b/tuft.mdl", cluster_model("tuft.tga"))
    absolute = os.path.abspath(os.path.join(root, "a", "tuft.tga")).replace("/", "\\")
    put("c/abs.mdl", cluster_model(absolute))
    put("d/abs.mdl", cluster_model(absolute))
    put("culling.mdl", cluster_model("tuft.tga", blend=0))
    put("shader.mdl", cluster_model("tuft.tga", shader=True))
    put("translucent.mdl", cluster_model("tuft.tga", file_flags=0x1000))
    put("two_geosets.mdl", cluster_model("tuft.tga", geosets=2))
    put("blit.mdl", cluster_model("tuft.tga", blit=True))
    put("op.mdl", cluster_model("tuft.tga", op=0))
    put("stage_flags.mdl", cluster_model("tuft.tga", stage_flags=0x80))
    put("two_materials.mdl", cluster_model("tuft.tga", extra_material=True))
    put("two_groups.mdl", cluster_model("tuft.tga", two_groups=True))
    put("compact_tuft", compact_tuft(COMPACT_TEXTURE_ID))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    write_variants(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Writes the material file ("QMAT") seeds of the Qmat fuzz target, which the
material tests also read as their file fixtures.

Assembled field by field from the file layout (little-endian, no padding):
header "QMAT" + u32 version; chunks of a four-character tag, a u32 size and
the payload. GRMT: u8 texArrayRange, u8 texture count, u8 texTransformRange,
u8 sort code, u16 flags, u16 texture types, 4 x u32 texture masks. GRSN:
u32 layer count n, then five u32 offsets (each relative to its own word) of
the arrays ops, texArrays, transforms, stage flags and texture indices, each
n u32.

Usage: make_qmat_seeds.py [output folder] (default: fuzz/corpus/Qmat)
"""
import os
import struct
import sys


def chunk(tag, payload, size=None):
    return tag.encode("ascii") + struct.pack("<I", len(payload) if size is None else size) + payload


def qmat(*chunks, version=4, signature=b"QMAT"):
    return signature + struct.pack("<I", version) + b"".join(chunks)


def grmt(arrays=1, textures=1, transforms=0, sort_code=1, flags=0, types=0, masks=(0xFFFFFFFF,) * 4):
    return chunk("GRMT", struct.pack("<BBBBHH4I", arrays, textures, transforms, sort_code, flags, types, *masks))


def grsn(ops, tex_arrays=None, transforms=None, stage_flags=None, indices=None, n=None, offsets=None):
    count = len(ops)
    tex_arrays = tex_arrays if tex_arrays is not None else [0] * count
    transforms = transforms if transforms is not None else [-1] * count
    stage_flags = stage_flags if stage_flags is not None else [0] * count
    indices = indices if indices is not None else list(range(count))
    arrays = [ops, tex_arrays, transforms, stage_flags, indices]
    body = b""
    words = []
    for k, values in enumerate(arrays):
        position = 24 + len(body)
        words.append(position - (4 + 4 * k))
        body += b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)
    if offsets is not None:
        words = offsets
    header = struct.pack("<I", count if n is None else n) + b"".join(struct.pack("<I", w & 0xFFFFFFFF) for w in words)
    return chunk("GRSN", header + body)


def seeds():
    one = grsn([0])
    yield "short7", b"QMAT\x04\x00\x00"
    yield "bad_signature", qmat(grmt(), one, signature=b"QMAX")
    yield "version3", qmat(grmt(), one, version=3)
    yield "header_only", qmat()
    yield "basic", qmat(grmt(sort_code=1), one, chunk("DX9S", b"high\0\0\0\0"))
    # File op 6 is the internal op 7 (alpha blend); GRMT flag 0x80 translucent; sort code 8 is order 11.
    yield "translucent", qmat(grmt(sort_code=8, flags=0x80), grsn([6]))
    yield "array_range9", qmat(grmt(arrays=9), one)
    yield "transform_range9", qmat(grmt(transforms=9), one)
    yield "three_textures", qmat(grmt(textures=3), grsn([0, 3, 12]))
    yield "collage", qmat(grmt(types=0x1), one)
    # Two transform indices expected; the layer uses the second (file flag 0x400 is stage flag 0x800).
    yield "two_transforms", qmat(grmt(transforms=2), grsn([0], transforms=[1], stage_flags=[0x400]))
    # Combination bits 0x1 and 0x2 together (with the draw colour, file 0x4): all three go.
    yield "two_combinations", qmat(grmt(), grsn([0], stage_flags=[0x1 | 0x2 | 0x4]))
    # One combination with the draw colour: stage flags 0x9.
    yield "draw_combination", qmat(grmt(), grsn([0], stage_flags=[0x1 | 0x4]))
    # File flag 0x100000 (no texture stage of its own) without any combination bit.
    yield "no_stage_alone", qmat(grmt(), grsn([0], stage_flags=[0x100000]))
    yield "no_stage_two_layers", qmat(grmt(textures=2), grsn([0, 3], stage_flags=[0, 0x100000 | 0x1 | 0x4]))
    yield "texture_index_beyond", qmat(grmt(), grsn([0], indices=[5]))
    yield "transform_index_beyond", qmat(grmt(transforms=1), grsn([0], transforms=[3], stage_flags=[0x400]))
    yield "chunk_overrun", qmat(chunk("GRMT", struct.pack("<BBBBHH4I", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0), size=1000))
    yield "grmt_short", qmat(chunk("GRMT", b"\x01\x01\x00\x01\x00\x00\x00\x00\x00\x00"), one)
    yield "grsn_outside", qmat(grmt(), grsn([0], offsets=[400, 400, 400, 400, 400]))
    yield "grsn_huge_count", qmat(grmt(), grsn([0], n=0x40000001))
    yield "grsn_wrapping_offset", qmat(grmt(), grsn([0], offsets=[0xFFFFFFF0, 0, 0, 0, 0]))
    yield "grsn_short", qmat(grmt(), chunk("GRSN", struct.pack("<3I", 1, 20, 20)))
    yield "no_layers", qmat(grmt(), grsn([]))
    yield "many_layers", qmat(grmt(textures=33), grsn([3] * 33))
    yield "masks", qmat(grmt(textures=2, masks=(0x2, 0x1, 0x3, 0x0)), grsn([0, 3], indices=[0, 1]))
    yield "layers_0_3_13", qmat(grmt(textures=3), grsn([0, 3, 12], stage_flags=[0, 0, 0]))
    yield "generated", qmat(grmt(), grsn([0], tex_arrays=[-7]))
    yield "unknown_op", qmat(grmt(sort_code=40), grsn([99]))
    yield "stacked", qmat(grmt(textures=4, transforms=1),
                          grsn([0, 3, 3, 12], tex_arrays=[0, 1, -1, 0], transforms=[-1, 0, -1, -1],
                               stage_flags=[0x1 | 0x10, 0x400, 0x20000, 0x200000 | 0x10], indices=[0, 1, 2, 3]))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "Qmat")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name + ".qmat"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

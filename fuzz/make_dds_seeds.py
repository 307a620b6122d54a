#!/usr/bin/env python3
"""Writes the seed corpora of the DDS reader (fuzz/corpus/Dds) and of the
whole image reader list (fuzz/corpus/ImgRead): DDS headers assembled here
with struct from the published layout (block and mask formats, a bump map,
a chain, header size 120, a cube and a volume, a truncated chain and an
absurd mip count), the ImageMagick files of the image tests, and compact
texture files."""
import os
import shutil
import struct

root = os.path.dirname(os.path.abspath(__file__))
dds_out = os.path.join(root, "corpus", "Dds")
all_out = os.path.join(root, "corpus", "ImgRead")
for d in (dds_out, all_out):
    os.makedirs(d, exist_ok=True)


def dds(w, h, pf_flags, fourcc=b"\0\0\0\0", bits=0, masks=(0, 0, 0, 0), mips=0, caps2=0, header=124, data=b""):
    flags = 0x1007 | (0x20000 if mips else 0)
    head = bytearray(4 + max(header, 124))
    head[0:4] = b"DDS "
    struct.pack_into("<IIIII", head, 4, header, flags, h, w, 0)
    struct.pack_into("<I", head, 28, mips)
    struct.pack_into("<II4sI4I", head, 76, 32, pf_flags, fourcc, bits, *masks)
    struct.pack_into("<II", head, 108, 0x1000, caps2)
    return bytes(head[:4 + header]) + data


def pattern(n):
    return bytes((i * 37 + 11) & 255 for i in range(n))


seeds = {
    "dxt1-8x8-chain": dds(8, 8, 4, b"DXT1", mips=4, data=pattern(32 + 8 + 8 + 8)),
    "dxt5-4x4": dds(4, 4, 4, b"DXT5", data=pattern(16)),
    "dxta-8x4": dds(8, 4, 4, b"DXTA", data=pattern(16)),
    "argb-4x2": dds(4, 2, 0x41, bits=32, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000), data=pattern(32)),
    "rgb888-3x3": dds(3, 3, 0x40, bits=24, masks=(0xFF0000, 0xFF00, 0xFF, 0), data=pattern(27)),
    "l8-5x1": dds(5, 1, 0x20000, bits=8, masks=(0xFF, 0, 0, 0), data=pattern(5)),
    "a8-2x2": dds(2, 2, 0x2, bits=8, masks=(0, 0, 0, 0xFF), data=pattern(4)),
    "vu88-2x2": dds(2, 2, 0x80000, bits=16, masks=(0xFF, 0xFF00, 0, 0), data=pattern(8)),
    "header120": dds(4, 4, 4, b"DXT1", header=120, data=pattern(8)),
    "cube-4x4": dds(4, 4, 4, b"DXT1", mips=3, caps2=0x200 | 0xFC00, data=pattern(6 * 24)),
    "cube-short": dds(4, 4, 4, b"DXT1", mips=3, caps2=0x200 | 0xFC00, data=pattern(5 * 24 + 8)),
    "volume": dds(4, 4, 4, b"DXT3", caps2=0x200000, data=pattern(16)),
    "truncated-chain": dds(64, 64, 4, b"DXT5", mips=7, data=pattern(4096 + 1024 + 100)),
    "mips-all-ones": dds(16, 16, 4, b"DXT1", mips=0xFFFFFFFF, data=pattern(200)),
}
for name, data in seeds.items():
    for d in (dds_out, all_out):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)

# ImageMagick's files and compact textures join the reader list's corpus.
ref = os.path.join(root, "..", "tests", "Engine", "Img", "data", "dds")
for name in sorted(os.listdir(ref)):
    if name.endswith(".dds"):
        shutil.copy(os.path.join(ref, name), os.path.join(all_out, "im-" + name))
qtex = os.path.join(root, "corpus", "Qtex")
for name in sorted(os.listdir(qtex)):
    shutil.copy(os.path.join(qtex, name), os.path.join(all_out, "qtex-" + name))

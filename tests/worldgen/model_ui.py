"""Model files with user-interface pictures (test-only): a compact type-5
archive model whose chunks 4003 and 4010 hold two small 32-bit TGA pictures
verbatim, and disk models (the bloated form) whose chunk 4003 carries a
16-byte head {u32 1, u32 any, u32 1, u32 offset} before its picture, with
the damaged variants of that chunk. The pictures' pixels (bytes blue, green,
red, alpha, rows from the top) go to models/ui_pictures.txt, a line a
picture: its name, width, height and bytes."""
import os
import random

from model import riff, u8, u16, u32


def tga32(width, height, pixels):
    """An uncompressed 32-bit TGA image, rows from the top (descriptor 0x28:
    8 alpha bits, top-left origin)."""
    head = u8(0) + u8(0) + u8(2) + bytes(5) + u16(0) + u16(0) + u16(width) + u16(height) + u8(32) + u8(0x28)
    return head + bytes(pixels)


def picture(seed, width, height):
    rng = random.Random(seed)
    return [rng.randrange(256) for _ in range(width * height * 4)]


def head(first=1, third=1, offset=16):
    return u32(first) + u32(0x5EED) + u32(third) + u32(offset)


def write(out_dir):
    models = os.path.join(out_dir, "models")
    os.makedirs(models, exist_ok=True)
    icon, mask = picture(1, 8, 4), picture(2, 4, 4)
    icon_tga, mask_tga = tga32(8, 4, icon), tga32(4, 4, mask)
    with open(os.path.join(models, "ui_pictures.txt"), "w") as f:
        for name, w, h, px in (("icon", 8, 4, icon), ("mask", 4, 4, mask)):
            f.write("%s %d %d %s\n" % (name, w, h, " ".join(map(str, px))))

    def put(name, data):
        with open(os.path.join(models, name), "wb") as f:
            f.write(data)

    # The archive form: the pictures alone, verbatim as the compact file
    # carries them (the unpacking reads nothing else).
    put("ui_archive.compact", riff(5, [(4003, icon_tga), (4010, mask_tga)]))
    put("ui_archive_one.compact", riff(5, [(4003, icon_tga)]))

    # Disk models: name -> chunk 4003 (None: no such chunk), container type.
    gap = b"\xAB" * 8
    disk = {
        "ui_disk": (head() + icon_tga, 5),
        "ui_disk_type2": (head() + icon_tga, 2),
        "ui_disk_gap": (head(offset=24) + gap + icon_tga, 5),
        "ui_disk_type3": (head() + icon_tga, 3),
        "ui_disk_none": (None, 5),
        "ui_disk_short": (head()[:15], 5),
        "ui_disk_first": (head(first=2) + icon_tga, 5),
        "ui_disk_third": (head(third=0) + icon_tga, 5),
        "ui_disk_low": (head(offset=15) + icon_tga, 5),
        "ui_disk_past": (head(offset=17 + len(icon_tga)) + icon_tga, 5),
        "ui_disk_garbage": (head() + b"\x11" * 40, 5),
        "ui_disk_empty_picture": (head(), 5),
        "ui_disk_odd": (head() + tga32(3, 4, picture(3, 3, 4)), 5),
    }
    for name, (chunk, rtype) in disk.items():
        chunks = [(4000, b"\0" * 8)]
        if chunk is not None:
            chunks.append((4003, chunk))
        put(name + ".mdl", riff(rtype, chunks))

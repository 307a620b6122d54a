#!/usr/bin/python3
"""Our TGA, BMP, PCX, DCX, PSD and JPEG files read back by tools nobody here
wrote: Pillow, ImageMagick and (TGA, BMP, PSD, JPEG) stb_image decode every
sample of vd_imgfile_samples, which must equal the picture written, exactly
(colour is not compared where alpha is 0). JPEG is lossy: its decodings
must come within a PSNR of 35 dB of the picture, and the figures are
printed.

Tool quirks taken into account: ImageMagick 6.9.11 reads bottom-up TGA
files upside down (its own as well as ours; Pillow and stb_image follow the
origin bit), so its TGA result is flipped back; ImageMagick and stb_image
read a layerless PSD's fourth channel differently: ImageMagick as an extra
channel that is not alpha (it returns our colour, opaque), stb_image as
alpha over colour matted against white, which it un-mattes; so for the ARGB
PSD file ImageMagick is held to the colour and stb_image to the alpha
(Pillow to all four); stb_image refuses BMP data offsets that are
not right after the headers (ours are padded to a multiple of 4, 56 and
68, as the layout says), RLE8 and grey PSD files, so it is not asked for
those.
Usage: imgfile_extref.py <vd_imgfile_samples> [<vd_stb_read>]
Exits 77 (skipped) when no tool is installed."""
import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    Image = None
magick = shutil.which("convert-im6.q16")
stb = sys.argv[2] if len(sys.argv) > 2 and os.path.exists(sys.argv[2]) else None
if Image is None and magick is None and stb is None:
    print("skipped: no Pillow, ImageMagick or stb_image")
    sys.exit(77)

SAMPLES = ["tga_argb", "tga_runs", "tga_rgb", "tga_l8", "tga_p8", "bmp_rgb", "bmp_xrgb", "bmp_p8",
           "rle_p8", "pcx_rgb", "pcx_l8", "pcx_p8", "dcx_rgb", "psd_argb", "psd_rgb", "psd_l8", "jpg_xrgb"]
EXT = {"tga": "tga", "bmp": "bmp", "rle": "bmp", "pcx": "pcx", "dcx": "dcx", "psd": "psd", "jpg": "jpg"}
DCX_PAGES = 3


def pillow(path, page):
    with Image.open(path) as image:
        if page:
            image.seek(page)
        return image.convert("RGBA").tobytes()


def imagemagick(path, page):
    flip = ["-flip"] if path.endswith(".tga") else []
    return subprocess.run([magick, "%s[%d]" % (path, page)] + flip + ["-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


def stb_image(path, page):
    out = path + ".stb"
    subprocess.run([stb, path, out], check=True, capture_output=True)
    return open(out, "rb").read()


def psnr(a, b):
    err = sum((a[i + c] - b[i + c]) ** 2 for i in range(0, len(a), 4) for c in range(3))
    return 99.0 if err == 0 else 10 * math.log10(255 * 255 * 3 * (len(a) // 4) / err)


faults = checked = 0
with tempfile.TemporaryDirectory() as folder:
    subprocess.run([sys.argv[1], folder], check=True)
    for name in SAMPLES:
        kind = name.split("_")[0]
        path = os.path.join(folder, "%s.%s" % (name, EXT[kind]))
        readers = []
        if Image is not None:
            readers.append(("Pillow", pillow))
        if magick is not None:
            readers.append(("ImageMagick", imagemagick))
        if stb is not None and kind in ("tga", "psd", "jpg") and name != "psd_l8" or name == "bmp_p8":
            readers.append(("stb_image", stb_image))
        pages = DCX_PAGES if kind == "dcx" else 1
        for page in range(pages):
            ours = open(os.path.join(folder, name + (".L%d" % page if pages > 1 else "") + ".rgba"), "rb").read()
            for tool, read in readers:
                try:
                    theirs = read(path, page)
                except Exception as e:  # a tool that cannot read our file fails the test
                    print("%s: %s cannot read it: %s" % (name, tool, e))
                    faults += 1
                    continue
                checked += 1
                if len(theirs) != len(ours):
                    print("%s page %d: %s gives %d bytes, not %d" % (name, page, tool, len(theirs), len(ours)))
                    faults += 1
                    continue
                if kind == "jpg":
                    p = psnr(ours, theirs)
                    print("%s: %s decodes it at PSNR %.1f dB" % (name, tool, p))
                    faults += p < 35
                    continue
                bad = 0
                for i in range(0, len(ours), 4):
                    channels = [3] if ours[i + 3] == 0 else range(4)
                    if name == "psd_argb" and tool == "ImageMagick":
                        channels = range(3)
                    elif name == "psd_argb" and tool == "stb_image":
                        channels = [3]
                    bad += any(ours[i + c] != theirs[i + c] for c in channels)
                if bad:
                    print("%s page %d: %s differs in %d pixels" % (name, page, tool, bad))
                    faults += 1
print("%d checked, %d failed" % (checked, faults))
sys.exit(1 if faults else 0)

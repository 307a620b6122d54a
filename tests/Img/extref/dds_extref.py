#!/usr/bin/python3
"""Our DDS files read back by tools nobody here wrote: Pillow and
ImageMagick decode level 0 of every sample of vd_dds_samples, which must
equal our own decoding (exactly for 8-bit channels, within 1 per channel
for DXT and within 2 for RGB 565, whose widening to 8 bits each tool rounds
its own way; colour is not compared where alpha is 0, and formats without
alpha compare their colour channels only). Pillow 9.4 reads no 16-bit RGB
files, so RGB 565 goes to ImageMagick alone.
Usage: dds_extref.py <vd_dds_samples program>
Exits 77 (skipped) when neither Pillow nor ImageMagick is installed."""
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
if Image is None and magick is None:
    print("skipped: neither Pillow nor ImageMagick")
    sys.exit(77)

SIZES = {"argb8888_16x8": (16, 8), "rgb565_8x8": (8, 8), "rgb888_12x4": (12, 4),
         "dxt1_16x16": (16, 16), "dxt3_8x8": (8, 8), "dxt5_16x8": (16, 8)}

faults = 0
checked = 0
with tempfile.TemporaryDirectory() as folder:
    subprocess.run([sys.argv[1], folder], check=True)
    for name, (w, h) in SIZES.items():
        ours = open(os.path.join(folder, name + ".rgba"), "rb").read()
        path = os.path.join(folder, name + ".dds")
        readers = []
        if Image is not None and not name.startswith("rgb565"):
            readers.append(("Pillow", lambda p: Image.open(p).convert("RGBA").tobytes()))
        if magick is not None:
            readers.append(("ImageMagick", lambda p: subprocess.run(
                [magick, p, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout))
        for tool, read in readers:
            try:
                theirs = read(path)
            except Exception as e:  # a tool that cannot read our file fails the test
                print("%s: %s cannot read it: %s" % (name, tool, e))
                faults += 1
                continue
            if len(theirs) != len(ours):
                print("%s: %s gives %d bytes, not %d" % (name, tool, len(theirs), len(ours)))
                faults += 1
                continue
            tolerance = 1 if name.startswith("dxt") else 2 if name.startswith("rgb565") else 0
            has_alpha = not name.startswith(("rgb565", "rgb888"))
            bad = 0
            for i in range(0, len(ours), 4):
                channels = range(4) if has_alpha else range(3)
                if has_alpha and ours[i + 3] == 0:
                    channels = [3]
                bad += any(abs(ours[i + c] - theirs[i + c]) > tolerance for c in channels)
            if bad:
                print("%s: %s differs in %d pixels" % (name, tool, bad))
                faults += 1
            checked += 1
print("%d passed, %d failed" % (checked - faults if checked >= faults else 0, faults))
sys.exit(1 if faults else 0)

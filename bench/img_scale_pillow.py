#!/usr/bin/python3
"""Times Pillow's bicubic resize on the scalings of vd_bench_img_files
(output MPix/s), for the same run on the same machine. Needs Debian's
python3-pil (run with the system python)."""
import time
from PIL import Image

cases = [("bicubic_512_to_1920x1080", (512, 512), (1920, 1080)),
         ("bicubic_2048_to_600", (2048, 2048), (600, 600)),
         ("bicubic_2048_to_1024", (2048, 2048), (1024, 1024))]
for name, src, dst in cases:
    img = Image.frombytes("RGBA", src, bytes((i * 131 + (i >> 12)) & 255 for i in range(src[0] * src[1] * 4)))
    img.resize(dst, Image.BICUBIC)  # warm up
    runs, start = 0, time.perf_counter()
    while time.perf_counter() - start < 1.0:
        img.resize(dst, Image.BICUBIC)
        runs += 1
    seconds = (time.perf_counter() - start) / runs
    print("Pillow %-28s %8.2f ms %8.1f MPix/s" % (name, seconds * 1e3, dst[0] * dst[1] / seconds / 1e6))

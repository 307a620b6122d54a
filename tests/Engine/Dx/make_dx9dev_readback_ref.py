#!/usr/bin/python3
"""Prints the pixel words that Dx9DevScene.ReadBackHandsTheCoreTheDisplaysPixels
expects of four cleared colours: an X8R8G8B8 display keeps the colour with
its unused byte as ones; an R5G6B5 display keeps the top 5, 6 and 5 bits of
the clear colour's red, green and blue bytes."""

COLOURS = (0xFF123456, 0x80FF8001, 0xFF0F1F2F, 0x00FEFDFC)


for c in COLOURS:
    r, g, b = (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF
    x8 = 0xFF000000 | (r << 16) | (g << 8) | b
    w565 = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
    print(f"{{0x{c:08X}u, 0x{x8:08X}u, 0x{w565:04X}}},")

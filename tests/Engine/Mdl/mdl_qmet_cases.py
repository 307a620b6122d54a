"""Writes the effect file cases of the effect tests into a folder, made by
the world generator's effect file writer (tests/worldgen/qmet.py)."""
import os
import struct
import sys

sys.path.insert(0, sys.argv[1])
import qmet  # noqa: E402


def main(out):
    glow = qmet.glow()
    cases = {
        "glow": glow,
        "twelve": b"QMET" + struct.pack("<II", 1, 4),
        "size_equal": qmet.qmet([{"key": 2}], size_word=None)[:0],
        "version2": qmet.qmet([{"key": 2, "stages": [(1, 2, 0, 0, 0)]}], version=2),
        "slot_low": qmet.qmet([{"key": 2, "stages": [(1, 2, 0, 0, -4)]}]),
        "slot_lowest": qmet.qmet([{"key": 2, "stages": [(1, 2, 0, 0, -3)]}]),
        "sources": qmet.qmet([{"key": 4, "stages": [(1, 5, 0, 0, 0)]},
                              {"key": 6, "stages": [(1, 1, 3, 0, 0)]},
                              {"key": 8, "stages": [(1, 2, 0, 0, 0)] * 20}], colours=[0xFFFFFFFF]),
        "descending": qmet.qmet([{"key": 7}, {"key": 3}]),
        "paths": qmet.qmet([{"key": 3, "stages": [(1, 1, 0, 0, 0)]}], textures=["fx/glow.tga"], ids=False),
        "escape": qmet.qmet([{"key": 3, "stages": [(1, 1, 0, 0, 0)]}], textures=["../glow.tga"], ids=False),
    }
    body = qmet.qmet([{"key": 2}])
    cases["size_equal"] = body[:8] + struct.pack("<I", len(body)) + body[12:]
    for name, data in cases.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[2])

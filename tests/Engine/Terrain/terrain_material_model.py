"""Fixtures and models of the terrain's chunk materials.

usage:
  terrain_material_model.py textures DIR
      Writes two compact terrain textures into DIR, each a different flat
      colour in each 128 x 128 quadrant, so that a cell showing the wrong
      quadrant, variant or turn shows the wrong colour: "ground.dds",
      opaque, and "cover.dds", laid over the ground by the corner patterns
      through its alpha, opaque in three quadrants and empty in one.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "worldgen"))
from terrain_texture import compact_texture, solid_block  # noqa: E402


def textures(out_dir):
    def quadrant(bx, by):
        return (bx // 32) + 2 * (by // 32)

    def ground(bx, by):
        return solid_block((0x7BEF, 0x03E0, 0x001F, 0x7800)[quadrant(bx, by)])

    def cover(bx, by):
        q = quadrant(bx, by)
        # Two layers of one quadrant overlaid in a cell (the pairs of the
        # cell table, a quadrant and its turned copy) combine their alphas
        # differently in the atlas (one over the other) and in the cell
        # image (the larger one), so the cover is opaque or empty.
        return solid_block((0xFFE0, 0x07FF, 0xF81F, 0xFFFF)[q], (15, 15, 0, 15)[q])

    for name, block_at in (("ground.dds", ground), ("cover.dds", cover)):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(compact_texture(block_at))
    print("ok")


def main():
    if sys.argv[1] == "textures":
        textures(sys.argv[2])
        return 0
    print("unknown command %s" % sys.argv[1])
    return 2


if __name__ == "__main__":
    sys.exit(main())

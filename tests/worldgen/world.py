"""The synthetic world: archive file ids 900000..900099, a block no game data
uses. Written as one file per id, named by its decimal id, holding the form
the file servers deliver."""
import os

import composite
import model_compact
import qmet
import worldgen as wg

WORLD_FIRST_ID = 900000
WORLD_LAST_ID = 900099
WORLD_MAP_ID = 900001
WORLD_CUBE_ID = 900010
WORLD_STRIP_ID = 900011
WORLD_TEXTURE_IDS = (900030, 900031)


def world_map():
    """Map 900001: Header, map settings, mission, collision, locations, cube
    map and terrain; no path or path-engine chunk (their rows make empty
    path objects)."""
    chunks = [wg.header_chunk()]
    for t, params in WORLD_CHUNKS:
        if t in wg.WRITERS:
            chunks.append(wg.make(t, **params))
    return chunks


# (type, writer parameters) of the world map's chunks after the header; the
# chunk modules' writers take these.
WORLD_CHUNKS = [
    (wg.PARAMS, {"rect": (-3072.0, -3072.0, 3072.0, 3072.0), "level": 3}),
    (wg.MISSION, {"view_pos": (0.0, -600.0, -250.0), "view_dir": (0.0, 1.0, 0.41666666)}),
    (wg.COLLISION, {"world": True}),
    (wg.LOCATIONS, {"world": True}),
    (wg.CUBEMAP, {"world": True}),
    (wg.TERRAIN, {"width": 64, "height": 64, "seed": 900001}),
]


def write_world(out_dir):
    chunks = world_map()
    wg.write(out_dir, str(WORLD_MAP_ID), wg.compact_map(chunks))
    wg.write(out_dir, str(WORLD_MAP_ID) + ".bloated", wg.full_map(chunks))
    # A textured cube and a two-bone skinned strip, compact as the file
    # servers deliver them, with their textures.
    model_compact.world_models(out_dir, WORLD_CUBE_ID, WORLD_STRIP_ID, WORLD_TEXTURE_IDS)
    # The model effect file at its archive id: a glow and a texture effect
    # over the world's first texture.
    wg.write(out_dir, str(qmet.EFFECT_FILE_ID), qmet.glow(WORLD_TEXTURE_IDS[0]))
    # The composite data file at its archive id, and the data tests' cases.
    composite.write(out_dir)

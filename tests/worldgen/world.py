"""The synthetic world: archive file ids 900000..900099, a block no game data
uses. Written as one file per id, named by its decimal id, holding the form
the file servers deliver.

Map 900001 holds the world's props, an environment and a zone on a
generated terrain, flat where the start view looks and hilly at its
northern edge;
map 900002 holds a generated terrain alone. The file "dependencies" lists, a line each, an id and
the ids it needs ("900001 900010 900011 900012": a map and its models), for
the peer's dependency table. models/world_props.json describes the props of
map 900001 as the expansion places them."""
import json
import os

import chunks_path  # noqa: F401  (registers the Path chunk)
import chunks_shore_sound
import clusters
import chunks_water  # noqa: F401  (registers the Water chunk)
import composite
import forms
import gear
import model_compact
import model_ui
import props
import qmet
import skins
import walk_sound
import worldgen as wg

WORLD_FIRST_ID = 900000
WORLD_LAST_ID = 900099
WORLD_MAP_ID = 900001
WORLD_TERRAIN_MAP_ID = 900002
WORLD_CUBE_ID = 900010
WORLD_STRIP_ID = 900011
WORLD_PICTURE_ID = 900012
WORLD_TEXTURE_IDS = (900030, 900031)
WORLD_SKY_ID = 900032
WORLD_SUN_ID = 900033
WORLD_GROUND_ID = 900034
# The zone's ground cover: the compact tuft cluster model and its texture.
WORLD_TUFT_ID = 900013
WORLD_TUFT_TEXTURE_ID = 900035
# The walk's sounds: a 660 Hz loop, a 440 Hz track and the script that plays
# the loop at the walker (walk_sound.py).
WORLD_WALK_LOOP_ID = 900036
WORLD_WALK_TRACK_ID = 900037
WORLD_WALK_SCRIPT_ID = 900038
# The items' icons of the windows game: one solid colour each (RGB), so a
# checker finds each in the picture of its cell. (900040 on is the
# composite data's parts.)
WORLD_ICON_IDS = (900020, 900021, 900022, 900023)
WORLD_ICON_RGB = ((200, 40, 40), (40, 170, 60), (50, 80, 210), (220, 190, 40))
# The one-handed weapon the world's game gives a player, and its texture.
WORLD_WEAPON_ID = 900014
WORLD_WEAPON_TEXTURE_ID = 900015
# The world map's environment: fog from 2,000 to 9,000 units in one colour,
# a region near the props with another, a sky of one colour and a sun; its
# lights stay dim enough that the ground does not reach white (the
# additive props must show over it).
WORLD_FOG = (96, 80, 64)             # blue, green, red
WORLD_FOG_START, WORLD_FOG_END = 2000, 9000
WORLD_REGION_FOG = (40, 120, 40)
WORLD_SKY_BGR = (231, 162, 99)      # exact in RGB 565, which some sky forms use
WORLD_LIGHTING = ((255, 255, 255), 64, (255, 255, 255), 96)
WORLD_SUN_ANGLE = 40                # x 2 pi / 256

# The models of map 900001 in the order of the Props chunk's dependency
# list, with their extent records (the pathing radius is the first record's).
WORLD_MODELS = [
    (WORLD_CUBE_ID, model_compact.WORLD_CUBE_EXTENTS),
    (WORLD_STRIP_ID, [(0, 8.0, 80.0, 0.0)]),
    (WORLD_PICTURE_ID, [(0, 24.0, 48.0, -24.0)]),
]
CUBE, STRIP, PICTURE = range(3)

# The props: in a row across the start view's sight 600 units north of the
# camera, standing on the terrain's flat ground (altitude 100: z = -100),
# the type-5 cube behind them and 16 units above the ground.
# Angle code 32 is an eighth of a turn; scale code 128 is about 1.004 and
# 192 about 1.502.
GROUND_Z = -100.0
WORLD_PROPS = [
    props.Prop(CUBE, (-100.0, 0.0, GROUND_Z - 16.0), scale=128),
    props.Prop(CUBE, (10.0, 0.0, GROUND_Z - 24.0), angles=(0, 0, 32), scale=192),
    props.Prop(CUBE, (120.0, 0.0, GROUND_Z - 16.0), scale=128),
    props.Prop(CUBE, (215.0, 0.0, GROUND_Z - 16.0), scale=128, flags=0x20),
    props.Prop(STRIP, (-200.0, 0.0, GROUND_Z), scale=128),
    props.Prop(PICTURE, (0.0, 250.0, GROUND_Z - 40.0), angles=(0, 0, 16), scale=128),
]
WORLD_PROP_IDS = [(7, 2)]  # the third prop answers to id 7
# The ground seed of the pathing data: below the start view.
WORLD_PATH_SEED = (0.0, -600.0)


def world_props_chunk():
    names = [wg.pseudo_name(i) for i, _ in WORLD_MODELS]
    shapes = {wg.pseudo_name(i): ((), extents) for i, extents in WORLD_MODELS}
    return props.props_chunk(WORLD_PROPS, ids=WORLD_PROP_IDS, deps=names, shapes=shapes)


# The world map's terrain: 64 x 64 samples over the map's rectangle (two
# chunks a side), one solid terrain texture of a dark colour (so the
# additive props show over it), lit by a low sun, no shadows. The ground is
# flat at the props' altitude but for a basin north of the props that dips
# to altitude 30 (the water's level is 80: its pool shows there, nearer than
# the fog's start) and for the northern rows (y above 2,300), where hills
# rise to the horizon. Colours are RGB 565 words.
WORLD_GROUND_565 = 6 << 11 | 16 << 5 | 3
WORLD_GROUND_SHADOW_565 = 2 << 11 | 4 << 5 | 4
WORLD_GROUND_SUN_CODE = 60
WORLD_HILL_ROWS = 8
WORLD_BASIN = (0.0, 1100.0, 640.0, 420.0, 70.0)  # centre x, y, radii x, y, depth below the flat ground


def world_terrain_height(x, y):
    """The ground's z the generator aims at for world point (x, y) (before the
    height coder's blocks round it)."""
    import numpy as np
    bx, by, rx, ry, depth = WORLD_BASIN
    bump = max(0.0, 1.0 - ((x - bx) / rx) ** 2 - ((y - by) / ry) ** 2)
    row = (3072.0 - y) / 96.0
    hill = 0.0
    if row < WORLD_HILL_ROWS:
        hill = 150.0 * (1 + np.sin((x + 3072.0) / 96.0 / 3.0)) * (WORLD_HILL_ROWS - row) / WORLD_HILL_ROWS
    return GROUND_Z + depth * bump - hill


def world_terrain_shape():
    import chunks_terrain
    import terrain_codec
    import numpy as np
    shape = chunks_terrain.TerrainShape(width=64, height=64, seed=900001, textures=1, shadows=False, detail=False,
                                        angle_code=WORLD_GROUND_SUN_CODE,
                                        shadow_colour=WORLD_GROUND_SHADOW_565)
    heights = np.full((64, 64), int(GROUND_Z), dtype=np.int64)
    for by in range(16):
        for bx in range(16):
            block = [world_terrain_height(-3072.0 + 96.0 * (4 * bx + i), 3072.0 - 96.0 * (4 * by + j))
                     for j in range(4) for i in range(4)]
            if any(h != GROUND_Z for h in block):
                heights[4 * by:4 * by + 4, 4 * bx:4 * bx + 4] = np.array(
                    terrain_codec.block_heights(terrain_codec.block_coefficients(
                        terrain_codec.representable_block(block)))).reshape(4, 4)
    shape.heights = heights
    return shape


def world_terrain_chunk():
    import chunks_terrain
    chunk = chunks_terrain.terrain_chunk(world_terrain_shape())
    chunk.deps = [wg.pseudo_name(WORLD_GROUND_ID)]
    return chunk


def world_ground_texture():
    """The terrain texture: 256 x 256 DXT3 of one opaque colour."""
    import terrain_texture
    return terrain_texture.compact_texture(lambda bx, by: terrain_texture.solid_block(WORLD_GROUND_565))


def world_environment_chunk():
    import environment
    return environment.map_environment(fog_colour=WORLD_FOG, fog_start=WORLD_FOG_START,
                                       fog_end=WORLD_FOG_END,
                                       sky_texture=wg.pseudo_name(WORLD_SKY_ID),
                                       sun_texture=wg.pseudo_name(WORLD_SUN_ID), sun_size=32,
                                       sun_angle=WORLD_SUN_ANGLE,
                                       regions=[(700.0, 0.0, 100.0, 400.0, WORLD_REGION_FOG)],
                                       lighting=WORLD_LIGHTING,
                                       water_values=WORLD_WATER_VALUES, water_colour=WORLD_WATER_COLOUR,
                                       surface_colour=WORLD_SURFACE_COLOUR, water_flags=WORLD_WATER_FLAGS)


# The zone: a square on the flat ground behind the props and before the
# basin's rim, in the start view's sight (the inside on the positive side:
# clockwise seen with y up), at height 0 (q 32768; the flat ground's
# samples at z = -100 lie below it, as the placement's height check asks).
# One definition grows the tuft as ground cover (level 0: size below 9.6)
# and the cube as a level-1 population (size 16, keeping 24 units around it
# free of tufts); both draw their candidates from the generator (noise 0).
WORLD_ZONE_VERTICES = [(-360.0, 330.0), (-360.0, 570.0), (360.0, 570.0), (360.0, 330.0)]
WORLD_ZONE_SEED = 23
WORLD_ZONE_Q = 32768
WORLD_ZONE_TUFT = dict(size=6.0, density=0.5, noise=0)
WORLD_ZONE_CUBE = dict(size=16.0, clearance=24.0, density=0.9, noise=0)


def world_zone_parts():
    """(definitions, zones, ground-cover textures) of the world map's Zones
    chunk; the tuft's texture is 64 x 64 (size code 6)."""
    import zones
    tuft = zones.Entry(models=[(1.0, 0, wg.pseudo_name(WORLD_TUFT_ID))], **WORLD_ZONE_TUFT)
    cube = zones.Entry(models=[(1.0, 0, wg.pseudo_name(WORLD_CUBE_ID))], **WORLD_ZONE_CUBE)
    defs = [zones.Definition(1, [tuft, cube], name="meadow")]
    zs = [zones.Zone(1, WORLD_ZONE_VERTICES, seed=WORLD_ZONE_SEED, q=WORLD_ZONE_Q)]
    return defs, zs, [(0, 6)]


def world_zones_chunk():
    import zones
    defs, zs, textures = world_zone_parts()
    return zones.zones_chunk(defs, zs, textures, rect=WORLD_CHUNKS[0][1]["rect"])


def world_map():
    """Map 900001: Header, map settings, mission, collision, locations, cube
    map, the terrain, the environment, the props, the zone and the pathing
    data's compact form (its ground seed where the start view stands); no
    path-engine chunk (its row makes an empty object)."""
    chunks = [wg.header_chunk()]
    for t, params in WORLD_CHUNKS:
        if t in wg.WRITERS:
            chunks.append(wg.make(t, **params))
    chunks.append(world_terrain_chunk())
    chunks.append(world_environment_chunk())
    chunks.append(world_props_chunk())
    chunks.append(world_zones_chunk())
    chunks += [wg.make(t, **params) for t, params in WORLD_WATER_CHUNKS]
    chunks.append(wg.make(wg.PATH, seeds=(WORLD_PATH_SEED,)))
    return chunks


def terrain_map():
    """Map 900002: the chunks of map 900001 but the props, and a generated
    terrain."""
    chunks = [wg.header_chunk()]
    for t, params in WORLD_CHUNKS + [(wg.TERRAIN, {"width": 64, "height": 64, "seed": 900001})]:
        if t in wg.WRITERS:
            chunks.append(wg.make(t, **params))
    return chunks


# (type, writer parameters) of the world maps' chunks after the header; the
# chunk modules' writers take these.
# The start view looks north from 600 units south of the props and 250
# above the ground, 5 degrees below the horizontal: the props stand in the
# lower half of the picture, the sky above the horizon fills its top third.
WORLD_CHUNKS = [
    (wg.PARAMS, {"rect": (-3072.0, -3072.0, 3072.0, 3072.0), "level": 3}),
    (wg.MISSION, {"view_pos": (0.0, -600.0, -250.0), "view_dir": (0.0, 1.0, 0.0875)}),
    (wg.COLLISION, {"world": True}),
    (wg.LOCATIONS, {"world": True}),
    (wg.CUBEMAP, {"world": True}),
]


# The world map's water: technique 1 (fresnel 0, second detail scale 0) at
# altitude 80, 20 units below the props' base, bobbing by at most 3 units;
# the water colour half opaque, so the reflection target (the mirrored sky
# and hills) shows through it by half, and the surface colour's alpha lays
# the black pattern over both. The Water chunk asks for low reflection
# quality (a target of a quarter of high's texels: the sanitised software
# device draws the mirrored terrain and sky each frame) and its 32 frame
# names name no file (grey frames); the shore's five-point chain runs behind
# the start view; the sound source is the generator's.
WORLD_WATER_VALUES = (80.0, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.5)
WORLD_WATER_COLOUR = (208, 176, 128, 128)    # blue, green, red, alpha
# The reflection mirrors the terrain (and the sky) alone: the props stand
# south of the water, out of its mirror, and a prop updated for the mirrored
# view first draws differently in the frame (see docs/water.md).
WORLD_WATER_FLAGS = 4
WORLD_SURFACE_COLOUR = (128, 128, 128, 96)
WORLD_SHORE_CHAIN = dict(chunks_shore_sound.DEFAULT_CHAIN,
                         points=[(x, y - 2400.0) for x, y in chunks_shore_sound.DEFAULT_CHAIN["points"]])
WORLD_WATER_CHUNKS = [
    (wg.WATER, {"high": False}),
    (wg.SHORE, {"chains": (WORLD_SHORE_CHAIN,)}),
    (wg.SOUND, {}),
]


def describe_props(path):
    """The props as the expansion places them: model id, position, up,
    forward, scale, flags and id, for the checks of pictures of the map."""
    records, _ = props.expand(WORLD_PROPS)
    ids = {ordinal: i for i, ordinal in WORLD_PROP_IDS}
    out = []
    for ordinal, r in enumerate(records):
        out.append({"model": WORLD_MODELS[r["name"]][0], "position": [float(v) for v in r["position"]],
                    "up": [float(v) for v in r["up"]], "forward": [float(v) for v in r["forward"]],
                    "scale": float(r["scale"]), "flags": r["flags"], "id": ids.get(ordinal)})
    with open(path, "w") as f:
        json.dump(out, f, indent=1)


def write_world(out_dir):
    for map_id, chunks in ((WORLD_MAP_ID, world_map()), (WORLD_TERRAIN_MAP_ID, terrain_map())):
        wg.write(out_dir, str(map_id), wg.compact_map(chunks))
        wg.write(out_dir, str(map_id) + ".bloated", wg.full_map(chunks))
    # A textured cube and a two-bone skinned strip, compact as the file
    # servers deliver them, with their textures.
    model_compact.world_models(out_dir, WORLD_CUBE_ID, WORLD_STRIP_ID, WORLD_TEXTURE_IDS)
    # A larger cube in a type-5 file, which also carries two pictures.
    model_compact.world_picture_model(out_dir, WORLD_PICTURE_ID, WORLD_TEXTURE_IDS[1], 24.0,
                                      model_ui.tga32(8, 4, model_ui.picture(12, 8, 4)),
                                      model_ui.tga32(4, 4, model_ui.picture(13, 4, 4)))
    describe_props(os.path.join(out_dir, "models", "world_props.json"))
    # The environment's sky (one colour) and sun (white) as small TGA files.
    wg.write(out_dir, str(WORLD_SKY_ID), model_compact.tga(8, 8, WORLD_SKY_BGR))
    wg.write(out_dir, str(WORLD_SUN_ID), model_compact.tga(8, 8, (255, 255, 255)))
    wg.write(out_dir, str(WORLD_GROUND_ID), world_ground_texture())
    # The items' icons: an item's icon is its model's picture, here a small
    # cube whose picture is one opaque colour, without a dye mask.
    for icon, (r, g, b) in zip(WORLD_ICON_IDS, WORLD_ICON_RGB):
        solid = model_ui.tga32(32, 32, [b, g, r, 255] * (32 * 32))
        model_compact.world_picture_model(out_dir, icon, WORLD_TEXTURE_IDS[1], 8.0, solid, None)
    clusters.world_tuft(out_dir, WORLD_TUFT_ID, WORLD_TUFT_TEXTURE_ID)
    # The model effect file at its archive id: a glow and a texture effect
    # over the world's first texture.
    wg.write(out_dir, str(qmet.EFFECT_FILE_ID), qmet.glow(WORLD_TEXTURE_IDS[0]))
    # The composite data file at its archive id, and the data tests' cases.
    composite.write(out_dir)
    # The weapon and the status bar's texture; both come with the map, so a
    # weapon given in the game links at once and the first bar drawn reads
    # its art.
    gear.write(out_dir, WORLD_WEAPON_ID, WORLD_WEAPON_TEXTURE_ID)
    walk_sound.write(out_dir, wg.write, WORLD_WALK_LOOP_ID, WORLD_WALK_TRACK_ID, WORLD_WALK_SCRIPT_ID, wg.pseudo_name)
    # The front end's files at their product ids, outside the world's block:
    # the form file and the skins' stand-in art. The peer serves the ids
    # "product_ids" lists.
    product_ids = forms.write(out_dir, wg.write) + skins.write(out_dir, wg.write)
    with open(os.path.join(out_dir, "product_ids"), "w") as f:
        f.write("".join("%d\n" % i for i in product_ids))
    with open(os.path.join(out_dir, "dependencies"), "w") as f:
        f.write("%d %s %d %d %d %d %d %d\n" % (WORLD_MAP_ID, " ".join(str(i) for i, _ in WORLD_MODELS), WORLD_SKY_ID,
                                               WORLD_SUN_ID, WORLD_GROUND_ID, WORLD_TUFT_ID, WORLD_WEAPON_ID,
                                               gear.BAR_TEXTURE_ID))
        f.write("%d %d\n" % (WORLD_CUBE_ID, WORLD_TEXTURE_IDS[0]))
        f.write("%d %d\n" % (WORLD_STRIP_ID, WORLD_TEXTURE_IDS[1]))
        for icon in WORLD_ICON_IDS:
            f.write("%d %d\n" % (icon, WORLD_TEXTURE_IDS[1]))
        f.write("%d %d\n" % (WORLD_PICTURE_ID, WORLD_TEXTURE_IDS[1]))
        f.write("%d %d\n" % (WORLD_TUFT_ID, WORLD_TUFT_TEXTURE_ID))
        f.write("%d %d\n" % (WORLD_WEAPON_ID, WORLD_WEAPON_TEXTURE_ID))
        f.write("%d %d\n" % (WORLD_WALK_SCRIPT_ID, WORLD_WALK_LOOP_ID))


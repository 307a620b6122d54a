"""What the world's game gives its characters to show: a one-handed weapon
(a long opaque box, compact type 2, with its texture) that the players'
skeleton holds at its weapon link location, and the status bar's texture
(archive file 95099, which the program reads at that id).

The weapon stands up from its link point: x and y within WEAPON_HALF of
its axis, z from 0 to -WEAPON_LENGTH (altitude grows towards -z), so from
any side it shows a face of WEAPON_HALF * 2 by WEAPON_LENGTH, never a
flat quad seen edge-on.

The bar's texture has four rows of 32 pixels in 256 x 128: the two style
rows black, the filled part row BAR_FILL_BGR and the empty part row
BAR_EMPTY_BGR, each one colour. The bar's material adds its texels (a part
row's and a style row's) to the picture behind it: over black style rows
a drawn bar adds the part rows' colours."""
import os

import model_compact as mc
from model import riff

WEAPON_HALF = 4.0
WEAPON_LENGTH = 56.0
WEAPON_BGR = (40, 230, 250)
WEAPON_EXTENTS = [(0, mc.r32(WEAPON_HALF * 1.4143), WEAPON_LENGTH, 0.0)]
WEAPON_HOLD_KIND = 2  # an item type the composite links at its second slot

BAR_TEXTURE_ID = 95099
BAR_WIDTH, BAR_HEIGHT = 256, 128
BAR_ROW = 32
BAR_STYLE_BGR = (0, 0, 0)
BAR_FILL_BGR = (60, 220, 30)
BAR_EMPTY_BGR = (20, 20, 120)


def weapon_geometry():
    """The cube's faces stretched to the weapon's box."""
    h = 1.0
    positions, normals, pairs, indices = mc.cube_geometry(h)
    box = [(x * WEAPON_HALF, y * WEAPON_HALF, (z - h) / (2 * h) * WEAPON_LENGTH) for x, y, z in positions]
    return box, normals, pairs, indices


def weapon_model(out_dir, model_id, texture_id):
    with open(os.path.join(out_dir, str(texture_id)), "wb") as f:
        f.write(mc.tga(4, 4, WEAPON_BGR))
    positions, normals, pairs, indices = weapon_geometry()
    mesh = mc.compact_mesh(0, [mc.compact_geoset(0, indices, positions, normals, pairs, [24], [1], [0])], blend=0)
    skel = mc.compact_skeleton(WEAPON_EXTENTS, [mc.bone_track((0, 0, 0))], [(1, 0, 100000, -1)])
    chunks = [(3000, mesh), (3001, skel), (3003, mc.compact_name_list([mc.file_name(texture_id)]))]
    with open(os.path.join(out_dir, str(model_id)), "wb") as f:
        f.write(riff(2, chunks))


def bar_texture():
    rows = [BAR_STYLE_BGR, BAR_STYLE_BGR, BAR_FILL_BGR, BAR_EMPTY_BGR]
    head = (bytes([0, 0, 2]) + bytes(5) + (0).to_bytes(2, "little") * 2 + BAR_WIDTH.to_bytes(2, "little") +
            BAR_HEIGHT.to_bytes(2, "little") + bytes([24, 0x20]))
    return head + b"".join(bytes(rows[y // BAR_ROW]) * BAR_WIDTH for y in range(BAR_HEIGHT))


def write(out_dir, weapon_id, weapon_texture_id):
    weapon_model(out_dir, weapon_id, weapon_texture_id)
    with open(os.path.join(out_dir, str(BAR_TEXTURE_ID)), "wb") as f:
        f.write(bar_texture())

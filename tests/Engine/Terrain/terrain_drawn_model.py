"""A numpy picture of a terrain with the white solid texture seen straight
down: the terrain's square (its side OFFSET from the target's left and top
to OFFSET from its right and bottom), the clear colour outside it; inside,
white darkened towards the shadow colour by the light: the intensity of the
sample cell's corners interpolated on the cell's two triangles (they meet on
the top-right to bottom-left diagonal), the darkness 255 minus the light.

usage: terrain_drawn_model.py IMAGE INTENSITY W H SAMPLES_X SAMPLES_Y OFFSET CLEAR SHADOW565
           [ALTITUDES SHINY_HEIGHT STRENGTH FACES SKIP_X0 SKIP_X1 SKIP_Y0 PLAIN EYE NORMAL]
With the shiny arguments the ground also reflects an environment cube whose
faces are one colour each (FACES: six 0xRRGGBB words for +x, -x, +y, -y,
+z, -z, comma-separated), added with the weight STRENGTH x (1 - smooth step
of the altitude over twice SHINY_HEIGHT across [0.472, 0.528]), computed at
the corners (ALTITUDES: f32 per corner, like INTENSITY) and interpolated like
the light. The cube is read along the eye ray (from the ground to EYE, world
"x,y,z"; the map's z grows downward) reflected about a normal: NORMAL "flat"
is the up normal (0, 0, -1); "r,g,b,s" is the shiny texel's colour as a
normal (2 c / 255 - 1 each) turned into the world by the rows (s, 0, 0),
(0, s, 0), (0, 0, -1). The face is the reflected ray's largest component;
pixels whose two largest components lie within 5 % are not compared.
Cells of sample column SKIP_X0..SKIP_X1 from sample row SKIP_Y0 down
are not compared (far chunks interpolate the weight over larger triangles).
The reflection is added to PLAIN (W x H ARGB words: the same view drawn
without it) in place of the light model's colour. The weighted pixels
compared must show at least two faces.
Pixel (col, row) is sampled at screen position (col, row), where the
device puts its centre. IMAGE: W x H ARGB words read back; INTENSITY: SAMPLES_Y + 1 rows of
SAMPLES_X + 1 corner bytes. Pixels nearer than 2 pixels to the square's edges are not compared.
Prints "ok N" (N pixels compared) or the first difference.
"""
import sys

import numpy as np


def main():
    image_path, light_path = sys.argv[1], sys.argv[2]
    w, h, sx, sy = (int(a) for a in sys.argv[3:7])
    offset = float(sys.argv[7])
    clear, shadow = int(sys.argv[8]), int(sys.argv[9])
    shiny = len(sys.argv) > 10
    if shiny:
        altitude = np.fromfile(sys.argv[10], dtype="<f4").reshape(sy + 1, sx + 1).astype(np.float64)
        height, strength = float(sys.argv[11]), float(sys.argv[12])
        faces = np.array([[(c >> 16) & 255, (c >> 8) & 255, c & 255] for c in
                          (int(x, 0) for x in sys.argv[13].split(","))], dtype=np.float64)
        skip_x0, skip_x1, skip_y0 = int(sys.argv[14]), int(sys.argv[15]), int(sys.argv[16])
        plain_words = np.fromfile(sys.argv[17], dtype="<u4").reshape(h, w).astype(np.int64)
        plain = np.stack([(plain_words >> 16) & 255, (plain_words >> 8) & 255, plain_words & 255], axis=-1)
        eye = np.array([float(x) for x in sys.argv[18].split(",")])
        if sys.argv[19] == "flat":
            normal = None
        else:
            r, g, b, scale = (float(x) for x in sys.argv[19].split(","))
            normal = np.array([scale * (2 * r / 255 - 1), scale * (2 * g / 255 - 1), -(2 * b / 255 - 1)])
        faces_seen = set()
        s = np.clip((altitude / (2 * height) - 0.472) * 17.857141, 0, 1)
        weight = strength * (1 - s * s * (3 - 2 * s))
    words = np.fromfile(image_path, dtype="<u4").reshape(h, w).astype(np.int64)
    got = np.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255], axis=-1)
    light = np.fromfile(light_path, dtype=np.uint8).reshape(sy + 1, sx + 1).astype(np.float64)

    r5, g6, b5 = shadow >> 11, (shadow >> 5) & 63, shadow & 31
    shade = np.array([(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)], dtype=np.float64)
    white = np.array([255.0, 255.0, 255.0])
    clear_rgb = np.array([(clear >> 16) & 255, (clear >> 8) & 255, clear & 255])

    side_x, side_y = w - 2 * offset, h - 2 * offset
    compared = 0
    for row in range(h):
        for col in range(w):
            # The device samples a pixel at its integer screen coordinates.
            px, py = float(col), float(row)
            dx = min(abs(px - offset), abs(px - (w - offset)))
            dy = min(abs(py - offset), abs(py - (h - offset)))
            inside_x = offset < px < w - offset
            inside_y = offset < py < h - offset
            if inside_x and inside_y:
                if dx < 2 or dy < 2:
                    continue
                u = (px - offset) / side_x * sx
                v = (py - offset) / side_y * sy
                cx, cy = min(int(u), sx - 1), min(int(v), sy - 1)
                fu, fv = u - cx, v - cy
                def on_cell(corners):
                    c00, c10 = corners[cy, cx], corners[cy, cx + 1]
                    c01, c11 = corners[cy + 1, cx], corners[cy + 1, cx + 1]
                    if fu + fv < 1:
                        return c00 + fu * (c10 - c00) + fv * (c01 - c00)
                    return c11 + (1 - fu) * (c01 - c11) + (1 - fv) * (c10 - c11)
                dark = (255.0 - on_cell(light)) / 255.0
                want = white + (shade - white) * dark
                if shiny:
                    if skip_x0 <= cx <= skip_x1 and cy >= skip_y0:
                        continue
                    # The world point under the pixel: x from column 0 at
                    # the left, y from the last sample row at the bottom.
                    world = np.array([u * 96.0, (sy - v) * 96.0, -on_cell(altitude)])
                    e = eye - world
                    if normal is None:
                        ray = np.array([-e[0], -e[1], e[2]])
                    else:
                        ray = 2 * np.dot(normal, e) / np.dot(normal, normal) * normal - e
                    size = np.sort(np.abs(ray))
                    if size[1] >= 0.95 * size[2]:
                        continue
                    axis = int(np.argmax(np.abs(ray)))
                    face = 2 * axis + (0 if ray[axis] >= 0 else 1)
                    wt = on_cell(weight)
                    if wt > 0.1:
                        faces_seen.add(face)
                    want = np.minimum(plain[row, col] + faces[face] * wt, 255.0)
                tolerance = 3
            else:
                if (not inside_x and dx < 2 and (inside_y or dy < 2)) or \
                        (not inside_y and dy < 2 and (inside_x or dx < 2)):
                    continue
                want, tolerance = clear_rgb, 0
            have = got[row, col]
            if np.any(np.abs(have - want) > tolerance):
                print("pixel (%d, %d): %s, numpy %s" % (col, row, list(have), [round(x, 1) for x in want]))
                drawn = np.argwhere(np.any(got != clear_rgb, axis=-1))
                if len(drawn):
                    print("drawn: %d pixels, rows %d..%d, columns %d..%d" % (
                        len(drawn), drawn[:, 0].min(), drawn[:, 0].max(), drawn[:, 1].min(), drawn[:, 1].max()))
                else:
                    print("nothing drawn")
                return 1
            compared += 1
    if shiny and len(faces_seen) < 2:
        print("the reflection shows one face only: %s" % sorted(faces_seen))
        return 1
    print("ok %d" % compared)
    return 0


if __name__ == "__main__":
    sys.exit(main())

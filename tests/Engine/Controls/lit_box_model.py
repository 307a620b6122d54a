"""The colour a model view should show at its centre: the unit box around
the origin seen from the eye towards the target, lit by one directional
light with a diffuse and an ambient part.

Arguments: eye x y z, target x y z, light direction x y z, diffuse bytes
b g r and intensity, ambient bytes b g r and intensity, box colour as
0xRRGGBB. Prints the red, green and blue bytes.
"""
import sys

import numpy as np


def main(argv):
    v = [float(a) for a in argv[:17]]
    eye, target, direction = np.array(v[0:3]), np.array(v[3:6]), np.array(v[6:9])
    diffuse = np.array(v[9:12][::-1]) / 255.0 * v[12]  # bytes b g r -> r g b
    ambient = np.array(v[13:16][::-1]) / 255.0 * v[16]
    box = int(argv[17], 16)
    colour = np.array([(box >> 16) & 255, (box >> 8) & 255, box & 255]) / 255.0

    # The ray through the centre of the view meets the box on one face.
    ray = target - eye
    ray /= np.linalg.norm(ray)
    with np.errstate(divide="ignore"):
        t_low = (-1.0 - eye) / ray
        t_high = (1.0 - eye) / ray
    t_near = np.minimum(t_low, t_high)
    axis = int(np.argmax(t_near))
    normal = np.zeros(3)
    normal[axis] = -np.sign(ray[axis])

    towards_light = -direction / np.linalg.norm(direction)
    lit = ambient + diffuse * max(0.0, float(normal @ towards_light))
    rgb = np.clip(colour * np.clip(lit, 0.0, 1.0), 0.0, 1.0)
    print(" ".join(str(int(round(c * 255))) for c in rgb))


if __name__ == "__main__":
    main(sys.argv[1:])

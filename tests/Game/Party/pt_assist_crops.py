"""Which cell of the assist button's fixture image list each button shows.

Arguments: the captured picture (raw 32-bit ARGB words, little-endian, rows
from the top), its width and height, the fixture image list (raw 64 x 32
ARGB words: four 32 x 16 cells, row-major from the top), then one
"x0,y0,x1,y1" pixel box per button. Prints the best matching cell of each
button's crop, or "none" where no cell's crop is near it.
"""
import sys

import numpy as np


def rgb(raw, width, height):
    words = np.frombuffer(raw, dtype="<u4").reshape(height, width)
    return np.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255], axis=-1).astype(np.int32)


def main():
    picture_path, width, height, cells_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    picture = rgb(open(picture_path, "rb").read(), width, height)
    cells = rgb(open(cells_path, "rb").read(), 64, 32)
    crops = [cells[(c // 2) * 16:(c // 2) * 16 + 16, (c % 2) * 32:(c % 2) * 32 + 32] for c in range(4)]
    found = []
    for box in sys.argv[5:]:
        x0, y0, x1, y1 = (int(v) for v in box.split(","))
        # One pixel in from each edge: the edges blend with the backdrop.
        crop = picture[y0 + 1:y1 - 1, x0 + 1:x1 - 1]
        best, best_error = "none", 24.0
        for index, cell in enumerate(crops):
            # The cell scaled to the box: a solid fixture cell keeps its colour.
            ys = np.linspace(0, cell.shape[0] - 1, crop.shape[0]).round().astype(int)
            xs = np.linspace(0, cell.shape[1] - 1, crop.shape[1]).round().astype(int)
            error = float(np.abs(crop - cell[ys][:, xs]).mean())
            if error < best_error:
                best, best_error = str(index), error
        found.append(best)
    print(" ".join(found))


if __name__ == "__main__":
    main()

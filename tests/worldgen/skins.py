"""Stand-in art for the product's skins: each archive id a skin draws is
served as a small TGA of one solid colour, so that a drawn skin shows which
texture went where. Own test data: the product's art is data this project
lacks. A screen or control that draws a new id adds one row to SKINS; its
tests key their fixture textures by the same ids.

Rows: archive id -> (blue, green, red, alpha[, width, height]); the default
size is 16 x 16."""
import model_ui

DEFAULT_SIZE = (16, 16)

SKINS = {
    # The product dialog frame: body, edges and corners, caption, close box
    # list (three 16 x 16 cells).
    134710: (64, 48, 32, 255),
    134711: (96, 64, 48, 255),
    134712: (128, 96, 64, 255),
    134731: (48, 40, 40, 255),
    134733: (32, 32, 160, 255, 48, 16),
    158484: (80, 80, 120, 255),
    293020: (40, 96, 40, 255),
    293021: (40, 128, 40, 255),
    # The markup text's inline image.
    192402: (200, 200, 200, 255),
    # The root's rating notice (256 x 128). The id is the project's own: no
    # file of the product is known for this art.
    399999: (24, 24, 24, 255, 256, 128),
}


def skin_tga(row):
    blue, green, red, alpha = row[:4]
    width, height = row[4:6] if len(row) >= 6 else DEFAULT_SIZE
    return model_ui.tga32(width, height, [blue, green, red, alpha] * (width * height))


def write(out_dir, write_file):
    """Writes every skin; returns the archive ids written."""
    for file_id, row in sorted(SKINS.items()):
        write_file(out_dir, str(file_id), skin_tga(row))
    return sorted(SKINS)

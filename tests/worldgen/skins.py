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
    # The buttons' nine-grids: the disabled face, the rest and down faces of
    # a plain button and of one that answers Enter.
    134703: (90, 90, 90, 255),
    134705: (150, 110, 40, 255),
    134704: (170, 60, 60, 255),
    134702: (40, 140, 200, 255),
    195338: (30, 100, 160, 255),
    # The text edits' backs, idle and focused.
    134716: (70, 50, 50, 255),
    134717: (90, 60, 70, 255),
    # The screens' bottom band (256 x 64).
    164426: (20, 110, 90, 255, 256, 64),
    # Character select's cards: body, border, the backdrop of a card whose
    # map names no known region.
    164307: (60, 130, 60, 255),
    164397: (180, 180, 60, 255),
    164404: (140, 70, 20, 255),
    # The band under the cards.
    200570: (60, 60, 140, 255),
    # The front end's background plate (128 x 128: creation's pickers and
    # name page), the creation labels' plate (256 x 64) and the portraits'
    # highlight, clear so that the portraits show.
    164437: (150, 60, 110, 255, 128, 128),
    164439: (40, 70, 110, 255, 256, 64),
    164435: (0, 0, 0, 0, 64, 64),
    # The load screen: its band, the region's loading picture for anything
    # else, the decoration strip and the styled bar's frame.
    205453: (120, 40, 120, 255),
    134761: (50, 90, 30, 255),
    205455: (100, 100, 20, 255),
    205424: (0, 160, 160, 255),
    # The compass: the face's three layers (clear: the minimap shows
    # through), the flag ring, the minimap's background (a power of two),
    # the flag buttons' 256 x 512 and the disc's 128 x 64 flag icons, the
    # agent dots and the highlight, the pings' dot and ring, the player's
    # arrow, the quest marker and its burst.
    143016: (0, 0, 0, 0),
    143015: (0, 0, 0, 0),
    143017: (255, 255, 255, 255),
    256680: (0, 0, 0, 0),
    9153: (40, 90, 60, 255),
    256681: (60, 140, 200, 160, 256, 512),
    256682: (60, 140, 200, 255, 128, 64),
    50465: (255, 255, 255, 255),
    50466: (255, 255, 255, 255),
    50468: (255, 255, 255, 255),
    49225: (255, 255, 255, 128),
    23867: (255, 255, 255, 255),
    111829: (40, 200, 255, 255),
    111831: (255, 255, 255, 255),
    # The root's rating notice (256 x 128). The id is the project's own: no
    # file of the product is known for this art.
    399999: (24, 24, 24, 255, 256, 128),
    # The feat board's medal sheets: the entries' (128 x 32) and the detail
    # tip's (256 x 128). The ids are the project's own as well.
    399997: (40, 170, 210, 255, 128, 32),
    399998: (40, 170, 210, 255, 256, 128),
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

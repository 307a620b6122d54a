"""The Environment chunk (map chunk type 9): its writer, and the records an
import makes of it, written from the chunk's description only.

An environment is described by its raw field values (what the bytes hold):

  tables: eight lists, one per setting group, of entries
    0 cloud layer  (opacity, fade band, height, tiling, scroll, texture)
    1 post         (bloom, tint blend, tint amount, (b, g, r))
    2 fog          ((b, g, r), start, end, haze near, haze far)
    3 lighting     ((b, g, r) ambient, ambient intensity, (b, g, r) sun, sun intensity)
    4 extra name   (name,)
    5 sky          (dome size, sky, cloud 1, cloud 2, sun texture, haze height,
                    scroll 1, scroll 2, sun size, haze offset)
    6 water        (kind, flags, ten floats, (b, g, r, a) water, (b, g, r, a) surface,
                    colour texture, detail texture)
    7 wind         (azimuth, elevation, gust, speed)
  default: (eight table indices, sun angle byte)
  regions: [(eight table indices, centre x, centre y, inner radius, outer radius)]
  tags: [(tag, environment index or 0xFFFF, flags)]
  polygons: None (no record 12) or [(region, [(x, y), ...])]

Names are indices into the chunk's dependency list, NO_NAME for none.
`environment_chunk` writes the payload; `decode` gives the records an import
builds (`EnvParams` as dicts) from the same description.
"""
import math
import struct

MAGIC = 0x92991030
VERSION = 16
NO_NAME = 0xFFFF
END_TAG = 0xFF
ENTRY_SIZES = [10, 6, 19, 8, 2, 15, 57, 4]
GROUP_FLAGS = [1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 5, 1 << 6, 1 << 7, 1 << 8]
ALL_FLAGS = 0xFFFFFFFF


def f32(v):
    """v rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


def _entry(group, e, wide_sky):
    if group == 0:
        opacity, fade, height, tiling, scroll, tex = e
        return struct.pack("<BBIBBH", opacity, fade, height, tiling, scroll, tex)
    if group == 1:
        bloom, blend, amount, tint = e
        return bytes([bloom, blend, amount]) + bytes(tint)
    if group == 2:
        colour, start, end, near, far = e
        return bytes(colour) + struct.pack("<IIii", start, end, near, far)
    if group == 3:
        ambient, ambient_i, sun, sun_i = e
        return bytes(ambient) + bytes([ambient_i]) + bytes(sun) + bytes([sun_i])
    if group == 4:
        return struct.pack("<H", e[0])
    if group == 5:
        dome, sky, c1, c2, sun, haze_h, s1, s2, sun_size, haze_off = e
        data = struct.pack("<BHHHHBHHB", dome, sky, c1, c2, sun, haze_h, s1, s2, sun_size)
        return data + (bytes([haze_off]) if wide_sky else b"")
    if group == 6:
        kind, flags, values, water, surface, ctex, dtex = e
        assert len(values) == 10
        return (struct.pack("<BI", kind, flags) + b"".join(struct.pack("<f", v) for v in values) + bytes(water) +
                bytes(surface) + struct.pack("<HH", ctex, dtex))
    if group == 7:
        return bytes(e)
    raise ValueError(group)


def environment_chunk(tables, default, regions=(), tags=(), polygons=None, wide_sky=False, version=None,
                      magic=MAGIC, end=True, skip_tag=None):
    """The chunk payload (compact tag form: each record is its tag byte
    alone). wide_sky: 16-byte sky entries (version high half 1). version:
    the whole version word in place of the one wide_sky gives. skip_tag:
    leave out that record (a malformed chunk). end: write the end tag."""
    word = version if version is not None else (VERSION | (1 << 16 if wide_sky else 0))
    out = struct.pack("<II", magic, word)
    for group in range(8):
        if skip_tag == group:
            continue
        entries = tables[group]
        out += bytes([group]) + struct.pack("<H", len(entries))
        for e in entries:
            data = _entry(group, e, wide_sky)
            assert len(data) == (16 if group == 5 and wide_sky else ENTRY_SIZES[group])
            out += data
    selection, angle = default
    if skip_tag != 8:
        out += bytes([8]) + struct.pack("<8HB", *selection, angle)
    if skip_tag != 9:
        out += bytes([9]) + struct.pack("<H", len(regions))
        for selection, cx, cy, inner, outer in regions:
            out += struct.pack("<8HiiII", *selection, cx, cy, inner, outer)
    if skip_tag != 11:
        out += bytes([11]) + struct.pack("<H", len(tags))
        for tag, index, flags in tags:
            out += struct.pack("<HHB", tag, index, flags)
    if polygons is not None:
        out += bytes([12]) + struct.pack("<H", len(polygons))
        for region, points in polygons:
            out += struct.pack("<BH", len(points), region)
            out += b"".join(struct.pack("<ff", x, y) for x, y in points)
    if end:
        out += bytes([END_TAG])
    return out


# ---------------------------------------------------------------------------
# The import's records.
# ---------------------------------------------------------------------------
def default_params():
    """The built-in default environment of a map without the chunk."""
    return {
        "flags": ALL_FLAGS, "centre": (0.0, 0.0), "inner_sq": 0.0, "outer_sq": 0.0,
        "cloud": {"opacity": 1.0, "fade": 0.0, "height": 1600.0, "tiling": 4.0, "scroll": 0.5, "texture": None},
        "post": {"bloom": 0.0, "blend": 1.0, "amount": 0.0, "tint": (255, 255, 255)},
        "fog": {"colour": (128, 128, 96), "start": 5000.0, "end": 15000.0, "near": -1000.0, "far": -1000.0},
        "light": {"ambient": (255, 200, 200), "ambient_i": 0.7, "sun": (128, 255, 255), "sun_i": 0.8,
                  "angle": math.pi / 4},
        "extra": None,
        "sky": {"dome": 1.0, "haze_offset": 0.0, "haze_height": 0.0, "sky": None, "cloud1": None, "cloud2": None,
                "scroll": (0.0, 0.0), "sun_size": 0.0, "sun": None},
        "water": {"kind": 1, "flags": 7, "values": (0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 0.0, 0.5),
                  "water": (208, 176, 128, 192), "surface": (128, 128, 128, 96), "colour_tex": None,
                  "detail_tex": None},
        "wind": {"azimuth": 0.0, "elevation": 0.0, "gust": 0.0, "speed": 0.0},
    }


ANGLE_STEP = 2 * math.pi / 256


def _name(names, index):
    if index == NO_NAME:
        return None
    if index >= len(names):
        raise ValueError("name index %d outside the list" % index)
    return names[index]


def decode_group(group, e, names, p):
    """Decodes one table entry over the record p (in place)."""
    if group == 0:
        opacity, fade, height, tiling, scroll, tex = e
        p["cloud"] = {"opacity": opacity / 256, "fade": fade / 256, "height": float(height),
                      "tiling": tiling * 0.05859375 + 1, "scroll": scroll / 256, "texture": _name(names, tex)}
    elif group == 1:
        bloom, blend, amount, tint = e
        p["post"] = {"bloom": bloom / 256, "blend": blend / 256, "amount": amount / 256, "tint": tuple(tint)}
    elif group == 2:
        colour, start, end, near, far = e
        p["fog"] = {"colour": tuple(colour), "start": float(start), "end": float(end), "near": float(near),
                    "far": float(far)}
    elif group == 3:
        ambient, ambient_i, sun, sun_i = e
        p["light"] = dict(p["light"], ambient=tuple(ambient), ambient_i=ambient_i / 256, sun=tuple(sun),
                          sun_i=sun_i / 256)
    elif group == 4:
        p["extra"] = _name(names, e[0])
    elif group == 5:
        dome, sky, c1, c2, sun, haze_h, s1, s2, sun_size, haze_off = e
        p["sky"] = {"dome": dome / 256, "haze_offset": haze_off / 256, "haze_height": haze_h / 256,
                    "sky": _name(names, sky), "cloud1": _name(names, c1), "cloud2": _name(names, c2),
                    "scroll": (s1 / 32768 - 1, s2 / 32768 - 1), "sun_size": sun_size / 256,
                    "sun": _name(names, sun)}
    elif group == 6:
        kind, flags, values, water, surface, ctex, dtex = e
        if kind > 3:
            raise ValueError("water kind %d" % kind)
        p["water"] = {"kind": kind, "flags": flags & 7, "values": tuple(f32(v) for v in values),
                      "water": tuple(water), "surface": tuple(surface), "colour_tex": _name(names, ctex),
                      "detail_tex": _name(names, dtex)}
    elif group == 7:
        azimuth, elevation, gust, speed = e
        el = elevation * ANGLE_STEP
        if el > math.pi / 2:
            el -= 2 * math.pi
        p["wind"] = {"azimuth": azimuth * ANGLE_STEP, "elevation": el, "gust": gust / 256, "speed": speed * 3.90625}


def _copy(p):
    return {k: (dict(v) if isinstance(v, dict) else v) for k, v in p.items()}


def decode(desc, names, wide_sky=False):
    """The records of the import: {"default": params, "regions": [params],
    "outlines": [[(x, y)]], "tags": {tag: (index, active)}}. Regions copy
    the default and decode only the groups they select (a non-zero index);
    the default decodes all eight. Raises ValueError where the import
    fails."""
    tables = [list(entries) for entries in desc["tables"]]
    if not wide_sky:  # 15-byte skies hold no haze offset
        tables[5] = [tuple(e[:9]) + (0,) for e in tables[5]]

    def select(selection, p, is_default):
        flags = 0
        for group, index in enumerate(selection):
            if index == 0 and not is_default:
                continue
            if index >= len(tables[group]):
                raise ValueError("index %d outside table %d" % (index, group))
            decode_group(group, tables[group][index], names, p)
            if index:
                flags |= GROUP_FLAGS[group]
        p["flags"] = ALL_FLAGS if is_default else flags

    selection, angle = desc["default"]
    d = default_params()
    d["light"]["angle"] = angle * ANGLE_STEP
    select(selection, d, True)
    regions, outlines = [], []
    for selection, cx, cy, inner, outer in desc.get("regions", ()):
        r = _copy(d)
        r["centre"] = (float(cx), float(cy))
        r["inner_sq"] = float(inner) * float(inner)
        r["outer_sq"] = float(outer) * float(outer)
        select(selection, r, False)
        regions.append(r)
        outlines.append([])
    tags = {}
    for tag, index, flags in desc.get("tags", ()):
        if index != 0xFFFF and index >= len(regions):
            raise ValueError("tag of region %d" % index)
        tags[tag] = (-1 if index == 0xFFFF else index, flags & 1)
    for region, points in desc.get("polygons") or ():
        if region >= len(regions):
            raise ValueError("polygon of region %d" % region)
        if not points:
            continue
        outlines[region].extend((f32(x), f32(y)) for x, y in points)
        pts = outlines[region]
        cx = sum(x for x, _ in pts) / len(pts)
        cy = sum(y for _, y in pts) / len(pts)
        regions[region]["centre"] = (cx, cy)
        regions[region]["outer_sq"] = max((x - cx) ** 2 + (y - cy) ** 2 for x, y in pts)
    return {"default": d, "regions": regions, "outlines": outlines, "tags": tags}


# ---------------------------------------------------------------------------
# The flat form of a record that the tests compare: numbers, and names as
# themselves ("~" for none).
# ---------------------------------------------------------------------------
def flatten(p):
    def name(n):
        return "~" if n is None else n

    c, po, fo, li, sk, wa, wi = p["cloud"], p["post"], p["fog"], p["light"], p["sky"], p["water"], p["wind"]
    return ([p["flags"], p["centre"][0], p["centre"][1], p["inner_sq"], p["outer_sq"],
             c["opacity"], c["fade"], c["height"], c["tiling"], c["scroll"], name(c["texture"]),
             po["bloom"], po["blend"], po["amount"]] + list(po["tint"]) +
            list(fo["colour"]) + [fo["start"], fo["end"], fo["near"], fo["far"]] +
            list(li["ambient"]) + [li["ambient_i"]] + list(li["sun"]) + [li["sun_i"], li["angle"]] +
            [name(p["extra"]), sk["dome"], sk["haze_offset"], sk["haze_height"], name(sk["sky"]),
             name(sk["cloud1"]), name(sk["cloud2"]), sk["scroll"][0], sk["scroll"][1], sk["sun_size"],
             name(sk["sun"]), wa["kind"], wa["flags"]] + list(wa["values"]) + list(wa["water"]) +
            list(wa["surface"]) + [name(wa["colour_tex"]), name(wa["detail_tex"]),
                                   wi["azimuth"], wi["elevation"], wi["gust"], wi["speed"]])


# ---------------------------------------------------------------------------
# A map's Environment chunk.
# ---------------------------------------------------------------------------
def map_environment(fog_colour=(128, 128, 96), fog_start=5000, fog_end=15000, haze=(-1000, -1000),
                    sky_texture=None, sun_texture=None, sun_size=0, sun_angle=32, regions=(), names=(),
                    lighting=((255, 200, 200), 179, (128, 255, 255), 205), water_values=None,
                    water_colour=(208, 176, 128, 192), surface_colour=(128, 128, 128, 96), water_flags=7):
    """The Environment chunk of a map (a worldgen.Chunk with its dependency
    list): a default environment with the given fog (colour bytes blue,
    green, red; start and end distances; haze near and far), sky texture
    and sun (names, or None; sun_size a byte, x/256 of the largest sun;
    sun_angle a byte, x * 2 pi / 256), the rest as the built-in default has
    it; and circle regions (centre x, centre y, inner radius, outer radius,
    fog colour) that set only their fog. names: further names to list.
    lighting: (ambient colour bytes, ambient intensity byte, sun colour
    bytes, sun intensity byte), intensities x/256.
    water_values: None, or the water's ten values (level, amplitude, detail
    scale, second detail scale, detail scroll, colour scale, colour scroll,
    fresnel, specular strength, spot size); fresnel 0 and second detail
    scale 0 ask for the water's first technique. water_colour and
    surface_colour: the water's two colours, bytes blue, green, red, alpha.
    water_flags: what the reflection mirrors (bit 0 the caller's models, bit
    1 props and zones, bit 2 the terrain)."""
    import worldgen as wg
    listed = list(names)

    def name(n):
        if n is None:
            return NO_NAME
        if n not in listed:
            listed.append(n)
        return listed.index(n)

    sky, sun = name(sky_texture), name(sun_texture)
    fogs = [(tuple(fog_colour), fog_start, fog_end, haze[0], haze[1])]
    fogs += [(tuple(r[4]), fog_start, fog_end, haze[0], haze[1]) for r in regions]
    t = [
        [(255, 0, 1600, 51, 128, NO_NAME)],                        # opacity ~1, tiling 4, scroll 0.5
        [(0, 255, 0, (255, 255, 255))],
        fogs,
        [tuple(lighting)],                                          # by default ambient 0.7, sun 0.8
        [(NO_NAME,)],
        [(255, sky, NO_NAME, NO_NAME, sun, 0, 32768, 32768, sun_size, 0)],
        [(1, water_flags, tuple(water_values) if water_values is not None else (0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 0.0, 0.5),
          tuple(water_colour), tuple(surface_colour), NO_NAME, NO_NAME)],
        [(0, 0, 0, 0)],
    ]
    records = [((0, 0, 1 + i, 0, 0, 0, 0, 0), int(r[0]), int(r[1]), int(r[2]), int(r[3]))
               for i, r in enumerate(regions)]
    data = environment_chunk(t, ((0, 0, 0, 0, 0, 0, 0, 0), sun_angle), records, [], None)
    return wg.Chunk(wg.ENVIRONMENT, data, deps=listed)

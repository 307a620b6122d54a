"""The test maps of the map object and its loading: every chunk of the client
kind, with the modules that read nothing yet given pattern bytes."""
import props
import worldgen as wg
import zones  # noqa: F401  (registers the Zones chunk)


def chunk(ctype, **params):
    """The registered writer's chunk, or pattern bytes for a module whose
    writer has not arrived."""
    if ctype in wg.WRITERS:
        return wg.make(ctype, **params)
    return wg.filler_chunk(ctype)


def ground_path_chunk():
    """The Path chunk with its seed where the default terrain is walkable."""
    import chunks_path
    import chunks_terrain
    shape = chunks_terrain.TerrainShape()
    return chunk(wg.PATH, seeds=(chunks_path.walkable_seed(shape.heights, shape.rect()),))


def full_client_map():
    """All 19 chunks of the client kind, a dependency list on the props."""
    chunks = []
    for t in wg.CLIENT_ORDER:
        c = chunk(t) if t != wg.PATH else ground_path_chunk()
        if t == wg.PROPS:
            c.deps = ["props\\tree.mdl", wg.pseudo_name(900010)]
        chunks.append(c)
    return chunks


wg.register_map("client19", full_client_map)


# The benchmark's map: the 19 chunks of the client kind, 3 MB in all, most
# of it in the large modules' chunks (the terrain is a real one of 64 x 64
# samples; the pathing maps are built from it).
BENCH_SIZES = {wg.WATER: 256 << 10}


def bench_chunk(t):
    """The readers that check their chunk get real ones: 1200 occluders
    (about 64 KB), vis data on every block, 16,000 props (about 1 MB in the
    full form) of one model without a path shape, an environment of 5,000
    regions (about 256 KB), 400 shore chains of 40 points (about 128 KB) and
    2,700 sound sources (about 64 KB)."""
    import chunks_light as cl
    import chunks_shore_sound as ss
    if t == wg.PROPS:
        placed = [props.Prop(0, (float(i % 128) * 40.0 - 2560.0, float(i // 128) * 40.0 - 2560.0, 0.0),
                             (0, 0, (i * 7) % 256), 100 + i % 50, 0, [(4, 4), (-4, 4)]) for i in range(16000)]
        return props.props_chunk(placed, ids=[(i, i) for i in range(0, 16000, 100)], deps=["props\\bench.mdl"])
    if t == wg.OCCLUDERS:
        return cl.occluders([(i, cl.quad(float(i % 40) * 150.0, float(i // 40) * 150.0, -50.0))
                             for i in range(1200)])
    if t == wg.ENVIRONMENT:  # about 256 KB: 5,000 regions, each with its own fog
        import environment
        return environment.map_environment(regions=[(float(i % 70) * 80.0 - 2800.0, float(i // 70) * 80.0 - 2800.0,
                                                     100, 300, (i % 256, 7, 9)) for i in range(5000)])
    if t == wg.SHORE:
        return ss.shore([{"points": [(float(c % 20) * 250.0 - 2500.0 + i * 5.0, float(c // 20) * 250.0 - 2500.0)
                                     for i in range(40)], "frequency": 0.25} for c in range(400)])
    if t == wg.SOUND:
        return ss.sound(sources=[(2, 3, (i % 52) * 100 - 2600, (i // 52) * 100 - 2600, 50, 200, 100)
                                 for i in range(2700)])
    if t == wg.VISDATA:
        codes = [(i * 13) % 256 for i in range(256)]
        return cl.visdata(2, 2, {(x, y): (-4.0, 10.0, codes) for x in range(2) for y in range(2)})
    if t == wg.PATH:
        return ground_path_chunk()
    return chunk(t)


def bench_client_map():
    chunks = []
    for t in wg.CLIENT_ORDER:
        size = BENCH_SIZES.get(t)
        c = wg.filler_chunk(t, size, seed=t) if size else bench_chunk(t)
        chunks.append(c)
    return chunks


wg.register_map("bench19", bench_client_map, bench=True)

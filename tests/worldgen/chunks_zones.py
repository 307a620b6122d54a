"""A test map whose Zones chunk holds definitions of every level, ground
textures and zones (one without a definition, one of 101 vertices that the
import skips), so that the map's expansion and load run the zones' own."""
import chunks_core
import worldgen as wg
import zones as zn


def zones_client_map():
    defs = [zn.Definition(1, [zn.Entry(4.0, [(1.0, 0, "tuft.tga")], noise=1),
                              zn.Entry(40.0, [(0.5, 0x804, "props\\bush.mdl"), (1.0, 0, "props\\fern.mdl")],
                                       clearance=30.0, scale_variation=0.25, noise=2)], name="meadow"),
            zn.Definition(0, [zn.Entry(160.0, [(1.0, 0x40, "props\\tree.mdl")], fade_class=2)])]
    zones = [zn.Zone(1, [(-2000.0, -2000.0), (-2000.0, 1500.0), (1200.0, 1500.0), (800.0, -2000.0)], seed=17,
                     q=32900),
             zn.Zone(2, [(1500.0, 1500.0), (1500.0, 2900.0), (2900.0, 2900.0), (2900.0, 1500.0)], q=32768),
             zn.Zone(0, [(-2900.0, 2000.0), (-2900.0, 2900.0), (-2000.0, 2900.0)]),
             zn.Zone(1, [(float(i % 11) * 40.0, float(i // 11) * 40.0) for i in range(101)])]
    chunks = [zn.zones_chunk(defs, zones, [(0, 6)]) if c.ctype == wg.ZONES else c
              for c in chunks_core.full_client_map()]
    return chunks


wg.register_map("zones19", zones_client_map)

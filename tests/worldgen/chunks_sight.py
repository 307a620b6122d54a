"""Sight chunks: the compact form is the header and the end record; the full
form holds the tree, the placed models and the hull sets. The default full
form is what the expansion writes for a map whose props have no hulls: an
empty root splitting the rectangle's middle x."""
import worldgen as wg

SIGHT_MAGIC = 0x53474854


def sight(split=0.0, tree=None, models=b"", hulls=b""):
    head = wg.u32(SIGHT_MAGIC) + wg.u32(2)
    if tree is None:
        tree = wg.u32(0) + wg.u32(0) + wg.f32(split) + wg.u32(0)
    stripped = head + wg.tag(wg.FORM_STRIPPED, 0xFF, b"")
    full = (head + wg.tag(wg.FORM_BLOATED, 0, tree) + wg.tag(wg.FORM_BLOATED, 1, models) +
            wg.tag(wg.FORM_BLOATED, 2, hulls) + wg.tag(wg.FORM_BLOATED, 0xFF, b""))
    return wg.Chunk(wg.SIGHT, stripped, full)


wg.register_chunk(wg.SIGHT, sight)

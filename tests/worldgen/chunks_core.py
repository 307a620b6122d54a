"""The test maps of the map object and its loading: every chunk of the client
kind, with the modules that read nothing yet given pattern bytes."""
import worldgen as wg


def chunk(ctype, **params):
    """The registered writer's chunk, or pattern bytes for a module whose
    writer has not arrived."""
    if ctype in wg.WRITERS:
        return wg.make(ctype, **params)
    return wg.filler_chunk(ctype)


def full_client_map():
    """All 19 chunks of the client kind, a dependency list on the props."""
    chunks = []
    for t in wg.CLIENT_ORDER:
        c = chunk(t)
        if t == wg.PROPS:
            c.deps = ["props\\tree.mdl", wg.pseudo_name(900010)]
        chunks.append(c)
    return chunks


wg.register_map("client19", full_client_map)

#!/usr/bin/env python3
"""Path chunk payloads (chunk type 8) of synthetic worlds, written from the
payload's description alone: the compact form (header, seeds, expected
checksum, end) and the full form (header, seeds, the pathing maps, their
owning props, the obstacle grid, the checksum record, end).

A world is a set of pathing maps, each a union of axis-aligned rectangles:
the ground's rooms and corridors, and prop decks joined to the ground by
portals on the vertical walls. Each map is cut into trapezoids (rectangles
here) the way a trapezoidal map is: a horizontal cut runs through an
interval only where a vertex lies on it, so that every trapezoid has at most
two neighbours above and two below. The point-location graph is a balanced
directed acyclic graph of vertical and horizontal splits (segment nodes and
vertex nodes) down to guarded leaves, so that a point outside every
trapezoid meets a missing child.

Usage:
  pathing.py write OUT_DIR    every world: NAME.compact, NAME.full, NAME.maps
                              (the tag 8 payload), NAME.owners, NAME.places,
                              NAME.json (the trapezoids, for the models)
"""
import json
import os
import struct
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import worldgen as wg  # noqa: E402
from worldgen import f32, u8, u16, u32  # noqa: E402

MAGIC = 0xEEFE704C
VERSION = 12
NONE = 0xFFFFFFFF
NO_PORTAL = 0xFFFF
CLOSED = 0x04
CELL = 1024.0
MARGIN = 100.0


def full_tag(t, payload):
    return wg.tag(wg.FORM_BLOATED, t, payload)


# ---------------------------------------------------------------------------
# Trapezoids of a union of rectangles.
# ---------------------------------------------------------------------------
class Trap:
    def __init__(self, x0, x1, y0, y1):
        self.x0, self.x1, self.y0, self.y1 = x0, x1, y0, y1
        self.high = []
        self.low = []
        self.left = NO_PORTAL
        self.right = NO_PORTAL


def decompose(rects, extra_vertices=()):
    """rects: (x0, y0, x1, y1) walkable pieces (they may abut); extra
    vertices (portal ends) also cut the intervals they lie on."""
    ys = sorted({r[1] for r in rects} | {r[3] for r in rects} | {v[1] for v in extra_vertices})
    vertices = set(extra_vertices)
    for x0, y0, x1, y1 in rects:
        vertices |= {(x0, y0), (x1, y0), (x0, y1), (x1, y1)}
    slabs = []
    for lo, hi in zip(ys, ys[1:]):
        spans = sorted((r[0], r[2]) for r in rects if r[1] <= lo and r[3] >= hi)
        merged = []
        for a, b in spans:
            if merged and a <= merged[-1][1]:
                merged[-1][1] = max(merged[-1][1], b)
            else:
                merged.append([a, b])
        slabs.append((lo, hi, merged))
    traps = []
    open_by_span = {}  # (x0, x1) -> the trapezoid still growing upwards
    for lo, hi, spans in slabs:
        cut = {(a, b) for a, b in open_by_span if any(vy == lo and a <= vx <= b for vx, vy in vertices)}
        grown = {}
        for a, b in spans:
            t = open_by_span.get((a, b))
            if t is not None and t.y1 == lo and (a, b) not in cut:
                t.y1 = hi
            else:
                t = Trap(a, b, lo, hi)
                traps.append(t)
            grown[(a, b)] = t
        open_by_span = grown
    for t in traps:
        for u in traps:
            if u is t or min(t.x1, u.x1) - max(t.x0, u.x0) <= 0:
                continue
            if u.y0 == t.y1:
                t.high.append(u)
            if u.y1 == t.y0:
                t.low.append(u)
        assert len(t.high) <= 2 and len(t.low) <= 2, "a trapezoid with more than two neighbours"
        t.high.sort(key=lambda u: u.x0)
        t.low.sort(key=lambda u: u.x0)
    traps.sort(key=lambda t: (t.y0, t.x0))
    return traps


# ---------------------------------------------------------------------------
# The point-location graph.
# ---------------------------------------------------------------------------
class Graph:
    def __init__(self, traps):
        self.traps = traps
        self.vertices = []
        self.vertex_index = {}
        self.segments = []  # [a, b, childA, childB]
        self.vnodes = []    # [v, childA, childB]
        self.vnode_points = []
        # The root's box reaches beyond every trapezoid, so that a point
        # outside them all meets a guard too.
        x0, y0, x1, y1 = self.bounds(range(len(traps)))
        self.root = self.build([i for i in range(len(traps))], (x0 - 1000, y0 - 1000, x1 + 1000, y1 + 1000), 0)

    def bounds(self, ids):
        ts = [self.traps[i] for i in ids]
        return (min(t.x0 for t in ts), min(t.y0 for t in ts), max(t.x1 for t in ts), max(t.y1 for t in ts))

    def vertex(self, x, y):
        key = (x, y)
        if key not in self.vertex_index:
            self.vertex_index[key] = len(self.vertices)
            self.vertices.append(key)
        return self.vertex_index[key]

    def vertical(self, c, box, depth, left, right):
        # Direction (0, +h): a point left of x = c has a positive cross
        # product: side B.
        i = len(self.segments)
        self.segments.append([self.vertex(c, box[1]), self.vertex(c, box[3]), None, None])
        self.segments[i][2] = self.build(right, (c, box[1], box[2], box[3]), depth + 1)
        self.segments[i][3] = self.build(left, (box[0], box[1], c, box[3]), depth + 1)
        return ("s", i)

    def horizontal(self, c, box, depth, below, above):
        if depth % 2:
            # A vertex node at the box's left end: side A above.
            i = len(self.vnodes)
            self.vnodes.append([self.vertex(box[0], c), None, None])
            self.vnode_points.append((box[0], c))
            self.vnodes[i][1] = self.build(above, (box[0], c, box[2], box[3]), depth + 1)
            self.vnodes[i][2] = self.build(below, (box[0], box[1], box[2], c), depth + 1)
            return ("v", i)
        # A segment node from right to left: a point above has a negative
        # cross product: side A.
        i = len(self.segments)
        self.segments.append([self.vertex(box[2], c), self.vertex(box[0], c), None, None])
        self.segments[i][2] = self.build(above, (box[0], c, box[2], box[3]), depth + 1)
        self.segments[i][3] = self.build(below, (box[0], box[1], box[2], c), depth + 1)
        return ("s", i)

    def build(self, ids, box, depth):
        x0, y0, x1, y1 = box
        ids = [i for i in ids if min(self.traps[i].x1, x1) > max(self.traps[i].x0, x0) and
               min(self.traps[i].y1, y1) > max(self.traps[i].y0, y0)]
        if not ids:
            return None
        if len(ids) == 1:
            t = self.traps[ids[0]]
            if t.x0 > x0:
                return self.vertical(t.x0, box, depth, [], ids)
            if t.x1 < x1:
                return self.vertical(t.x1, box, depth, ids, [])
            if t.y0 > y0:
                return self.horizontal(t.y0, box, depth, [], ids)
            if t.y1 < y1:
                return self.horizontal(t.y1, box, depth, ids, [])
            return ("l", ids[0])
        vertical = (x1 - x0) >= (y1 - y0)
        for attempt in (vertical, not vertical):
            if attempt:
                cands = sorted({c for i in ids for c in (self.traps[i].x0, self.traps[i].x1) if x0 < c < x1})
                side = lambda c: ([i for i in ids if self.traps[i].x0 < c], [i for i in ids if self.traps[i].x1 > c])
            else:
                cands = sorted({c for i in ids for c in (self.traps[i].y0, self.traps[i].y1) if y0 < c < y1})
                side = lambda c: ([i for i in ids if self.traps[i].y0 < c], [i for i in ids if self.traps[i].y1 > c])
            if not cands:
                continue
            step = max(1, len(cands) // 12)
            best = min(cands[::step] + [cands[len(cands) // 2]], key=lambda c: max(map(len, side(c))))
            lo, hi = side(best)
            if attempt:
                return self.vertical(best, box, depth, lo, hi)
            return self.horizontal(best, box, depth, lo, hi)
        raise AssertionError("rectangles overlap")

    @staticmethod
    def ref(child):
        if child is None:
            return NONE
        kind, i = child
        return {"s": i, "v": 0x40000000 + i, "l": 0x80000000 + i}[kind]

    def root_kind(self):
        kind, i = self.root
        assert i == 0
        return {"s": 0, "v": 1, "l": 2}[kind]


# ---------------------------------------------------------------------------
# Maps, portals and the payload.
# ---------------------------------------------------------------------------
class PathingMap:
    def __init__(self, rects, owner=0, points=((0.0, 0.0),), portal_ends=()):
        self.rects = rects
        self.owner = owner
        self.points = list(points)
        self.traps = decompose(rects, portal_ends)
        self.portals = []  # [id, target, flags, [trap indices]]

    def add_portal(self, pid, target, flags, x, y0, y1, side):
        """The trapezoids whose left or right side lies on x within [y0, y1]."""
        members = []
        for i, t in enumerate(self.traps):
            on = (t.x1 if side == "right" else t.x0) == x
            if on and y0 <= t.y0 and t.y1 <= y1:
                members.append(i)
                setattr(t, side, len(self.portals))
        assert members, "a portal without trapezoids"
        self.portals.append([pid, target, flags, members])

    def records(self):
        graph = Graph(self.traps)
        index = {id(t): i for i, t in enumerate(self.traps)}
        plist = [i for p in self.portals for i in p[3]]
        counts = [len(self.points), len(graph.vertices), len(self.traps), len(graph.segments), len(graph.vnodes),
                  len(self.traps), len(self.portals), len(plist)]
        out = full_tag(0, b"".join(u32(c) for c in counts))
        out += full_tag(11, b"".join(f32(x) + f32(y) for x, y in self.points))
        out += full_tag(1, b"".join(f32(x) + f32(y) for x, y in graph.vertices))
        body = b""
        for t in self.traps:
            nb = [index[id(u)] for u in t.high] + [NONE] * (2 - len(t.high))
            nb += [index[id(u)] for u in t.low] + [NONE] * (2 - len(t.low))
            body += b"".join(u32(v) for v in nb) + u16(t.left) + u16(t.right)
            body += b"".join(f32(v) for v in (t.y1, t.y0, t.x0, t.x1, t.x0, t.x1))
        out += full_tag(2, body)
        out += full_tag(3, u8(graph.root_kind()))
        out += full_tag(4, b"".join(u32(a) + u32(b) + u32(Graph.ref(ca)) + u32(Graph.ref(cb))
                                    for a, b, ca, cb in graph.segments))
        out += full_tag(5, b"".join(u32(v) + u32(Graph.ref(ca)) + u32(Graph.ref(cb)) for v, ca, cb in graph.vnodes))
        out += full_tag(6, b"".join(u32(i) for i in range(len(self.traps))))
        out += full_tag(10, b"".join(u32(i) for i in plist))
        first = 0
        body = b""
        for pid, target, flags, members in self.portals:
            body += u16(len(members)) + u16(first) + u16(target) + u16(pid) + u8(flags)
            first += len(members)
        out += full_tag(9, body)
        self.graph = graph
        return out

    def describe(self):
        return {"owner": self.owner,
                "traps": [[t.x0, t.y0, t.x1, t.y1, [self.traps.index(u) for u in t.high],
                           [self.traps.index(u) for u in t.low], t.left, t.right] for t in self.traps],
                "portals": self.portals,
                "vertex_nodes": self.graph.vnode_points,
                "nodes": len(self.graph.segments) + len(self.graph.vnodes) + len(self.traps)}


def obstacle_grid(rect, placements):
    """The tag 13 payload of the placements (x, y, radius) over rect
    (x0, y0, x1, y1), computed in the program's single precision."""
    x0, y0, x1, y1 = (np.float32(v) for v in rect)
    columns = int(np.ceil((np.float64(x1 - x0)) / CELL))
    rows = int(np.ceil((np.float64(y1 - y0)) / CELL))
    cells = [[] for _ in range(columns * rows)]
    for x, y, r in placements:
        x, y, r = np.float32(x), np.float32(y), np.float32(r)
        if r == 0:
            continue
        grow = np.float32(r + np.float32(MARGIN))
        left, right = max(np.float32(x - grow), x0), min(np.float32(x + grow), x1)
        bottom, top = max(np.float32(y - grow), y0), min(np.float32(y + grow), y1)
        if not (left < right and bottom < top):
            continue
        r0 = int(np.floor((np.float64(y1) - np.float64(top)) / CELL))
        r1 = min(rows, int(np.ceil((np.float64(y1) - np.float64(bottom)) / CELL)))
        c0 = int(np.floor((np.float64(left) - np.float64(x0)) / CELL))
        c1 = min(columns, int(np.ceil((np.float64(right) - np.float64(x0)) / CELL)))
        for row in range(r0, r1):
            for column in range(c0, c1):
                cells[row * columns + column].append((x, y, r))
    entries = [e for c in cells for e in c]
    out = u16(columns) + u16(rows) + u16(len(entries))
    first = 0
    for c in cells:
        out += u8(len(c)) + u16(first)
        first += len(c)
    out += b"".join(f32(x) + f32(y) + f32(r) for x, y, r in entries)
    return out


class World:
    def __init__(self, name, maps, seeds, rect, placements, stamp=0x00C0FFEE):
        self.name, self.maps, self.seeds, self.rect = name, maps, seeds, rect
        self.placements, self.stamp = placements, stamp

    def payloads(self, expected=None):
        maps_payload = u32(len(self.maps)) + b"".join(m.records() for m in self.maps)
        owners = u16(len(self.maps)) + b"".join(u16(m.owner) for m in self.maps)
        grid = obstacle_grid(self.rect, self.placements)
        checksum = zlib.crc32(maps_payload) ^ zlib.crc32(grid)
        if expected is None:
            expected = checksum
        seeds = u16(len(self.seeds)) + b"".join(f32(x) + f32(y) for x, y in self.seeds)
        compact = u32(MAGIC) + u8(VERSION) + u32(self.stamp) + u8(7) + seeds + u8(14) + u32(expected) + u8(0) + u8(255)
        full = u32(MAGIC) + u32(VERSION) + u32(self.stamp) + full_tag(7, seeds) + full_tag(8, maps_payload)
        full += full_tag(12, owners) + full_tag(13, grid)
        full += full_tag(14, u32(expected) + u8(1 if checksum != expected else 0)) + full_tag(255, b"")
        return compact, full, maps_payload, owners

    def describe(self):
        return {"rect": self.rect, "maps": [m.describe() for m in self.maps], "placements": self.placements,
                "seeds": self.seeds}


# ---------------------------------------------------------------------------
# The worlds.
# ---------------------------------------------------------------------------
ROOM = 400
PITCH = 600  # room to room; corridors fill the 200 between


def room_grid(rows, columns, ox=-2048, oy=-2048):
    """Rooms of 400 units every 600, joined along rows by corridors 60 wide
    whose heights alternate (so no two cuts meet in one room) and along
    columns by corridors 60 wide at each room's middle."""
    rects = []
    for r in range(rows):
        for c in range(columns):
            x, y = ox + c * PITCH, oy + r * PITCH
            rects.append((x, y, x + ROOM, y + ROOM))
            if c + 1 < columns:
                cy = y + (100 if c % 2 == 0 else 250)
                rects.append((x + ROOM, cy, x + PITCH, cy + 60))
            if r + 1 < rows:
                rects.append((x + 170, y + ROOM, x + 230, y + PITCH))
    return rects


def rooms_world():
    """3 x 3 rooms; a deck of prop 3 joined by an open ramp portal on the
    right wall of the middle row's last room; a second surface of prop 3
    behind a closed portal on the left wall of the first room; an isolated
    surface of prop 5."""
    ox = oy = -2048
    ground_rects = room_grid(3, 3, ox, oy)
    right_x = ox + 2 * PITCH + ROOM      # the last column's right wall
    ramp = (oy + PITCH + 150, oy + PITCH + 250)
    left_x = ox                          # the first column's left wall
    closed = (oy + 150, oy + 300)
    ground = PathingMap(ground_rects, 0, [(ox + 200.0, oy + 200.0)],
                        [(right_x, ramp[0]), (right_x, ramp[1]), (left_x, closed[0]), (left_x, closed[1])])
    ground.add_portal(7, 1, 0, right_x, ramp[0], ramp[1], "right")
    ground.add_portal(9, 2, CLOSED, left_x, closed[0], closed[1], "left")
    deck = PathingMap([(right_x, oy + PITCH + 50, right_x + 300, oy + PITCH + 350)], 3,
                      [(right_x + 150.0, oy + PITCH + 200.0)], [(right_x, ramp[0]), (right_x, ramp[1])])
    deck.add_portal(7, 0, 0, right_x, ramp[0], ramp[1], "left")
    shed = PathingMap([(left_x - 200, oy + 100, left_x, oy + 350)], 3, [(left_x - 100.0, oy + 200.0)],
                      [(left_x, closed[0]), (left_x, closed[1])])
    shed.add_portal(9, 0, CLOSED, left_x, closed[0], closed[1], "right")
    island = PathingMap([(1500, 1500, 1700, 1600)], 5, [(1600.0, 1550.0)])
    placements = [(ox + 100.0, oy + 100.0, 30.0), (ox + 1020.0, oy + 300.0, 40.0), (ox + 200.0, oy + 1400.0, 0.0),
                  (1020.0, 1020.0, 25.0), (ox + 900.0, oy + 900.0, 20.0)]
    return World("rooms", [ground, deck, shed, island], [(ox + 200.0, oy + 200.0)], (-4096, -4096, 4096, 4096),
                 placements)


def hall_world():
    """One room, one trapezoid: the smallest full form."""
    return World("hall", [PathingMap([(0, 0, 1000, 500)])], [(10.0, 10.0)], (-1024, -1024, 2048, 1024), [])


WORLDS = [rooms_world, hall_world]


# ---------------------------------------------------------------------------
# Corrupt full forms: each breaks one rule of the payload.
# ---------------------------------------------------------------------------
def walk(full):
    """The records of a full form: {tag: (header offset, payload offset,
    length)} at the top, and the same for each map inside tag 8."""
    top, maps = {}, []
    at = 12
    while at < len(full):
        t, n = full[at], struct.unpack_from("<I", full, at + 1)[0]
        top[t] = (at, at + 5, n)
        at += 5 + n
    at = top[8][1]
    count = struct.unpack_from("<I", full, at)[0]
    at += 4
    for _ in range(count):
        records = {}
        for _ in range(10):
            t, n = full[at], struct.unpack_from("<I", full, at + 1)[0]
            records[t] = (at, at + 5, n)
            at += 5 + n
        maps.append(records)
    return top, maps


def faults(full):
    top, maps = walk(full)
    m0 = maps[0]
    counts = struct.unpack_from("<8I", full, m0[0][1])
    map_count = len(maps)

    def put(fmt, offset, *values):
        b = bytearray(full)
        struct.pack_into(fmt, b, offset, *values)
        return bytes(b)

    def replace(record, payload, tag=None):
        head, body, n = record
        return full[:head] + u8(full[head] if tag is None else tag) + u32(len(payload)) + payload + full[body + n:]

    grid = top[13][1]
    columns, rows, entries = struct.unpack_from("<3H", full, grid)
    out = {
        "magic_wrong": put("<I", 0, MAGIC ^ 1),
        "version_11": put("<I", 4, 11),
        "stamp_invalid": put("<I", 8, 0xFFFFFFFF),
        "root_kind_unknown": put("<B", m0[3][1], 3),
        "segment_child_beyond": put("<I", m0[4][1] + 8, counts[3]),
        "vertex_child_beyond": put("<I", m0[4][1] + 8, 0x40000000 + counts[4]),
        "leaf_child_beyond": put("<I", m0[4][1] + 12, 0x80000000 + counts[5]),
        "segment_vertex_beyond": put("<I", m0[4][1], counts[1]),
        "vertex_node_vertex_beyond": put("<I", m0[5][1], counts[1]),
        "leaf_trapezoid_beyond": put("<I", m0[6][1], counts[2]),
        "neighbour_beyond": put("<I", m0[2][1], counts[2]),
        "side_portal_beyond": put("<H", m0[2][1] + 16, counts[6]),
        "list_trapezoid_beyond": put("<I", m0[10][1], counts[2]),
        "portal_slice_beyond": put("<H", m0[9][1] + 2, counts[7]),
        "portal_count_1024": put("<H", m0[9][1], 1024),
        "portal_target_beyond": put("<H", m0[9][1] + 4, map_count),
        # The shed's portal takes the deck's id: its peer is paired already.
        "portal_peer_paired": put("<H", maps[2][9][1] + 6, 7),
        "owners_beyond_maps": replace(top[12], u16(map_count + 1) + u16(0) * (map_count + 1)),
        "owners_without_maps": replace(top[8], u32(0)),
        "counts_unfittable": put("<I", m0[0][1] + 8, 0x10000000),
        "counts_all_huge": put("<8I", m0[0][1], *([0xFFFFFFFF] * 8)),
        "map_count_unfittable": put("<I", top[8][1], 0x01000000),
        "record_past_end": put("<I", top[8][0] + 1, len(full)),
        "tag_wrong": put("<B", top[12][0], 11),
        "end_missing": full[:top[255][0]],
        "checksum_record_short": replace(top[14], u32(0)),
        "obstacle_cell_past_entries": put("<BH", grid + 6, 1, entries),
        "obstacle_record_longer": replace(top[13], full[grid:grid + top[13][2]] + b"\0"),
    }
    assert entries and columns * rows
    return out


def write(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for make in WORLDS:
        world = make()
        compact, full, maps_payload, owners = world.payloads()
        stale, stale_full, _, _ = world.payloads(expected=0x12345678)
        files = {".compact": compact, ".full": full, ".maps": maps_payload, ".owners": owners,
                 ".stale.compact": stale, ".stale.full": stale_full}
        for suffix, data in files.items():
            with open(os.path.join(out_dir, world.name + suffix), "wb") as f:
                f.write(data)
        with open(os.path.join(out_dir, world.name + ".places"), "w") as f:
            f.write("%r %r %r %r\n" % tuple(float(v) for v in world.rect))
            for x, y, r in world.placements:
                f.write("%r %r %r\n" % (x, y, r))
        with open(os.path.join(out_dir, world.name + ".json"), "w") as f:
            json.dump(world.describe(), f)
        # The records as the import must hold them, for the C++ tests.
        with open(os.path.join(out_dir, world.name + ".traps"), "w") as f:
            for m, pm in enumerate(world.maps):
                for i, t in enumerate(pm.traps):
                    nb = [pm.traps.index(u) for u in t.high] + [-1] * (2 - len(t.high))
                    nb += [pm.traps.index(u) for u in t.low] + [-1] * (2 - len(t.low))
                    f.write("%d %d %r %r %r %r %s %d %d\n" % (m, i, t.x0, t.y0, t.x1, t.y1, " ".join(map(str, nb)),
                                                            -1 if t.left == NO_PORTAL else t.left,
                                                            -1 if t.right == NO_PORTAL else t.right))
        with open(os.path.join(out_dir, world.name + ".portals"), "w") as f:
            for m, pm in enumerate(world.maps):
                for i, (pid, target, flags, members) in enumerate(pm.portals):
                    f.write("%d %d %d %d %d %s\n" % (m, i, pid, target, flags, " ".join(map(str, members))))
    fault_dir = os.path.join(out_dir, "faults")
    os.makedirs(fault_dir, exist_ok=True)
    cases = faults(rooms_world().payloads()[1])
    for name, data in cases.items():
        with open(os.path.join(fault_dir, name), "wb") as f:
            f.write(data)
    with open(os.path.join(fault_dir, "index.txt"), "w") as f:
        f.write("".join(name + "\n" for name in sorted(cases)))


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        write(argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

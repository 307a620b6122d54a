// Occluders: the chunk reader, the ball tree and the camera query.
#include "Engine/Map/MapOccluders.h"

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

// Loads occluders from a chunk or takes them one by one, and collects the points of those near the
// camera. Each add appends to a flat list and marks the tree dirty; the next query rebuilds the
// whole tree from that list, then walks it with an explicit stack, pruning by distance. The list
// owns the occluders, while tree nodes only point at them and come from a pool that rebuilds
// reuse. A query may therefore change the object it reads.
float DistanceSquared(const Vec3 &a, const Vec3 &b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float FastSqrt(float x) {
    MathFastSqrt(&x);
    return x;
}

OccluderNode *NewNode(Occluders *o) {
    if (o->nodesUsed == o->nodes.count)
        ArrayPush(&o->nodes, new OccluderNode);
    // A pooled node may still hold pointers from the previous tree, so it is cleared. The pool
    // stores pointers, so its growth does not move nodes already linked.
    OccluderNode *node = o->nodes[o->nodesUsed++];
    *node = OccluderNode{};
    return node;
}

// A node keeps its first two arrivals as pivots; later ones descend to the nearer pivot's child,
// so insertion order shapes the tree.
void Insert(Occluders *o, Occluder *p) {
    OccluderNode *n = &o->root;
    for (;;) {
        if (!n->pivot[0]) {
            n->pivot[0] = p;
            return;
        }
        if (!n->pivot[1]) {
            n->pivot[1] = p;
            return;
        }
        const float d0 = DistanceSquared(p->centre, n->pivot[0]->centre);
        const float d1 = DistanceSquared(p->centre, n->pivot[1]->centre);
        // The farther pivot's side on a tie.
        const uint32_t k = d0 >= d1 ? 1 : 0;
        const float d = k ? d1 : d0;
        if (!n->child[k])
            n->child[k] = NewNode(o);
        // Widened at each level on the way down, so the bound covers the whole subtree. With a
        // bound of 300, a centre 500 away raises it to 500; one 200 away leaves it.
        if (d > n->bound[k] * n->bound[k])
            n->bound[k] = FastSqrt(d);
        n = n->child[k];
    }
}

void Rebuild(Occluders *o) {
    o->dirty = 0;
    o->nodesUsed = 0;
    o->root = OccluderNode{};
    for (Occluder *p : o->occluders)
        Insert(o, p);
}

bool ReadEntries(Occluders *o, ByteReader *in) {
    if (!MsChunkReadTag(kMapFormStripped, &in->cursor, in->end, 0, nullptr) || !in->Has(2))
        return false;
    const uint32_t count = in->U16();
    uint32_t skipped = 0;
    Vec3 corners[kOccluderCorners];
    for (uint32_t i = 0; i < count; ++i) {
        if (!in->Has(5))
            return false;
        const uint32_t k = in->U8();
        const uint32_t id = in->U32();
        if (!in->Has(uint64_t(k) * 12))
            return false;
        // The corner buffer holds four points, so another count must not reach the loop below. Its
        // bytes are still stepped over to put the cursor on the next entry.
        if (k != kOccluderCorners) {
            in->Skip(uint64_t(k) * 12);
            ++skipped;
            continue;
        }
        for (Vec3 &c : corners) {
            c.x = in->F32();
            c.y = in->F32();
            c.z = in->F32();
        }
        OccludersAdd(o, id, corners, k);
    }
    if (skipped)
        LogPrintf(2, "Occluders: %u of %u occluders skipped (not four corners)", skipped, count);
    return MsChunkReadTag(kMapFormStripped, &in->cursor, in->end, kMsChunkEndTag, nullptr) != 0;
}

}  // namespace

Occluders *OccludersCreate() {
    return new Occluders;
}

Occluder *OccludersAdd(Occluders *o, uint32_t id, const Vec3 *points, uint32_t count) {
    auto *p = new Occluder;
    p->id = id;
    Vec3 sum{0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        ArrayPush(&p->points, points[i]);
        sum = Vec3Add(sum, points[i]);
    }
    // With no points the scale is 0 and the centre falls at the origin. Corner x values of 0, 100,
    // 100 and 0 give 50.
    const float scale = count ? 1.0f / float(count) : 0.0f;
    p->centre = {sum.x * scale, sum.y * scale, sum.z * scale};
    ArrayPush(&o->occluders, p);
    o->dirty = 1;
    return p;
}

Occluders *OccludersLoad(uint32_t size, const void *data, const char16_t *) {
    ByteReader in(data, size);
    if (!in.Has(8) || in.U32() != kOccludersMagic || in.U32() != kOccludersVersion)
        return nullptr;
    Occluders *o = OccludersCreate();
    // Entries read before a failure are already in the object, so all of it is destroyed.
    if (!ReadEntries(o, &in)) {
        OccludersDestroy(o);
        return nullptr;
    }
    return o;
}

void OccludersDestroy(Occluders *o) {
    if (!o)
        return;
    for (Occluder *p : o->occluders)
        delete p;
    // Includes pooled nodes the current tree does not use.
    for (OccluderNode *n : o->nodes)
        delete n;
    delete o;
}

uint32_t OccludersCollect(Occluders *o, const Vec3 &camera, CArray<Vec3> *points) {
    if (o->dirty)
        Rebuild(o);
    const float r = kOccludersRange;
    uint32_t collected = 0;
    // Only the stack is emptied; the caller's points are appended to.
    ArrayTruncate(&o->stack, 0);
    ArrayPush(&o->stack, OccluderVisit{&o->root, 0});
    while (o->stack.count) {
        const OccluderVisit v = ArrayPop(&o->stack);
        // Slot 1 comes after slot 0's whole subtree.
        if (v.slot == 0)
            ArrayPush(&o->stack, OccluderVisit{v.node, 1});
        const Occluder *pivot = v.node->pivot[v.slot];
        if (!pivot)
            continue;  // a free slot has no child
        const float d = DistanceSquared(pivot->centre, camera);
        if (r * r >= d) {
            for (const Vec3 &p : pivot->points)
                ArrayPush(points, p);
            ++collected;
        }
        const OccluderNode *child = v.node->child[v.slot];
        // A pivot out of range can still have near centres below it. With a bound of 3000 the
        // child is visited for a pivot 22000 away, but not for one 25000 away.
        if (child && r + v.node->bound[v.slot] >= FastSqrt(d))
            ArrayPush(&o->stack, OccluderVisit{child, 0});
    }
    return collected;
}

// ---------------------------------------------------------------------------
// The Occluders row: the chunk is loaded as it stands in every form.
// ---------------------------------------------------------------------------
void MapRowOccludersCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->occluders);
    map->occluders = OccludersCreate();
}

void MapRowOccludersDestroy(uint32_t, CMap *map) {
    ASSERT(map->occluders);
    OccludersDestroy(map->occluders);
    map->occluders = nullptr;
}

int MapRowOccludersLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                        const char16_t *dependencies, MsProgress *, CMap *map) {
    ASSERT(!map->occluders);
    map->occluders = OccludersLoad(size, data, dependencies);
    return map->occluders != nullptr;
}

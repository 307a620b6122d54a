// The Collision chunk: parsed only while a map is expanded.
#include "Engine/Map/MapCollision.h"

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/ByteReader.h"

namespace {

// Parses outlines into one flat point array, with each shape holding a range of it, and turns them
// into path points and link ends. The data has two separate homes. A loaded map owns an object
// that stays empty, while an expansion owns the parsed one in its context from
// MapRowCollisionBloat until MapRowCollisionBloatDone. CollAppendPathPoints reads the parsed form
// and changes nothing in it.
bool ParseShapes(CollData *coll, ByteReader *in, uint32_t shapeCount, uint32_t totalPoints) {
    uint32_t next = 0;
    for (uint32_t i = 0; i < shapeCount; ++i) {
        if (!in->Has(1))
            return false;
        const uint32_t k = in->U8();
        // Pushed before its points are checked, so that CollDestroy also frees it when parsing
        // fails. Shapes of 3 and 4 points get firstPoint 0 and 3.
        ArrayPush(&coll->shapes, new CollShape{i, k, next, 1});
        // Keeps next within the points array, which was sized from the header; the sum is taken in
        // 64 bits so it cannot wrap.
        if (uint64_t(next) + k > totalPoints)
            return false;
        for (uint32_t p = 0; p < k; ++p) {
            if (!in->Has(kCollPointSize))
                return false;
            CollPoint &point = coll->points[next++];
            point.x = float(in->I32());
            point.y = float(in->I32());
            point.flags = in->U8();
        }
    }
    return true;
}

}  // namespace

CollData *CollCreate() {
    return new CollData;
}

CollData *CollLoad(uint32_t size, const void *data, uint32_t parse) {
    if (!parse)
        return CollCreate();
    ByteReader in(data, size);
    // The order matters: the length test guards the reads, and each read moves the cursor. Magic,
    // version and two 16-bit counts make 4 + 1 + 2 + 2 = 9 bytes.
    if (!data || !in.Has(kCollHead) || in.U32() != kCollMagic || in.U8() != kCollVersion)
        return nullptr;
    const uint32_t shapeCount = in.U16();
    const uint32_t totalPoints = in.U16();
    CollData *coll = CollCreate();
    ArrayGrow(&coll->shapes, shapeCount, 0);
    // Points are stored by index, so the count must be set before parsing; shapes are pushed and
    // start at zero.
    ArraySetCount(&coll->points, totalPoints, 1);
    if (!ParseShapes(coll, &in, shapeCount, totalPoints)) {
        CollDestroy(coll);
        return nullptr;
    }
    return coll;
}

void CollDestroy(CollData *coll) {
    ASSERT(coll);
    // The array holds plain pointers, so the shapes must be deleted before the object that lists
    // them.
    for (CollShape *shape : coll->shapes)
        delete shape;
    delete coll;
}

void CollAppendPathPoints(const CollData *coll, CArray<PrPathPoint> *pathPoints, CArray<Vec2> *links) {
    if (!coll)
        return;
    uint32_t nextLink = kCollFirstLink;
    bool pending = false;
    for (const CollShape *shape : coll->shapes) {
        for (uint32_t i = 0; i < shape->pointCount; ++i) {
            const CollPoint &p = coll->points[shape->firstPoint + i];
            PrPathPoint out{p.x, p.y, 0.0f, 0, 0, 0, 0};
            // Must come before the flag test, or a link point would be paired with itself. If A
            // and B are link points and C is not, links receives A, B, B, C, and the numbers are
            // 0x8000 and 0x8001.
            if (pending) {
                ArrayPush(links, Vec2{p.x, p.y});
                pending = false;
            }
            if (p.flags & 0x3) {
                // Both cases include 0x4, the link flag; a point with both bits set ends up with
                // 0x1c.
                if (p.flags & 0x1)
                    out.flags |= 0xc;
                if (p.flags & 0x2)
                    out.flags |= 0x14;
                out.link = static_cast<uint16_t>(nextLink++);
                ArrayPush(links, Vec2{p.x, p.y});
                pending = true;
            }
            ArrayPush(pathPoints, out);
        }
        if (pathPoints->count)
            ArrayBack(pathPoints).flags |= kPathPointEnd;
    }
}

// ---------------------------------------------------------------------------
// The Collision row. A client never reads the outlines, so its load keeps
// an empty object whatever the chunk holds.
// ---------------------------------------------------------------------------
void MapRowCollisionCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->collision);
    map->collision = CollCreate();
}

void MapRowCollisionDestroy(uint32_t form, CMap *map) {
    ASSERTMSG(form == kMapFormBloated, "Collision is destroyed in the full form only");
    ASSERT(map->collision);
    CollDestroy(map->collision);
    map->collision = nullptr;
}

int MapRowCollisionLoad(uint32_t form, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                        const char16_t *, MsProgress *, CMap *map) {
    ASSERTMSG(form == kMapFormBloated, "Collision loads the full form only");
    ASSERT(!map->collision);
    // With parse 0 neither size nor data is looked at, so a malformed chunk cannot fail the load.
    map->collision = CollLoad(size, data, 0);
    return map->collision != nullptr;
}

// Copies the chunk and parses it into the expansion's context, where the
// path data is built from it.
int MapRowCollisionBloat(uint32_t form, uint32_t kind, uint32_t size, const void *data, const char16_t *,
                         MapBloatContext *context, MsProgress *, CArray<uint8_t> *out) {
    // Succeeds without output, which makes BloatEntry copy the source chunk.
    if (form != kMapFormBloated)
        return 1;
    ASSERTMSG(kind == kMapKindClient || kind == kMapKindEditorFull, "Cannot bloat server collision data");
    if (data)
        ArrayAppendBytes(out, data, size);
    ASSERT(!context->collision);
    // Null data is refused here, and the entry then stops as corrupt.
    context->collision = CollLoad(size, data, 1);
    return context->collision != nullptr;
}

void MapRowCollisionBloatDone(MapBloatContext *context) {
    if (context->collision) {
        CollDestroy(context->collision);
        context->collision = nullptr;
    }
}

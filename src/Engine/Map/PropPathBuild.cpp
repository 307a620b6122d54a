// The props' pathing outlines, worked out once when the Props chunk is
// expanded: each model's path shape (read once per build from its
// collision stream) is thinned, turned by the prop's forward vector,
// scaled, moved to the prop and snapped to whole units; planes and links
// are renumbered so that they are unique over the whole map.
//
// World x and y are whole numbers, so a coordinate beyond the whole-unit
// range (2,097,151) cannot be placed: it comes from the file, and fails the
// build rather than the program.
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropInt.h"

namespace {

constexpr uint32_t kOutputStep = 65536;
constexpr float kThinDistance = 2.0f;
constexpr uint32_t kStopsThinning = 0x3;

struct ShapeEntry {
    const char16_t *key;  // name, for the look-up
    char16_t *name;
    uint32_t count;
    uint32_t first;  // into Build::shapePoints
    float radius;
    CHashLink link;
};

struct Build {
    uint32_t planeBase = 0;
    CArray<uint16_t> *owners;
    CArray<PrPathPoint> planePoints{kOutputStep};
    CArray<PrPathPoint> groundPoints{kOutputStep};
    uint16_t linkBase = 0;
    CHashTable<ShapeEntry> cache{offsetof(ShapeEntry, link), 64};
    CArray<ShapeEntry *> entries{64};
    CArray<ModelPathPoint> shapePoints{256};
    CArray<ModelPathPoint> scratch{16};

    ~Build() {
        for (uint32_t i = 0; i < entries.count; ++i) {
            HashRemove(&cache, entries.data[i]);
            MemFree(entries.data[i]->name);
            delete entries.data[i];
        }
    }
};

// The radius of the extent records: the first record of kind 0, else the
// last record.
float ShapeRadius(const CArray<ModelExtentRecord> &extents) {
    for (uint32_t i = 0; i < extents.count; ++i)
        if (extents.data[i].kind == 0)
            return extents.data[i].radius;
    return extents.count ? extents.data[extents.count - 1].radius : 0.0f;
}

// Null when the name names an archive file that does not exist.
const ShapeEntry *LookUpShape(Build *b, const char16_t *name) {
    if (const ShapeEntry *found = HashFindNoCaseW(&b->cache, &ShapeEntry::key, name))
        return found;
    if (const uint32_t id = FileIdFromName(name); id && !FileExistsByName(nullptr, name)) {
        LogPrintf(2, "Prop FileExists: %08x", id);
        return nullptr;
    }
    ShapeEntry *entry = new ShapeEntry{nullptr, StrDupW(name), 0, b->shapePoints.count, 0.0f, {}};
    entry->key = entry->name;
    ArrayPush(&b->entries, entry);
    HashInsert(&b->cache, entry, StrHashNoCaseW(name));
    uint32_t error = 0;
    if (HFile file = ModelOpenCollision(name, &error)) {
        CArray<ModelExtentRecord> extents(8);
        ModelReadCollisionInfo(file, nullptr, nullptr, &b->shapePoints, &extents);
        entry->radius = ShapeRadius(extents);
        HandleClose(HandleOf(file));
    }
    entry->count = b->shapePoints.count - entry->first;
    return entry;
}

// Runs of points with the same attributes collapse when every dropped point
// lies within 2 units of the line from the run's first point to the point
// after it.
void Thin(const ModelPathPoint *points, uint32_t count, CArray<ModelPathPoint> *out) {
    uint32_t i = 0;
    while (i < count) {
        const ModelPathPoint &a = points[i++];
        ArrayPush(out, a);
        if (a.flags & kStopsThinning)
            continue;
        for (; i + 1 < count; ++i) {
            const ModelPathPoint &p = points[i];
            const ModelPathPoint &s = points[i + 1];
            if ((p.flags & kPathPointEnd) || p.flags != a.flags || p.plane != a.plane || p.link != a.link)
                break;
            const float dx = s.x - a.x, dy = s.y - a.y;
            float inverse = dx * dx + dy * dy;
            MathFastRsqrt(&inverse);
            const float nx = -dy * inverse, ny = dx * inverse;
            const float distance = std::fabs((p.x - a.x) * nx + (p.y - a.y) * ny);
            if (!(distance < kThinDistance))
                break;
        }
    }
}

bool Rounds(float v, int32_t *out) {
    if (!(v >= -kMathRoundLimit && v <= kMathRoundLimit))
        return false;
    *out = MathRoundToInt(v);
    return true;
}

bool PlaceShape(Build *b, const ShapeEntry &shape, const PrPlacement &r, uint32_t ordinal) {
    Thin(b->shapePoints.data + shape.first, shape.count, &b->scratch);
    const float fx = r.forward.x, fy = r.forward.y, s = r.scale;
    float lastX = INFINITY, lastY = INFINITY, lastZ = INFINITY;
    uint32_t lastPlane = 255, lastFlags = 0;
    uint32_t highLink = 0, highPlane = 0;
    bool ok = true;
    for (uint32_t k = 0; k < b->scratch.count && ok; ++k) {
        const ModelPathPoint &q = b->scratch.data[k];
        int32_t ix = 0, iy = 0;
        if (!Rounds((q.x * fy + q.y * fx) * s + r.position.x, &ix) ||
            !Rounds((q.y * fy - q.x * fx) * s + r.position.y, &iy)) {
            ok = false;
            break;
        }
        const float x = float(ix), y = float(iy), z = s * q.z + r.position.z;
        if (x == lastX && y == lastY && z == lastZ && q.plane == lastPlane && !(lastFlags & kPathPointEnd))
            continue;
        PrPathPoint out{x, y, z, 0, q.flags, 0, 0};
        if (q.plane)
            out.plane = q.plane + b->planeBase;
        if (q.link) {
            out.link = uint16_t(q.link + b->linkBase);
            if (q.targetPlane)
                out.targetPlane = uint16_t(q.targetPlane + b->planeBase);
            out.flags |= kPrPointLink;
        }
        ArrayPush(q.plane ? &b->planePoints : &b->groundPoints, out);
        lastX = x, lastY = y, lastZ = z, lastPlane = q.plane, lastFlags = out.flags;
        highLink = q.link > highLink ? q.link : highLink;
        highPlane = q.plane > highPlane ? q.plane : highPlane;
    }
    ArrayTruncate(&b->scratch, 0);
    if (!ok)
        return false;
    b->linkBase = uint16_t(b->linkBase + highLink);
    if (highPlane) {
        const uint32_t last = b->planeBase + highPlane;
        ArraySetCount(b->owners, last + 1, 1);
        for (uint32_t p = b->planeBase + 1; p <= last; ++p)
            b->owners->data[p] = uint16_t(ordinal);
        b->planeBase = last;
    }
    return true;
}

void AppendAll(CArray<PrPathPoint> *out, const CArray<PrPathPoint> &in) {
    const uint32_t at = out->count;
    ArrayGrow(out, at + in.count, at + in.count);
    ArrayCopy(out->data + at, in.data, in.count);
}

void AdvanceProgress(MsProgress *progress, float fraction) {
    if (!progress || !progress->ranges.count)
        return;
    const MsProgressRange top = ArrayBack(&progress->ranges);
    progress->current = top.low + (top.high - top.low) * fraction;
    MsProgressReport(progress, 0);
}

}  // namespace

int PrPathBuild(uint32_t count, uint8_t *data, uint32_t size, const char16_t *dependencies, MsProgress *progress,
                CArray<PrPathPoint> *points, CArray<uint16_t> *owners, CArray<Vec3> *links) {
    ASSERT(points && owners && links);
    if (count == 0)
        return 1;
    if (!dependencies)
        return 0;
    CArray<const char16_t *> names(64);
    MapNameTable(dependencies, &names);
    Build b;
    b.owners = owners;
    // One step of the lists at once: a map's points are then copied only
    // when a list passes a multiple of the step.
    ArrayGrow(&b.groundPoints, kOutputStep, 0);
    ArrayGrow(&b.planePoints, kOutputStep, 0);
    const float step = 1.0f / float(count);
    float fraction = 0.0f;
    ByteReader in(data, size);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t *record = const_cast<uint8_t *>(in.Take(kPrFullRecord));
        if (!record)
            return 0;
        PrPlacement r = PrReadPlacement(record);
        const uint8_t *own = in.Take(uint64_t(r.pointCount) * 8);
        if (!own || r.nameIndex >= names.count || !names.data[r.nameIndex])
            return 0;
        const ShapeEntry *shape = LookUpShape(&b, names.data[r.nameIndex]);
        if (!shape)
            return 0;
        for (uint32_t k = 0; k < r.pointCount; ++k) {
            const uint32_t flags = k + 1 == r.pointCount ? kPathPointEnd : 0;
            ArrayPush(&b.groundPoints, PrPathPoint{LeF32(own + 8 * k), LeF32(own + 8 * k + 4), 0.0f, 0, flags, 0, 0});
        }
        const float radius = shape->radius * r.scale;
        memcpy(record + 42, &radius, 4);
        if (shape->count && !(r.flags & kPrFlagNoShape) && !PlaceShape(&b, *shape, r, i))
            return 0;
        fraction += step;
        AdvanceProgress(progress, fraction);
    }
    for (uint32_t k = 0; k < b.groundPoints.count; ++k) {
        const PrPathPoint &p = b.groundPoints.data[k];
        // A link point that ends the ground list has no segment.
        if ((p.flags & kPrPointLink) && k + 1 < b.groundPoints.count) {
            const PrPathPoint &next = b.groundPoints.data[k + 1];
            ArrayPush(links, Vec3{p.x, p.y, p.z});
            ArrayPush(links, Vec3{next.x, next.y, next.z});
        }
    }
    ArrayGrow(points, points->count + b.groundPoints.count + b.planePoints.count, points->count);
    AppendAll(points, b.groundPoints);
    AppendAll(points, b.planePoints);
    return 1;
}

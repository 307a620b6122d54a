// A model file's collision data: the collision stream (11) with its chunks
// for props, sight and the map builders, and the vertical, ray and footprint
// queries on the collision geosets of a placed instance.
//
// The collision stream is downloaded data (or derived from it): every chunk
// is checked against its own size before a record is copied, and a chunk
// too short or of another version is passed over.
#include <cstring>
#include <limits>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// Vertical queries start this far above the point, looking down (+z).
constexpr float kAbove = 12000.0f;
const Vec3 kDown{0.0f, 0.0f, 1.0f};

// The footprint scratch, reused by every footprint.
CArray<Vec3> g_footprintPoints{21};
CArray<uint16_t> g_footprintIndices{128};

// The whole collision file as a chunk container of type 2, or nothing.
struct CollisionFile {
    HFile file = nullptr;
    void *data = nullptr;
    HRiff riff = nullptr;
    explicit CollisionFile(HFile f) : file(f) {
        if (!file)
            return;
        uint32_t size = 0;
        data = FileReadAll(file, &size);
        if (data && size && RiffGetType(size, data) == 2)
            riff = RiffOpen(kRiffInPlace, size, data);
    }
    ~CollisionFile() {
        if (riff)
            HandleClose(HandleOf(riff));
        if (data)
            FileFreeData(file, data);
    }
    CollisionFile(const CollisionFile &) = delete;
    CollisionFile &operator=(const CollisionFile &) = delete;

    // Calls read(reader) on chunk id when it is present; the reader starts
    // at the chunk's first byte.
    template <typename Read>
    void Chunk(uint32_t id, Read read) const {
        if (!riff)
            return;
        uint32_t size = 0;
        const void *chunk = RiffGetChunk(riff, id, &size);
        if (!chunk)
            return;
        ByteReader in(chunk, size);
        read(in);
        RiffReleaseChunk(riff, id);
    }
};

// {u32 version, u32 n, n x 16 bytes}: the records, or null when the chunk is
// short, of another version or (atLeastOne) empty.
const uint8_t *VersionedRecords(ByteReader &in, uint32_t version, bool atLeastOne, uint32_t *n) {
    if (!in.Has(8) || in.U32() != version)
        return nullptr;
    *n = in.U32();
    if (atLeastOne && *n == 0)
        return nullptr;
    return in.Take(uint64_t(*n) * 16);
}

// The instance's collision geoset of 1-based number, or null past the count.
HGrGeoset CollisionGeoset(MdlInstance *I, uint32_t number) {
    if (!I->mesh || number == 0 || number > I->mesh->collisionGeosets.size())
        return nullptr;
    return I->mesh->collisionGeosets[number - 1];
}

uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

}  // namespace

HFile ModelOpenCollision(FileName name, uint32_t *error) {
    uint32_t localError = 0;
    uint32_t *err = error ? error : &localError;
    HFile file = nullptr;
    if (const uint32_t id = FileIdFromName(name)) {
        file = FileOpenStream(nullptr, id, kMdlStreamCollision, kFileRead, err);
        if (!file) {
            // Not expanded yet: expand the compact stream once, then retry.
            if (HFile compact = FileOpenStream(nullptr, id, 0, kFileRead, err)) {
                uint32_t size = 0;
                void *data = FileReadAll(compact, &size);
                if (data) {
                    MdlBloat(id, size, data, nullptr);
                    FileFreeData(compact, data);
                }
                HandleClose(HandleOf(compact));
                file = FileOpenStream(nullptr, id, kMdlStreamCollision, kFileRead, err);
            }
        }
    } else {
        file = FileOpen(name, kFileRead, err);
    }
    if (!file)
        LogPrintf(2, "Model: collision data for model file '%S' could not be opened (%u)",
                  MdlDisplayName(name).c_str(), error ? *error : 0u);
    return file;
}

void ModelReadCollisionInfo(HFile file, uint32_t *skeletonFlags, uint32_t *meshFlags, CArray<ModelPathPoint> *points,
                            CArray<ModelExtentRecord> *extents) {
    if (!file)
        return;
    if (skeletonFlags || meshFlags) {
        if (skeletonFlags)
            *skeletonFlags = 0;
        if (meshFlags)
            *meshFlags = 0;
    }
    const CollisionFile c(file);
    c.Chunk(kMdlChunkFlags, [&](ByteReader &in) {
        if (!in.Has(12) || in.U32() != 1)
            return;
        const uint32_t mesh = in.U32(), skeleton = in.U32();
        if (skeletonFlags)
            *skeletonFlags = skeleton;
        if (meshFlags)
            *meshFlags = mesh;
    });
    if (points) {
        c.Chunk(kMdlChunkPathShape, [&](ByteReader &in) {
            uint32_t n = 0;
            const uint8_t *p = VersionedRecords(in, 2, false, &n);
            for (uint32_t i = 0; p && i < n; ++i, p += 16)
                ArrayPush(points, ModelPathPoint{p[0], p[1], p[2], p[3], LeF32(p + 4), LeF32(p + 8), LeF32(p + 12)});
        });
    }
    if (extents) {
        c.Chunk(kMdlChunkExtents, [&](ByteReader &in) {
            uint32_t n = 0;
            const uint8_t *p = VersionedRecords(in, 1, true, &n);
            for (uint32_t i = 0; p && i < n; ++i, p += 16)
                ArrayPush(extents, ModelExtentRecord{LeU32(p), LeF32(p + 4), LeF32(p + 8), LeF32(p + 12)});
        });
    }
}

void ModelReadCollisionShapes(HFile file, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes) {
    ASSERTMSG(kinds && counts && planes, "ModelReadCollisionShapes: an output array is missing");
    if (!file)
        return;
    const CollisionFile c(file);
    c.Chunk(kMdlChunkShapes, [&](ByteReader &in) {
        if (!in.Has(8) || in.U32() != 1)
            return;
        static const uint32_t kKinds[5] = {12, 13, 14, 4, 8};
        const uint32_t n = in.U32();
        for (uint32_t r = 0; r < n && in.Has(8); ++r) {
            const uint32_t type = in.U32(), k = in.U32();
            const uint8_t *p = in.Take(uint64_t(k) * 16);
            if (!p)
                return;  // vectors past the chunk: nothing of the record
            if (type >= 5)
                continue;  // a shape this program does not know: stepped over
            ArrayPush(kinds, kKinds[type]);
            ArrayPush(counts, k);
            for (uint32_t i = 0; i < k; ++i, p += 16)
                ArrayPush(planes, Plane{LeF32(p), LeF32(p + 4), LeF32(p + 8), LeF32(p + 12)});
        }
    });
}

uint32_t ModelQueryAltitude(HModel model, const Vec3 &position, uint32_t number, float width, float *height) {
    ASSERTMSG(number >= 1, "ModelQueryAltitude: collision geosets are numbered from 1");
    ASSERTMSG(height, "ModelQueryAltitude: no height out");
    MdlInstance *I = MdlInstanceOf(model);
    HGrGeoset geoset = CollisionGeoset(I, number);
    if (!geoset)
        return 0;
    ModelUpdateTransforms(I, false);
    const Vec3 start{position.x, position.y, position.z - kAbove};
    float distance = std::numeric_limits<float>::infinity();
    if (!GrGeosetHitCylinder(geoset, start, kDown, width, &distance))
        return 0;
    *height = start.z + distance;
    return 1;
}

uint32_t ModelIntersectRay(HModel model, const Vec3 &origin, const Vec3 &direction, float width, float *distance,
                           uint32_t *number) {
    ASSERTMSG(distance && number, "ModelIntersectRay: no distance or number out");
    MdlInstance *I = MdlInstanceOf(model);
    *number = 0;
    if (!I->mesh)
        return 0;
    ModelUpdateTransforms(I, false);
    const std::vector<HGrGeoset> &geosets = I->mesh->collisionGeosets;
    for (size_t i = 0; i < geosets.size(); ++i) {
        float d = *distance;
        if (GrGeosetHitCylinder(geosets[i], origin, direction, width, &d)) {
            *distance = d;
            *number = uint32_t(i + 1);
            return 1;
        }
    }
    return 0;
}

void ModelBuildFootprint(HModel model, const Vec3 &position, uint32_t number, float width, HGrGeoset *geoset,
                         uint32_t *hash, uint32_t *changed) {
    ASSERTMSG(geoset && hash && changed, "ModelBuildFootprint: an out argument is missing");
    ASSERTMSG(number >= 1, "ModelBuildFootprint: collision geosets are numbered from 1");
    MdlInstance *I = MdlInstanceOf(model);
    CArray<Vec3> &points = g_footprintPoints;
    points.count = 0;
    // A number past the model's geosets (map data name them) has nothing
    // under it.
    if (HGrGeoset source = CollisionGeoset(I, number)) {
        ModelUpdateTransforms(I, false);
        GrGeosetCollectHits(source, Vec3{position.x, position.y, position.z - kAbove}, kDown, width, &points);
    }
    // The footprint's indices are 16 bits: whole triangles up to that many.
    if (points.count > 0xFFFF)
        points.count = 0xFFFF;
    if (points.count) {
        GrTransTransformPoints(GR_TRANS_MODEL, 0, points.count, points.data);
        uint32_t h = points.count;
        for (uint32_t i = 0; i < points.count; ++i) {
            const Vec3 &p = points.data[i];
            h = Bits(p.z) ^ (h << 4) ^ Bits(p.x) ^ Bits(p.y);
        }
        if (h == *hash) {
            *changed = 0;
            return;
        }
        ArrayGrow(&g_footprintIndices, points.count, points.count);
        for (uint32_t i = 0; i < points.count; ++i)
            g_footprintIndices.data[i] = uint16_t(i);
        if (*geoset)
            HandleClose(HandleOf(*geoset));
        *geoset = GrGeosetCreate(points.count, GR_FVF_POSITION, points.data, points.count, g_footprintIndices.data, 0);
        *hash = h;
        *changed = 1;
        return;
    }
    *hash = 0;
    if (*geoset) {
        HandleClose(HandleOf(*geoset));
        *geoset = nullptr;
    }
    *changed = 1;
}

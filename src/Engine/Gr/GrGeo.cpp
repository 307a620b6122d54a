// Geometry sets: static indexed geometry over a shared, reference-counted
// vertex store, with blend groups counted from the vertices' matrix index
// words.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrGeoInt.h"

namespace {

using GeosetKind = THandleKind<HGrGeoset, GrGeoset, kGrTagGeometry>;

// Stride by the inline rule every vertex walker uses.
uint32_t InlineStride(GrFvf f) {
    // Packed basis counts as one vector because its three 4-byte words also take 12 bytes.
    // Position, normal and one texture set give 12 + 12 + 8 = 32.
    uint32_t vectors = 0;
    for (uint32_t bit : {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BINORMAL, GR_FVF_PACKED_BASIS})
        vectors += (f & bit) ? 1 : 0;
    return ((f & GR_FVF_POSITION) ? 12 : 0) + ((f & GR_FVF_MATRIX_INDEX) ? 4 : 0) + 12 * vectors +
           ((f & GR_FVF_DIFFUSE) ? 4 : 0) + 8 * GrFvfTexSetCount(f);
}

// Takes over a MemAlloc block holding at least count elements.
template <typename T>
void Adopt(CArray<T> *array, void *block, uint32_t count) {
    ASSERT(block || count == 0);
    if (!block)
        return;
    ASSERTMSG(MemSize(block) / sizeof(T) >= count, "adopted block smaller than its data");
    // The old storage has to go first, because the next line overwrites the array's pointer to it.
    ArrayDestroy(array);
    array->data = static_cast<T *>(block);
    // Capacity comes from the block's own size, so spare room stays usable: a 64-byte block
    // adopted for 30 indices gives capacity 32.
    array->capacity = uint32_t(MemSize(block) / sizeof(T));
    array->count = count;
}

// Either the array takes over the caller's block, or the data is copied and the caller's memory
// stays the caller's.
template <typename T>
void Fill(CArray<T> *array, const void *data, uint32_t count, bool adopt) {
    if (adopt) {
        Adopt(array, const_cast<void *>(data), count);
        return;
    }
    ArrayGrow(array, count, count);
    // memcpy must not be given a null pointer even for zero bytes, and an empty list may come with
    // one.
    if (count)
        memcpy(array->data, data, size_t(count) * sizeof(T));
}

void SetIndexList(GrGeoset *g, uint32_t indexCount, const uint16_t *indices, uint32_t ownership) {
    Fill(&g->indices, indices, indexCount, (ownership & GR_GEOSET_ADOPT_INDICES) != 0);
}

// Turns the highest index in use into a table size: {0, 3, 1} gives 4. An empty list gives 1.
uint32_t LargestPlusOne(const CArray<uint32_t> &list) {
    uint32_t largest = 0;
    for (uint32_t v : list)
        largest = v > largest ? v : largest;
    return largest + 1;
}

// Shared by all creation paths except GrGeosetCreateShared. The result carries one reference,
// which the caller must release or pass on to Wrap.
GrGeoset *Construct(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                    const uint16_t *indices, uint32_t groupCount, const uint32_t *blendCounts,
                    uint32_t transformIndexCount, const uint32_t *transformIndices, uint32_t ownership) {
    ASSERT(groupCount <= 1 || (format & GR_FVF_MATRIX_INDEX));
    // A leading position also puts the matrix index at byte 12, where both vertex loops below read
    // it.
    ASSERT(format & GR_FVF_POSITION);
    // Every check on the caller's data comes before anything is built, so a
    // failed one leaves nothing behind.
    const uint32_t stride = InlineStride(format);
    // Adopt checks the size too, but only once the geoset and its store exist.
    if ((ownership & GR_GEOSET_ADOPT_VERTICES) && vertices)
        ASSERTMSG(MemSize(vertices) >= size_t(vertexCount) * stride, "adopted block smaller than its data");
    if ((ownership & GR_GEOSET_ADOPT_INDICES) && indices)
        ASSERTMSG(MemSize(indices) / 2 >= indexCount, "adopted block smaller than its data");
    // groupCount itself is raised from 0 to 1 further down; these checks already need the
    // effective number.
    const uint32_t groups = groupCount ? groupCount : 1;
    if (vertexCount && (format & GR_FVF_MATRIX_INDEX)) {
        const auto *p = static_cast<const uint8_t *>(vertices) + 12;
        for (uint32_t i = 0; i < vertexCount; ++i, p += stride) {
            uint32_t group;
            // Copying the word out puts no alignment demand on the caller's vertex data.
            memcpy(&group, p, 4);
            // The whole word is compared, not just its low byte: with 4 groups, 0x0102 reads as
            // 258 and fails.
            ASSERTMSG(group < groups, "matrix index beyond the blend groups");
        }
    }
    if (blendCounts)
        for (uint32_t i = 0; i < groups; ++i)
            ASSERT(blendCounts[i] != 0);
    auto *g = new GrGeoset;
    g->store = new GrGeosetVertexStore;
    // This reference belongs to the geoset, whose destructor gives it back.
    g->store->AddRef();
    g->store->format = format;
    g->store->vertexCount = vertexCount;
    g->stride = InlineStride(format);
    g->vertexCount = vertexCount;
    const uint32_t bytes = vertexCount * g->stride;
    if (ownership & GR_GEOSET_ADOPT_VERTICES)
        Adopt(&g->store->bytes, const_cast<void *>(vertices), bytes);
    else
        Fill(&g->store->bytes, vertices, bytes, false);
    SetIndexList(g, indexCount, indices, ownership);

    if (groupCount == 0)
        groupCount = 1;
    g->groupCount = groupCount;
    ArraySetCount(&g->groupVertexCounts, groupCount, 1);
    // Only the size of a group is kept, not its start. Matrix words 0, 0, 1 add 2 to group 0 and 1
    // to group 1, and GrGeosetComputeBounds then finds group 1 by stepping over two vertices.
    // Vertices out of group order would be credited to the wrong group.
    if (vertexCount && (format & GR_FVF_MATRIX_INDEX)) {
        const uint8_t *p = g->store->bytes.data + 12;
        for (uint32_t i = 0; i < vertexCount; ++i, p += g->stride) {
            uint32_t group;
            memcpy(&group, p, 4);
            ++g->groupVertexCounts[group];  // a group outside the list asserts
        }
    } else {
        // Zero vertices also lead here, so an empty geoset must have a single group even when its
        // format has a matrix index.
        ASSERT(groupCount == 1);
        g->groupVertexCounts[0] = vertexCount;
    }
    ArraySetCount(&g->blendCounts, groupCount, 0);
    for (uint32_t i = 0; i < groupCount; ++i) {
        g->blendCounts[i] = blendCounts ? blendCounts[i] : 1;
        ASSERT(g->blendCounts[i] != 0);
    }
    // The list gets at least one entry per group: 2 groups with 6 indices make 6 entries, 3 groups
    // with none given make 3.
    const uint32_t n = transformIndexCount > groupCount ? transformIndexCount : groupCount;
    ArraySetCount(&g->transformIndices, n, 1);
    if (transformIndices)
        memcpy(g->transformIndices.data, transformIndices, size_t(transformIndexCount) * 4);
    g->transformCount = LargestPlusOne(g->transformIndices);
    g->AddRef();
    return g;
}

// Trades the caller's reference for a handle. The handle must exist before the release; otherwise
// the count would drop to zero and the object would be gone.
HGrGeoset Wrap(GrGeoset *g) {
    ASSERT(PropIsInteractive());
    HGrGeoset h = GeosetKind::Create(g, "HGrGeoset");
    g->Release();  // the handle holds the one reference
    return h;
}

}  // namespace

// Geosets over the same vertices each hold a reference to the store, so it outlives whichever of
// them goes first.
GrGeoset::~GrGeoset() {
    if (store)
        store->Release();
}

GrGeoset *GrGeosetFromHandle(HGrGeoset geoset) {
    return static_cast<GrGeoset *>(GrIdObjectDeref(kGrIdGeosetIndex, HandleOf(geoset)));
}

GrGeoset *GrGeosetNew(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                      const uint16_t *indices, uint32_t ownership) {
    // A format with a matrix index is accepted here too, but with one group each of its words must
    // be 0.
    return Construct(vertexCount, format, vertices, indexCount, indices, 1, nullptr, 0, nullptr, ownership);
}

HGrGeoset GrGeosetCreate(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                         const uint16_t *indices, uint32_t ownership) {
    return Wrap(GrGeosetNew(vertexCount, format, vertices, indexCount, indices, ownership));
}

HGrGeoset GrGeosetCreateEx(uint32_t vertexCount, GrFvf format, const void *vertices, uint32_t indexCount,
                           const uint16_t *indices, uint32_t groupCount, const uint32_t *blendCounts,
                           uint32_t transformIndexCount, const uint32_t *transformIndices, uint32_t ownership) {
    return Wrap(Construct(vertexCount, format, vertices, indexCount, indices, groupCount, blendCounts,
                          transformIndexCount, transformIndices, ownership));
}

HGrGeoset GrGeosetCreateShared(HGrGeoset source, uint32_t indexCount, const uint16_t *indices, uint32_t ownership) {
    GrGeoset *s = GrGeosetFromHandle(source);
    // This return comes before any adoption, so the index block remains the caller's.
    if (!s)
        return nullptr;
    auto *g = new GrGeoset;
    g->store = s->store;
    g->store->AddRef();
    g->stride = s->stride;
    // The active vertex count and group count are taken as they stand now, including any narrowing
    // by GrGeosetSetIndices. Later changes to either geoset's counts do not reach the other.
    g->vertexCount = s->vertexCount;
    g->groupCount = s->groupCount;
    g->groupVertexCounts = s->groupVertexCounts;
    g->blendCounts = s->blendCounts;
    g->transformIndices = s->transformIndices;
    g->transformCount = s->transformCount;
    // The vertices are already in the shared store, so the vertex adoption bit has nothing to act
    // on and is masked off.
    SetIndexList(g, indexCount, indices, ownership & GR_GEOSET_ADOPT_INDICES);
    g->AddRef();
    return Wrap(g);
}

void GrGeosetSetIndices(HGrGeoset geoset, uint32_t indexCount, const uint16_t *indices, uint32_t activeVertexCount,
                        uint32_t ownership) {
    GrMarkChanged();
    GrGeoset *g = GrGeosetFromHandle(geoset);
    if (!g)
        return;
    SetIndexList(g, indexCount, indices, ownership & GR_GEOSET_ADOPT_INDICES);
    g->vertexCount = activeVertexCount;
    // The fewest leading groups whose vertices outnumber the active count, or all.
    uint32_t k = 0, sum = 0;
    // The sum restarts from the stored group sizes, so a larger active count later brings groups
    // back. With sizes 10, 20, 30, an active count of 9 gives 1 group, 10 gives 2 and 60 gives all
    // 3.
    while (k < g->groupVertexCounts.count && sum <= activeVertexCount)
        sum += g->groupVertexCounts[k++];
    g->groupCount = k;
    // Names the index data only; the store has its own id, and other geosets may be using its
    // vertices.
    GrIdRelease(kGrIdGeosetIndex, g->id);
}

GrGeoset *GrGeosetNewForFill(uint32_t vertexCount, uint32_t texSetCount, uint32_t indexCount, void **vertices,
                             GrFvf *format, uint16_t **indices) {
    const GrFvf f = GrFvfMake(true, texSetCount, 1, nullptr);
    // Built empty, because there are no vertices to copy yet. This still sets the stride, which
    // the sizing below needs.
    GrGeoset *g = Construct(0, f, nullptr, 0, nullptr, 1, nullptr, 0, nullptr, 0);
    // Construct saw zero vertices, so the store, active and group counts are all set here and must
    // agree. One group and no matrix index mean group 0 takes every vertex.
    g->store->vertexCount = vertexCount;
    g->vertexCount = vertexCount;
    g->groupVertexCounts[0] = vertexCount;
    // Both arrays reach their final size before their pointers are handed out; resizing either
    // later could leave the caller with a stale pointer.
    ArraySetCount(&g->store->bytes, vertexCount * g->stride, 0);
    ArraySetCount(&g->indices, indexCount, 0);
    *vertices = g->store->bytes.data;
    *format = f;
    *indices = g->indices.data;
    return g;
}

uint32_t GrGeosetOutputVertices(const GrGeoset *geoset, void *vertices, GrFvf format, uint16_t *indices,
                                uint32_t *vertexOffset, uint32_t *indexOffset, const GrTransform *matrices,
                                const GrTransform *texTransform) {
    const GrGeosetVertexStore *s = geoset->store;
    // The whole store is written, not just the active vertices, so any index into the store stays
    // valid after the offset is added.
    ConvertFvf(vertices, *vertexOffset, format, s->bytes.data, s->format, s->vertexCount, matrices,
               matrices != nullptr);
    if (format & GR_FVF_TEX_MASK)
        GrFvfTransformTexCoords(vertices, *vertexOffset, format, 0, s->vertexCount, texTransform);
    const uint32_t before = *indexOffset;
    // With 100 vertices already in the buffer, index 5 becomes 105. The offset must therefore not
    // advance until this loop is done.
    for (uint32_t k = 0; k < geoset->indices.count; ++k)
        indices[before + k] = uint16_t(geoset->indices.data[k] + *vertexOffset);
    *vertexOffset += s->vertexCount;
    *indexOffset += geoset->indices.count;
    return before;
}

namespace {

// Gives every vertex the same coordinates in a set the source geoset lacks. vertices must point at
// this geoset's first vertex in the output, as no vertex offset is added here.
void WriteTexSet(const GrGeoset *geoset, void *vertices, GrFvf format, uint32_t stride, const float uv[2],
                 uint32_t set) {
    if (set < GrFvfTexSetCount(geoset->store->format))
        return;  // the converted vertices already carry the set
    ASSERT(format & (GR_FVF_TEX0 << set));
    // Texture sets come after all other components. For position, normal and two sets, set 1
    // starts at 24 + 8 = 32.
    uint8_t *p = static_cast<uint8_t *>(vertices) + GrFvfGetStride(format & ~uint32_t(GR_FVF_TEX_MASK)) + 8 * set;
    for (uint32_t i = 0; i < geoset->store->vertexCount; ++i, p += stride)
        memcpy(p, uv, 8);
}

}  // namespace

void GrGeosetFillTexSet(const GrGeoset *geoset, void *vertices, GrFvf format, uint32_t stride, float u, float v,
                        uint32_t set) {
    const float uv[2] = {u, v};
    WriteTexSet(geoset, vertices, format, stride, uv, set);
}

void GrGeosetClearTexSet(const GrGeoset *geoset, void *vertices, GrFvf format, uint32_t stride, uint32_t set) {
    const float uv[2] = {0.0f, 0.0f};
    WriteTexSet(geoset, vertices, format, stride, uv, set);
}

// out needs room for groupCount records. Groups are measured whole: with sizes 10 and 20 and an
// active count of 15, the second bound still covers all 20 vertices.
uint32_t GrGeosetComputeBounds(const GrGeoset *geoset, GrBound *out) {
    const uint8_t *p = geoset->store->bytes.data;
    for (uint32_t i = 0; i < geoset->groupCount; ++i) {
        const uint32_t n = geoset->groupVertexCounts[i];
        // Each vertex starts with its position, so the group's first byte serves as the first
        // point.
        GrBoundFromPoints(&out[i], n, reinterpret_cast<const Vec3 *>(p), geoset->stride);
        p += size_t(n) * geoset->stride;
    }
    return geoset->groupCount;
}

void GrGeosetGetBlendInfo(const GrGeoset *geoset, const uint32_t **blendCounts, const uint32_t **transformIndices) {
    *blendCounts = geoset->blendCounts.data;
    *transformIndices = geoset->transformIndices.data;
}

// Geosets made by GrGeosetCreateShared report the same vertex id as their source but their own
// index id.
void GrGeosetGetIds(const GrGeoset *geoset, uint32_t *indexId, uint32_t *vertexId) {
    *indexId = geoset->id;
    *vertexId = geoset->store->id;
}

uint32_t GrGeosetGetTransformCount(const GrGeoset *geoset) {
    return geoset->transformCount;
}

uint32_t GrGeosetGetVertexId(const GrGeoset *geoset) {
    return geoset->store->id;
}

void DdiGeosetIndexData(uint32_t id, uint32_t *indexCount, const uint16_t **indices, uint32_t *vertexCount) {
    const auto *g = static_cast<const GrGeoset *>(GrIdLookup(kGrIdGeosetIndex, id));
    // An unknown id leaves the outputs untouched, so the caller should set them beforehand.
    if (!g)
        return;
    *indexCount = g->indices.count;
    *indices = g->indices.data;
    *vertexCount = g->vertexCount;
}

// Reports the store's full vertex count, whereas DdiGeosetIndexData reports the active count,
// which GrGeosetSetIndices can change.
void DdiGeosetVertexData(uint32_t id, uint32_t *vertexCount, const void **vertices, uint32_t *format) {
    const auto *s = static_cast<const GrGeosetVertexStore *>(GrIdLookup(kGrIdGeosetVertex, id));
    if (!s)
        return;
    *vertexCount = s->vertexCount;
    *vertices = s->bytes.data;
    *format = s->format;
}

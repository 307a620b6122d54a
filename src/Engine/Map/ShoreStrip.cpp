// Shore strips: each chain crossing a tile becomes one textured strip of
// quads along the chain, opaque (up to the chain's opacity) on the water's
// edge and clear at its outer edge, with a texture coordinate running along
// the chain in proportion to length. The strips of a tile are the parts of
// one model; its clone carries the second wave layer.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/ShoreInt.h"

namespace {

constexpr float kWidthPerPixel = 0.85714287f;  // strip width per texture pixel (6/7)
constexpr float kLengthPerPixel = 1.1666666f;  // chain length per texture pixel
constexpr uint32_t kClear = 0x00FFFFFFu;
// 16-bit indices: a strip stops before its vertices would pass them.
constexpr uint32_t kMaxVertices = 65536 - 4;

// The strip material (docs/shore-material.md): one pass blended by source
// alpha, one stage of texture times the vertex colour in colour and alpha,
// read through the part's own texture transform.
constexpr uint32_t kPassBlend = 7;
constexpr uint32_t kStageModulate = 13;
constexpr uint32_t kStageArgs = kGrArgTexColour | kGrArgTexAlpha | kGrArgDrawColour | kGrArgDrawAlpha;
constexpr uint32_t kStageFlags = kGrStageDrawColour | kGrStageDrawAlpha | kGrStageClampV | kGrStageTransform;
// The fallback's single texture layer.
constexpr uint32_t kLayerOp = 7;
constexpr uint32_t kLayerFlags = 0x2962;
// Translucent, drawn without writing depth, in its own sort order.
constexpr uint32_t kMaterialFlags = kGrMatNoDepthWrite;
constexpr uint32_t kSortOrder = 6;

uint32_t Wrap(int32_t k, uint32_t m) {
    const int32_t r = k % int32_t(m);
    return uint32_t(r < 0 ? r + int32_t(m) : r);
}

HGrMaterial StageMaterial(HGrTexture texture, uint32_t part) {
    const uint32_t passEnd = kPassBlend, stages = 1;
    const uint32_t args = kStageArgs, colourOp = kStageModulate, alphaOp = kStageModulate;
    const uint32_t flags = kStageFlags;
    const int32_t texArray = 0, transform = int32_t(part);
    return GrMaterialCreateFromStages(1, &passEnd, &stages, 1, &args, &texture, &colourOp, &alphaOp, &flags,
                                      &texArray, &transform, kMaterialFlags, kSortOrder);
}

HGrMaterial LayerMaterial(HGrTexture texture, uint32_t part) {
    const uint32_t op = kLayerOp, flags = kLayerFlags;
    const int32_t texArray = 0, transform = int32_t(part);
    return GrMaterialCreate(1, &texture, &op, &flags, &texArray, &transform, kMaterialFlags, kSortOrder);
}

// The stage-table material is tried on the first build only; a device that
// refuses it gets the single-layer form from then on.
HGrMaterial ChainMaterial(ShoreLines *shore, const char16_t *texture, uint32_t part) {
    uint32_t &mode = shore->map.materialMode;
    if (mode & (kShoreMaterialUntried | kShoreMaterialAccepted)) {
        HGrTexture t = GrTextureCreateFromFile(texture, 0);
        HGrMaterial material = StageMaterial(t, part);
        HandleCloseSafe(HandleOf(t));
        if (!(mode & kShoreMaterialUntried))
            return material;
        mode &= ~kShoreMaterialUntried;
        if (material && GrDevicePrepareMaterial(nullptr, material)) {
            mode |= kShoreMaterialAccepted;
            return material;
        }
        HandleCloseSafe(HandleOf(material));
        mode &= ~kShoreMaterialAccepted;
    }
    HGrTexture t = GrTextureCreateFromFile(texture, 0);
    HGrMaterial material = LayerMaterial(t, part);
    HandleCloseSafe(HandleOf(t));
    return material;
}

bool InTile(const ShoreRect &r, const ShorePoint &p) {
    return p.x >= r.minX && p.x < r.maxX && p.y >= r.minY && p.y < r.maxY;
}

void PushPair(CArray<ShoreVertex> *out, const ShorePoint &p, const ShorePoint &n, float width, float h,
              uint32_t innerColor, float u) {
    ArrayPush(out, ShoreVertex{p.x + width * n.x, p.y + width * n.y, (h - 1.0f) / 2.0f, kClear, u, 1.0f});
    ArrayPush(out, ShoreVertex{p.x, p.y, h - 1.0f, innerColor, u, 0.0f});
}

// The length of a segment by the table square root, which needs a positive
// finite square: a repeated point gives 0.
float SegmentLength(const ShorePoint &a, const ShorePoint &b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = 0.0f;
    float s = dx * dx + dy * dy + dz * dz;
    if (!(s > 0.0f) || !std::isfinite(s))
        return 0.0f;
    MathFastSqrt(&s);
    return s;
}

// The second triangle of each quad must face down the world's z (up is
// -z); one that faces the other way has its first and second corners'
// records exchanged.
void FixWinding(CArray<ShoreVertex> *vertices, const CArray<uint16_t> &indices) {
    for (uint32_t q = 0; q + 6 <= indices.count; q += 6) {
        ShoreVertex &a = (*vertices)[indices[q + 3]];
        ShoreVertex &c = (*vertices)[indices[q + 4]];
        const ShoreVertex &d = (*vertices)[indices[q + 5]];
        const float ex = d.x - c.x, ey = d.y - c.y, ez = d.z - c.z;
        const float fx = a.x - c.x, fy = a.y - c.y, fz = a.z - c.z;
        const float nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        const float length2 = nx * nx + ny * ny + nz * nz;
        if (length2 > 0.0f && nz >= 0.0f) {
            const ShoreVertex t = a;
            a = c;
            c = t;
        }
    }
}

}  // namespace

ShorePoint ShoreDirection(const ShoreChain &chain, int32_t k) {
    const uint32_t m = chain.points.count;
    const int32_t c = chain.closed && m < 8 ? 1 : 2;
    float sx = 0.0f, sy = 0.0f;
    for (int32_t j = k - c; j <= k + c - 1; ++j) {
        uint32_t a = 0, b = 0;
        if (chain.closed) {
            a = Wrap(j, m);
            b = Wrap(j + 1, m);
        } else {
            if (j < 0 || j + 1 > int32_t(m) - 1)
                continue;
            a = uint32_t(j);
            b = uint32_t(j + 1);
        }
        const ShorePoint &p = chain.points[a], &q = chain.points[b];
        sx += -(q.y - p.y);
        sy += q.x - p.x;
    }
    const float length = std::sqrt(sx * sx + sy * sy);
    if (!(length > 0.0f))
        return ShorePoint{0.0f, 0.0f};
    return ShorePoint{sx / length, sy / length};
}

bool ShoreStripGeometry(const ShoreRect &tile, const ShoreChain &chain, CArray<ShoreVertex> *vertices,
                        CArray<uint16_t> *indices) {
    ArrayTruncate(vertices, 0);
    ArrayTruncate(indices, 0);
    const uint32_t m = chain.points.count;
    if (m < 2)
        return false;
    const float width = float(chain.textureHeight) * kWidthPerPixel;
    const float h = chain.height;
    const uint32_t edge = uint32_t(std::floor(chain.opacity * 255.0f)) << 24 | kClear;
    const uint32_t segments = chain.closed ? m : m - 1;
    const float texWidth = float(chain.textureWidth);
    float u = 0.0f;
    for (uint32_t k = 0; k < segments; ++k) {
        const ShorePoint &p = chain.points[k];
        if (!InTile(tile, p))
            continue;
        if (vertices->count + 4 > kMaxVertices)
            break;
        const uint32_t next = (k + 1) % m;
        const ShorePoint &q = chain.points[next];
        const uint32_t base = vertices->count;
        const bool last = k + 1 == segments;
        PushPair(vertices, p, ShoreDirection(chain, int32_t(k)), width, h, !chain.closed && k == 0 ? kClear : edge,
                 u);
        u += SegmentLength(p, q) * kLengthPerPixel / texWidth;
        const uint16_t b = uint16_t(base);
        const uint16_t quad[6] = {b, uint16_t(b + 3), uint16_t(b + 1), b, uint16_t(b + 2), uint16_t(b + 3)};
        for (uint16_t i : quad)
            ArrayPush(indices, i);
        if (last || !InTile(tile, q))
            PushPair(vertices, q, ShoreDirection(chain, int32_t(k + 1)), width, h,
                     !chain.closed && last ? kClear : edge, u);
    }
    if (!vertices->count)
        return false;
    FixWinding(vertices, *indices);
    return true;
}

HGrGeoset ShoreBuildStrip(const ShoreRect &tile, const ShoreChain &chain) {
    CArray<ShoreVertex> vertices(64);
    CArray<uint16_t> indices(96);
    if (!ShoreStripGeometry(tile, chain, &vertices, &indices))
        return nullptr;
    return GrGeosetCreate(vertices.count, GrFvf(kShoreVertexFormat), vertices.data, indices.count, indices.data, 0);
}

void ShoreTextureSize(ShoreChain *chain) {
    if (chain->textureWidth)
        return;
    ImgSize size{0, 0};
    if (!GrImageReadFile(chain->texture, nullptr, nullptr, nullptr, &size, nullptr) || !size.width) {
        LogPrintf(2, "Could not get texture dimensions for shore texture.\n");
        size = ImgSize{kShoreDefaultTextureSide, kShoreDefaultTextureSide};
    }
    chain->textureWidth = size.width;
    chain->textureHeight = size.height;
}

void ShoreFreeTile(ShoreTile *cell) {
    HandleCloseSafe(HandleOf(cell->layer1));
    HandleCloseSafe(HandleOf(cell->layer0));
    MemFree(cell->periods);
    *cell = ShoreTile{};
}

void ShoreBuildTile(ShoreLines *shore, ShoreTile *cell, const ShoreRect &tile, uint32_t count,
                    ShoreChain *const *chains) {
    ShoreFreeTile(cell);
    CArray<HHandle> geosets;
    CArray<HGrMaterial> materials;
    CArray<float> periods;
    for (uint32_t i = 0; i < count; ++i) {
        ShoreChain *chain = chains[i];
        ShoreTextureSize(chain);
        HGrGeoset geoset = ShoreBuildStrip(tile, *chain);
        if (!geoset)
            continue;
        ArrayPush(&geosets, HandleOf(geoset));
        ArrayPush(&materials, ChainMaterial(shore, chain->texture, geosets.count - 1));
        ArrayPush(&periods, chain->frequency != 0.0f ? 1.0f / chain->frequency : 0.0f);
    }
    if (!geosets.count)
        return;
    cell->layer1 = GrModelCreate(geosets.count, geosets.data, materials.data, nullptr, nullptr);
    cell->layer0 = GrModelClone(cell->layer1);
    for (uint32_t i = 0; i < geosets.count; ++i) {
        HandleClose(geosets[i]);
        HandleCloseSafe(HandleOf(materials[i]));
    }
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(cell->layer1, 0);
    GrModelSetTransform(cell->layer0, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
    cell->partCount = geosets.count;
    cell->periods = static_cast<float *>(MEM_ALLOC(sizeof(float) * periods.count, 0));
    for (uint32_t i = 0; i < periods.count; ++i)
        cell->periods[i] = periods[i];
}

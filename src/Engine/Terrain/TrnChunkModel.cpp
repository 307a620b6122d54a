// The chunk's drawn model: committing pending geometry, and the ribbons
// that show chunk borders.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Terrain/TrnChunkLod.h"
#include "Engine/Terrain/TrnInt.h"

namespace {

constexpr uint32_t kTerrainRenderClass = 5;
constexpr float kRibbonDepth = 50.0f;
constexpr float kRibbonHalfWidth = 12.0f;

// Whether the pending part's kind (near detail or not, pendingBit) matches
// the model's.
bool SameKind(uint32_t flags, uint32_t pendingBit) {
    // The chunk's flags hold one kind bit for the pending part and one, kTrnChunkNearParts, for
    // the parts in the model. They agree when both are clear or both are set.
    const uint32_t mask = pendingBit | kTrnChunkNearParts;
    return (flags & mask) == 0 || (flags & mask) == mask;
}

struct Ribbons {
    CArray<float> vertices;
    CArray<uint16_t> indices;
};

// A ribbon along the line of samples from (c, r) stepping (dc, dr): each
// segment is a ridge whose middle follows the surface and whose two sides
// hang below it, kRibbonHalfWidth across the line.
void AddRibbon(Ribbons *out, const CTerrain *terrain, const TrnChunk *chunk, uint32_t c, uint32_t r, uint32_t dc,
               uint32_t dr) {
    // The width runs at right angles to the step: a line stepping in rows spreads along x, one
    // stepping in columns along y.
    const float acrossX = dr ? kRibbonHalfWidth : 0.0f, acrossY = dc ? kRibbonHalfWidth : 0.0f;
    for (uint32_t i = 0; i < kTrnChunkCells; ++i) {
        // Vertices are three floats each and segments share none, so every segment adds six. The
        // 16-bit indices are what limits the size of a set.
        const uint32_t first = out->vertices.count / 3;
        ASSERT(first + 6 <= 0xFFFF);
        for (uint32_t end = 0; end < 2; ++end) {
            // The last segment ends at sample kTrnChunkCells, which is the next chunk's first one.
            // The height lookup takes map-wide coordinates, so no neighbour record is needed for
            // it.
            const uint32_t col = c + dc * (i + end), row = r + dr * (i + end);
            const float h = *TrnTiledMapAt(&terrain->maps.heights, chunk->cx * kTrnChunkCells + col,
                                           chunk->cy * kTrnChunkCells + row);
            const float x = chunk->originX + kTrnSampleStep * float(col);
            const float y = chunk->originY - kTrnSampleStep * float(row);
            // One foot, the ridge, the other foot: vertices 0 to 2 at the segment's start and 3 to
            // 5 at its end.
            const float points[9] = {x - acrossX, y - acrossY, h - kRibbonDepth, x, y, h,
                                     x + acrossX, y + acrossY, h - kRibbonDepth};
            for (float v : points)
                ArrayPush(&out->vertices, v);
        }
        // The first two triangles join feet 0 and 3 to the ridge 1-4, the last two join the ridge
        // to feet 2 and 5.
        static constexpr uint16_t kQuads[12] = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5};
        for (uint16_t k : kQuads)
            ArrayPush(&out->indices, uint16_t(first + k));
    }
}

// The texture handle is closed here once the material has been created with it; the returned
// material is the caller's to close.
HGrMaterial RibbonMaterial(uint32_t argb) {
    const HGrTexture texture = GrBuildColorTexture(argb);
    const uint32_t op = 7;
    const HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0xC0, 0);
    if (texture)
        HandleClose(HandleOf(texture));
    return material;
}

}  // namespace

// A pending part goes straight into the existing model when its kind matches. Otherwise it stays
// pending, and the old model keeps being drawn, until a geoset and a material of one kind are both
// waiting and a new model can be made from the pair.
void TrnChunkCommitGeometry(TrnChunk *chunk, CTerrain *terrain) {
    bool needModel = false;
    if (chunk->pendingGeoset) {
        HandleCloseClear(&chunk->borderModel);  // rebuilt over the new surface
        if (chunk->model && SameKind(chunk->flags, kTrnChunkNearGeoset)) {
            // The model is given the new geoset before the chunk closes the old one. Clearing the
            // pending pointer afterwards hands the one handle over, so it is neither committed nor
            // closed twice.
            GrModelSetGeoset(chunk->model, 0, HandleOf(chunk->pendingGeoset));
            HandleCloseClear(&chunk->geoset);
            chunk->geoset = chunk->pendingGeoset;
            chunk->pendingGeoset = nullptr;
        } else {
            needModel = true;
        }
    }
    if (chunk->pendingMaterial) {
        if (chunk->model && SameKind(chunk->flags, kTrnChunkNearMaterial)) {
            GrModelSetMaterial(chunk->model, 0, chunk->pendingMaterial);
            HandleCloseClear(&chunk->material);
            chunk->material = chunk->pendingMaterial;
            chunk->pendingMaterial = nullptr;
        } else {
            needModel = true;
        }
    }
    // Near and ordinary parts must not be mixed in one model. A near geoset that arrives alone
    // therefore waits here for a near material.
    const uint32_t pairMask = kTrnChunkNearGeoset | kTrnChunkNearMaterial;
    if (needModel && chunk->pendingGeoset && chunk->pendingMaterial &&
        ((chunk->flags & pairMask) == 0 || (chunk->flags & pairMask) == pairMask)) {
        HandleCloseClear(&chunk->geoset);
        HandleCloseClear(&chunk->material);
        HandleCloseClear(&chunk->model);
        chunk->geoset = chunk->pendingGeoset;
        chunk->material = chunk->pendingMaterial;
        chunk->pendingGeoset = nullptr;
        chunk->pendingMaterial = nullptr;
        const HHandle geometry = HandleOf(chunk->geoset);
        chunk->model = GrModelCreate(1, &geometry, &chunk->material, nullptr, nullptr);
        if (chunk->model) {
            GrTransLoadIdentity(GR_TRANS_MODEL);
            GrModelSetTransform(chunk->model, 0);
            GrModelSetRenderClass(chunk->model, kTerrainRenderClass);
        }
        // The test above made both kind bits equal, so the geoset's bit alone tells the kind of
        // the whole model.
        chunk->flags = (chunk->flags & kTrnChunkNearGeoset) ? chunk->flags | kTrnChunkNearParts
                                                            : chunk->flags & ~kTrnChunkNearParts;
    }
    if (chunk->indices.count) {
        // The geoset copies the list, so the chunk's array is freed either way.
        if (!(chunk->flags & (kTrnChunkNearParts | kTrnChunkNear)) && chunk->geoset) {
            GrGeosetSetIndices(chunk->geoset, chunk->indices.count, chunk->indices.data, chunk->indexLimit, 0);
            chunk->triangleCount = chunk->indices.count / 3;
        }
        // A list that does not apply, for near detail or without a geoset, is dropped as well:
        // TrnChunkBuildIndexList asserts that none is pending when it runs next.
        ArrayDestroy(&chunk->indices);
    }
    chunk->flags &= ~(kTrnChunkNearEntered | kTrnChunkInRefresh);
    if (chunk->model && terrain->tex.mode == 1) {
        // In this mode the chunk's texture coordinates are scaled to its share of the whole map,
        // and shifted back by 1/64 of that share. With 4 chunks across and cx 2, the scale is 0.25
        // and the shift 0.5 - 1/256.
        const float nx = float(terrain->chunksX), ny = float(terrain->chunksY);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{float(chunk->cx) / nx - 1.0f / (64.0f * nx),
                                                float(chunk->cy) / ny - 1.0f / (64.0f * ny), 0.0f});
        GrTransScale(GR_TRANS_TEXTURE, Vec3{1.0f / nx, 1.0f / ny, 0.0f});
        GrModelSetTextureTransform(chunk->model, 0);
    }
}

void TrnChunkBuildBorderModel(TrnChunk *chunk, CTerrain *terrain) {
    if (!terrain->chunkBorders) {
        HandleCloseClear(&chunk->borderModel);
        return;
    }
    // An existing model is kept even if heights have changed; it is TrnChunkCommitGeometry that
    // closes it when a new geoset arrives, so this must run after the commit to show the new
    // surface.
    if (chunk->borderModel)
        return;
    const uint32_t nx = terrain->chunksX, ny = terrain->chunksY;
    Ribbons sets[2];
    // Two sides are enough, since the east and south lines are the west and north sides of the
    // chunks beyond them.
    AddRibbon(&sets[0], terrain, chunk, 0, 0, 1, 0);  // north side
    AddRibbon(&sets[0], terrain, chunk, 0, 0, 0, 1);  // west side
    if (chunk->cx < nx && chunk->cy < ny) {
        // Marks through the middle of the chunks next to the map's border.
        if ((chunk->cx == 1 || chunk->cx + 2 == nx) && chunk->cy > 0 && chunk->cy + 1 < ny)
            AddRibbon(&sets[1], terrain, chunk, 16, 0, 0, 1);
        if ((chunk->cy == 1 || chunk->cy + 2 == ny) && chunk->cx > 0 && chunk->cx + 1 < nx)
            AddRibbon(&sets[1], terrain, chunk, 0, 16, 1, 0);
    }
    static constexpr uint32_t kColors[2] = {0x6000FF00u, 0x600F0FFFu};
    HHandle geometry[2] = {};
    HGrMaterial materials[2] = {};
    uint32_t parts = 0;
    // Filled sets are packed to the front, so an empty second set gives a model of one part. The
    // first set is never empty.
    for (uint32_t s = 0; s < 2; ++s) {
        if (!sets[s].indices.count)
            continue;
        geometry[parts] = HandleOf(GrGeosetCreate(sets[s].vertices.count / 3, GR_FVF_POSITION, sets[s].vertices.data,
                                                  sets[s].indices.count, sets[s].indices.data, 0));
        materials[parts] = RibbonMaterial(kColors[s]);
        ++parts;
    }
    chunk->borderModel = GrModelCreate(parts, geometry, materials, nullptr, nullptr);
    if (chunk->borderModel) {
        // The ribbon vertices already include the chunk's origin, so the model needs no transform
        // of its own.
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(chunk->borderModel, 0);
    }
    // These local handles are closed whether or not the model could be created.
    for (uint32_t p = 0; p < parts; ++p) {
        if (geometry[p])
            HandleClose(geometry[p]);
        if (materials[p])
            HandleClose(HandleOf(materials[p]));
    }
    for (Ribbons &set : sets) {
        ArrayDestroy(&set.vertices);
        ArrayDestroy(&set.indices);
    }
}

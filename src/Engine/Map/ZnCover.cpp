// Ground cover: the ground-texture table (record 2 of the Zones chunk), the
// texture atlas of the ground-cover cluster models, the clusters (one
// static model per 4 x 4 block of level-0 cells) with their material, and
// the clusters' distance fade.
//
// Every ground-cover name comes from the downloaded chunk: a name of a used
// definition without a texture record fails the import instead of reaching
// a precondition.
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/ZnAtlas.h"
#include "Engine/Map/ZnCoverInt.h"
#include "Engine/Map/ZnInt.h"
#include "Engine/Terrain/TrnApi.h"
#include "Img/ImgApi.h"

namespace {

using IZones::AtlasRecord;
using IZones::Cluster;
using IZones::GroundTexture;
using IZones::Instance;

constexpr uint32_t kBlockCells = 4;
constexpr float kCellSide = 96.0f;
// Half of a block's side: 4 cells of 96 make 384, so a block's centre lies 192 from its corner on
// both axes.
constexpr float kBlockHalf = 192.0f;
constexpr uint32_t kAtlasTextureFlags = 0x40;  // editable: the textures are copied into it
constexpr uint32_t kMergeWithLight = 288;      // coordinate set 1 cleared, set 2 the placement's (x, y)
constexpr uint32_t kClusterRenderClass = 8;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kPlaceholderSide = 32.0f;

// The record owns its name, a copy made when the table was loaded. Both callers take the record
// out of the name hash before freeing it, so the hash is not left with a dangling pointer.
void FreeRecord(GroundTexture *record) {
    MemFree(record->name);
    delete record;
}

// The ring word index of level-0 cell (x, y) of the window; false outside.
bool CellIndex(const IZones::LevelGrid &g, int32_t x, int32_t y, uint32_t *column, uint32_t *row) {
    // The window is half-open: its minimum edges belong to it, its maximum edges do not. An empty
    // grid is refused first, which also keeps the modulo below from dividing by zero.
    if (!g.width || !g.height || x < g.window[0] || x >= g.window[2] || y < g.window[1] || y >= g.window[3])
        return false;
    // 64-bit signed arithmetic keeps the sum from overflowing, and as % takes the sign of the
    // dividend, a negative remainder is lifted by one width below. With width 8 and ring start 2,
    // a cell 7 past the origin lands in column 1, and one 3 before it gives -1 and so column 7.
    const int64_t cx = (int64_t(g.ring[0]) + x - g.origin[0]) % int64_t(g.width);
    const int64_t cy = (int64_t(g.ring[1]) + y - g.origin[1]) % int64_t(g.height);
    *column = uint32_t(cx < 0 ? cx + g.width : cx);
    *row = uint32_t(cy < 0 ? cy + g.height : cy);
    return true;
}

// An opaque white DXT3 texture of the size: every block full alpha, colour
// 0 white, all indices 0.
HGrTexture WhiteTexture(uint32_t width, uint32_t height) {
    ImgImage image = ImgCreate(kImgFmtDxt3, ImgSize{width, height}, 1, nullptr);
    // A null result is tolerated by the atlas build, which skips the copy for that name and still
    // fills its record.
    if (!image)
        return nullptr;
    // Partial blocks count as whole ones: 32 x 32 takes 64 blocks or 1024 bytes, and 5 x 4 takes 2
    // blocks.
    const uint32_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    uint8_t block[16];
    memset(block, 0xFF, 8);      // four alpha bits per pixel, all set
    block[8] = block[9] = 0xFF;  // colour 0 white (565)
    memset(block + 10, 0, 6);
    for (uint32_t b = 0; b < blocks; ++b)
        memcpy(image[0] + 16 * b, block, 16);
    return GrTextureCreate(image, kImgFmtDxt3, ImgSize{width, height}, 1, GR_TEX_TAKE_IMAGE);
}

// An upright quad on the ground, textured over the whole picture.
HGrGeoset PlaceholderQuad() {
    // The quad is centred on x = 0 and rises towards negative z, from 0 to -32. The placement rows
    // in ZnBuildCluster negate the z column, so it stands upward in the world. The picture's
    // bottom edge (v = 1) is at the ground.
    const float h = kPlaceholderSide / 2.0f;
    const float vertices[4][5] = {
        {-h, 0.0f, 0.0f, 0.0f, 1.0f},
        {h, 0.0f, 0.0f, 1.0f, 1.0f},
        {h, 0.0f, -kPlaceholderSide, 1.0f, 0.0f},
        {-h, 0.0f, -kPlaceholderSide, 0.0f, 0.0f},
    };
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    return GrGeosetCreate(4, GrFvf(0x101), vertices, 6, indices, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The ground-texture table.
// ---------------------------------------------------------------------------
void ZnGroundTexturesLoad(ZnGroundTable *table, uint32_t count, const char16_t *const *names, const uint8_t *codes) {
    // Loading replaces the whole table and numbers the records afresh. The atlas records are
    // indexed by these ids, so an atlas built before a reload may no longer match and has to be
    // rebuilt.
    ASSERT(table && (names || !count) && (codes || !count));
    for (uint32_t i = 1; i < table->byId.count; ++i) {
        HashRemove(&table->byName, table->byId.data[i]);
        FreeRecord(table->byId.data[i]);
    }
    ArrayTruncate(&table->byId, 0);
    // Id 0 is held by a null entry, so real ids start at 1 and the loops that free records start
    // there too.
    ArrayPush(&table->byId, static_cast<GroundTexture *>(nullptr));
    for (uint32_t i = 0; i < count; ++i) {
        // Names are compared without regard to case, so "Grass", "grass", "Rock" yield two records
        // with ids 1 and 2. Null names are passed over and use up no id.
        if (!names[i] || ZnGroundTextureGet(table, names[i]))
            continue;  // a name listed twice keeps its first record
        auto *record = new GroundTexture{};
        record->name = StrDupW(names[i]);
        // Taken before the push below, so the id equals the record's index in byId.
        record->id = table->byId.count;
        // The size comes from the low four bits of the code; the upper bits are dropped here.
        ZnSizeOfCode(codes[i] & 0xF, &record->width, &record->height);
        HashInsert(&table->byName, record, StrHashNoCaseW(record->name));
        ArrayPush(&table->byId, record);
    }
}

IZones::GroundTexture *ZnGroundTextureGet(const ZnGroundTable *table, const char16_t *name) {
    ASSERT(table && name);
    // The hash must be the same case-blind one used at insertion, or a name differing in case
    // would be sought under another key. The callers take a null result to mean that there is no
    // such record.
    return HashFind(&table->byName, StrHashNoCaseW(name),
                    [&](const GroundTexture *e) { return StrCompareNoCaseW(e->name, name) == 0; });
}

// Writes width and height as consecutive pairs, so sizes needs room for 2 * count values. On the
// first unknown name it returns 0, with the pairs before it already written.
int ZnGroundSizes(const ZnGroundTable *table, uint32_t count, const char16_t *const *names, uint32_t *sizes) {
    ASSERT(table && (names || !count) && (sizes || !count));
    for (uint32_t i = 0; i < count; ++i) {
        const GroundTexture *record = ZnGroundTextureGet(table, names[i]);
        if (!record) {
            LogPrintf(2, "Zones: ground cover '%S' has no texture record", names[i]);
            return 0;
        }
        sizes[2 * i] = record->width;
        sizes[2 * i + 1] = record->height;
    }
    return 1;
}

void ZnGroundTableRelease(ZnGroundTable *table) {
    ASSERT(table);
    // The array and the hash point to the same records, so they are freed once, through the array,
    // before both containers go.
    for (uint32_t i = 1; i < table->byId.count; ++i) {
        HashRemove(&table->byName, table->byId.data[i]);
        FreeRecord(table->byId.data[i]);
    }
    ArrayDestroy(&table->byId);
    HashDestroy(&table->byName);
}

// ---------------------------------------------------------------------------
// The atlas.
// ---------------------------------------------------------------------------
void ZnGroundCoverNames(const ZnDefTable *defs, CArray<const char16_t *> *names) {
    // Appends to the list without clearing it. The pointers are borrowed from the definitions and
    // stay valid only as long as those do.
    for (uint32_t id = 1; id < defs->defs.count; ++id) {
        const IZones::ZoneDef *def = defs->defs.data[id];
        // Definitions without users are left out, so their names take no atlas space and cannot
        // fail the build.
        if (!def || !def->users)
            continue;
        for (uint32_t e = 0; e < def->count; ++e) {
            const IZones::DefEntry &entry = def->entries[e];
            if (entry.level != 0)
                continue;
            for (uint32_t k = 0; k < entry.modelCount; ++k) {
                const char16_t *name = entry.names[k];
                bool seen = false;
                // The same case-blind comparison as in the ground table, so two spellings of one
                // name cannot claim two slots for one record.
                for (uint32_t j = 0; j < names->count && !seen; ++j)
                    seen = StrCompareNoCaseW(names->data[j], name) == 0;
                if (!seen)
                    ArrayPush(names, name);
            }
        }
    }
}

int ZnBuildGroundAtlas(ZnZones *zones) {
    ASSERT(zones);
    ZnZoneMap &map = zones->map;
    // The old atlas goes first, so after a failure, or when no names are in use, the map has no
    // atlas at all.
    ZnReleaseGroundAtlas(zones);
    CArray<const char16_t *> names;
    ZnGroundCoverNames(&zones->defs, &names);
    const uint32_t n = names.count;
    if (!n)
        return 1;
    std::vector<uint32_t> sizes(2 * n);
    if (!ZnGroundSizes(&zones->ground, n, names.data, sizes.data()))
        return 0;
    // Adjusts the pairs in place. This has to come before the placeholders are made and the slots
    // packed, since both read these sizes.
    for (uint32_t i = 0; i < n; ++i)
        ZnAtlasUsableSize(&sizes[2 * i]);

    std::vector<HGrGeoset> geosets(n, nullptr);
    std::vector<uint32_t> textureIndex(n, 0), flags(n, 0);
    std::vector<HGrTexture> loaded(n, nullptr);
    uint32_t loadedCount = 0;
    // Geosets, texture indices and flags come back per name, while the textures form a separate
    // list that several names may index. That list cannot outgrow n, the room given to it.
    ModelLoadClusters(n, names.data,
                      ModelClusterOut{geosets.data(), &loadedCount, textureIndex.data(), loaded.data(), flags.data()});
    // Per name its own texture handle: a shared one duplicated, a
    // placeholder for a name without geometry.
    std::vector<HGrTexture> textures(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        // A name keeps its loaded geometry only if its texture is there too; otherwise both are
        // replaced by the placeholder pair.
        if (geosets[i] && textureIndex[i] < loadedCount && loaded[textureIndex[i]]) {
            textures[i] = HandleAs<HGrTexture>(HandleDuplicate(HandleOf(loaded[textureIndex[i]])));
            continue;
        }
        if (geosets[i])
            HandleClose(HandleOf(geosets[i]));
        geosets[i] = PlaceholderQuad();
        textures[i] = WhiteTexture(sizes[2 * i], sizes[2 * i + 1]);
        flags[i] = 0;
    }
    // The names hold their own duplicates by now, so the loader's handles can be closed, including
    // those of textures that no name took.
    for (uint32_t i = 0; i < loadedCount; ++i) {
        if (loaded[i])
            HandleClose(HandleOf(loaded[i]));
    }

    uint32_t atlas[2];
    std::vector<uint32_t> slots(2 * n);
    ZnPackAtlas(n, sizes.data(), atlas, slots.data());
    map.atlasTexture = GrTextureCreateBlank(kImgFmtDxt3, ImgSize{atlas[0], atlas[1]}, 0, kAtlasTextureFlags);
    // Sized by the ground table rather than by n, so a placement's groundId indexes it directly.
    ArraySetCount(&map.atlas, zones->ground.byId.count, 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = slots[2 * i], y = slots[2 * i + 1], w = sizes[2 * i], h = sizes[2 * i + 1];
        // Only the slot's size: a picture larger than its record says
        // stays inside its slot.
        if (map.atlasTexture && textures[i])
            GrTextureCopyRect(map.atlasTexture, ImgPoint{x, y}, textures[i], ImgRect{0, 0, w, h}, 0, 0);
        // Cannot be null: ZnGroundSizes has already found a record for each of these names.
        const GroundTexture *record = ZnGroundTextureGet(&zones->ground, names.data[i]);
        AtlasRecord &r = map.atlas.data[record->id];
        // The atlas record takes over the geoset handle, which ZnReleaseGroundAtlas closes.
        r.geoset = geosets[i];
        const float W = float(atlas[0]), H = float(atlas[1]);
        // Stored as offset and scale in atlas units. A slot at x = 128, 64 wide, in an atlas 512
        // wide has offset 0.25 and scale 0.125, so the picture's u = 0.5 becomes 0.3125.
        r.u[0] = float(x) / W, r.u[1] = 0.0f, r.u[2] = float(w) / W;
        r.v[0] = 0.0f, r.v[1] = float(y) / H, r.v[2] = float(h) / H;
        r.flags = flags[i] & 1u;
        if (textures[i])
            HandleClose(HandleOf(textures[i]));
    }
    return 1;
}

void ZnReleaseGroundAtlas(ZnZones *zones) {
    ASSERT(zones);
    ZnZoneMap &map = zones->map;
    // With no atlas built the loop has nothing to do and the texture is null, so a repeated call
    // does no harm.
    for (uint32_t i = 0; i < map.atlas.count; ++i) {
        if (map.atlas.data[i].geoset)
            HandleClose(HandleOf(map.atlas.data[i].geoset));
    }
    ArrayDestroy(&map.atlas);
    if (map.atlasTexture)
        HandleClose(HandleOf(map.atlasTexture));
    map.atlasTexture = nullptr;
}

// ---------------------------------------------------------------------------
// Clusters.
// ---------------------------------------------------------------------------
IZones::Cluster *ZnClusterAt(ZnZones *zones, int32_t x, int32_t y) {
    // Any cell of a block leads to the block's cluster, as long as blocks start at ring indices
    // divisible by 4. The result is null outside the window.
    ASSERT(zones);
    ZnZoneMap &map = zones->map;
    uint32_t column, row;
    if (!CellIndex(map.grids[0], x, y, &column, &row))
        return nullptr;
    // In a grid 16 cells wide there are 4 clusters to a row, so column 6, row 9 gives 4 * 2 + 1 =
    // 9.
    const uint64_t index = uint64_t(map.grids[0].width / kBlockCells) * (row / kBlockCells) + column / kBlockCells;
    return index < map.clusters.count ? &map.clusters.data[index] : nullptr;
}

void ZnReleaseCluster(ZnZones *zones, int32_t x, int32_t y) {
    Cluster *cluster = ZnClusterAt(zones, x, y);
    if (!cluster)
        return;
    if (cluster->model)
        HandleClose(HandleOf(cluster->model));
    // The cluster stays in its array slot, without a model; its centre, height and light offset
    // are left as they were until the next build sets them.
    cluster->model = nullptr;
    cluster->alpha = 0;
    cluster->flags = 0;
}

void ZnBuildCluster(ZnZones *zones, int32_t x, int32_t y) {
    // (x, y) must be the block's lowest cell, since the loops below add 0 to 3 to it and the
    // corner is computed from it. Releasing first means that each early return leaves the cluster
    // without a model. The atlas must be built beforehand, as its records are read here.
    ZnReleaseCluster(zones, x, y);
    Cluster *cluster = ZnClusterAt(zones, x, y);
    if (!cluster)
        return;
    ZnZoneMap &map = zones->map;

    // The block's ground-cover instances in cell order.
    std::vector<const Instance *> placed;
    double heights = 0.0;
    for (int32_t j = 0; j < int32_t(kBlockCells); ++j) {
        for (int32_t i = 0; i < int32_t(kBlockCells); ++i) {
            const Instance *block = nullptr;
            uint32_t used = 0;
            const uint32_t count = ZnGridCell(&map, 0, x + i, y + j, &block, &used);
            for (uint32_t k = 0; k < count; ++k) {
                const Instance &instance = block[k];
                if (!ZnIsClusterTuft(map, instance))
                    continue;
                placed.push_back(&instance);
                heights += instance.position.z;
            }
        }
    }
    // Besides leaving an empty block without a model, this guards the average height below against
    // division by zero.
    if (placed.empty())
        return;

    const float cornerX = float(x) * kCellSide, cornerY = float(y) * kCellSide;
    cluster->centerX = cornerX + kBlockHalf;
    cluster->centerY = cornerY + kBlockHalf;
    cluster->height = float(heights / double(placed.size()));
    // The terrain chunk holding the block: chunks count from the map's
    // west edge and from its north edge.
    const float chunkX = std::floor((cluster->centerX - map.rect.minX) / kTrnChunkSide);
    const float chunkRow = std::floor((map.rect.maxY - cluster->centerY) / kTrnChunkSide);
    // The offset is the negated south-west corner of the chunk, so adding it to a world position
    // gives a position within the chunk. Rows count southward, hence the + 1: a centre 1.5 chunk
    // sides below maxY is in row 1, whose south edge is maxY - 2 sides.
    cluster->lightOffset[0] = -(map.rect.minX + chunkX * kTrnChunkSide);
    cluster->lightOffset[1] = -(map.rect.maxY - (chunkRow + 1.0f) * kTrnChunkSide);

    const uint32_t n = uint32_t(placed.size());
    std::vector<HGrGeoset> geosets(n);
    std::vector<float> row0(4 * n), row1(4 * n), row2(4 * n), tex0(3 * n), tex1(3 * n);
    uint32_t variant = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Instance &p = *placed[i];
        const AtlasRecord &r = map.atlas.data[p.groundId];
        const Vec3 f = p.forward, u = p.up;
        // The rows hold side, forward and up with their x and z parts negated. With forward (0, 1,
        // 0) and up (0, 0, 1) the side is (1, 0, 0), and the model point (16, 0, -32) lands at the
        // position plus (-16, 0, 32).
        const Vec3 s = Vec3Cross(f, u);
        const float rows[3][4] = {
            {-s.x, s.y, -s.z, p.position.x}, {-f.x, f.y, -f.z, p.position.y}, {-u.x, u.y, -u.z, p.position.z}};
        memcpy(&row0[4 * i], rows[0], 16);
        memcpy(&row1[4 * i], rows[1], 16);
        memcpy(&row2[4 * i], rows[2], 16);
        // Atlas rows {offset, 0, scale} and {0, offset, scale} as the
        // core's rows {a.x, a.y, a.t}: u' = scale u + offset.
        const float t0[3] = {r.u[2], 0.0f, r.u[0]}, t1[3] = {0.0f, r.v[2], r.v[1]};
        memcpy(&tex0[3 * i], t0, 12);
        memcpy(&tex1[3 * i], t1, 12);
        // Borrowed: the atlas record keeps the handle, so it is not closed here.
        geosets[i] = r.geoset;
        // The merged model has one material, so a single placement with the flag sets it for the
        // whole cluster.
        variant |= r.flags & 1u;
    }

    // May be null, as without a terrain. The flags that ZnClusterMaterial writes then decide
    // whether the merge adds the light coordinates.
    HGrTexture light = ZnClusterLightTexture(zones, cluster->centerX, cluster->centerY);
    uint8_t flags = 0;
    HGrMaterial material = ZnClusterMaterial(&map, light, map.atlasTexture, variant, &flags);
    if (light)
        HandleClose(HandleOf(light));
    if (!material)
        return;
    HGrModel model = GrModelCreateMerged(
        n, geosets.data(), material, reinterpret_cast<const float(*)[4]>(row0.data()),
        reinterpret_cast<const float(*)[4]>(row1.data()), reinterpret_cast<const float(*)[4]>(row2.data()),
        reinterpret_cast<const float(*)[3]>(tex0.data()), reinterpret_cast<const float(*)[3]>(tex1.data()),
        (flags & kZnClusterLight) ? kMergeWithLight : 0u);
    // Closed before the model is tested, so the handle is released on both paths.
    HandleClose(HandleOf(material));
    if (!model)
        return;
    // Must agree with the alpha of 255 stored below: ZnClusterFade leaves the part colour alone
    // while the computed byte equals the stored one.
    GrModelSetPartColor(model, 0, &kOpaqueWhite);
    GrTransPush(GR_TRANS_MODEL);
    // Identity, because the placement rows have already put the vertices in world coordinates. The
    // push and pop keep the caller's matrix intact.
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
    GrModelSetRenderClass(model, kClusterRenderClass);
    cluster->model = model;
    cluster->alpha = 255;
    cluster->flags = flags;
}

// The caller closes the returned handle. Null means no terrain or a position outside the accepted
// range.
HGrTexture ZnClusterLightTexture(ZnZones *zones, float x, float y) {
    const TrnTerrain *terrain = zones->population.terrain;
    if (!terrain)
        return nullptr;
    // Cells count from the map's west and north edges.
    const MapRect &rect = zones->map.rect;
    const double cx = std::floor((double(x) - rect.minX) / kCellSide);
    const double cy = std::floor((double(rect.maxY) - y) / kCellSide);
    // Written as a negated conjunction so that NaN is rejected too. The upper limit keeps the
    // casts to int32_t in range.
    if (!(cx >= 0 && cy >= 0 && cx < 1e9 && cy < 1e9))
        return nullptr;
    return TrnGetLightSample(terrain, int32_t(cx), int32_t(cy), nullptr);
}

void ZnClusterFade(const ZnZoneMap *map, IZones::Cluster *cluster) {
    ASSERT(map && cluster);
    const float d = float(map->detail);
    // R is where the cluster vanishes and F, 768 nearer, is where fading starts. Detail 1 gives
    // (20 + 3) * 96 = 2208 and F = 1440; detail 2 gives (80 + 3) * 96 = 7968 and F = 7200.
    const float R = (std::floor((map->detail < 2 ? 1920.0f * d : 3840.0f * d) / kCellSide) + 3.0f) * kCellSide;
    const float F = R - 768.0f;
    const float dx = map->viewer.x - cluster->centerX, dy = map->viewer.y - cluster->centerY;
    // Distance is horizontal, ignoring height. It is compared squared, so the root is taken only
    // within the fade band. At detail 1 and distance 1824, alpha is 1 - 384 / 768 = 0.5, which
    // rounds to the byte 128.
    const float q = dx * dx + dy * dy;
    float alpha;
    if (q > R * R)
        alpha = 0.0f;
    else if (q <= F * F)
        alpha = 1.0f;
    else
        alpha = std::fmax(0.0f, 1.0f - (std::sqrt(q) - F) / (R - F));
    const uint8_t byte = uint8_t(std::lround(alpha * 255.0f));
    if (byte == cluster->alpha)
        return;
    cluster->alpha = byte;
    if (cluster->model) {
        // Alpha sits in the top byte over white, so 128 gives 0x80FFFFFF.
        const uint32_t colour = 0x00FFFFFFu | uint32_t(byte) << 24;
        GrModelSetPartColor(cluster->model, 0, &colour);
    }
}

// Appends the models of the pass's visible clusters to the list without clearing it. The list
// borrows the handles, which remain the clusters' own.
void ZnRenderClusters(ZnZones *zones, uint32_t pass, CArray<void *> *list) {
    ASSERT(zones && pass < 2 && list);
    ZnZoneMap &map = zones->map;
    const CArray<void *> &visible = map.visible[kZnVisibleClusters0 + pass];
    for (uint32_t i = 0; i < visible.count; ++i) {
        Cluster *cluster = static_cast<Cluster *>(visible.data[i]);
        if (!cluster->model)
            continue;
        // Must precede the alpha test below, which would otherwise use the value from an earlier
        // viewer position.
        ZnClusterFade(&map, cluster);
        if (cluster->flags & kZnClusterLight) {
            // World (x, y) to the chunk's light texture: u from the west
            // edge, v from the north.
            GrTransPush(GR_TRANS_TEXTURE);
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            // The steps take effect on a coordinate in reverse order of the calls: offset into the
            // chunk, scale to one chunk side, then shift v by 1. The chunk's south edge thus gets
            // v = 1 and its north edge v = 0.
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.0f, 1.0f, 0.0f});
            GrTransScale(GR_TRANS_TEXTURE, Vec3{1.0f / kTrnChunkSide, -1.0f / kTrnChunkSide, 1.0f});
            GrTransTranslate(GR_TRANS_TEXTURE, Vec3{cluster->lightOffset[0], cluster->lightOffset[1], 0.0f});
            GrModelSetTextureTransform(cluster->model, 0);
            GrTransPop(GR_TRANS_TEXTURE, 1);
        }
        // Fully faded clusters are left out of the list but keep their model, so they return as
        // soon as the viewer comes nearer.
        if (cluster->alpha)
            ArrayPush(list, static_cast<void *>(cluster->model));
    }
}

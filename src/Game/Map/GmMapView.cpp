// The world map view: the models of one world row and how each frame
// draws them. The owner gives the view rectangle, the zoom blend and the
// player's point; the view keeps the detail tiles of the visible span
// requested (the tile cache loads and drops them) and draws, in order, the
// overview, the detail or coarse level, the frontier, the overlay, the
// animated layers, the footprints and the edge fade, each as one group.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapFrontier.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"

namespace gm_map_view {

constexpr uint32_t kAnimatedFileA = 78881, kAnimatedFileB = 78880, kAnimatedFile2 = 72304;
constexpr uint32_t kOverlayFile = 72168;
constexpr uint32_t kFootprintFile = 66630;
constexpr uint32_t kMarkerFile = 111829;
constexpr uint32_t kArtFlags = 16, kOverviewFlags = 48, kCoarseFileFlags = 2, kCoarseTextureFlags = 368;
constexpr uint32_t kOpBlend = 7, kOpFade = 15;
constexpr uint32_t kStageAnimated = 3610, kStageFootprint = 402, kStageMarker = 2458, kStageTile = 410;
constexpr uint32_t kStageFade = 154, kFadeSort = 15;
constexpr uint32_t kRenderClassOverlay = 6;
constexpr GrFvf kFormat = GR_FVF_POSITION | GR_FVF_TEX0;
// Flat 2D drawing: no depth, both faces, no fog.
constexpr uint32_t kFlatMaterial =
    kGrMatNoDepthTest | kGrMatNoDepthWrite | kGrMatTwoSided | kGrMatNoFog | kGrMatNoMultiSample;
constexpr float kTile = float(kGmMapTilePixels);
// Side of one trail cell in world units. Footprints divides it by kGmMapUnitsPerPixel to get the
// cell's side in map pixels, the unit the view's points and rectangles use.
constexpr float kTrailCell = 1152.0f;
constexpr float kMarkerTurn = 0.3926991f;  // pi / 8 a second
// Distance in map pixels from the player inside which MapViewDrawMarker fades the marker out at
// full detail.
constexpr float kMarkerNear = 36.0f;
// 16-bit indices: four vertices a footprint.
constexpr uint32_t kMaxFootprints = 65536 / 4;
// One past the last index of the view's markers array, so a single comparison with it tells
// whether a frame chose a marker.
constexpr uint32_t kNoMarker = 2;

struct Vertex {
    float x, y, z, u, v;
};
// The vertices go to the graphics calls as raw memory described by kFormat, so the struct must
// stay five packed floats: a position and one texture coordinate pair.
static_assert(sizeof(Vertex) == 20);

// The row and both tile coordinates are checked before the tile table is asked, so an index past
// either end gives a null name. MapViewCreate takes null to mean that there is no picture for the
// tile.
FileName RealOverview(uint32_t worldRow, uint32_t column, uint32_t row) {
    const WorldDef *w = worldRow < 7 ? ConstWorldGetRow(worldRow) : nullptr;
    return w && column < w->columns1 && row < w->rows1 ? ConstWorldMapGetTile1(worldRow, WorldMapCell{column, row})
                                                       : nullptr;
}
FileName RealCoarse(uint32_t worldRow, uint32_t column, uint32_t row) {
    const WorldDef *w = worldRow < 7 ? ConstWorldGetRow(worldRow) : nullptr;
    return w && column < w->columns2 && row < w->rows2 ? ConstWorldMapGetTile2(worldRow, WorldMapCell{column, row})
                                                       : nullptr;
}
const GmMapViewFiles kRealViewFiles = {RealOverview, RealCoarse};
// Read only while MapViewCreate builds the overview and coarse levels, so changing it has no
// effect on a view that already exists.
const GmMapViewFiles *g_viewFiles = &kRealViewFiles;
GmMapFootprintTrail g_trail = nullptr;

// Takes over the texture: the caller's handle is closed here whether or not the material could be
// made, and must not be used afterwards. A null texture gives a null material, which lets a failed
// load pass through as a plain null.
HGrMaterial Material(HGrTexture texture, uint32_t op, uint32_t stage, uint32_t sort = 0) {
    if (!texture)
        return nullptr;
    const HGrMaterial m = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kFlatMaterial, sort);
    HandleClose(HandleOf(texture));
    return m;
}
HGrMaterial FileMaterial(uint32_t file, uint32_t op, uint32_t stage) {
    return Material(GrTextureCreateFromFile(FileIdName(file).name, kArtFlags), op, stage);
}

// Quad {x0, y0, x1, y1} (model space) with coordinates {u0, v0} at (x0,
// y1) and {u1, v1} at (x1, y0).
void QuadVertices(Vertex *out, const float r[4], const float t[4]) {
    out[0] = {r[0], r[3], 0, t[0], t[1]};
    out[1] = {r[2], r[3], 0, t[2], t[1]};
    out[2] = {r[0], r[1], 0, t[0], t[3]};
    out[3] = {r[2], r[1], 0, t[2], t[3]};
}
// Both triangles share the diagonal from vertex 0 to vertex 3. Footprints reuses the same six
// indices for every quad, adding 4 for each quad before it.
constexpr uint16_t kQuadIndices[6] = {0, 3, 2, 0, 1, 3};

HGrGeoset QuadGeoset(const float r[4], const float t[4]) {
    Vertex v[4];
    QuadVertices(v, r, t);
    return GrGeosetCreate(4, kFormat, v, 6, kQuadIndices, 0);
}

// The geometry is closed even when the material is null, so a missing texture gives a null model
// and no stray geoset. Callers store the result as it is, because the drawing code skips null
// models.
HGrModel ModelOver(HHandle geometry, HGrMaterial material) {
    if (!geometry)
        return nullptr;
    HGrModel m = material ? GrModelCreate(1, &geometry, &material, nullptr, nullptr) : nullptr;
    HandleClose(geometry);
    if (material)
        HandleClose(HandleOf(material));
    return m;
}

// Clamping first keeps the cast in range, and the floor means that only a full 1.0 reaches 255:
// 0.5 gives 127.5 and so 127.
uint32_t Byte(float f) {
    return uint32_t(std::floor(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}
// Alpha sits in the top byte and the colour stays full white, so only the opacity of the model
// changes.
uint32_t White(uint32_t alpha) {
    return alpha << 24 | 0xFFFFFFu;
}
// Puts the same byte in all four channels, so colour and alpha fade together: 0x7F becomes
// 0x7F7F7F7F.
uint32_t Grey(uint32_t all) {
    return all << 24 | all << 16 | all << 8 | all;
}

// Accepts 4, 8, 16 and so on. The lower limit matters because the coarse textures are DXT3, which
// stores blocks of 4 by 4 texels. A side of 0, set when the row has no coarse columns, is refused
// too.
bool PowerOfTwo4(uint32_t v) {
    return v >= 4 && (v & (v - 1)) == 0;
}

}  // namespace gm_map_view

using namespace gm_map_view;

// All state of one view. Points and rectangles from the owner have y growing downwards, while
// bounds, rowBounds, fadeOuter and the geometry are in model space, where y is negated. The
// members without an initial value are filled by MapViewCreate before anything reads them.
struct CMapView {
    // Tile counts of the detail (l0), overview (l1) and coarse (l2) levels; c is the side of a
    // coarse tile in texels.
    uint32_t l1x, l1y, l2x, l2y, c, l0x, l0y;
    CMapTileCache *tiles = nullptr;
    HGrModel animated1 = nullptr, animated2 = nullptr, overlay = nullptr;
    // firstRequest stays 1 until a request is made for a span that is not empty, and is passed on
    // to the tile cache with each request.
    uint32_t animated = 0, firstRequest = 1;
    HGrModel edgeFade = nullptr;
    // Outer rectangle of the edge fade. It starts as the bounds and grows to take in each visible
    // rectangle, until new bounds reset it.
    float fadeOuter[4];
    // The continent's frontier (bands only on the two-sided one) and the
    // models it last handed out.
    GmMapFrontierLayer *frontierLayer = nullptr;
    CArray<HGrModel> frontier{64};
    uint32_t spanColumns = 0, spanRows = 0;
    HGrDynaset footprintSet = nullptr;
    uint32_t showFootprints = 0;
    HGrModel footprints = nullptr;
    // Trail cell the player stood in when the footprints were last built. The value -1, -1 also
    // stands for having no trail, so a view without one leaves Footprints early.
    int64_t lastCell[2] = {-1, -1};
    HGrModel overview = nullptr;
    Vec2 player{0, 0};
    uint32_t questId = uint32_t(-1);
    MapViewMarker markers[2];
    uint32_t drawnMarker = kNoMarker, drawnAlpha = 0;
    // Start indices into drawList. Entry 0 is a permanent 0 and each later entry closes a group,
    // so group g runs from groups[g] up to groups[g + 1].
    CArray<uint32_t> groups{64};
    // Borrowed handles, refilled each frame. The models belong to other members or to the tile
    // cache, so nothing is closed through this list.
    CArray<HGrModel> drawList{64};
    CArray<Vec2> footprintPoints{32};
    float time = 0, alpha = 0;
    // Starts at -1 so that the first real rectangle always differs and sets the span.
    float lastSpan[2] = {-1, -1};
    float visible[4] = {0, 0, 0, 0};
    uint32_t worldRow;
    // Kept open beside the materials that use them, because MapViewRefreshExplored writes new
    // alpha into them later.
    CArray<HGrTexture> coarseTextures{};
    HGrModel coarse = nullptr;
    int32_t originColumn = 0, originRow = 0;
    Vec2 origin{0, 0};
    GmMapArea area{0, 0, 0, 0};
    float bounds[4];
    float rowBounds[4];
    float blend = 0, markerScale = 1;
};

namespace gm_map_view {

void EndGroup(CMapView *v) {
    ArrayPush(&v->groups, v->drawList.count);
}
void Add(CMapView *v, HGrModel m) {
    if (m)
        ArrayPush(&v->drawList, m);
}
// A null model adds neither a draw entry nor a group, so the number of groups varies with what
// could be loaded. The colour is set on the model itself and holds until it is set again.
void AddGroup(CMapView *v, HGrModel m, uint32_t color) {
    if (!m)
        return;
    GrModelSetColor(m, &color);
    Add(v, m);
    EndGroup(v);
}

void RebuildFade(CMapView *v) {
    // The inner rectangle is pulled in by 4 units for each overview tile beyond the first along
    // the longer side: a 4 by 3 overview gives 12.
    const float d = 4.0f * float(std::max(v->l1x, v->l1y) - 1);
    const float inner[4] = {v->bounds[0] + d, v->bounds[1] + d, v->bounds[2] - d, v->bounds[3] - d};
    const float *r = v->rowBounds;
    // The ramp is 85 units wide while the current bounds overlap the row's own rectangle, and 16
    // when they lie wholly apart. Rectangles that only touch count as apart.
    const bool overlap = v->bounds[0] < r[2] && r[0] < v->bounds[2] && v->bounds[1] < r[3] && r[1] < v->bounds[3];
    v->edgeFade = MapBuildEdgeFade(inner, v->fadeOuter, overlap ? 85.0f : 16.0f, v->edgeFade);
}

// The last call on the stack acts first, so u is halved and then shifted: an offset of 0.5 maps
// 0..1 to 0.5..1, and an offset of 0 maps it to 0..0.5. The two markers thus share one file, each
// showing its own half.
void MarkerTextureTransform(HGrModel m, float offset) {
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    GrTransTranslate(GR_TRANS_TEXTURE, Vec3{offset, 0, 0});
    GrTransScale(GR_TRANS_TEXTURE, Vec3{0.5f, 1, 1});
    GrModelSetTextureTransform(m, 0);
}

void AnimatedTransforms(CMapView *v) {
    // Texture scale follows the shorter side of the world in tiles. For 24 by 36 tiles s is 2, so
    // the two stages of animated1 run at 2 and 3 and animated2 at 6. The differing scales and
    // speeds keep the layers from moving as one.
    const float s = float(std::min(v->l0x, v->l0y)) / 12.0f;
    const auto set = [](HGrModel m, uint32_t index, float shift, float scale, float t) {
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{-shift * t, shift * t, 0});
        GrTransScaleUniform(GR_TRANS_TEXTURE, scale);
        GrModelSetTextureTransform(m, index);
    };
    if (v->animated1) {
        set(v->animated1, 0, 0.01f, s, v->time);
        set(v->animated1, 1, 0.005f, 1.5f * s, v->time);
    }
    if (v->animated2)
        set(v->animated2, 0, 0.01f, 3.0f * s, v->time);
}

// Runs on each tick as well as when the rectangle changes. Every request carries the current time,
// the same clock that MapViewTick then hands to the eviction, so the span on screen is freshly
// stamped when the cache decides what to drop.
void RequestSpan(CMapView *v) {
    for (uint32_t j = 0; j < v->spanRows; ++j)
        for (uint32_t i = 0; i < v->spanColumns; ++i) {
            // Signed 64-bit sums let the origin be negative or past the row: tiles outside the
            // world are skipped instead of wrapping round to a huge unsigned index.
            const int64_t c = int64_t(v->originColumn) + i, r = int64_t(v->originRow) + j;
            if (c >= 0 && r >= 0 && c < v->l0x && r < v->l0y)
                GmMapTileCacheRequest(v->tiles, uint32_t(c), uint32_t(r), v->time, v->firstRequest != 0);
        }
    // The first span the owner gives loads at once; the creation's own tick
    // comes before any span.
    if (v->spanColumns && v->spanRows)
        v->firstRequest = 0;
}

const uint16_t *Trail(uint32_t *columns, uint32_t *rows) {
    *columns = *rows = 0;
    // Sizes are reset whenever no bytes come back, so callers never see a size without data behind
    // it.
    const uint8_t *bytes = g_trail ? g_trail(columns, rows) : nullptr;
    if (!bytes)
        *columns = *rows = 0;
    return reinterpret_cast<const uint16_t *>(bytes);
}

// Turns the trail into one 8 by 8 quad for each used cell. The work is done again only when the
// player enters another trail cell, so a frame in which the player stays put costs just the cell
// lookup.
void Footprints(CMapView *v) {
    uint32_t w = 0, h = 0;
    const uint16_t *cells = Trail(&w, &h);
    const float ax0 = float(v->area.x0), ay1 = float(v->area.y1);
    int64_t cell[2] = {-1, -1};
    if (cells && w && h) {
        const float scale = kGmMapUnitsPerPixel / kTrailCell;
        // The column counts from the area's left edge and the row from its y1 edge upwards.
        // Clamping keeps a player outside the area in the nearest border cell.
        cell[0] = std::clamp<int64_t>(int64_t(std::floor((v->player.x - ax0) * scale)), 0, w - 1);
        cell[1] = std::clamp<int64_t>(int64_t(std::floor((ay1 - v->player.y) * scale)), 0, h - 1);
    }
    if (cell[0] == v->lastCell[0] && cell[1] == v->lastCell[1])
        return;
    v->lastCell[0] = cell[0];
    v->lastCell[1] = cell[1];
    ArrayTruncate(&v->footprintPoints, 0);
    const float step = kTrailCell / kGmMapUnitsPerPixel;
    for (uint32_t j = 0; cells && j < h; ++j)
        for (uint32_t i = 0; i < w && v->footprintPoints.count < kMaxFootprints; ++i) {
            uint16_t value;
            // Copied bytewise because the trail arrives as a plain byte pointer, which promises no
            // 16-bit alignment.
            std::memcpy(&value, cells + (size_t(j) * w + i), sizeof value);
            if (!value)
                continue;
            // The low six bits place the footprint across the cell and the next six along it, each
            // from 0 to 63. A value of 0x003F gives fx 1 and fy 0. The value 0 marks an empty
            // cell, so it is skipped above.
            const float fx = float(value & 0x3f) / 63.0f, fy = float((value >> 6) & 0x3f) / 63.0f;
            ArrayPush(&v->footprintPoints, Vec2{ax0 + (float(i) + fx) * step, ay1 - (float(j) + fy) * step});
        }
    if (!v->footprintSet)
        return;
    const uint32_t n = v->footprintPoints.count;
    auto *vertices = static_cast<Vertex *>(GrDynasetLockVertices(v->footprintSet, n * 4));
    for (uint32_t k = 0; k < n; ++k) {
        const Vec2 p = v->footprintPoints[k];
        // Points keep the owner's downward y, so it is negated here to reach model space.
        const float r[4] = {p.x - 4, -p.y - 4, p.x + 4, -p.y + 4}, t[4] = {0, 0, 1, 1};
        QuadVertices(vertices + 4 * k, r, t);
    }
    GrDynasetUnlockVertices(v->footprintSet, Vec3{v->bounds[0], v->bounds[1], 0}, Vec3{v->bounds[2], v->bounds[3], 0});
    std::vector<uint16_t> indices(size_t(n) * 6);
    // Index values go up to 4 * n - 1. The cap on the points makes that at most 65535, the largest
    // value the 16-bit cast can hold.
    for (uint32_t k = 0; k < n; ++k)
        for (uint32_t q = 0; q < 6; ++q)
            indices[k * 6 + q] = uint16_t(4 * k + kQuadIndices[q]);
    GrDynasetSetIndices(v->footprintSet, n * 6, indices.data());
}

// Puts down the overview, then the detail tiles of the span over it. The overview's group is
// closed even when there is no overview; RenderGroups skips the empty range.
void DetailPass(CMapView *v, float x) {
    Add(v, v->overview);
    EndGroup(v);
    const float a = x * v->alpha;
    for (uint32_t j = 0; j < v->spanRows; ++j)
        for (uint32_t i = 0; i < v->spanColumns; ++i) {
            const int64_t c = int64_t(v->originColumn) + i, r = int64_t(v->originRow) + j;
            if (c >= 0 && r >= 0 && c < v->l0x && r < v->l0y)
                GmMapTileCacheCollect(v->tiles, uint32_t(c), uint32_t(r), &v->drawList, a);
        }
    EndGroup(v);
    // Marker 0 is preferred at this level, with marker 1 as the fallback. The fallback may be
    // unset as well, which MapViewDrawMarker checks for itself.
    v->drawnMarker = GmMapPointIsSet(Vec2{v->markers[0].x, v->markers[0].y}) ? 0 : 1;
    v->drawnAlpha = Byte(a);
}

void CoarsePass(CMapView *v, float x) {
    // At a blend of 0 MapViewRender passes exactly 1 and does not call DetailPass, so the overview
    // has to go in here to lie under the coarse level.
    if (x == 1.0f) {
        Add(v, v->overview);
        EndGroup(v);
    }
    const uint32_t a = Byte(x * v->alpha);
    AddGroup(v, v->coarse, White(a));
    // While the levels are mixed this runs after DetailPass and replaces its choice, so marker 0
    // can be drawn only at a blend of exactly 1.
    v->drawnMarker = 1;
    v->drawnAlpha = a;
}

void RenderGroups(CMapView *v) {
    // With groups {0, 1, 7, 8} this draws models 0, then 1 to 6, then 7. The single entry left in
    // an empty frame gives no pass at all.
    for (uint32_t g = 0; g + 1 < v->groups.count; ++g) {
        const uint32_t start = v->groups[g], count = v->groups[g + 1] - start;
        if (!count)
            continue;
        GrModelGroup(count, v->drawList.data + start);
        GrDeviceRenderModels(nullptr, count, v->drawList.data + start, 0);
    }
}

}  // namespace gm_map_view

#if VD_TEST_BUILD
// Passing null brings the real tables back. Call it before MapViewCreate, the only place that
// reads the pointer.
void GmMapSetViewFilesForTest(const GmMapViewFiles *files) {
    g_viewFiles = files ? files : &kRealViewFiles;
}
#endif

// The function is called on each render that shows footprints, so it must stay valid until
// replaced. Null turns the trail off.
void GmMapSetViewFootprints(GmMapFootprintTrail trail) {
    g_trail = trail;
}

// Lays cols by rows textured quads from the top left of the rectangle, row by row, with one
// material for each in the same order. The caller keeps ownership of the materials and closes its
// own handles.
HGrModel MapBuildGridModel(const float rect[4], uint32_t cols, uint32_t rows, uint32_t tw, uint32_t th,
                           uint32_t overlap, const HGrMaterial *materials) {
    ASSERT(rect && materials && cols && rows && tw > overlap && th > overlap);
    // Model units per texel, taken from the width alone and used for both directions. With two
    // columns of 256 texels over 1024 units, s is 2, and an overlap of 1 makes each quad 510 wide.
    const float s = (rect[2] - rect[0]) / float(cols * tw);
    const float w = float(tw - overlap) * s, h = float(th - overlap) * s;
    // Coordinates stop half a texel inside the border, so filtering does not reach past the edge.
    // From the first texel centre to the last is tw - 1 steps, which is the size of a quad with an
    // overlap of 1.
    const float t[4] = {0.5f / float(tw), 0.5f / float(th), 1.0f - 0.5f / float(tw), 1.0f - 0.5f / float(th)};
    std::vector<HHandle> geometry(size_t(cols) * rows);
    for (uint32_t j = 0; j < rows; ++j)
        for (uint32_t i = 0; i < cols; ++i) {
            const float x0 = rect[0] + float(i) * w, y1 = rect[3] - float(j) * h;
            const float r[4] = {x0, y1 - h, x0 + w, y1};
            geometry[size_t(j) * cols + i] = HandleOf(QuadGeoset(r, t));
        }
    HGrModel model = GrModelCreate(uint32_t(geometry.size()), geometry.data(), materials, nullptr, nullptr);
    for (HHandle g : geometry)
        HandleClose(g);
    return model;
}

// Builds a frame that is solid from the outer to the inner rectangle and fades to nothing w units
// further in. Given an existing model it only swaps the geometry and returns the same handle, so
// material and texture are made once.
HGrModel MapBuildEdgeFade(const float inner[4], const float outer[4], float w, HGrModel model) {
    // Centres of the first and last rows of the 32-row ramp. Sampling at the centres gives the
    // pure end values, with no blending across the texture's border.
    constexpr float kEdge = 0.5f / 32.0f, kIn = 31.5f / 32.0f;
    const float *I = inner, *O = outer;
    // 0..3 the outer corners, 4..7 the inner ones (x0y0, x1y0, x1y1, x0y1),
    // then for each side of I the two ends of its line w inside.
    const Vertex v[kMapEdgeFadeVertices] = {
        {O[0], O[1], 0, 0.5f, kEdge},     {O[2], O[1], 0, 0.5f, kEdge},     {O[2], O[3], 0, 0.5f, kEdge},
        {O[0], O[3], 0, 0.5f, kEdge},     {I[0], I[1], 0, 0.5f, kEdge},     {I[2], I[1], 0, 0.5f, kEdge},
        {I[2], I[3], 0, 0.5f, kEdge},     {I[0], I[3], 0, 0.5f, kEdge},     {I[0], I[1] + w, 0, 0.5f, kIn},
        {I[2], I[1] + w, 0, 0.5f, kIn},   {I[2] - w, I[1], 0, 0.5f, kIn},   {I[2] - w, I[3], 0, 0.5f, kIn},
        {I[0], I[3] - w, 0, 0.5f, kIn},   {I[2], I[3] - w, 0, 0.5f, kIn},   {I[0] + w, I[1], 0, 0.5f, kIn},
        {I[0] + w, I[3], 0, 0.5f, kIn},
    };
    const uint16_t idx[kMapEdgeFadeIndices] = {
        // the band between O and I
        0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7,
        // the ramps inside I: low, right, high, left sides
        4, 5, 9, 4, 9, 8, 5, 6, 11, 5, 11, 10, 6, 7, 12, 6, 12, 13, 7, 4, 14, 7, 14, 15,
    };
    HGrGeoset geoset = GrGeosetCreate(kMapEdgeFadeVertices, kFormat, v, kMapEdgeFadeIndices, idx, 0);
    if (model) {
        GrModelSetGeoset(model, 0, HandleOf(geoset));
        HandleClose(HandleOf(geoset));
        return model;
    }
    // Row k of the ramp: 255 - floor(k x 255 / 31).
    const ImgSize size{32, 32};
    ImgImage image = GrImageCreate(kImgFmtL8, size, 1, nullptr);
    HGrTexture texture = nullptr;
    if (image) {
        // Row 0 is 255, row 16 is 255 - 131 = 124 and row 31 is 0. At one byte a texel each row
        // takes 32 bytes.
        for (uint32_t k = 0; k < 32; ++k)
            std::memset(image[0] + k * 32, int(255 - k * 255 / 31), 32);
        texture = GrTextureCreate(image, kImgFmtL8, size, 1, kArtFlags);
        GrImageDestroy(image);
    }
    return ModelOver(HandleOf(geoset), Material(texture, kOpFade, kStageFade, kFadeSort));
}

// Builds every model once. A model whose files cannot be loaded stays null and is left out of the
// drawing, so creation goes on without it. The order matters: the bounds come before the first
// fade, and the tile cache before the coarse alpha.
CMapView *MapViewCreate(uint32_t worldRow, uint32_t animated) {
    // A row past the table (the map record's word) draws an empty world.
    const WorldDef *w = &GmMapWorldRow(worldRow);
    auto *v = new CMapView;
    v->worldRow = worldRow;
    v->l0x = w->columns0;
    v->l0y = w->rows0;
    v->l1x = w->columns1;
    v->l1y = w->rows1;
    v->l2x = w->columns2;
    v->l2y = w->rows2;
    // Coarse texels for one coarse tile at one texel per 8 map pixels, rounded down. The test
    // keeps a row without a coarse level from dividing by zero.
    v->c = v->l2x ? (v->l0x * kGmMapTilePixels / 8) / v->l2x : 0;
    v->animated = animated;
    v->rowBounds[0] = float(w->left);
    // Negating swaps the ends: bottom, the larger downward value, becomes the lower model y.
    v->rowBounds[1] = -float(w->bottom);
    v->rowBounds[2] = float(w->right);
    v->rowBounds[3] = -float(w->top);
    std::memcpy(v->bounds, v->rowBounds, sizeof v->bounds);
    std::memcpy(v->fadeOuter, v->bounds, sizeof v->bounds);
    for (MapViewMarker &m : v->markers)
        m = {kGmMapUnset, kGmMapUnset, 0, nullptr};
    v->tiles = GmMapTileCacheCreate(worldRow);

    const float world[4] = {0, -float(v->l0y) * kTile, float(v->l0x) * kTile, 0};
    if (animated && v->l0x) {
        const float t[4] = {0, 0, 1.0f, float(v->l0y) / float(v->l0x)};
        HGrTexture ab[2] = {GrTextureCreateFromFile(FileIdName(kAnimatedFileA).name, kArtFlags),
                            GrTextureCreateFromFile(FileIdName(kAnimatedFileB).name, kArtFlags)};
        if (ab[0] && ab[1]) {
            const uint32_t ops[2] = {kOpBlend, kOpBlend}, stages[2] = {kStageAnimated, kStageAnimated};
            // Both stages read the one coordinate set the vertices have but use separate texture
            // transforms, the two that AnimatedTransforms sets as index 0 and 1.
            const int32_t sets[2] = {0, 0}, transforms[2] = {0, 1};
            HGrMaterial m = GrMaterialCreate(2, ab, ops, stages, sets, transforms, kFlatMaterial, 0);
            v->animated1 = ModelOver(HandleOf(QuadGeoset(world, t)), m);
        }
        // Reached whether or not the material was made, so one texture that did load is still
        // released when the other failed.
        for (HGrTexture tex : ab)
            if (tex)
                HandleClose(HandleOf(tex));
        v->animated2 = ModelOver(HandleOf(QuadGeoset(world, t)), FileMaterial(kAnimatedFile2, kOpFade, kStageAnimated));
    }
    {
        const float t[4] = {0, 0, 1.0f, v->l0x ? float(v->l0y) / float(v->l0x) : 1.0f};
        v->overlay = ModelOver(HandleOf(QuadGeoset(world, t)), FileMaterial(kOverlayFile, kOpFade, kStageAnimated));
        if (v->overlay) {
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            // Where the world is no wider than it is tall, the texture repeats once every 192 map
            // pixels. The aspect already in the quad's coordinates keeps the pattern square.
            GrTransScaleUniform(GR_TRANS_TEXTURE, float(std::min(v->l0x, v->l0y)) * kTile / 192.0f);
            GrModelSetTextureTransform(v->overlay, 0);
        }
    }
    RebuildFade(v);

    // The overview: a missing file draws black rather than leaving a hole.
    if (v->l1x && v->l1y && w->tileSize > 1) {
        std::vector<HGrMaterial> materials(size_t(v->l1x) * v->l1y);
        for (uint32_t j = 0; j < v->l1y; ++j)
            for (uint32_t i = 0; i < v->l1x; ++i) {
                const FileName name = g_viewFiles->overview(worldRow, i, j);
                HGrTexture t = name ? GrTextureCreateFromFile(name, kOverviewFlags) : nullptr;
                if (!t)
                    t = GrBuildColorTexture(0xFF000000u);
                materials[size_t(j) * v->l1x + i] = Material(t, kOpBlend, kStageTile);
            }
        // One missing material drops the whole overview, because the grid needs a material for
        // each of its quads. The local handles are closed in either case.
        if (std::all_of(materials.begin(), materials.end(), [](HGrMaterial m) { return m != nullptr; }))
            v->overview = MapBuildGridModel(world, v->l1x, v->l1y, w->tileSize, w->tileSize, 1, materials.data());
        for (HGrMaterial m : materials)
            if (m)
                HandleClose(HandleOf(m));
    }

    // The coarse level: blank textures carrying the explored alpha, with
    // the coarse file's picture where one reads at the texture's size.
    if (PowerOfTwo4(v->c) && v->l2y) {
        std::vector<HGrMaterial> materials(size_t(v->l2x) * v->l2y);
        ArraySetCount(&v->coarseTextures, v->l2x * v->l2y, 1);
        const ImgSize side{v->c, v->c};
        for (uint32_t j = 0; j < v->l2y; ++j)
            for (uint32_t i = 0; i < v->l2x; ++i) {
                HGrTexture t = GrTextureCreateBlank(kImgFmtDxt3, side, 1, kCoarseTextureFlags);
                if (const FileName name = t ? g_viewFiles->coarse(worldRow, i, j) : nullptr) {
                    HGrTexture picture = GrTextureCreateFromFile(name, kCoarseFileFlags);
                    if (picture) {
                        GrTextureCopy(t, ImgPoint{0, 0}, picture, 0);
                        HandleClose(HandleOf(picture));
                    }
                }
                // The texture stays open, owned by the view. For that reason the material is
                // created directly and not through Material, which would close it.
                v->coarseTextures[j * v->l2x + i] = t;
                if (t)
                    materials[size_t(j) * v->l2x + i] = GrMaterialCreate(1, &t, &kOpBlend, &kStageTile, nullptr,
                                                                         nullptr, kFlatMaterial, 0);
            }
        const uint32_t all[4] = {0, 0, v->c * v->l2x, v->c * v->l2y};
        // Writes the explored alpha over the full area once, after all pictures are copied in;
        // later changes redo only the part that MapViewRefreshExplored names.
        GmMapTileCacheCoarseAlpha(v->tiles, {v->coarseTextures.data, v->l2x, v->l2y, v->c}, all);
        if (std::all_of(materials.begin(), materials.end(), [](HGrMaterial m) { return m != nullptr; }))
            v->coarse = MapBuildGridModel(world, v->l2x, v->l2y, v->c, v->c, 0, materials.data());
        for (HGrMaterial m : materials)
            if (m)
                HandleClose(HandleOf(m));
    } else if (v->l2x) {
        LogPrintf(1, "World map: row %u has coarse tiles of %u texels; the coarse level is left out", worldRow, v->c);
    }

    v->frontierLayer = GmMapFrontierLayerCreate(worldRow);
    GmMapFrontierLayerCollect(v->frontierLayer, &v->frontier);
    v->footprintSet = GrDynasetCreate(kFormat, 0);
    if (v->footprintSet) {
        HGrMaterial m = FileMaterial(kFootprintFile, kOpBlend, kStageFootprint);
        if (m) {
            const HHandle g = HandleOf(v->footprintSet);
            // Only the material is closed. The set stays open in the view because Footprints fills
            // it again each time the trail is rebuilt.
            v->footprints = GrModelCreate(1, &g, &m, nullptr, nullptr);
            HandleClose(HandleOf(m));
        }
        if (v->footprints)
            GrModelSetRenderClass(v->footprints, kRenderClassOverlay);
    }
    for (uint32_t k = 0; k < 2; ++k) {
        HGrMaterial m = FileMaterial(kMarkerFile, kOpBlend, kStageMarker);
        if (!m)
            continue;
        // A unit quad centred on the origin, so the scale and rotation in MapViewDrawMarker work
        // about the marker's point. It stays hidden until MapViewSetMarkers gives it one.
        v->markers[k].model = GrBuildQuadModel(RectF{-0.5f, -0.5f, 0.5f, 0.5f}, 1, GrBuildQuadArgs{0, m});
        HandleClose(HandleOf(m));
        if (HGrModel q = v->markers[k].model) {
            GrModelSetVisible(q, 0);
            GrModelSetRenderClass(q, kRenderClassOverlay);
            MarkerTextureTransform(q, k == 0 ? 0.5f : 0.0f);
        }
    }
    // The leading 0 that every frame keeps. MapViewRender truncates to one entry, not to none, so
    // the first group always has its start.
    ArrayPush(&v->groups, 0u);
    // A step of zero time gives the animated layers their first texture transforms. It comes last
    // because it uses the cache and the models built above.
    MapViewTick(v, 0);
    return v;
}

// Accepts null. The view's own handles are closed first, then the frontier layer and the tile
// cache go; drawList is freed without closing its entries, which are borrowed.
void MapViewDestroy(CMapView *v) {
    if (!v)
        return;
    for (HGrModel m : {v->animated1, v->animated2, v->overlay, v->edgeFade, v->footprints, v->overview, v->coarse,
                       v->markers[0].model, v->markers[1].model})
        if (m)
            HandleClose(HandleOf(m));
    for (uint32_t k = 0; k < v->frontier.count; ++k)
        HandleClose(HandleOf(v->frontier[k]));
    for (uint32_t k = 0; k < v->coarseTextures.count; ++k)
        if (v->coarseTextures[k])
            HandleClose(HandleOf(v->coarseTextures[k]));
    if (v->footprintSet)
        HandleClose(HandleOf(v->footprintSet));
    GmMapFrontierLayerDestroy(v->frontierLayer);
    GmMapTileCacheDestroy(v->tiles);
    ArrayDestroy(&v->frontier);
    ArrayDestroy(&v->groups);
    ArrayDestroy(&v->drawList);
    ArrayDestroy(&v->footprintPoints);
    ArrayDestroy(&v->coarseTextures);
    delete v;
}

// Takes the rectangle the tiles must cover, in map pixels. The span depends only on its size and
// the origin only on its corner, so panning moves the origin and leaves the span as it is.
void MapViewSetTileRect(CMapView *v, const float rect[4]) {
    const float w = rect[2] - rect[0], h = rect[3] - rect[1];
    if (std::fabs(w - v->lastSpan[0]) > 0.01f || std::fabs(h - v->lastSpan[1]) > 0.01f) {
        v->lastSpan[0] = w;
        v->lastSpan[1] = h;
        // A span of every tile at most: a huge rectangle requests no more
        // than the row holds.
        v->spanColumns = uint32_t(std::clamp(std::ceil(w / kTile) + 1.0f, 0.0f, float(v->l0x) + 1.0f));
        v->spanRows = uint32_t(std::clamp(std::ceil(h / kTile) + 1.0f, 0.0f, float(v->l0y) + 1.0f));
    }
    const float limit = float(std::max(v->l0x, v->l0y)) + 1.0f;
    // The extra column covers a view that starts inside a tile: 2.5 tiles wide gives a span of 4,
    // and from 0.75 to 3.25 it touches columns 0 to 3. Here the floor sends -0.5 tiles to column
    // -1, and the limit keeps the integer cast defined for far-off rectangles.
    v->originColumn = int32_t(std::clamp(std::floor(rect[0] / kTile), -limit, limit));
    v->originRow = int32_t(std::clamp(std::floor(rect[1] / kTile), -limit, limit));
    v->origin = Vec2{rect[0], rect[1]};
    RequestSpan(v);
}

void MapViewSetVisibleRect(CMapView *v, const float rect[4]) {
    std::memcpy(v->visible, rect, sizeof v->visible);
    // The visible rectangle has y downwards, so its ends swap when negated: 100 to 300 becomes
    // -300 to -100. The outer edge only grows, so moving about inside the area already covered
    // builds nothing.
    const float grown[4] = {std::min(v->fadeOuter[0], rect[0]), std::min(v->fadeOuter[1], -rect[3]),
                            std::max(v->fadeOuter[2], rect[2]), std::max(v->fadeOuter[3], -rect[1])};
    if (std::memcmp(grown, v->fadeOuter, sizeof grown) != 0) {
        std::memcpy(v->fadeOuter, grown, sizeof grown);
        RebuildFade(v);
    }
}

// Expects model space, with y already negated. The outer edge falls back to the new bounds and
// grows again with the next call to MapViewSetVisibleRect.
void MapViewSetWorldBounds(CMapView *v, const float rect[4]) {
    if (std::memcmp(rect, v->bounds, sizeof v->bounds) == 0)
        return;
    std::memcpy(v->bounds, rect, sizeof v->bounds);
    std::memcpy(v->fadeOuter, rect, sizeof v->fadeOuter);
    RebuildFade(v);
}

// Set the area before the markers: MapViewSetMarkers reads it for the angle of marker 0, and a
// change here does not turn a marker already placed. Footprints uses it as the origin of the
// trail.
void MapViewSetAreaRect(CMapView *v, const GmMapArea &area) {
    v->area = area;
}
void MapViewSetShowFootprints(CMapView *v, uint32_t show) {
    v->showFootprints = show;
}
// 0 draws the coarse level alone and 1 the detail level alone; values between mix the two.
void MapViewSetZoomBlend(CMapView *v, float b) {
    ASSERT(b >= 0.0f && b <= 1.0f);
    v->blend = b;
}
void MapViewSetViewAlpha(CMapView *v, float a) {
    ASSERT(a >= 0.0f && a <= 1.0f);
    v->alpha = a;
}
void MapViewSetMarkerScale(CMapView *v, float s) {
    v->markerScale = s;
}

void MapViewSetPlayerPoint(CMapView *v, const Vec2 &p) {
    // A player at exactly 0, 0 counts as not given yet. The first real point therefore works out
    // marker 0's angle again with the same markers; later moves leave the angle alone.
    const bool wasZero = v->player.x == 0.0f && v->player.y == 0.0f;
    v->player = p;
    if (wasZero)
        MapViewSetMarkers(v, v->questId, Vec2{v->markers[0].x, v->markers[0].y},
                          Vec2{v->markers[1].x, v->markers[1].y});
}

void MapViewSetMarkers(CMapView *v, uint32_t questId, const Vec2 &point0, const Vec2 &point1) {
    v->questId = questId;
    MapViewMarker &m0 = v->markers[0], &m1 = v->markers[1];
    m0.x = point0.x;
    m0.y = point0.y;
    m0.angle = 0;
    m1.x = point1.x;
    m1.y = point1.y;
    if (GmMapPointIsSet(point0) && !GmMapAreaIsEmpty(v->area)) {
        const Vec2 centre{(float(v->area.x0) + float(v->area.x1)) * 0.5f,
                          (float(v->area.y0) + float(v->area.y1)) * 0.5f};
        const Vec2 u{point0.x - centre.x, point0.y - centre.y}, d{point0.x - v->player.x, point0.y - v->player.y};
        // The arrow points outwards from the area's centre unless the player lies beyond the
        // point, when the dot product turns negative. With the centre at x 0, the point at 50 and
        // the player at 100, 50 times -50 is below zero, so the direction from the player is used.
        const Vec2 dir = u.x * d.x + u.y * d.y < 0 ? d : u;
        // Negating y turns the downward axis into a normal angle: a point straight above gives pi
        // / 2. Marker 1 keeps its angle here, since MapViewTick turns it steadily.
        m0.angle = std::atan2(-dir.y, dir.x);
    }
    if (m0.model)
        GrModelSetVisible(m0.model, GmMapPointIsSet(point0));
    if (m1.model)
        GrModelSetVisible(m1.model, GmMapPointIsSet(point1));
}

void MapViewClearMarkers(CMapView *v) {
    MapViewSetMarkers(v, uint32_t(-1), Vec2{kGmMapUnset, kGmMapUnset}, Vec2{kGmMapUnset, kGmMapUnset});
}

void MapViewRefreshExplored(CMapView *v, const float r[4]) {
    // Clamped before the cast, because converting an out-of-range float to an integer is
    // undefined.
    const auto cell = [](float f) { return int32_t(std::clamp(f, -1e6f, 1e6f)); };
    const int32_t tiles[4] = {cell(std::floor((r[0] - 128) / kTile)), cell(std::floor((r[1] - 128) / kTile)),
                              cell(std::ceil((r[2] + 128) / kTile)), cell(std::ceil((r[3] + 128) / kTile))};
    GmMapTileCacheRefreshExplored(v->tiles, tiles);
    if (!v->coarseTextures.count)
        return;
    // Map pixels per coarse texel: 8 when the division that gave c left no remainder, and the 16
    // texel margin is then the same 128 pixels used for the tiles. The early return above also
    // keeps c and l2x from being zero here.
    const float k = float(v->l0x * kGmMapTilePixels) / float(v->c * v->l2x);
    const float w = float(v->c * v->l2x), h = float(v->c * v->l2y);
    // Limited to 0 and the full size before the unsigned cast, so a rectangle near the edge cannot
    // wrap. With k at 8, a left edge of 1000 becomes 125 - 16 = 109.
    const uint32_t texels[4] = {uint32_t(std::clamp(r[0] / k - 16, 0.0f, w)),
                                uint32_t(std::clamp(r[1] / k - 16, 0.0f, h)),
                                uint32_t(std::clamp(r[2] / k + 16, 0.0f, w)),
                                uint32_t(std::clamp(r[3] / k + 16, 0.0f, h))};
    GmMapTileCacheCoarseAlpha(v->tiles, {v->coarseTextures.data, v->l2x, v->l2y, v->c}, texels);
}

// The view owns the models it was handed, so the old ones are closed before the list is emptied
// and collected again.
void MapViewRebuildFrontier(CMapView *v) {
    for (uint32_t k = 0; k < v->frontier.count; ++k)
        HandleClose(HandleOf(v->frontier[k]));
    ArrayTruncate(&v->frontier, 0);
    GmMapFrontierLayerCollect(v->frontierLayer, &v->frontier);
}

void MapViewTick(CMapView *v, float dt) {
    // Time moves first, so the requests and the eviction below see the same new value. The
    // requests must come before the eviction, or visible tiles would still carry the stamp of an
    // earlier moment.
    v->time += dt;
    GmMapTileCacheLoadStep(v->tiles, dt);
    RequestSpan(v);
    GmMapTileCacheEvict(v->tiles, v->time);
    if (v->animated)
        AnimatedTransforms(v);
    MapViewMarker &m1 = v->markers[1];
    if (GmMapPointIsSet(Vec2{m1.x, m1.y})) {
        constexpr float kTurn = 6.2831855f;
        // The result of fmod keeps the sign of its input, so a negative angle is lifted by one
        // turn: from 0, one second gives 5.89. A tiny negative value can round up to a whole turn,
        // which the last test returns to 0. A full turn takes 16 seconds.
        m1.angle = std::fmod(m1.angle - dt * kMarkerTurn, kTurn);
        if (m1.angle < 0)
            m1.angle += kTurn;
        if (m1.angle >= kTurn)
            m1.angle = 0;
    }
}

// Collects the frame's models into groups and draws them at the end. The order in which groups are
// added is the order on screen, since the materials use no depth test.
void MapViewRender(CMapView *v) {
    ArrayTruncate(&v->drawList, 0);
    ArrayTruncate(&v->groups, 1);
    if (v->showFootprints)
        Footprints(v);
    const float x0 = v->visible[0], y0 = v->visible[1];
    const float w = v->visible[2] - v->visible[0], h = v->visible[3] - v->visible[1];
    GrTransPush(GR_TRANS_VIEW);
    GrTransPush(GR_TRANS_PROJECTION);
    GrTransLoadIdentity(GR_TRANS_VIEW);
    // Moves the lower left corner of the visible rectangle to the origin. Its bottom, y0 + h in
    // map terms, is -(y0 + h) in model space and lands on 0, while the top lands on h, matching
    // the projection below.
    GrTransTranslate(GR_TRANS_VIEW, Vec3{-x0, y0 + h, 0});
    // The ortho composes with the stack's top: the view's own, not on top of
    // whatever the owner left there.
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, w, h}, 1.0f);

    const float a = v->alpha, b = v->blend;
    const uint32_t all = Byte(a);
    if (v->overview) {
        const uint32_t color = White(all);
        GrModelSetColor(v->overview, &color);
    }
    if (b != 0.0f) {
        // The fourth root brings the detail in early: a blend of 0.0625 already gives it half
        // weight, while the coarse level on top still has 0.9375.
        DetailPass(v, std::pow(b, 0.25f));
        if (b < 1.0f)
            CoarsePass(v, 1.0f - b);
    } else {
        CoarsePass(v, 1.0f);
    }
    // All frontier models share one group, closed after the loop even when there are none.
    for (uint32_t k = 0; k < v->frontier.count; ++k) {
        const uint32_t color = White(all);
        GrModelSetColor(v->frontier[k], &color);
        Add(v, v->frontier[k]);
    }
    EndGroup(v);
    const uint32_t ab = Byte(a * b);
    AddGroup(v, v->overlay, Grey(ab));
    if (v->animated) {
        AddGroup(v, v->animated2, Grey(ab));
        // This layer leaves as the detail arrives: full up to a blend of 0.75, half at 0.85 and
        // gone from 0.95. The overlay, animated2 and footprints do the opposite and grow with the
        // blend.
        AddGroup(v, v->animated1, White(Byte(std::clamp(1.0f - (b - 0.75f) * 5.0000005f, 0.0f, 1.0f) * a)));
    }
    if (v->showFootprints && v->footprintPoints.count)
        AddGroup(v, v->footprints, Grey(ab));
    AddGroup(v, v->edgeFade, Grey(all));
    // Must run before the pops, because the models are drawn with the view and projection set
    // above.
    RenderGroups(v);
    GrTransPop(GR_TRANS_PROJECTION, 1);
    GrTransPop(GR_TRANS_VIEW, 1);
}

// Call after MapViewRender, which picks the marker and its alpha. That call has already restored
// the view and projection, so the marker is drawn under whatever the caller has on those stacks;
// the top of the model stack is overwritten.
void MapViewDrawMarker(CMapView *v) {
    if (v->drawnMarker >= kNoMarker)
        return;
    const MapViewMarker &m = v->markers[v->drawnMarker];
    if (!m.model || !GmMapPointIsSet(Vec2{m.x, m.y}))
        return;
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{m.x, -m.y, 0});
    // The model is a unit quad, so a marker scale of 1 draws it 24 units wide.
    GrTransScaleUniform(GR_TRANS_MODEL, v->markerScale * 24.0f);
    GrTransRotate(GR_TRANS_MODEL, Vec3{0, 0, -1}, m.angle);
    GrModelSetTransform(m.model, 0);
    uint32_t alpha = v->drawnAlpha;
    const float dx = m.x - v->player.x, dy = m.y - v->player.y, d = std::sqrt(dx * dx + dy * dy);
    // Fades the marker as the player reaches it, at full detail only: at a distance of 18 an alpha
    // of 255 becomes 127, and at the point itself it is 0.
    if (v->blend == 1.0f && d < kMarkerNear)
        alpha = uint32_t(std::floor(float(alpha) * d / kMarkerNear));
    const uint32_t color = White(alpha);
    GrModelSetColor(m.model, &color);
    GrModelGroup(1, &m.model);
    GrDeviceRenderModels(nullptr, 1, &m.model, 0);
}

// The handles and array pointers are borrowed, not copied. Later calls on the view may refill or
// move the arrays, so read the status before the next render and do not close anything in it.
GmMapViewStatus MapViewGetStatus(const CMapView *v) {
    GmMapViewStatus s{};
    s.overview = v->overview;
    s.coarse = v->coarse;
    s.overlay = v->overlay;
    s.animated1 = v->animated1;
    s.animated2 = v->animated2;
    s.footprints = v->footprints;
    s.edgeFade = v->edgeFade;
    s.drawn = v->drawList.data;
    s.drawnCount = v->drawList.count;
    s.groups = v->groups.data;
    s.groupCount = v->groups.count;
    s.spanColumns = v->spanColumns;
    s.spanRows = v->spanRows;
    s.originColumn = v->originColumn;
    s.originRow = v->originRow;
    s.markers[0] = v->markers[0];
    s.markers[1] = v->markers[1];
    s.drawnMarker = v->drawnMarker;
    s.drawnMarkerAlpha = v->drawnAlpha;
    s.footprintPoints = v->footprintPoints.data;
    s.footprintCount = v->footprintPoints.count;
    std::memcpy(s.fadeOuter, v->fadeOuter, sizeof s.fadeOuter);
    s.coarseSide = v->c;
    return s;
}

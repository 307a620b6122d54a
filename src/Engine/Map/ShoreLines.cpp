// Shore lines: the chunk's reader, the tile window that follows the camera,
// the wave animation, the shore colour and the sight-filtered render. Every
// byte of the chunk is outside input: each read is checked against the end
// first, in 64-bit counts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/ShoreInt.h"
#include "Engine/Services/MsChunk.h"

namespace {

constexpr float kShorePi = 3.14159265358979f;
constexpr int32_t kVisCentre = 12;  // the camera's block in the 25 x 25 sight window
constexpr int32_t kVisSide = 25;
// One cell is 96 units, so 32 of them make the 3072-unit tile. ShoreRender floors the camera to
// cells first and then divides down to tiles.
constexpr float kShoreCellSide = 96.0f;
constexpr int32_t kCellsPerTile = 32;

#if VD_TEST_BUILD
void (*g_buildHook)(int32_t, int32_t) = nullptr;
#endif

// A chain owns its texture name, the copy made at the end of ReadChain, so the name is released
// before the chain that points to it.
void FreeChain(ShoreChain *chain) {
    MemFree(chain->texture);
    delete chain;
}

// ---------------------------------------------------------------------------
// Loading.
// ---------------------------------------------------------------------------
ShoreChain *ReadChain(ByteReader *in, const CArray<const char16_t *> &names) {
    // Twenty bytes cover the five fixed fields. The count, read last, sizes the rest: 8 bytes a
    // point and 4 for the texture index. It is widened to 64 bits before multiplying; in 32 bits a
    // count of 0x20000000 would wrap and ask for just 4 bytes.
    if (!in->Has(20))
        return nullptr;
    const uint32_t flags = in->U32();
    // Declarators are evaluated left to right, so the reads follow the chunk's order: height,
    // opacity, frequency. The negated range test below also refuses a NaN opacity.
    const float height = in->F32(), opacity = in->F32(), frequency = in->F32();
    const uint32_t count = in->U32();
    // A strip needs a segment, so a chain needs two points.
    if (!(opacity >= 0.0f && opacity <= 1.0f) || count < 2 || !in->Has(uint64_t(count) * 8 + 4))
        return nullptr;
    auto *chain = new ShoreChain{};
    chain->frequency = frequency;
    chain->height = height;
    chain->closed = flags & 1;
    chain->opacity = opacity;
    // The check above has shown that this many points are present, so the allocation is bounded by
    // the size of the chunk.
    ArraySetCount(&chain->points, count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const float x = in->F32(), y = in->F32();
        chain->points[i] = ShorePoint{x, y};
        // The first point seeds the box. Starting from the zeroed fields would stretch every box
        // to the origin and send the chain to tiles it does not touch.
        chain->minX = i ? std::min(chain->minX, x) : x;
        chain->minY = i ? std::min(chain->minY, y) : y;
        chain->maxX = i ? std::max(chain->maxX, x) : x;
        chain->maxY = i ? std::max(chain->maxY, y) : y;
    }
    const uint32_t texture = in->U32();
    if (texture >= names.count) {
        // The chain is not in the list yet, so ShoreDestroy could not reach it; it has to be freed
        // here.
        FreeChain(chain);
        return nullptr;
    }
    chain->texture = StrDupW(names[texture]);
    return chain;
}

bool ReadShore(ShoreLines *shore, const uint8_t *data, uint32_t size, const char16_t *dependencies) {
    CArray<const char16_t *> names;
    MapNameTable(dependencies, &names);
    ByteReader in(data, size);
    // The length test must come first, since the reads after it rely on it. Magic and version take
    // 8 of the 12 bytes and the chain count the last 4.
    if (!in.Has(12) || in.U32() != kShoreMagic || in.U32() != kShoreVersion)
        return false;
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count; ++i) {
        ShoreChain *chain = ReadChain(&in, names);
        if (!chain)
            return false;
        // Chains are handed over one at a time. After a later failure those already read stay in
        // the list, and ShoreLoad frees them through ShoreDestroy.
        ArrayPush(&shore->chains, chain);
    }
    uint32_t length = 0;
    return MsChunkReadTag(kMapFormBloated, &in.cursor, in.end, kMsChunkEndTag, &length) != 0;
}

// ---------------------------------------------------------------------------
// The tile window.
// ---------------------------------------------------------------------------
int32_t TileOf(float value, float origin) {
    // Floor, not truncation: a value 100 units before the origin gives tile -1, where a plain cast
    // would give 0. A value on the map's far edge gives the number of tiles, one past the last.
    return int32_t(std::floor((value - origin) / kShoreTileSide));
}

// Cells are found relative to the grid's origin, row by row: with origin (7, 4), tile (9, 7) is
// cell 2 + 3 * 11 = 35. The origin must therefore match the window the tile belongs to whenever a
// cell is looked up.
ShoreTile *Cell(ShoreMap *m, int32_t x, int32_t y) {
    const int32_t cx = x - m->originX, cy = y - m->originY;
    ASSERTMSG(cx >= 0 && cx < int32_t(kShoreGridSide) && cy >= 0 && cy < int32_t(kShoreGridSide),
              "a shore tile inside the grid");
    return &m->grid[cx + cy * int32_t(kShoreGridSide)];
}

ShoreRect TileRect(const ShoreMap &m, int32_t x, int32_t y) {
    // The far edge is computed exactly as the next tile computes its near edge, so neighbours
    // share the same float and a point on the border belongs to one of them only.
    return ShoreRect{m.rect.minX + kShoreTileSide * float(x), m.rect.minY + kShoreTileSide * float(y),
                     m.rect.minX + kShoreTileSide * float(x + 1), m.rect.minY + kShoreTileSide * float(y + 1)};
}

// A chain goes to a tile when its box can hold a point of the tile's
// half-open rectangle. A chain lying along one line (a box of no width or
// height) counts too: it still has segments to draw.
bool Crosses(const ShoreChain &c, const ShoreRect &r) {
    // The near edges are inclusive and the far ones are not, as in the strip builder's point test.
    // The box test is coarse: a chain may pass it and still start no segment here, in which case
    // ShoreBuildTile adds no part for it.
    return c.minX < r.maxX && c.maxX >= r.minX && c.minY < r.maxY && c.maxY >= r.minY;
}

void BuildTile(ShoreLines *shore, int32_t x, int32_t y) {
    ShoreMap &m = shore->map;
    const ShoreRect r = TileRect(m, x, y);
    // The scratch list is shared by all tile builds and refilled for each. It keeps the chains in
    // chunk order, which becomes the order of the model's parts.
    ArrayTruncate(&m.scratch, 0);
    for (ShoreChain *c : shore->chains)
        if (Crosses(*c, r))
            ArrayPush(&m.scratch, c);
    ShoreBuildTile(shore, Cell(&m, x, y), r, m.scratch.count, m.scratch.data);
#if VD_TEST_BUILD
    if (g_buildHook)
        g_buildHook(x, y);
#endif
}

void FreeTile(ShoreMap *m, int32_t x, int32_t y) {
    ShoreFreeTile(Cell(m, x, y));
}

bool Inside(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v < hi;
}

// Calls op on the tiles of `from` outside `keep`: the columns beside it
// first, then the rows above and below it.
template <typename Op>
void OutsideStrips(const ShoreTileRect &from, const ShoreTileRect &keep, Op op) {
    // Whole columns go first and the second loop is limited to the shared columns, so no tile is
    // visited twice. From [0,10) x [0,10) keeping [1,10) x [1,10), the first loop gives the 10
    // tiles of column 0 and the second the 9 left in row 0.
    for (int32_t x = from.x0; x < from.x1; ++x)
        if (!Inside(x, keep.x0, keep.x1))
            for (int32_t y = from.y0; y < from.y1; ++y)
                op(x, y);
    for (int32_t x = std::max(from.x0, keep.x0); x < std::min(from.x1, keep.x1); ++x)
        for (int32_t y = from.y0; y < from.y1; ++y)
            if (!Inside(y, keep.y0, keep.y1))
                op(x, y);
}

void MoveWindow(ShoreLines *shore, int32_t tx, int32_t ty) {
    ShoreMap &m = shore->map;
    // Half-open, so camera tile 7 gives [2, 12): five tiles before it, its own and four after. At
    // the map's edge the window shrinks instead of shifting: tile 0 gives [0, 5).
    const ShoreTileRect next{std::max(0, tx - kShoreWindowReach), std::max(0, ty - kShoreWindowReach),
                             std::min(m.tilesAcross, tx + kShoreWindowReach),
                             std::min(m.tilesDown, ty + kShoreWindowReach)};
    const ShoreTileRect old = m.window;
    // On a small map a border crossing may change nothing: four tiles across give [0, 4) for
    // camera tile 0 and tile 1 alike.
    if (next.x0 == old.x0 && next.y0 == old.y0 && next.x1 == old.x1 && next.y1 == old.y1)
        return;
    const ShoreTileRect overlap{std::max(old.x0, next.x0), std::max(old.y0, next.y0), std::min(old.x1, next.x1),
                                std::min(old.y1, next.y1)};
    auto freeTile = [&](int32_t x, int32_t y) { FreeTile(&m, x, y); };
    auto buildTile = [&](int32_t x, int32_t y) { BuildTile(shore, x, y); };
    // The first update comes here with the zeroed, empty window, as does a jump too long for the
    // windows to overlap. Old tiles must be freed before the origin moves, because Cell finds them
    // by it.
    if (old.Empty() || overlap.Empty()) {
        for (int32_t y = old.y0; y < old.y1; ++y)
            for (int32_t x = old.x0; x < old.x1; ++x)
                FreeTile(&m, x, y);
        m.originX = next.x0;
        m.originY = next.y0;
        m.window = next;
        for (int32_t y = next.y0; y < next.y1; ++y)
            for (int32_t x = next.x0; x < next.x1; ++x)
                BuildTile(shore, x, y);
        return;
    }
    // Still under the old origin, which these tiles' cells are counted from.
    OutsideStrips(old, overlap, freeTile);
    // Scroll in place: the kept tiles move to their cells under the new
    // origin; every other cell is empty now.
    ShoreTile kept[kShoreGridSide * kShoreGridSide];
    // A plain byte copy moves ownership of the models and periods. Clearing the grid leaves one
    // owner for each, and the temporary copy is needed because old and new cells overlap. With the
    // origin going from 2 to 3, tile 5 moves from column 3 to column 2.
    memcpy(kept, m.grid, sizeof(kept));
    memset(m.grid, 0, sizeof(m.grid));
    const int32_t oldX = m.originX, oldY = m.originY;
    m.originX = next.x0;
    m.originY = next.y0;
    for (int32_t y = overlap.y0; y < overlap.y1; ++y)
        for (int32_t x = overlap.x0; x < overlap.x1; ++x)
            *Cell(&m, x, y) = kept[(x - oldX) + (y - oldY) * int32_t(kShoreGridSide)];
    m.window = next;
    // The builds need the new origin and come after the kept tiles are in place; they fill only
    // cells that are empty.
    OutsideStrips(next, overlap, buildTile);
}

// ---------------------------------------------------------------------------
// Animation.
// ---------------------------------------------------------------------------
uint32_t PartColor(const ShoreMap &m, float alpha) {
    // The clamp keeps the cast and the shift within one byte. Alpha 0.5 gives 127.5, floored to
    // 127, so a white shore colour becomes 0x7FFFFFFF.
    const float a = std::floor(std::clamp(alpha * 255.0f, 0.0f, 255.0f));
    return uint32_t(a) << 24 | uint32_t(m.color[0]) << 16 | uint32_t(m.color[1]) << 8 | m.color[2];
}

void AnimateLayer(const ShoreMap &m, HGrModel model, uint32_t part, float phase, float u) {
    float w = 0.0f, a = 0.0f;
    ShoreWave(phase, &w, &a);
    GrTransPush(GR_TRANS_TEXTURE);
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    GrTransTranslate(GR_TRANS_TEXTURE, Vec3{u, w, 0.0f});
    // The part number is also the transform index ChainMaterial gave the part's material, so each
    // strip slides its texture independently of the others.
    GrModelSetTextureTransform(model, part);
    GrTransPop(GR_TRANS_TEXTURE, 1);
    const uint32_t color = PartColor(m, a);
    GrModelSetPartColor(model, part, &color);
}

void Animate(ShoreMap *m, float verticalOffset) {
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    // Up is -z, so an offset of -2 raises the strips by 2 units, while a positive offset is cut to
    // 0.
    GrTransTranslate(GR_TRANS_MODEL, Vec3{0.0f, 0.0f, std::min(verticalOffset, 0.0f)});
    for (ShoreTile &t : m->grid) {
        // A cell without parts has null models and no periods, so it must be skipped. That covers
        // cells outside the window too.
        if (!t.partCount)
            continue;
        GrModelSetTransform(t.layer1, 0);
        GrModelSetTransform(t.layer0, 0);
        for (uint32_t i = 0; i < t.partCount; ++i) {
            float p1 = 0.0f, p0 = 0.0f;
            ShorePhases(m->clock, t.periods[i], &p1, &p0);
            AnimateLayer(*m, t.layer1, i, p1, 0.0f);
            // The second layer is half a period away and also shifted along the chain by 0.65 of a
            // texture, so the two foam patterns do not coincide.
            AnimateLayer(*m, t.layer0, i, p0, -0.65f);
        }
    }
    GrTransPop(GR_TRANS_MODEL, 1);
}

bool VisBit(const uint32_t *grid, uint32_t words, int32_t column, int32_t row) {
    // Blocks outside the sight window count as unseen. The test must precede the unsigned casts,
    // which would turn a negative column into a huge index.
    if (column < 0 || column >= kVisSide || row < 0 || row >= kVisSide)
        return false;
    return (grid[size_t(row) * words + uint32_t(column) / 32] >> (uint32_t(column) % 32)) & 1;
}

}  // namespace

#if VD_TEST_BUILD
void ShoreSetBuildHookForTest(void (*hook)(int32_t x, int32_t y)) {
    g_buildHook = hook;
}
#endif

void ShorePhases(float clock, float period, float *phase1, float *phase0) {
    // Period 0 marks a still chain and would divide by zero below. Phase 0.5 holds both layers at
    // position 0.0625 and alpha 0.9, the peak of the wave.
    if (period == 0.0f) {
        *phase1 = *phase0 = 0.5f;
        return;
    }
    // Only the fraction of the cycle count is kept, so phases stay periodic. Clock 3 with period 4
    // gives 0.75 for layer 1, and (3 + 2) / 4 = 1.25, hence 0.25, for layer 0.
    const float a = clock / period, b = (clock + period / 2.0f) / period;
    *phase1 = a - std::floor(a);
    *phase0 = b - std::floor(b);
}

void ShoreWave(float phase, float *position, float *alpha) {
    // The wave runs in during the first half, from position -1 to 0.0625, and the eighth power
    // holds alpha near 0.5 until late, then lifts it to 0.9. The second half draws back to about
    // -0.25 while alpha falls to 0. Both halves agree at phase 0.5, so there is no jump there.
    if (phase < 0.5f) {
        *position = std::sin(phase * kShorePi) * 1.0625f - 1.0f;
        *alpha = 0.4f * std::pow(2.0f * phase, 8.0f) + 0.5f;
    } else {
        *position = std::cos((phase - 0.5f) * kShorePi / 2.0f) * 1.0625f - 1.0f;
        *alpha = 0.9f * std::cos((phase - 0.5f) * kShorePi);
    }
}

ShoreLines *ShoreCreate(const MapParams *settings) {
    ASSERT(settings);
    auto *shore = new ShoreLines{};
    ShoreMap &m = shore->map;
    const MapRect &r = settings->rect;
    m.rect = ShoreRect{r.minX, r.minY, r.maxX, r.maxY};
    // Outside the map, so that the first update builds the window.
    m.camera[0] = 2.0f * r.minX - r.maxX;
    // For a map from 0 to 12288 on both axes the start is (-12288, 24576), tiles -4 and 8. A
    // clamped camera cannot reach either, so the first update sees a tile change.
    m.camera[1] = 2.0f * r.maxY - r.minY;
    // Rounding absorbs float error in the map's size: 6143.9995 units still make 2 tiles, where
    // truncation would give 1.
    m.tilesAcross = int32_t(std::lround((r.maxX - r.minX) / kShoreTileSide));
    m.tilesDown = int32_t(std::lround((r.maxY - r.minY) / kShoreTileSide));
    m.color[0] = m.color[1] = m.color[2] = 255;
    m.materialMode = kShoreMaterialUntried;
    return shore;
}

ShoreLines *ShoreLoad(const MapParams *settings, uint32_t size, const void *data, const char16_t *dependencies) {
    ASSERTMSG(!size || data, "shore chunk bytes");
    ShoreLines *shore = ShoreCreate(settings);
    if (!ReadShore(shore, static_cast<const uint8_t *>(data), size, dependencies)) {
        ShoreDestroy(shore);
        return nullptr;
    }
    return shore;
}

void ShoreDestroy(ShoreLines *shore) {
    if (!shore)
        return;
    for (ShoreTile &t : shore->map.grid)
        ShoreFreeTile(&t);
    for (ShoreChain *c : shore->chains)
        FreeChain(c);
    delete shore;
}

void ShoreUpdate(ShoreLines *shore, const Vec3 &camera, float seconds, float verticalOffset) {
    ASSERT(shore);
    ShoreMap &m = shore->map;
    // fmax/fmin also turn a NaN camera into the map's edge.
    const float x = std::fmin(std::fmax(camera.x, m.rect.minX), m.rect.maxX);
    const float y = std::fmin(std::fmax(camera.y, m.rect.minY), m.rect.maxY);
    // The clamped position is compared, so a camera moving beyond the map's edge does not disturb
    // the window. The stored z is refreshed only together with x or y.
    if (x != m.camera[0] || y != m.camera[1]) {
        // The old tile has to be worked out before the stored camera is overwritten.
        const int32_t oldX = TileOf(m.camera[0], m.rect.minX), oldY = TileOf(m.camera[1], m.rect.minY);
        m.camera[0] = x;
        m.camera[1] = y;
        m.camera[2] = camera.z;
        const int32_t tx = TileOf(x, m.rect.minX), ty = TileOf(y, m.rect.minY);
        if (tx != oldX || ty != oldY)
            MoveWindow(shore, tx, ty);
    }
    m.clock += seconds;
    // Runs after the window has moved, so tiles built in this call get their wave position and
    // colour in the same frame.
    Animate(&m, verticalOffset);
}

void ShoreSetLight(ShoreLines *shore, const Vec3 &direction, const uint8_t *firstColor, float firstIntensity,
                   const uint8_t *secondColor, float secondIntensity) {
    ASSERT(shore && firstColor && secondColor);
    ShoreMap &m = shore->map;
    m.lightDirection[0] = direction.x;
    m.lightDirection[1] = direction.y;
    m.lightDirection[2] = direction.z;
    // The colours come as stored (blue, green, red); the shore colour is
    // kept red, green, blue.
    for (uint32_t k = 0; k < 3; ++k) {
        // Index 2 - k turns the stored order round, so k = 0 reads red. A first colour of 255 at
        // intensity 1 with z 0.5 and a black second colour gives 127.5, floored to 127.
        const float c1 = float(firstColor[2 - k]) * firstIntensity / 255.0f;
        const float c2 = float(secondColor[2 - k]) * secondIntensity / 255.0f;
        // A light sum below 0 gives 0 (fmax also takes NaN to 0).
        const float v = std::fmax(std::floor(255.0f * (c2 + direction.z * c1)), 0.0f);
        // The upper limit is applied before the cast, because converting a float beyond the byte's
        // range is undefined.
        m.color[k] = uint8_t(std::min(v, 255.0f));
    }
}

uint32_t ShoreRender(ShoreLines *shore, CArray<void *> *drawList) {
    ASSERT(shore && drawList);
    ShoreMap &m = shore->map;
    ArrayTruncate(&m.visible, 0);
    const int32_t cameraX = int32_t(std::floor((m.camera[0] - m.rect.minX) / kShoreCellSide)) / kCellsPerTile;
    // Sight rows count down from the map's top edge while tiles count up from the bottom, hence
    // maxY minus the camera. With maxY 12288, a camera at y 10000 is in row 0, as is tile 3, whose
    // middle is 10752.
    const int32_t cameraRow = int32_t(std::floor((m.rect.maxY - m.camera[1]) / kShoreCellSide)) / kCellsPerTile;
    const uint32_t *grid = MapGetVisLevel(0, kShoreVisLevel, nullptr);
    const uint32_t words = MapVisLevelWords(kShoreVisLevel);
    for (int32_t y = m.window.y1 - 1; y >= m.window.y0; --y) {
        // The tile's row counted from the map's top edge, at its middle.
        const float middle = m.rect.minY + kShoreTileSide * (float(y) + 0.5f);
        const int32_t row = int32_t(std::floor((m.rect.maxY - middle) / kShoreTileSide));
        for (int32_t x = m.window.x0; x < m.window.x1; ++x) {
            // Tile and camera are compared in the same units, so the camera's own tile lands on
            // the centre bit (12, 12).
            if (!VisBit(grid, words, x - cameraX + kVisCentre, row - cameraRow + kVisCentre))
                continue;
            const ShoreTile *t = Cell(&m, x, y);
            if (t->layer1)
                ArrayPush(&m.visible, static_cast<void *>(t->layer1));
            if (t->layer0)
                ArrayPush(&m.visible, static_cast<void *>(t->layer0));
        }
    }
    // Gathering in a separate list first lets the count cover the shore's models alone, whatever
    // the caller's list already holds.
    for (void *model : m.visible)
        ArrayPush(drawList, model);
    return m.visible.count;
}

// ---------------------------------------------------------------------------
// The chunk's row.
// ---------------------------------------------------------------------------
void MapRowShoreCreate(const MapSize *, uint32_t, uint32_t, MsProgress *, CMap *map) {
    ASSERT(!map->shore);
    map->shore = ShoreCreate(&map->settings);
}

void MapRowShoreDestroy(uint32_t, CMap *map) {
    ASSERT(map->shore);
    ShoreDestroy(map->shore);
    // Cleared so that a later create or load on the same map passes its assertion.
    map->shore = nullptr;
}

int MapRowShoreLoad(uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t size, const void *data,
                    const char16_t *dependencies, MsProgress *, CMap *map) {
    // Loading makes its own object, so it takes the place of MapRowShoreCreate and must not follow
    // it without a destroy between.
    ASSERT(!map->shore);
    if (!data)
        return 0;
    map->shore = ShoreLoad(&map->settings, size, data, dependencies);
    // Malformed data leaves the map's pointer null and reports 0.
    return map->shore != nullptr;
}

// The same bytes serve every form: the expansion copies the chunk.
int MapRowShoreBloat(uint32_t, uint32_t, uint32_t, const void *, const char16_t *, MapBloatContext *, MsProgress *,
                     CArray<uint8_t> *) {
    return 1;
}

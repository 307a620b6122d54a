// Footprints and the player's trail. A print is a small textured quad laid
// onto the terrain where a character steps, cut so that every piece lies on
// one terrain triangle. Prints are grouped in 3072-unit cells of the map,
// each one vertex set of at most 512 vertices that recycles its oldest
// prints; at most 256 cells live (the least recently used goes) and the
// 3 x 3 cells around the viewer are drawn. The trail keeps one mark per
// 1152-unit cell of where the player has been, for the map window.
#include <cmath>
#include <cstring>
#include <utility>

#include "Avatar/AvTrailInt.h"
#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Random.h"
#include "Engine/Gr/GrApi.h"

namespace {

// 3072 is 32 terrain squares of 96 units, so cell borders fall on terrain grid lines.
constexpr float kPrintCellUnits = 3072.0f;
constexpr uint32_t kPrintMaxCells = 256;
constexpr uint32_t kPrintMaxVertices = 512;
constexpr float kPrintMinStepSq = 9.0f;  // 3 units
constexpr float kPrintGrid = 96.0f;      // the terrain grid
constexpr float kPrintPlaneTolerance = 1e-8f;
constexpr float kTrailCellUnits = 1152.0f;
constexpr float kTrailMinDistanceSq = 1327104.0f;  // 1152 units
// This bit keeps a mark nonzero even when both packed offsets are 0, since 0 stands for a cell not
// yet visited.
constexpr uint16_t kTrailMarked = 0x8000;
constexpr uint32_t kPrintNormalTexture = 191423;
constexpr uint32_t kPrintPlainTexture = 87548;
constexpr GrFvf kPrintNormalFormat = 309;  // position, normal, two basis vectors, one texture set
constexpr GrFvf kPrintPlainFormat = 257;   // position, one texture set
// Floats per vertex, which must agree with the formats above: 3 + 3 + 6 + 2 = 14 here, and 3 + 2 =
// 5 for the plain one.
constexpr uint32_t kPrintNormalFloats = 14;
constexpr uint32_t kPrintPlainFloats = 5;

// {basis strength, atlas row} by surface kind / 4, kinds 0..48.
struct SurfaceRow {
    // Scales the two basis vectors stored in the vertices, while row picks the upper or lower half
    // of the texture. Kind 44 reads entry 11, which is strength 0.15 and row 0.
    float strength;
    uint32_t row;
};
constexpr SurfaceRow kSurfaceRows[13] = {{0.0f, 0}, {1.0f, 0},  {1.0f, 0}, {4.0f, 0},    {4.0f, 0},
                                         {1.0f, 0}, {0.1f, 0},  {4.0f, 0}, {1.0f, 0},    {1.0f, 0},
                                         {2.0f, 0}, {0.15f, 0}, {4.0f, 1}};

// A polygon vertex while a print is cut.
struct PrintVertex {
    float x, y, z, u, v;
};
// A piece refers to its vertices by index and not by pointer, because the scratch array can move
// when it grows.
struct Piece {
    uint32_t first, count;  // in the vertex scratch
};
struct PrintSize {
    uint32_t vertices, indices;
};

// A live cell is in both the hash table and the order list. Its prints and indices are kept in the
// same order, so the oldest print's indices are at the front of the index array.
struct PrintCell {
    int32_t cellX, cellY;
    CHashLink hashLink;
    CListLink orderLink;
    HGrDynaset set{};
    HGrModel model{};
    CArray<PrintSize> prints;   // oldest first
    CArray<float> vertices;     // what the vertex set holds
    CArray<uint16_t> indices;
    uint32_t vertexCount = 0;
    // Fixed at the vertex count the cell had when a print first failed to fit. From then on
    // freeVertices plus the vertices of the listed prints equals this number.
    uint32_t ringCapacity = 0;  // 0 until the cell works as a ring
    uint32_t ringPosition = 0;
    uint32_t freeVertices = 0;
    // The infinities let the first print set both bounds. The range only widens and does not
    // shrink when old prints are recycled.
    float zMin = INFINITY, zMax = -INFINITY;
};

struct PrintState {
    // Decides the vertex size and format of every cell, so it has to be settled before the first
    // cell is created.
    uint32_t normalMapped = 0;
    HGrMaterial material{};
    CHashTable<PrintCell> cells{offsetof(PrintCell, hashLink), 64};
    CList<PrintCell> order{offsetof(PrintCell, orderLink)};  // least recently used first
    uint32_t cellCount = 0;
    // With infinity here the first step is infinitely far from the last one and passes the minimum
    // distance test.
    Vec3 last = {INFINITY, INFINITY, INFINITY};
    CArray<uint16_t> trail;
    uint32_t columns = 0, rows = 0;
    MapRect trailRect = {0.0f, 0.0f, 0.0f, 0.0f};
    // Scratch reused by every footstep.
    CArray<PrintVertex> scratch{64};
    CArray<Piece> pieces{16};
    CArray<Piece> cutPieces{16};
};

PrintState &Prints() {
    static PrintState state;
    return state;
}

uint32_t DefaultRect(MapRect *out) {
    // Without a map the output is left untouched, so a caller that ignores the result must fill
    // the rectangle beforehand, as AvFootprintTrailReset does.
    if (!MapIsLoaded())
        return 0;
    MapGetRect(out);
    return 1;
}
uint32_t DefaultSurfaceKind(const MapPoint &point) {
    return MapIsLoaded() ? MapGetSurfaceKind(point) : 0;
}
void DefaultGroundNormal(const MapPoint &point, Vec3 *out) {
    *out = {0.0f, 0.0f, -1.0f};
    // Other planes keep the straight-up normal, which has z = -1 because z grows downwards.
    if (MapIsLoaded() && point.plane == 0)
        MapQueryTerrainNormal(point, out, 0.0f);
}
float DefaultAltitude(float x, float y, uint32_t plane) {
    return MapIsLoaded() ? MapGetAltitude(MapPoint{x, y, plane}, 0.0f) : 0.0f;
}
uint32_t DefaultDeviceCaps() {
    return GrDeviceGetParam(nullptr, kGrParamCaps);
}
constexpr AvFootprintMapQueries kMapDefaults = {DefaultRect, DefaultSurfaceKind, DefaultGroundNormal,
                                                DefaultAltitude, DefaultDeviceCaps};

// Swapped coordinates such as (1, 2) and (2, 1) share a hash, as do cells with x equal to y.
// FindCell therefore compares both coordinates as well.
uint32_t CellHash(int32_t x, int32_t y) {
    return uint32_t(x) ^ uint32_t(y);
}

PrintCell *FindCell(int32_t x, int32_t y) {
    return HashFind(&Prints().cells, CellHash(x, y),
                    [&](const PrintCell *c) { return c->cellX == x && c->cellY == y; });
}

// The cell leaves the table and the list before it is deleted, since both links live inside it.
// AvFootprintShutdown relies on the unlinking to reach the end of its loop.
void DestroyCell(PrintCell *cell) {
    PrintState &p = Prints();
    HashRemove(&p.cells, cell);
    ListUnlink(&p.order, cell);
    HandleCloseClear(&cell->model);
    HandleCloseClear(&cell->set);
    delete cell;
    --p.cellCount;
}

// The caller must have checked that the cell does not exist, as no duplicate test is made here. At
// 256 cells the front of the order list is destroyed first; being created or collected for drawing
// moves a cell to the back, but receiving a print does not.
PrintCell *CreateCell(int32_t x, int32_t y) {
    PrintState &p = Prints();
    if (p.cellCount == kPrintMaxCells)
        DestroyCell(ListFirst(&p.order));
    auto *cell = new PrintCell;
    cell->cellX = x;
    cell->cellY = y;
    cell->set = GrDynasetCreate(p.normalMapped ? kPrintNormalFormat : kPrintPlainFormat, 0);
    const HHandle geometry = HandleOf(cell->set);
    cell->model = GrModelCreate(1, &geometry, &p.material, nullptr, nullptr);
    // The vertices are stored in world coordinates, so the model gets an identity transform. The
    // push and pop leave the caller's model transform as it was.
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(cell->model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
    GrModelSetRenderClass(cell->model, 2);
    HashInsert(&p.cells, cell, CellHash(x, y));
    ListPushBack(&p.order, cell);
    ++p.cellCount;
    return cell;
}

int32_t CellOf(float v) {
    // Rounding down keeps cells the same width on both sides of zero: -100 falls in cell -1, where
    // a plain cast would put it in cell 0.
    return int32_t(std::floor(v / kPrintCellUnits));
}

// Cuts every piece by the line a x + b y + c = 0; both sides are kept.
void SplitPieces(float a, float b, float c, uint32_t plane) {
    // Reads the pieces list, writes the results to cutPieces and swaps the two at the end, so
    // successive calls refine the same print. Pieces start as a convex quad and stay convex under
    // straight cuts, so one pass around the outline per side is enough.
    PrintState &p = Prints();
    ArrayTruncate(&p.cutPieces, 0);
    for (uint32_t k = 0; k < p.pieces.count; ++k) {
        const Piece piece = p.pieces[k];
        uint32_t front = 0, back = 0;
        for (uint32_t i = 0; i < piece.count; ++i) {
            const PrintVertex &v = p.scratch[piece.first + i];
            const float f = a * v.x + b * v.y + c;
            // Vertices within the tolerance of the line count for neither side, so a piece that
            // only touches the line is not cut.
            front += f > kPrintPlaneTolerance;
            back += f < -kPrintPlaneTolerance;
        }
        if (!front || !back) {
            ArrayPush(&p.cutPieces, piece);
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            const float sign = side ? -1.0f : 1.0f;
            // The cut halves are appended to the scratch array as new vertices. Those of the old
            // piece stay behind unused until BuildGeometry empties the array for the next print.
            const uint32_t first = p.scratch.count;
            for (uint32_t i = 0; i < piece.count; ++i) {
                // The two ends are copied, not referenced, because the pushes below can reallocate
                // the scratch array.
                const PrintVertex s = p.scratch[piece.first + i];
                const PrintVertex e = p.scratch[piece.first + (i + 1) % piece.count];
                const float fs = sign * (a * s.x + b * s.y + c);
                const float fe = sign * (a * e.x + b * e.y + c);
                // A vertex on the line goes to both halves, so they share their border without a
                // gap.
                if (fs >= -kPrintPlaneTolerance)
                    ArrayPush(&p.scratch, s);
                if ((fs > kPrintPlaneTolerance && fe < -kPrintPlaneTolerance) ||
                    (fs < -kPrintPlaneTolerance && fe > kPrintPlaneTolerance)) {
                    // The two distances have opposite signs here, so the divisor cannot be zero.
                    // With fs = 3 and fe = -1, t is 0.75.
                    const float t = fs / (fs - fe);
                    PrintVertex cut = {s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), 0.0f, s.u + t * (e.u - s.u),
                                       s.v + t * (e.v - s.v)};
                    // The height is read from the terrain again, not interpolated, so the new
                    // corner follows the ground. Subtracting 1 lifts it one unit above the
                    // surface.
                    cut.z = g_avFootprintMap.altitude(cut.x, cut.y, plane) - 1.0f;
                    ArrayPush(&p.scratch, cut);
                }
            }
            // Fewer than three vertices enclose no area, and StorePrint's count - 2 needs at least
            // three.
            if (p.scratch.count - first >= 3)
                ArrayPush(&p.cutPieces, Piece{first, p.scratch.count - first});
        }
    }
    std::swap(p.pieces, p.cutPieces);
}

// The quad of the step, cut onto the terrain triangles, in the scratch.
void BuildGeometry(const MapPoint &point, const Vec3 &foot, const AvFootprintStep &step, const Vec3 &side,
                   const Vec3 &forward, uint32_t row) {
    // Leaves its result in the shared pieces and scratch arrays, which StorePrint reads next;
    // another call in between would overwrite it.
    PrintState &p = Prints();
    ArrayTruncate(&p.scratch, 0);
    ArrayTruncate(&p.pieces, 0);
    const float halfWidth = 3.5f * step.scale, halfLength = 7.0f * step.scale;
    // Kinds 0 and 1 use texture columns 2 and 3, the others columns 0 and 1, and the random bit
    // chooses within the pair. Kind 0 with a random bit of 1 gives column 3, so u runs from 0.75
    // to 1.
    const uint32_t column = (step.kind < 2 ? 2u : 0u) + (RandomGet() & 1);
    float u0 = float(column) * 0.25f, u1 = u0 + 0.25f;
    // Odd kinds swap the u range, which mirrors the picture across the print's width.
    if (step.kind & 1)
        std::swap(u0, u1);
    const float v0 = float(row) * 0.5f, v1 = v0 + 0.5f;
    const float corners[4][4] = {{-1.0f, -1.0f, u0, v1}, {1.0f, -1.0f, u1, v1}, {1.0f, 1.0f, u1, v0}, {-1.0f, 1.0f, u0, v0}};
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto &c : corners) {
        PrintVertex v;
        v.x = foot.x + c[0] * halfWidth * side.x + c[1] * halfLength * forward.x;
        v.y = foot.y + c[0] * halfWidth * side.y + c[1] * halfLength * forward.y;
        v.z = g_avFootprintMap.altitude(v.x, v.y, point.plane) - 1.0f;
        v.u = c[2];
        v.v = c[3];
        ArrayPush(&p.scratch, v);
        minX = std::fmin(minX, v.x);
        maxX = std::fmax(maxX, v.x);
        minY = std::fmin(minY, v.y);
        maxY = std::fmax(maxY, v.y);
    }
    ArrayPush(&p.pieces, Piece{0, 4});
    // These are the terrain squares that the quad's bounding box touches. With x from 90 to 100,
    // c0 is 0 and c1 is 1, so the loop below makes one vertical cut at x = 96.
    const int32_t c0 = int32_t(std::floor(minX / kPrintGrid)), c1 = int32_t(std::floor(maxX / kPrintGrid));
    const int32_t r0 = int32_t(std::floor(minY / kPrintGrid)), r1 = int32_t(std::floor(maxY / kPrintGrid));
    if (c0 != c1 || r0 != r1) {
        for (int32_t i = c0 + 1; i <= c1; ++i)
            SplitPieces(1.0f, 0.0f, -kPrintGrid * float(i), point.plane);
        for (int32_t j = r0 + 1; j <= r1; ++j)
            SplitPieces(0.0f, 1.0f, -kPrintGrid * float(j), point.plane);
        // y - x = 96 k for every k whose line crosses the box.
        const int32_t k0 = int32_t(std::floor((minY - maxX) / kPrintGrid));
        // Rounding outwards may include lines that miss the quad, which costs only a pass over the
        // pieces because SplitPieces leaves those uncut.
        const int32_t k1 = int32_t(std::ceil((maxY - minX) / kPrintGrid));
        for (int32_t k = k0; k <= k1; ++k)
            SplitPieces(-1.0f, 1.0f, -kPrintGrid * float(k), point.plane);
    } else {
        // Inside one square only its diagonal can cross the print. For column 2 and row 5 the line
        // is y - x = 288, through the corners (192, 480) and (288, 576).
        SplitPieces(-1.0f, 1.0f, -kPrintGrid * float(r0 - c0), point.plane);
    }
}

// Writes one scratch vertex into a cell's vertex slot.
void StoreVertex(PrintCell *cell, uint32_t slot, const PrintVertex &v, const Vec3 &normal, const Vec3 &side,
                 const Vec3 &forward, float strength) {
    PrintState &p = Prints();
    const uint32_t floats = p.normalMapped ? kPrintNormalFloats : kPrintPlainFloats;
    float *out = &cell->vertices[slot * floats];
    if (!p.normalMapped) {
        const float plain[5] = {v.x, v.y, v.z, v.u, v.v};
        std::memcpy(out, plain, sizeof plain);
        return;
    }
    // The strength scales the two basis vectors but not the normal. The order of the floats has to
    // follow the vertex format the cell's set was created with.
    const float full[14] = {v.x,           v.y,           v.z,          normal.x,    normal.y,
                            normal.z,      side.x * strength, side.y * strength, side.z * strength, forward.x * strength,
                            forward.y * strength, forward.z * strength, v.u,         v.v};
    std::memcpy(out, full, sizeof full);
}

// Stores the scratch pieces in the cell; 0 when the print cannot fit.
uint32_t StorePrint(PrintCell *cell, const Vec3 &normal, const Vec3 &side, const Vec3 &forward, float strength) {
    // A cell first appends prints until one would pass 512 vertices, then turns into a ring for
    // good and overwrites its oldest prints. The CPU copy of the vertices is updated first and
    // then uploaded.
    PrintState &p = Prints();
    uint32_t n = 0, m = 0;
    for (const Piece &piece : p.pieces) {
        n += piece.count;
        // A convex piece of k vertices becomes a fan of k - 2 triangles, so an uncut quad needs 6
        // indices.
        m += 3 * (piece.count - 2);
    }
    const uint32_t floats = p.normalMapped ? kPrintNormalFloats : kPrintPlainFloats;
    if (n > kPrintMaxVertices) {
        AvLogPrintf(2, "AvFootprint: a print of %u vertices exceeds a cell", n);
        return 0;
    }
    uint32_t base;  // slot of the print's first vertex
    if (!cell->ringCapacity && cell->vertexCount + n <= kPrintMaxVertices) {
        base = cell->vertexCount;
        cell->vertexCount += n;
        ArraySetCount(&cell->vertices, cell->vertexCount * floats, 1);
    } else {
        if (!cell->ringCapacity) {
            // The capacity is the count in use, not 512, so the existing prints fill the ring
            // exactly and the oldest starts at slot 0. A cell holding 508 vertices that is given a
            // print of 8 becomes a ring of 508.
            cell->ringCapacity = cell->vertexCount;
            cell->ringPosition = 0;
            cell->freeVertices = 0;
        }
        // A print larger than the ring (a huge scale from the server) is
        // left out rather than overrunning the cell.
        if (n > cell->ringCapacity) {
            AvLogPrintf(2, "AvFootprint: a print of %u vertices exceeds the cell's %u", n, cell->ringCapacity);
            return 0;
        }
        uint32_t removedIndices = 0;
        uint32_t oldest = 0;
        // This ends before the print list runs out, because n is at most the capacity and removing
        // every print would free the whole ring. With 2 free, n = 10 and oldest prints of 4 and 6,
        // both go, 12 are free and 2 remain after storing.
        while (cell->freeVertices < n) {
            const PrintSize gone = cell->prints[oldest++];
            cell->freeVertices += gone.vertices;
            removedIndices += gone.indices;
        }
        // The vertices need no such move. Prints lie in the ring in order of age, so the freed
        // slots follow on from ringPosition, and only the print and index lists drop their front
        // entries.
        ArrayMoveElements(&cell->prints, 0, oldest, cell->prints.count - oldest);
        ArrayTruncate(&cell->prints, cell->prints.count - oldest);
        ArrayMoveElements(&cell->indices, 0, removedIndices, cell->indices.count - removedIndices);
        ArrayTruncate(&cell->indices, cell->indices.count - removedIndices);
        base = cell->ringPosition;
        cell->ringPosition = (cell->ringPosition + n) % cell->ringCapacity;
        cell->freeVertices -= n;
    }
    // Before the ring starts, slots stay below 512 and the modulo changes nothing. In a ring of
    // 508 with base 504, a print of 8 takes slots 504 to 507 and then 0 to 3.
    const uint32_t capacity = cell->ringCapacity ? cell->ringCapacity : kPrintMaxVertices;
    uint32_t written = 0;
    for (const Piece &piece : p.pieces) {
        const uint32_t first = written;
        for (uint32_t i = 0; i < piece.count; ++i)
            StoreVertex(cell, (base + written++) % capacity, p.scratch[piece.first + i], normal, side, forward,
                        strength);
        for (uint32_t i = 1; i + 1 < piece.count; ++i) {
            // Slots are below 512, so they fit in 16 bits. The fan's indices go through the same
            // modulo as the vertices, so a print that wraps around still connects properly.
            ArrayPush(&cell->indices, uint16_t((base + first) % capacity));
            ArrayPush(&cell->indices, uint16_t((base + first + i) % capacity));
            ArrayPush(&cell->indices, uint16_t((base + first + i + 1) % capacity));
        }
    }
    ArrayPush(&cell->prints, PrintSize{n, m});
    // The whole used range is uploaded for every print, because a ring print can overwrite slots
    // anywhere in it.
    const uint32_t slots = cell->ringCapacity ? cell->ringCapacity : cell->vertexCount;
    void *locked = GrDynasetLockVertices(cell->set, slots);
    std::memcpy(locked, cell->vertices.data, sizeof(float) * floats * slots);
    // The z bounds come from the cell, so AvFootprintAdd has to widen them before it calls
    // StorePrint.
    const Vec3 lo = {float(cell->cellX) * kPrintCellUnits, float(cell->cellY) * kPrintCellUnits, cell->zMin};
    const Vec3 hi = {lo.x + kPrintCellUnits, lo.y + kPrintCellUnits, cell->zMax};
    GrDynasetUnlockVertices(cell->set, lo, hi);
    GrDynasetSetIndices(cell->set, cell->indices.count, cell->indices.data);
    return 1;
}

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normalised(const Vec3 &v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector, for instance from a facing parallel to the normal, yields the x axis instead
    // of a division by zero.
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{1.0f, 0.0f, 0.0f};
}

}  // namespace

AvFootprintMapQueries g_avFootprintMap = kMapDefaults;

void AvFootprintMapQueriesReset() {
    g_avFootprintMap = kMapDefaults;
}

void AvFootprintInit() {
    PrintState &p = Prints();
    p.last = {INFINITY, INFINITY, INFINITY};
    AvFootprintTrailReset();
    // Without a graphics device (a server-less tool, a test) no print is
    // laid; the trail still works.
    if (!GrDeviceExists())
        return;
    const uint32_t caps = g_avFootprintMap.deviceCaps();
    // This choice also selects the texture below, the format in CreateCell and the atlas row in
    // AvFootprintAdd, so they all have to follow the same flag.
    p.normalMapped = (caps & 0x8000) && (caps & 0x800000) && !(caps & 0x200);
    // Both variants draw with a one-texture material; the normal-mapped one
    // carries its basis in the vertices.
    const FileIdName name(p.normalMapped ? kPrintNormalTexture : kPrintPlainTexture);
    HGrTexture texture = GrTextureCreateFromFile(name.name, 0);
    const uint32_t ops = 4;
    p.material = GrMaterialCreate(1, &texture, &ops, nullptr, nullptr, nullptr, 0, 0);
    HandleCloseSafe(HandleOf(texture));
}

void AvFootprintTrailReset() {
    PrintState &p = Prints();
    MapRect rect = {0.0f, 0.0f, 0.0f, 0.0f};
    // The result is ignored: with no rectangle the zeros above remain and the trail becomes a
    // single cell.
    g_avFootprintMap.rect(&rect);
    p.trailRect = rect;
    // The extra column takes a position exactly on the far edge. A map 11520 units wide gives 10 +
    // 1 = 11 columns, and x = maxX falls in column 10.
    p.columns = uint32_t(std::floor((rect.maxX - rect.minX) / kTrailCellUnits)) + 1;
    p.rows = uint32_t(std::floor((rect.maxY - rect.minY) / kTrailCellUnits)) + 1;
    ArraySetCount(&p.trail, 0, 0);
    ArraySetCount(&p.trail, p.columns * p.rows, 1);
}

void AvFootprintShutdown() {
    PrintState &p = Prints();
    ArrayDestroy(&p.trail);
    p.columns = p.rows = 0;
    ArrayDestroy(&p.scratch);
    ArrayDestroy(&p.pieces);
    ArrayDestroy(&p.cutPieces);
    // DestroyCell unlinks the first cell each time round, which moves the loop forward. The cells
    // go before the material their models were created with.
    while (PrintCell *cell = ListFirst(&p.order))
        DestroyCell(cell);
    HandleCloseClear(&p.material);
}

void AvFootprintAdd(const MapPoint &point, const Vec3 &foot, const AvFootprintStep &step) {
    PrintState &p = Prints();
    // Half the length of the print, used to keep it inside the map rectangle. It is also the
    // quantity that rejects a zero, negative or oversized scale.
    const float size = 7.0f * step.scale;
    MapRect rect;
    // Written so that a position or scale that is not a number leaves no
    // print either; a print wider than a cell is none a foot leaves.
    if (!p.material || !(size > 0.0f && size <= kPrintCellUnits) || !g_avFootprintMap.rect(&rect) ||
        !(foot.x - size >= rect.minX && foot.x + size <= rect.maxX && foot.y - size >= rect.minY &&
          foot.y + size <= rect.maxY))
        return;
    const float dx = foot.x - p.last.x, dy = foot.y - p.last.y, dz = foot.z - p.last.z;
    // There is one last position for all callers, so a step within 3 units of the previous
    // accepted one is dropped whoever made it.
    if (dx * dx + dy * dy + dz * dz < kPrintMinStepSq)
        return;
    // Recorded before the surface test, so a step on ground that takes no print still counts for
    // the spacing of the next one.
    p.last = foot;
    const uint32_t surface = g_avFootprintMap.surfaceKind(point);
    if (point.plane != 0 || surface == 8 || surface == 12 || surface == 28 || surface == 40)
        return;
    uint32_t row;
    float strength = 1.0f;
    if (p.normalMapped) {
        // Kind 48 reads entry 12, the last in the table. Larger kinds would run past it, so they
        // get row 0 and strength 1.
        row = surface <= 48 ? kSurfaceRows[surface / 4].row : 0;
        strength = surface <= 48 ? kSurfaceRows[surface / 4].strength : 1.0f;
    } else {
        row = (surface == 24 || surface == 44 || surface == 48) ? 0 : 1;
    }
    // The foot's position alone picks the cell, so a print that crosses a border is stored whole
    // in one cell.
    const int32_t cx = CellOf(foot.x), cy = CellOf(foot.y);
    PrintCell *cell = FindCell(cx, cy);
    if (!cell)
        cell = CreateCell(cx, cy);
    Vec3 normal;
    g_avFootprintMap.groundNormal(point, &normal);
    const Vec3 facing = {step.facing[0], step.facing[1], 0.0f};
    // The side lies in the ground plane at right angles to the facing, and forward is the facing
    // laid onto the slope. With facing (1, 0, 0) and normal (0, 0, -1), side is (0, 1, 0) and
    // forward is (1, 0, 0).
    const Vec3 side = Normalised(Cross(facing, normal));
    const Vec3 forward = Cross(normal, side);
    // One infinite or not-a-number component makes the sum non-finite, so a single test covers all
    // six before any vertex is built.
    if (!std::isfinite(side.x + side.y + side.z + forward.x + forward.y + forward.z))
        return;
    BuildGeometry(point, foot, step, side, forward, row);
    cell->zMin = std::fmin(cell->zMin, foot.z - 7.0f);
    cell->zMax = std::fmax(cell->zMax, foot.z + 7.0f);
    StorePrint(cell, normal, side, forward, strength);
}

void AvFootprintCollect(CArray<HGrModel> *list, float) {
    PrintState &p = Prints();
    if (!p.cellCount)
        return;
    const Vec3 *viewer = AvGetViewerPosition();
    const int32_t vx = CellOf(viewer->x), vy = CellOf(viewer->y);
    for (int32_t y = vy - 1; y <= vy + 1; ++y)
        for (int32_t x = vx - 1; x <= vx + 1; ++x)
            if (PrintCell *cell = FindCell(x, y)) {
                ArrayPush(list, cell->model);
                // Moving the cell to the back of the list marks it as recently used, so CreateCell
                // evicts cells the viewer has left behind first.
                ListUnlink(&p.order, cell);
                ListPushBack(&p.order, cell);
            }
}

void AvFootprintTrailMark(float x, float y) {
    PrintState &p = Prints();
    const MapRect &r = p.trailRect;
    // The comparisons are negated as a group so that a coordinate that is not a number is refused
    // before the casts to unsigned below.
    if (!p.trail.count || !(x >= r.minX && x <= r.maxX && y >= r.minY && y <= r.maxY))
        return;
    const float fx = (x - r.minX) / kTrailCellUnits, fy = (y - r.minY) / kTrailCellUnits;
    const uint32_t column = uint32_t(fx), row = uint32_t(fy);
    // The first mark in a cell stays; later visits do not move it.
    if (p.trail[row * p.columns + column])
        return;
    // A mark nearer than 1152 units can only be in this cell or one of its eight neighbours. The
    // conditions on row and column keep the unsigned subtraction from wrapping at 0.
    for (uint32_t j = row ? row - 1 : 0; j <= row + 1 && j < p.rows; ++j) {
        for (uint32_t i = column ? column - 1 : 0; i <= column + 1 && i < p.columns; ++i) {
            const uint16_t mark = p.trail[j * p.columns + i];
            if (!mark)
                continue;
            // Unpacks the mark to a world position: the low six bits are the x offset in 63rds of
            // a cell, and the next six the y offset.
            const float mx = r.minX + (float(i) + float(mark & 63) / 63.0f) * kTrailCellUnits;
            const float my = r.minY + (float(j) + float((mark >> 6) & 63) / 63.0f) * kTrailCellUnits;
            if ((mx - x) * (mx - x) + (my - y) * (my - y) < kTrailMinDistanceSq)
                return;
        }
    }
    // At fx = 2.5 and fy = 3.25 the cell is column 2, row 3, with offsets 31 and 15, so the mark
    // is 0x8000 | 15 << 6 | 31 = 0x83DF.
    const uint32_t inX = uint32_t((fx - float(column)) * 63.0f), inY = uint32_t((fy - float(row)) * 63.0f);
    p.trail[row * p.columns + column] = uint16_t(kTrailMarked | inY << 6 | inX);
}

const uint8_t *AvFootprintTrail(uint32_t *columns, uint32_t *rows) {
    PrintState &p = Prints();
    *columns = p.trail.count ? p.columns : 0;
    *rows = p.trail.count ? p.rows : 0;
    // The bytes are the 16-bit marks in row order, two bytes per cell. The pointer refers to the
    // live array, so it must not be kept across AvFootprintTrailReset or AvFootprintShutdown.
    return p.trail.count ? reinterpret_cast<const uint8_t *>(p.trail.data) : nullptr;
}

uint32_t AvFootprintCellCount() {
    return Prints().cellCount;
}

uint32_t AvFootprintGetCell(int32_t x, int32_t y, AvFootprintCellView *out) {
    // The view's vertex and index pointers refer to the cell's own arrays, so they hold only until
    // the cell takes another print or is destroyed.
    const PrintCell *cell = FindCell(x, y);
    if (!cell)
        return 0;
    *out = {cell->cellX,       cell->cellY, cell->ringCapacity ? cell->ringCapacity - cell->freeVertices
                                                               : cell->vertexCount,
            cell->indices.count, cell->prints.count, cell->ringCapacity, cell->vertices.data, cell->indices.data};
    return 1;
}

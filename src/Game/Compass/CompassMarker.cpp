// The compass's map markers: each marker the server placed gets a 32 x 32
// cell on a shared page of 16 (its picture tinted by its team's colours),
// shows where the map is explored (or everywhere with its flag 1), is
// pinned to the rim beyond it and fades by its distance, and is found by a
// point of the disc or a world position near it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Map/MapApi.h"
#include "Game/Compass/CompassInt.h"

namespace compass_marker {

// A page is 4 x 4 cells of 32 texels, so a cell covers 0.25 of the page in u and in v.
constexpr uint32_t kPageSide = 128, kCell = 32, kCellsAPage = 16;
constexpr uint32_t kLayerMarkers = 9;
constexpr uint32_t kWholeMapFlag = 0x40000;
// A squared distance: 0.046875 * 0.046875. On a compass 200 pixels high, CompassMarkerAtPoint
// reaches 9.375 pixels.
constexpr float kSnap = 0.002197265625f;
constexpr uint32_t kMaxMarkers = 4096;  // a marker index past it is the server's fault

// Copied byte for byte into the vertex buffer, so the order of the fields has to match the
// position, diffuse and texture coordinate format NewPage asks for.
struct IconVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// True for an observer; a player needs a map with an overview picture, the flag and a nonzero
// instance type together.
bool WholeMapVisible() {
    if (MsCliIsObserving())
        return true;
    const uint32_t map = MsCliGetMapId();
    const MissionDef *def = map < kConstMissionCount ? ConstGetMission(map) : nullptr;
    return def && def->overviewFile && (MsCliGetMapFlags() & kWholeMapFlag) && MsCliGetInstanceType() != 0;
}

bool Explored(const CCompassMarker *m, const ChCliMapMarkerInfo &info) {
    // A map state with no width has no grid to test against, so markers are shown.
    const ChCliExploredMap e = ChCliGetMapState();
    if (!e.width)
        return true;
    // The position becomes map texels, 96 units each and counted from the top left, and is then
    // moved by the grid's origin. With 4800 units from minX and an origin of 100 this is 150,
    // which falls in cell 4 of 32 texels.
    const double gx = (double(info.x) - m->map.minX) / 96.0 + m->grid[0];
    const double gy = (double(m->map.maxY) - info.y) / 96.0 + m->grid[1];
    // Kept as double until the range test has passed; converting a negative or NaN value to an
    // integer first would make the test worthless.
    const double cx = std::floor(gx / 32), cy = std::floor(gy / 32);
    // A marker outside the grid counts as unexplored.
    if (!(cx >= 0 && cy >= 0 && cx < e.width && cy < e.height))
        return false;
    // Bits are numbered row by row: cell (4, 2) in a grid 40 wide is bit 84, found in word 2 at
    // bit 20.
    const uint64_t bit = uint64_t(cx) + uint64_t(e.width) * uint64_t(cy);
    // A bit array that is absent or too short reads as unexplored.
    if (!e.bits || bit / 32 >= e.bits->count)
        return false;
    return (e.bits->data[bit / 32] >> (bit & 31)) & 1;
}

// Parts that can't be made stay null, and the page is returned all the same so that page numbers
// keep matching cell numbers. Users of a page test the part they need.
CompassMarkerPage NewPage() {
    CompassMarkerPage p;
    p.texture = GrTextureCreateBlank(kImgFmtArgb8888, ImgSize{kPageSide, kPageSide}, 1, 112 | GR_TEX_LEVEL_COUNT);
    p.set = GrDynasetCreate(GrFvf(GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0), 0);
    if (p.texture && p.set) {
        const uint32_t op = 7, stage = 482;
        if (const HGrMaterial mat = GrMaterialCreate(1, &p.texture, &op, &stage, nullptr, nullptr, 992, 11)) {
            const HHandle geometry = HandleOf(p.set);
            p.model = GrModelCreate(1, &geometry, &mat, nullptr, nullptr);
            HandleClose(HandleOf(mat));
            if (p.model) {
                GrModelSetRenderClass(p.model, kCompassRenderClass);
                // The model is left in place because CompassMarkerUpdate writes vertices that
                // already hold final positions.
                GrTransLoadIdentity(GR_TRANS_MODEL);
                GrModelSetTransform(p.model, 0);
            }
        }
    }
    return p;
}

// Gives the cell's corner within its page: cell 22 is the 6th of page 1 counting from 0, so column
// 2, row 1, at (64, 32).
ImgPoint CellPixel(uint32_t cell) {
    const uint32_t c = cell % kCellsAPage;
    return ImgPoint{kCell * (c & 3), kCell * ((c >> 2) & 3)};
}

void DrawPicture(CCompassMarker *m, uint32_t cell, const ChCliMapMarkerInfo &info) {
    // Pages are added until the cell's own exists. The reference below is taken after this loop,
    // since push_back may move the pages.
    while (m->pages.size() <= cell / kCellsAPage)
        m->pages.push_back(NewPage());
    const CompassMarkerPage &page = m->pages[cell / kCellsAPage];
    // The icon's file id is the server's word: one past the archive's ids
    // names no file.
    if (!page.texture || !info.value1 || info.value1 > kFileMaxId)
        return;
    const HGrTexture picture = GrTextureCreateFromFile(FileIdName(info.value1).name, 112);
    if (!picture)
        return;
    // Zero means no team, and the picture keeps its own colours. The tint is applied before the
    // copy, so the page holds the finished icon.
    if (info.byteValue) {
        if (const ColorShift *c = ConstTeamGetColorRecord(info.byteValue))
            GrTextureAdjustColors(picture, c->brightness, c->contrast, c->hue, c->saturation, c->value);
    }
    // Only the cell's 32 x 32: a larger picture never reaches its neighbours.
    GrTextureCopyRect(page.texture, CellPixel(cell), picture, ImgRect{0, 0, kCell, kCell}, 0, 0);
    HandleClose(HandleOf(picture));
}

}  // namespace compass_marker

uint32_t CompassMarkerAlpha(float len) {
    if (len > kCompassRim)
        return 191;
    if (len > 0.328125f)
        return uint32_t(std::floor((len - 0.328125f) * 424.31992f + 158.1f));
    if (len < 0.1015625f)
        return uint32_t(std::floor(len * 1556.677f));
    return 158;
}

CCompassMarker *CompassMarkerCreate(const CompassRect &rect) {
    using namespace compass_marker;
    auto *m = new (MEM_ALLOC(sizeof(CCompassMarker), 0)) CCompassMarker{};
    m->rect = rect;
    if (MapIsLoaded())
        MapGetRect(&m->map);
    // The grid has to be settled before the markers are refreshed below, as Explored reads its
    // origin.
    if (WholeMapVisible()) {
        m->grid[2] = uint32_t(std::max(0.0f, (m->map.maxX - m->map.minX) / 96));
        m->grid[3] = uint32_t(std::max(0.0f, (m->map.maxY - m->map.minY) / 96));
    } else {
        const uint32_t map = MsCliGetMapId();
        if (const MissionDef *def = map < kConstMissionCount ? ConstGetMission(map) : nullptr) {
            const uint32_t *r = MsCliGetInstanceType() != 0 ? def->rect2 : def->rect;
            std::copy(r, r + 4, m->grid);
        }
    }
    uint32_t cursor = 0;
    ChCliMapMarkerInfo info{};
    while (ChCliMapMarkerEnum(&cursor, &info))
        CompassMarkerRefresh(m, info.index);
    return m;
}

void CompassMarkerDestroy(CCompassMarker *m) {
    if (!m)
        return;
    // A page's three handles are closed here by hand before the destructor releases the list
    // itself.
    for (CompassMarkerPage &p : m->pages) {
        HandleCloseClear(&p.model);
        HandleCloseClear(&p.set);
        HandleCloseClear(&p.texture);
    }
    m->~CCompassMarker();
    MemFree(m);
}

void CompassMarkerSetRect(CCompassMarker *m, const CompassRect &rect) {
    m->rect = rect;
}

// Brings one marker's record up to date with the client's data: whether it is visible, and a cell
// with its picture the first time it is needed.
void CompassMarkerRefresh(CCompassMarker *m, uint32_t index) {
    using namespace compass_marker;
    // Index 0 stands for no marker throughout, and the upper bound limits how far the resize below
    // can grow.
    if (!index || index >= kMaxMarkers)
        return;
    ChCliMapMarkerInfo info{};
    if (!ChCliGetMapMarker(index, &info))
        return;
    // The marker's index is its place in the list, so unused records with index 0 can lie between
    // used ones and loops have to skip them.
    if (m->records.size() <= index)
        m->records.resize(index + 1, CompassMarkerRecord{});
    CompassMarkerRecord &r = m->records[index];
    // A new record has no place on the compass until CompassMarkerUpdate sets one.
    if (!r.index) {
        r.index = index;
        r.x = r.y = kCompassUnset;
    }
    const uint32_t flags = info.value2;
    // The shown flag is required; after it one reason is enough: the marker's own flag, a fully
    // visible map or explored ground.
    r.visible = (flags & kCompassMarkerShown) &&
                ((flags & kCompassMarkerAlwaysVisible) || WholeMapVisible() || Explored(m, info));
    // A shown marker gets its cell even while its ground is unexplored, so the picture is ready
    // when it appears. Later refreshes keep cell and picture and change only the visibility.
    if ((r.visible || (flags & kCompassMarkerShown)) && !r.cell) {
        // Numbers start from 1 so that 0 can mean no cell; users subtract 1.
        r.cell = ++m->nextCell;
        DrawPicture(m, r.cell - 1, info);
    }
}

void CompassMarkerRefreshAll(CCompassMarker *m) {
    for (size_t i = 0; i < m->records.size(); ++i)
        if (m->records[i].index)
            CompassMarkerRefresh(m, uint32_t(i));
}

void CompassMarkerDraw(CCompassMarker *m, HFrame frame) {
    for (CompassMarkerPage &p : m->pages)
        if (p.model)
            FrAddModels(frame, 1, &p.model, compass_marker::kLayerMarkers);
}

// Places the visible markers for centre c and direction v, then rewrites each page's vertices and
// indices.
void CompassMarkerUpdate(CCompassMarker *m, Vec2 c, Vec2 v) {
    using namespace compass_marker;
    const CompassRect &rect = m->rect;
    // s is half an icon's side: a compass of 160 gives 10, an icon 20 across.
    const float side = std::min(rect.Width(), rect.Height()), s = side * 0.0625f;
    std::vector<std::vector<IconVertex>> quads(m->pages.size());
    for (CompassMarkerRecord &r : m->records) {
        ChCliMapMarkerInfo info{};
        if (!r.index || !r.visible || !r.cell || !ChCliGetMapMarker(r.index, &info))
            continue;
        Vec2 d{(info.x - c.x) * kCompassUnitsPerWorld, (info.y - c.y) * kCompassUnitsPerWorld};
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A marker past the rim is pulled back onto it in the same direction. len keeps the true
        // distance, so CompassMarkerAlpha still sees that it lies beyond.
        if (len > kCompassRim)
            d = Vec2{d.x * kCompassRim / len, d.y * kCompassRim / len};
        r.alpha = r.index == m->highlight ? 255 : CompassMarkerAlpha(len);
        // Turns the offset so that v points up, then shifts it from -0.5..0.5 to 0..1. With v =
        // (0, 1) nothing turns; with v = (1, 0) a marker to the east goes to the top.
        r.x = (d.x * v.y - d.y * v.x + 0.5f) * side;
        r.y = rect.y0 + (d.x * v.x + d.y * v.y + 0.5f) * side;
        const uint32_t cell = r.cell - 1, page = cell / kCellsAPage;
        if (page >= quads.size())
            continue;
        const ImgPoint px = CellPixel(cell);
        const float ua = float(px.x) / kPageSide, va = float(px.y) / kPageSide, ub = ua + 0.25f, vb = va + 0.25f;
        const uint32_t colour = r.alpha << 24 | 0x00FFFFFFu;
        std::vector<IconVertex> &q = quads[page];
        // Corners go in the order upper left, upper right, lower left, lower right, which the
        // index loop below counts on.
        q.push_back({r.x - s, r.y + s, 0, colour, ua, va});
        q.push_back({r.x + s, r.y + s, 0, colour, ub, va});
        q.push_back({r.x - s, r.y - s, 0, colour, ua, vb});
        q.push_back({r.x + s, r.y - s, 0, colour, ub, vb});
    }
    for (size_t p = 0; p < m->pages.size(); ++p) {
        const CompassMarkerPage &page = m->pages[p];
        if (!page.set)
            continue;
        const auto n = uint32_t(quads[p].size());
        // A page with no visible icon still runs through lock, unlock and empty indices, which
        // clears what the last update left there.
        if (void *out = GrDynasetLockVertices(page.set, n); out && n)
            std::memcpy(out, quads[p].data(), n * sizeof(IconVertex));
        GrDynasetUnlockVertices(page.set, Vec3{0, 0, 0}, Vec3{256, 256, 256});
        std::vector<uint16_t> idx;
        // Two triangles per icon, 0 1 2 and 2 1 3. Cells are not shared, so a page has at most 16
        // icons or 64 vertices, and the 16-bit indices suffice.
        for (uint32_t l = 0; l + 3 < n; l += 4)
            for (const uint32_t k : {l, l + 1, l + 2, l + 2, l + 1, l + 3})
                idx.push_back(uint16_t(k));
        GrDynasetSetIndices(page.set, uint32_t(idx.size()), idx.data());
    }
}

uint32_t CompassMarkerAtPoint(const CCompassMarker *m, Vec2 p, Vec2 *drawn) {
    const float h = m->rect.Height();
    // Guards the division by h * h below; a NaN height ends here too.
    if (!(h > 0))
        return 0;
    uint32_t best = 0;
    float bestD = 0;
    for (const CompassMarkerRecord &r : m->records) {
        ChCliMapMarkerInfo info{};
        if (!r.index || !r.visible || std::isinf(r.x) || !ChCliGetMapMarker(r.index, &info))
            continue;
        const float d = ((p.x - r.x) * (p.x - r.x) + (p.y - r.y) * (p.y - r.y)) / (h * h);
        // Strictly nearer wins, so of two markers at equal distance the lower index stays. drawn
        // is optional and is left alone when nothing is found.
        if (d < compass_marker::kSnap && (!best || d < bestD)) {
            best = r.index;
            bestD = d;
            if (drawn)
                *drawn = Vec2{r.x, r.y};
        }
    }
    return best;
}

// Works on the markers' true positions, so it also finds one that is pinned to the rim or has not
// been placed yet. At equal distance the higher index wins.
uint32_t CompassMarkerNearWorld(const CCompassMarker *m, Vec2 w) {
    uint32_t best = 0;
    float bestD = 0;
    for (const CompassMarkerRecord &r : m->records) {
        ChCliMapMarkerInfo info{};
        if (!r.index || !r.visible || !ChCliGetMapMarker(r.index, &info))
            continue;
        const float dx = (info.x - w.x) * kCompassUnitsPerWorld, dy = (info.y - w.y) * kCompassUnitsPerWorld;
        const float d = dx * dx + dy * dy;
        if (d <= compass_marker::kSnap && (!best || d <= bestD)) {
            best = r.index;
            bestD = d;
        }
    }
    return best;
}

// Shows from the next CompassMarkerUpdate on, at full opacity. Index 0 highlights none, as used
// records have a nonzero index.
void CompassMarkerSetHighlight(CCompassMarker *m, uint32_t index) {
    m->highlight = index;
}

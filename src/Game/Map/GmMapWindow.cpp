// The map window: the area the player is in, followed as the player moves,
// panned with the left button, zoomed with the middle button and the
// wheel, drawn through its layers and topped by the player's arrow.
//
// The logic (CMapWindowCore) takes the frame's records; the frame
// procedure (CMapWindowCtl) builds it, hands the messages on and draws.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Const/ConstApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"
#include "Text/TextApi.h"

namespace gm_map_window {

constexpr uint32_t kCursorDrag = 89821;
constexpr uint32_t kArrowFile = 23867, kArrowObserving = 158487;
constexpr float kFollowHold = 1.0f, kFollowHoldObserving = 6.0f;
// A squared distance: the player counts as moved after more than 0.02 map units between two ticks,
// which saves a square root.
constexpr float kMovedSq = 0.0004f;
// A wheel delta of 120 changes the zoom by 0.5. With the middle button, a drag over the frame's
// full height (2 normalised units) also changes it by 0.5.
constexpr float kWheelNotch = 240.0f, kMiddleZoom = 0.25f;
constexpr uint32_t kButtonLeft = 0, kButtonMiddle = 1;
constexpr uint32_t kUiFirst = 0x10000000, kUiLast = 0x10000165;
constexpr uint32_t kTitleMap = 699, kTitleMapNamed = 55784;
constexpr uint32_t kTitleArgMap = 10, kTitleArgName = 11;
constexpr uint32_t kWedgeLayer = 0;
constexpr uint32_t kRegistered[] = {0x1000008d, 0x1000009d, 0x1000009e, 0x100000ca, 0x10000148,
                                    0x1000014a, 0x1000014b, 0x1000014c, 0x1000014d, 0x1000014e};

}  // namespace gm_map_window

using namespace gm_map_window;

// Owns the projection, the layers and the arrow model. A null frame is allowed: the cursor calls
// are then skipped and the arrow takes a frame alpha of 1.
struct CMapWindowCore {
    HFrame frame = 0;
    uint32_t dragging = 0;
    Vec2 lastMouse{0, 0};
    Vec2 lastPlayer{0, 0};
    CArray<CMapLayer *> layers{64};
    float alphaFactor = 1.0f;
    HGrModel arrow = nullptr;
    // Time left before the view may follow the player again. The tick counts it down to exactly 0,
    // which the follow tests compare against.
    float followHold = 0;
    CMapProjection *projection = nullptr;

    void ZoomChanged() {
        for (uint32_t k = 0; k < layers.count; ++k)
            layers[k]->ZoomChanged();
    }
    // Places the arrow at the player, turned to the view direction. It has to run again after the
    // player, the camera, the zoom or the frame's alpha changes, so the tick ends with it.
    void ArrowTransform() {
        if (!arrow)
            return;
        const Vec2 d = GmMapViewDirection(GmMapW().observing());
        const Vec2 p = projection->lastPlayer;
        // A turn about z built straight from the unit direction, without angles. For (0, 1) the
        // rows are the identity and the picture keeps its upright pose.
        const float row0[4] = {d.y, d.x, 0, 0}, row1[4] = {-d.x, d.y, 0, 0}, row2[4] = {0, 0, 1, 0};
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransTranslate(GR_TRANS_MODEL, Vec3{p.x, -p.y, 0});
        GrTransMultiply(GR_TRANS_MODEL, row0, row1, row2);
        // Undoes the view's zoom, so the arrow keeps its size on screen while the map grows: at
        // zoom 2 it is drawn at half scale.
        GrTransScaleUniform(GR_TRANS_MODEL, 1.0f / projection->Zoom());
        GrModelSetTransform(arrow, 0);
        const float frameAlpha = frame ? FrGetAlpha(frame) : 1.0f;
        // The clamp keeps alpha within its 8 bits; a product above 1 would overflow the shift. A
        // product of 0.5 gives 127, so the colour is 0x7FFFFFFF.
        const uint32_t color = uint32_t(std::floor(std::clamp(frameAlpha * alphaFactor, 0.0f, 1.0f) * 255.0f)) << 24 |
                               0xFFFFFFu;
        GrModelSetColor(arrow, &color);
    }
    // Leaves arrow null when the texture, material or geometry can't be made; the transform and
    // the draw both test for that, and the map works without it.
    void BuildArrow() {
        const uint32_t file = GmMapW().observing() ? kArrowObserving : kArrowFile;
        const HGrTexture t = GrTextureCreateFromFile(FileIdName(file).name, 16);
        if (!t)
            return;
        const uint32_t op = 7, stage = 402;
        const HGrMaterial m = GrMaterialCreate(1, &t, &op, &stage, nullptr, nullptr, 992, 0);
        HandleClose(HandleOf(t));
        if (!m)
            return;
        struct V {
            float x, y, z, u, v;
        };
        const float lo = 0.015625f, hi = 0.984375f;
        // A 32 x 32 quad whose origin lies 4.5 units below its middle, so the arrow turns about
        // that lower point and not about the picture's centre. The texture coordinates stay 1/64
        // inside each edge.
        const V v[4] = {{-16, 20.5f, 0, lo, lo}, {16, 20.5f, 0, hi, lo}, {-16, -11.5f, 0, lo, hi}, {16, -11.5f, 0, hi, hi}};
        const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
        const HGrGeoset g = GrGeosetCreate(4, GR_FVF_POSITION | GR_FVF_TEX0, v, 6, idx, 0);
        if (g) {
            const HHandle geometry = HandleOf(g);
            arrow = GrModelCreate(1, &geometry, &m, nullptr, nullptr);
            HandleClose(geometry);
        }
        HandleClose(HandleOf(m));
    }
};

// Takes over the projection and the layer objects. Only the pointers are copied from the array, so
// the caller still destroys the array itself but must not delete the layers. A null array gives a
// window without layers.
CMapWindowCore *MapWindowCoreCreate(CMapProjection *projection, CArray<CMapLayer *> *layers) {
    auto *w = new CMapWindowCore;
    w->projection = projection;
    if (layers)
        for (uint32_t k = 0; k < layers->count; ++k)
            ArrayPush(&w->layers, (*layers)[k]);
    w->lastPlayer = projection->lastPlayer;
    w->BuildArrow();
    w->ArrowTransform();
    // Snaps, so the window opens on the player instead of gliding there from the projection's
    // initial centre.
    projection->SetCentre(projection->PlayerPoint(), true);
    return w;
}

void MapWindowCoreDestroy(CMapWindowCore *w) {
    if (!w)
        return;
    if (w->arrow)
        HandleClose(HandleOf(w->arrow));
    // Layers go before the projection because each holds a plain pointer to it.
    for (uint32_t k = 0; k < w->layers.count; ++k)
        delete w->layers[k];
    ArrayDestroy(&w->layers);
    delete w->projection;
    delete w;
}

// Tries three takers in turn: the point request, the layers, then a drag. The button isn't tested
// here; which held button pans or zooms is decided on each move.
uint32_t MapWindowCorePress(CMapWindowCore *w, const MapMouse &m) {
    constexpr uint32_t kPointModifiers = 2 | 4;
    // Both modifier bits must be set. With just one of them, or where the request isn't allowed,
    // the press goes on to the layers.
    if ((m.modifiers & kPointModifiers) == kPointModifiers && GmMapWindowS().pointRequestAllowed()) {
        GmMapWindowS().sendPoint(w->projection->MapToGame(w->projection->ScreenToMap(Vec2{m.x, m.y})));
        return 3;
    }
    // The layers drawn last lie on top: they are offered the press first.
    for (uint32_t k = w->layers.count; k-- > 0;)
        if (w->layers[k]->Click(m))
            return 1;
    // The drag works by differences, so it must start from this press; an old position would make
    // the first move jump.
    w->lastMouse = Vec2{m.x, m.y};
    w->dragging = 1;
    if (w->frame) {
        const FrCursorHotSpot spot{6, 6};
        FrSetCursor(w->frame, FileIdName(kCursorDrag).name, &spot);
    }
    return 2;
}

void MapWindowCoreMove(CMapWindowCore *w, const MapMouse &m) {
    if (!w->dragging) {
        for (uint32_t k = 0; k < w->layers.count; ++k)
            w->layers[k]->Hover(m);
        return;
    }
    const Vec2 now{m.x, m.y};
    if (m.held & (1u << kButtonLeft)) {
        // Both points are converted under the same centre and zoom, and the centre moves by their
        // difference, so the map follows the pointer. If the pointer goes from map x 100 to 110, a
        // centre at 500 moves to 490.
        const Vec2 a = w->projection->ScreenToMap(w->lastMouse), b = w->projection->ScreenToMap(now);
        const Vec2 c = w->projection->centre.current;
        w->projection->SetCentre(Vec2{c.x + a.x - b.x, c.y + a.y - b.y}, true);
    }
    if (m.held & (1u << kButtonMiddle)) {
        // The normalised y points up, so dragging upwards zooms in. The limits are applied by
        // MapWindowSetZoom.
        MapWindowSetZoom(MapWindowGetZoom() + (now.y - w->lastMouse.y) * kMiddleZoom);
        w->ZoomChanged();
    }
    w->lastMouse = now;
}

// Does nothing without a drag, so the cursor is removed only after a press that set it.
void MapWindowCoreRelease(CMapWindowCore *w) {
    if (!w->dragging)
        return;
    w->dragging = 0;
    if (w->frame)
        FrRemoveCursor(w->frame, FileIdName(kCursorDrag).name);
}

void MapWindowCoreWheel(CMapWindowCore *w, int32_t delta) {
    MapWindowSetZoom(MapWindowGetZoom() + float(delta) / kWheelNotch);
    w->ZoomChanged();
}

// Reads the player's point, smooths the centre, then decides whether to follow. The layers and the
// arrow come last, so they see this tick's centre.
void MapWindowCoreTick(CMapWindowCore *w, float dt) {
    CMapProjection *p = w->projection;
    const Vec2 point = p->PlayerPoint();
    const float dx = point.x - w->lastPlayer.x, dy = point.y - w->lastPlayer.y;
    const bool moved = dx * dx + dy * dy > kMovedSq;
    w->lastPlayer = point;
    if (w->followHold != 0)
        w->followHold = std::max(0.0f, w->followHold - dt);
    MapSmoothDamp(&p->centre, dt);
    const uint32_t observing = GmMapW().observing();
    // A drag never follows. It renews the hold, so the view stays where it was dropped for a
    // while: longer when observing, and otherwise only if the player moved during the drag.
    if (w->dragging) {
        if (observing)
            w->followHold = kFollowHoldObserving;
        else if (moved)
            w->followHold = kFollowHold;
    } else if (observing) {
        // The view's size in map units, less an eighth of its shorter side as margin. A 400 x 200
        // view at zoom 2 spans 200 x 100 with a margin of 12.5, so the point may stray 87.5
        // sideways and 37.5 up or down before the view follows.
        const float z = p->Zoom(), vw = p->viewSize.x / z, vh = p->viewSize.y / z;
        const float margin = std::min(vw, vh) * 0.125f;
        const Vec2 c = p->centre.current;
        const bool inside = point.x > c.x - vw / 2 + margin && point.x < c.x + vw / 2 - margin &&
                            point.y > c.y - vh / 2 + margin && point.y < c.y + vh / 2 - margin;
        if (!inside && w->followHold == 0)
            p->SetCentre(point, false);
    } else if (moved && w->followHold == 0) {
        // Only movement recentres the view, so a panned map stays put while the player stands
        // still.
        p->SetCentre(point, false);
    }
    for (uint32_t k = 0; k < w->layers.count; ++k)
        w->layers[k]->Update(dt);
    w->ArrowTransform();
}

Vec2 GmMapViewDirection(uint32_t observing) {
    const Vec2 d = GmMapWindowS().viewDir(observing);
    float len = d.x * d.x + d.y * d.y;
    // Written as a negated test so that a NaN length also falls back to (0, 1), as a zero one
    // does.
    if (!(len > 0))
        return Vec2{0, 1};
    // Replaces the squared length by its reciprocal root in place: (3, 4) gives 25, then about
    // 0.2, and the result is about (0.6, 0.8).
    MathFastRsqrt(&len);
    return Vec2{d.x * len, d.y * len};
}

void GmMapQueryOwnDrawing(FrProcQuery &query) {
    if (query.style)
        *query.style |= kFrStyleClipClient;
}

// The axes are tested separately, so an anchor off a corner gives two triangles. With r = {0, 0,
// 100, 50}, the anchor (50, 80) gives one triangle to the edge y = 50; (120, 80) adds one to x =
// 100.
uint32_t MapWindowWedge(const Vec2 &a, const float r[4], Vec2 out[6]) {
    uint32_t n = 0;
    if (a.y < r[1] || a.y > r[3]) {
        const float y = a.y >= (r[1] + r[3]) / 2 ? r[3] : r[1];
        out[n++] = a;
        out[n++] = Vec2{r[0], y};
        out[n++] = Vec2{r[2], y};
    }
    if (a.x < r[0] || a.x > r[2]) {
        const float x = a.x >= (r[0] + r[2]) / 2 ? r[2] : r[0];
        out[n++] = a;
        out[n++] = Vec2{x, r[1]};
        out[n++] = Vec2{x, r[3]};
    }
    return n / 3;
}

uint32_t MapWindowCoreDropAt(CMapWindowCore *w, const Vec2 &n, Vec2 *game) {
    *game = w->projection->MapToGame(w->projection->ScreenToMap(n));
    // Starts empty, and the test below excludes the maximum edges, so a rectangle left at zero
    // accepts no drop. The position is written to *game even when the answer is 0.
    MapRect r{};
    GmMapW().mapRect(&r);
    return game->x >= r.minX && game->x < r.maxX && game->y >= r.minY && game->y < r.maxY ? 1 : 0;
}

GmMapWindowStatus MapWindowCoreStatus(const CMapWindowCore *w) {
    return GmMapWindowStatus{w->dragging, w->followHold, w->lastPlayer};
}

namespace gm_map_window {

class CMapWindowCtl : public CCtl {
public:
    static constexpr const char *kProcName = "MapWindow";
    static void OnQueryBase(FrProcQuery &query) { GmMapQueryOwnDrawing(query); }

    // Null until OnInitialize has run, which is why the handlers test it.
    CMapWindowCore *core = nullptr;
    Vec2 anchor{0, 0};
    // Made by MapWedgeDraw when a wedge is first needed and kept for later draws; the destructor
    // closes it.
    HGrMaterial wedge = nullptr;

    // The order of the pushes matters: layers are drawn from first to last and offered a press
    // from last to first, so the map's ground must come first and the markers above it.
    void OnInitialize() {
        const uint32_t fixed = FrTestStyle(frame, kMapWindowStyleFixed) ? 1 : 0;
        CMapProjection *projection = MapProjectionCreate(MapProjectionReadInputs(), frame, fixed);
        CArray<CMapLayer *> layers{};
        if (GmMapWindowS().areaHasPicture()) {
            // Writes the zoom kept outside this window, so opening it on such an area replaces the
            // zoom used before.
            MapWindowSetZoom(2.5f);
            ArrayPush(&layers, MapLayerImageCreate(projection));
        } else {
            ArrayPush(&layers, MapLayerWorldCreate(projection));
        }
        // The flags where there are heroes or a party flag to command.
        if (GmMapW().instanceType() && (ChCliHeroGetActiveCount() || PyCliGetOwnPartyFlag()))
            ArrayPush(&layers, MapLayerFlagsCreate(projection));
        ArrayPush(&layers, MapLayerMarkersCreate(projection, frame));
        if (GmMapW().observing())
            ArrayPush(&layers, MapLayerAgentsCreate(projection, frame));
        core = MapWindowCoreCreate(projection, &layers);
        // Set after the core is built, so the arrow's first transform still uses a frame alpha of
        // 1; the next tick corrects it.
        core->frame = frame;
        // "Map", or "Map - <the map's name>".
        const uint32_t map = MsCliGetMapId();
        // The bound check comes before the table lookup. An id past the table, or a map without a
        // name, gets the plain title.
        const uint32_t name = map < kConstMissionCount ? ConstGetMission(map)->nameId : 0;
        FrSetNonclientText(frame, name ? TextEncodeIdParams(kTitleMapNamed, {{kTitleArgMap, TextEncodeId(kTitleMap)},
                                                                             {kTitleArgName, TextEncodeId(name)}})
                                       : TextEncodeId(kTitleMap));
        // Frees just the local list; the layers now belong to the core.
        ArrayDestroy(&layers);
        FrSetMouseFlags(frame, kFrMouseLeft | kFrMouseMiddle | kFrMouseRight | kFrMouseDropTarget | kFrMouseHover |
                                   kFrMouseWheel,
                        0);
        FrRegisterMsg(frame, kFrMsgRender);
        for (uint32_t code : kRegistered)
            FrRegisterMsg(frame, code);
    }
    ~CMapWindowCtl() {
        MapWindowCoreDestroy(core);
        if (wedge)
            HandleClose(HandleOf(wedge));
    }

    // The embedded form points at its location: dark triangles from the
    // anchor to the edges of the content it lies beyond.
    void OnDraw(const FrDrawParams &p) {
        if (!core || core->projection->IsStandAlone())
            return;
        MapWedgeDraw(frame, p, FrPoint{anchor.x, anchor.y}, &wedge, kWedgeLayer);
    }

    static MapMouse Mouse(const FrMouseMsg &m) {
        return MapMouse{m.button, m.doubleClick, m.x, m.y, 0, m.captured, m.modifiers};
    }
    void OnMouseDown(const FrMouseMsg &m) {
        if (core)
            MapWindowCorePress(core, Mouse(m));
    }
    void OnMouseMove(const FrMouseMsg &m) {
        if (core)
            MapWindowCoreMove(core, Mouse(m));
    }
    void OnMouseUp(const FrMouseMsg &) {
        if (core)
            MapWindowCoreRelease(core);
    }
    void OnWheel(const FrMouseMsg &m) {
        // The wheel message carries its signed delta in the unsigned button field; the cast brings
        // back negative turns.
        if (core)
            MapWindowCoreWheel(core, int32_t(m.button));
    }
    void OnRender(const FrRenderMsg &r) {
        if (core)
            MapWindowCoreTick(core, r.fraction);
    }
    void OnArranged(const FrArrangedMsg &a) {
        if (core)
            core->projection->viewSize = Vec2{a.clientWidth, a.clientHeight};
    }
    void OnDrop(const FrDragMsg &d) {
        Vec2 game{};
        // The parent gets a pointer to a local, so it must copy the position before the
        // notification returns.
        if (core && MapWindowCoreDropAt(core, Vec2{d.x, d.y}, &game))
            FrNotifyParent(frame, kMapWindowNotifyDrop, reinterpret_cast<uintptr_t>(&game), nullptr);
    }
    void OnCachedDraw(const FrCachedDrawMsg &) {
        if (!core)
            return;
        // The layers and the arrow change these two stacks, so both are saved here and restored in
        // reverse order at the end.
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        for (uint32_t k = 0; k < core->layers.count; ++k)
            core->layers[k]->Draw();
        // A second pass, so one layer's overlay lies above the drawing of all the layers, not just
        // of those before it.
        for (uint32_t k = 0; k < core->layers.count; ++k)
            core->layers[k]->Overlay();
        const GmMapArea &a = core->projection->area;
        if (core->arrow && !GmMapAreaIsEmpty(a)) {
            // Applied again for the arrow, so that it doesn't depend on the transforms the layers
            // left behind.
            core->projection->ApplyViewTransform();
            GrModelGroup(1, &core->arrow);
            GrDeviceRenderModels(nullptr, 1, &core->arrow, 0);
        }
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == MAP_WINDOW_MSG_ANCHOR) {
            // Redraws only when the point really changed; a repeated or null anchor still counts
            // as handled.
            if (const MapWindowMsg70 *p = UiArg<MAP_WINDOW_MSG_ANCHOR>(value); p && (p->x != anchor.x || p->y != anchor.y)) {
                anchor = Vec2{p->x, p->y};
                FrInvalidate(frame);
            }
            return true;
        }
        // The layers see each message in the range, and the answer stays false even if one of them
        // acted on it.
        if (core && msg->id >= kUiFirst && msg->id <= kUiLast) {
            for (uint32_t k = 0; k < core->layers.count; ++k)
                core->layers[k]->UiMessage(msg->id, value);
        }
        return false;
    }
};

}  // namespace gm_map_window

uintptr_t MapWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<gm_map_window::CMapWindowCtl>(msg, value, out);
}

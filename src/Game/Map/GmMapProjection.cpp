// The map window's projection: the rectangle the centre may move in, the
// smoothed centre, the zoom, the view transform and the conversions
// between frame points, world map points and game positions.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Game/Map/GmMapInt.h"
#include "Game/Map/GmMapWindowInt.h"

namespace gm_map_projection {

constexpr float kZoomMin = 1.0f, kZoomMax = 3.5f;
constexpr uint32_t kWholeMapFlag = 0x40000;
float g_zoom = 1.0f;
// In use until other services are installed. Zoom then lives in g_zoom, and the stubs that return
// 0 leave their out parameters untouched, so callers must initialise those themselves.
const GmMapWindowServices kNoWindowServices = {
    [] { return g_zoom; },
    [](float z) { g_zoom = z; },
    GmMapAreaHasPicture,
    [](Vec2 *) { return 0u; },
    [] { return 0u; },
    ChCliSendCmd73,
    [](uint32_t) { return Vec2{0, 1}; },
    [](uint32_t, CArray<uint32_t> *) {},
    [](uint32_t, Vec2 *) { return 0u; },
    [](uint32_t) { return 0xFFFFFFFFu; },
    [] { return 0u; },
    [](uint32_t flags, uint32_t agent) {
        const uint32_t words[2] = {flags, agent};
        FrPostUi<UI_MSG_AGENT_SELECT>(words);
    },
    MsCliGetInstanceFlagB,
    [](const Vec2 &game) { ChCliSendMovePoint(AgentPosition{game.x, game.y, 0, 0}); },
};
// Never null: GmMapSetWindowServices turns a null argument into the default table, so the calls
// below go through it unchecked.
const GmMapWindowServices *g_windowServices = &kNoWindowServices;

class CMapProjectionFree : public CMapProjection {
public:
    using CMapProjection::CMapProjection;
    float Zoom() const override { return MapWindowGetZoom(); }
    uint32_t IsStandAlone() const override { return 1; }
    // Without snap only the target moves and current stays where it was; MapSmoothDamp is the step
    // that closes the gap. The clamp uses the zoom at the time of the call.
    void SetCentre(const Vec2 &point, bool snap) override {
        centre.target = Clamp(point);
        if (snap)
            centre.current = centre.target;
    }
};

class CMapProjectionFixed : public CMapProjection {
public:
    using CMapProjection::CMapProjection;
    float Zoom() const override { return 1.0f; }
    uint32_t IsStandAlone() const override { return 0; }
    // Ignores the requested point: the centre is the middle of the area, held inside the visible
    // rectangle. Current and target are set together, so nothing is left to smooth.
    void SetCentre(const Vec2 &, bool) override {
        const Vec2 middle{(float(area.x0) + float(area.x1)) * 0.5f, (float(area.y0) + float(area.y1)) * 0.5f};
        centre.current = centre.target = Clamp(middle);
    }
    void Fit(Vec2 *size, Vec2 *c) const override {
        if (!frame)
            return;
        // The frame's part on the screen; its low edge is the one the
        // screen's corner clips (frame units grow upwards).
        const FrRectF r = FrGetVisibleRect(frame);
        const float w = r.right - r.left, h = r.top - r.bottom;
        // The two horizontal steps together keep the unclipped edge in place. With size 200 and w
        // 150, a clip on the left moves the centre +50 - 25 = +25, so the right edge stays; a clip
        // on the right moves it -25, so the left edge stays. The vertical steps mirror this
        // because map y grows downwards.
        if (r.left < 1)
            c->x += size->x - w;
        if (r.bottom < 1)
            c->y -= size->y - h;
        if (w < size->x)
            c->x -= (size->x - w) / 2;
        if (h < size->y)
            c->y += (size->y - h) / 2;
        *size = Vec2{w, h};
    }
};

}  // namespace gm_map_projection

using namespace gm_map_projection;

uint32_t GmMapAreaHasPicture() {
    if (GmMapW().observing())
        return 1;
    const uint32_t map = MsCliGetMapId();
    // The range check comes first, so an id outside the mission table gives a null definition and
    // the answer 0.
    const MissionDef *def = map < kConstMissionCount ? ConstGetMission(map) : nullptr;
    return def && def->overviewFile && (MsCliGetMapFlags() & kWholeMapFlag) && GmMapW().instanceType() != 0 ? 1 : 0;
}

// Keeps the pointer, not a copy: the table must outlive its use here.
void GmMapSetWindowServices(const GmMapWindowServices *services) {
    g_windowServices = services ? services : &kNoWindowServices;
}
const GmMapWindowServices &GmMapWindowS() {
    return *g_windowServices;
}
void MapWindowSetZoom(float zoom) {
    g_windowServices->setZoom(std::clamp(zoom, kZoomMin, kZoomMax));
}
float MapWindowGetZoom() {
    return g_windowServices->getZoom();
}

// A critically damped spring, with e approximating exp(-x). From rest, 8 units off target, with
// smoothTime 0.2 and dt 0.1: omega is 10, x is 1, e is 0.375 and temp is 8, so the new offset is
// (8 + 8) * 0.375 = 6 and the velocity -30. smoothTime must not be zero.
void MapSmoothDamp(MapSmoothPoint *p, float dt) {
    const float omega = 2.0f / p->smoothTime, x = omega * dt;
    const float e = 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
    const Vec2 change{p->current.x - p->target.x, p->current.y - p->target.y};
    const Vec2 temp{(p->velocity.x + omega * change.x) * dt, (p->velocity.y + omega * change.y) * dt};
    p->velocity = Vec2{(p->velocity.x - omega * temp.x) * e, (p->velocity.y - omega * temp.y) * e};
    p->current = Vec2{p->target.x + (change.x + temp.x) * e, p->target.y + (change.y + temp.y) * e};
}

MapProjectionInputs MapProjectionReadInputs() {
    MapProjectionInputs in{};
    const uint32_t map = MsCliGetMapId();
    in.worldRow = GmMapW().worldRow();
    // For an id out of range, location and position stay zero from the initialiser.
    if (map < kConstMissionCount) {
        GmMapGetLocationRect(map, &in.location);
        const MissionDef *m = ConstGetMission(map);
        in.position = Vec2{float(m->iconX), float(m->iconY)};
    }
    in.hasPicture = g_windowServices->areaHasPicture();
    GmMapW().mapRect(&in.mapRect);
    return in;
}

CMapProjection::CMapProjection(const MapProjectionInputs &in, HFrame frame) : frame(frame), worldRow(in.worldRow) {
    if (in.hasPicture) {
        // The picture's own pixels: the map's rectangle in 96-unit steps.
        const uint32_t w = uint32_t(std::max(0.0f, std::floor((in.mapRect.maxX - in.mapRect.minX) / 96.0f)));
        // Partial steps are dropped: a span of 1000 gives 10. The max stops a reversed rectangle
        // from converting a negative float to unsigned.
        const uint32_t h = uint32_t(std::max(0.0f, std::floor((in.mapRect.maxY - in.mapRect.minY) / 96.0f)));
        area = GmMapArea{0, 0, w, h};
        visible[0] = visible[1] = 0;
        visible[2] = w;
        visible[3] = h;
    } else {
        const GmMapArea &r = in.location;
        // An all-zero location counts as none; the icon's position then serves as an area of no
        // size.
        if (r.x0 || r.y0 || r.x1 || r.y1) {
            area = r;
        } else {
            const uint32_t px = uint32_t(std::max(0.0f, in.position.x)), py = uint32_t(std::max(0.0f, in.position.y));
            area = GmMapArea{px, py, px, py};
        }
        const WorldDef *row = &GmMapWorldRow(in.worldRow);
        const uint32_t rb[4] = {row->left, row->top, row->right, row->bottom};
        std::copy(rb, rb + 4, visible);
        // Without a real overlap the area itself bounds the centre. Touching edges do not overlap,
        // and an area of no size never does, so Clamp then returns that single point.
        if (std::max(area.x0, rb[0]) >= std::min(rb[2], area.x1) || std::max(area.y0, rb[1]) >= std::min(rb[3], area.y1)) {
            visible[0] = area.x0;
            visible[1] = area.y0;
            visible[2] = area.x1;
            visible[3] = area.y1;
        }
    }
    // Gives PlayerPoint an answer before any position is known.
    lastPlayer = Vec2{(float(area.x0) + float(area.x1)) * 0.5f, (float(area.y0) + float(area.y1)) * 0.5f};
}

void CMapProjection::Fit(Vec2 *, Vec2 *) const {}

// Keeps the view's edges inside visible. For a range of 0 to 1000 and a view 400 wide at zoom 2,
// vw is 200 and x stays within 100 to 900. A range no wider than the view is centred instead,
// which also keeps std::clamp's bounds in order.
Vec2 CMapProjection::Clamp(const Vec2 &p) const {
    const float z = Zoom(), vw = viewSize.x / z, vh = viewSize.y / z;
    const float x0 = float(visible[0]), y0 = float(visible[1]), x1 = float(visible[2]), y1 = float(visible[3]);
    Vec2 out;
    out.x = x1 - x0 > vw ? std::clamp(p.x, x0 + vw / 2, x1 - vw / 2) : (x0 + x1) / 2;
    out.y = y1 - y0 > vh ? std::clamp(p.y, y0 + vh / 2, y1 - vh / 2) : (y0 + y1) / 2;
    return out;
}

void CMapProjection::ApplyViewTransform() const {
    const float z = Zoom();
    Vec2 size{viewSize.x / z, viewSize.y / z}, c = centre.current;
    Fit(&size, &c);
    const float left = c.x - size.x / 2, top = c.y - size.y / 2;
    GrTransLoadIdentity(GR_TRANS_VIEW);
    // A vertex at y = -top lands at size.y and one at -(top + size.y) at 0, which suits geometry
    // drawn with map y negated.
    GrTransTranslate(GR_TRANS_VIEW, Vec3{-left, top + size.y, 0});
    GrTransLoadIdentity(GR_TRANS_PROJECTION);
    GrTransOrtho(GR_TRANS_PROJECTION, RectF{0, 0, size.x, size.y}, 1.0f);
}

// Takes n from -1 to 1 across the view with y upwards, hence the minus: n.y = 1 is the top edge,
// the smallest map y.
Vec2 CMapProjection::ScreenToMap(const Vec2 &n) const {
    const float z = Zoom();
    return Vec2{centre.current.x + n.x * (viewSize.x / z) / 2, centre.current.y - n.y * (viewSize.y / z) / 2};
}

Vec2 CMapProjection::MapToGame(const Vec2 &m) const {
    Vec2 out;
    GmMapMapToWorld(&out, m, area.x0, area.y0);
    return out;
}

// Tries the player, then the target marker, and otherwise repeats the last point found, so a
// failed lookup does not make the result jump.
Vec2 CMapProjection::PlayerPoint() {
    Vec2 game{};
    if (g_windowServices->playerPosition(&game)) {
        GmMapWorldToMap(&lastPlayer, area, game);
        return lastPlayer;
    }
    ChCliMapMarkerInfo info{};
    if (const uint32_t marker = g_windowServices->targetMarker(); marker && ChCliGetMapMarker(marker, &info))
        GmMapWorldToMap(&lastPlayer, area, Vec2{info.x, info.y});
    return lastPlayer;
}

// The caller owns the result. The constructor sets neither viewSize nor the centre, and SetCentre
// clamps by viewSize, so set the size first.
CMapProjection *MapProjectionCreate(const MapProjectionInputs &in, HFrame frame, uint32_t fixed) {
    if (fixed)
        return new CMapProjectionFixed(in, frame);
    return new CMapProjectionFree(in, frame);
}

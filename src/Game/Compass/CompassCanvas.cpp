// The compass's drawing layer: the player's strokes and pings, sent to the
// party in batches every 250 ms; the party's strokes replayed point by
// point; pings on points and on agents; the stroke the game view shows; and
// the flags of the party and the heroes, on the disc and in the world, with
// the flag commands that go to the server.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Time.h"
#include "Base/files/File.h"
#include "Client/Char/ChCliCmd.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Engine/Map/MapApi.h"
#include "Game/Compass/CompassInt.h"
#include "Ui/Controls/UiCtlApi.h"

namespace {

// Keeps strokes, pings and flags in world units and turns them into disc positions at each update,
// so they move and rotate with the compass. Mouse input goes into a local stroke and into pending,
// which Update sends in batches; received cells become strokes with a start time per point, or a
// ping. Update ages everything, drops what has expired and rebuilds one shared vertex set for all
// strokes, and Draw only adds the finished models to the frame. Flag commands are only sent; the
// slots change when CompassCanvasFlagMoved is called.
constexpr float kStrokeRadius = 0.375f;
constexpr float kRibbonHalfWidth = 1.92f;
constexpr uint32_t kMaxCellsPerMessage = 16;
// As many vertices as a 16-bit index can address, 0 to 65535.
constexpr size_t kMaxRibbonVertices = 65536;
constexpr uint32_t kFlagSound = 50466;
constexpr uint32_t kPingSound = 63533;
// A flag is 32 units wide on a disc of 256.
constexpr float kFlagScale = 32.0f / 256.0f;
constexpr uint32_t kStrokeTexture = 50465, kDotTexture = 50468, kRingTexture = 49225;
constexpr uint32_t kLayerStrokes = 4, kLayerPings = 8;
constexpr uint32_t kDiscSegments = 16;

HGrModel Quad(HGrMaterial material, const float origin[2], const float size[2]) {
    static constexpr float kUnit[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    return CompassQuad(kUnit, material, origin, size);
}

// Either model may stay null, and the drawing code tests each one. The ring is a full disc with
// the rim's radius at the time of the ping, 104 for a rect of 256; its growth comes from the
// texture transform in DrawPing.
void PingModels(CCompassCanvas *c, CompassPing *p) {
    static constexpr float kWhole[2] = {1, 1}, kZero[2] = {0, 0};
    p->dot = Quad(CompassMaterial(kDotTexture, 32, 4, 410, 0), kZero, kWhole);
    if (const HGrMaterial ring = CompassMaterial(kRingTexture, 32, 4, 2458, 0)) {
        const CompassRect &r = c->rect;
        const float radius = kCompassRim * std::min(r.Width(), r.Height());
        p->ring = GrBuildDisc(Vec3{r.Width() / 2, r.Height() / 2, 0}, kDiscSegments, radius, 1, ring);
        HandleClose(HandleOf(ring));
        if (p->ring) {
            GrModelSetRenderClass(p->ring, kCompassRenderClass);
            CompassPlace(p->ring, 0, r.y0, 1);
        }
    }
}

// Ping records are copied as plain values with their handles in them, so this must run once,
// before the record is overwritten or dropped.
void ClosePing(CompassPing *p) {
    HandleCloseClear(&p->dot);
    HandleCloseClear(&p->ring);
}

HGrModel FlagModel(const CCompassCanvas *c, uint32_t cell) {
    if (!c->icons)
        return nullptr;
    float size[2] = {}, origin[2] = {};
    const HGrMaterial m = FrImgListGetCell(c->icons, cell, size, origin);
    return Quad(m, origin, size);
}

// The result points into the strokes vector and is invalid after a stroke is added or erased.
CompassStroke *FindStroke(CCompassCanvas *c, uint32_t owner, uint32_t id) {
    for (CompassStroke &s : c->strokes)
        if (s.owner == owner && s.id == id)
            return &s;
    return nullptr;
}

void FreeStroke(CCompassCanvas *c, size_t at) {
    // Only the player's own ids go back to the pool. They join at the end and are taken from the
    // front, so an id rests as long as possible: a receiver that still holds a stroke with that id
    // would add the new points to it.
    if (c->strokes[at].owner == 0)
        c->freeIds.push_back(c->strokes[at].id);
    c->strokes.erase(c->strokes.begin() + ptrdiff_t(at));
}

Vec2 PlayerPosition(bool *valid) {
    const uint32_t agent = AvGetPlayerAgent();
    if (agent && AvIsAgentValid(agent)) {
        float p[3] = {};
        AvGetPosition(p, agent);
        *valid = true;
        return Vec2{p[0], p[1]};
    }
    *valid = false;
    // WorldOf then also uses a fixed direction, so a point can still be converted when there is no
    // player agent.
    return Vec2{0, 0};
}

// The world point under a frame point of the disc.
Vec2 WorldOf(const CCompassCanvas *c, Vec2 point) {
    bool valid = false;
    const Vec2 base = PlayerPosition(&valid);
    return CompassDiscToWorld(c->rect, point, base, valid ? c->dir : Vec2{1, 0});
}

// Each point adds two values, x then y, so pending holds twice as many entries as cells. AddStroke
// turns a cell back into world units by multiplying by 96.
void Queue(CCompassCanvas *c, Vec2 world) {
    c->pending.push_back(uint32_t(CompassCell(world.x)));
    c->pending.push_back(uint32_t(CompassCell(world.y)));
}

void AddPing(CCompassCanvas *c, uint32_t agent, Vec2 world, uint32_t colour, uint32_t follow) {
    // When the list is full the new ping is dropped and the old ones stay.
    if (c->pings.size() >= kCompassMaxPings)
        return;
    CompassPing p{};
    p.agent = agent;
    p.colour = colour;
    p.x = world.x;
    p.y = world.y;
    p.follow = follow;
    PingModels(c, &p);
    // The ping's sound goes through the interface's sounds, which play to
    // the end; the ping keeps no handle on it.
    if (c->frame && FrIsShown(c->frame))
        UiPlaySound(FileIdName(kPingSound).name, 0);
    c->pings.push_back(p);
    FrInvalidate(c->frame);
}

uint32_t Mode(HFrame frame) {
    uint32_t mode = kCompassModeNone;
    FrSendMsg(frame, COMPASS_MSG_GET_MODE, 0, &mode);
    return mode;
}

// Sends flag n at a position; the character client sends it only in an
// explorable instance.
void SendFlag(uint32_t n, Vec2 at, uint32_t third) {
    const AgentPosition p{at.x, at.y, third, 0};
    if (n == kCompassModeParty) {
        ChCliSendCmd31(p);
        return;
    }
    // Also catches kCompassModeNone, so callers may pass the current mode without testing it.
    if (n > kCompassModeLastHero)
        return;
    if (const uint32_t agent = CompassHeroAgent(n))
        ChCliSendCmd30(agent, p);
}

void SetFlag(CCompassCanvas *c, uint32_t n, Vec2 at, uint32_t plane, uint32_t onMarker, bool announce) {
    ASSERT(n <= kCompassModeLastHero);
    CompassFlagSlot &slot = c->flags[n];
    if (!slot.shown) {
        slot.shown = 1;
        // The picture is chosen only when the slot first shows; a later move keeps it. Heroes 4 to
        // 7 share cell 1, and a flag on a marker uses the cell four further on: hero 2 gives 2 or
        // 6, hero 5 gives 1 or 5.
        slot.cell = (n < 4 ? n : 1) + (onMarker ? 4 : 0);
        slot.model = FlagModel(c, slot.cell);
    }
    slot.x = at.x;
    slot.y = at.y;
    if (announce) {
        UiPlaySound(FileIdName(kFlagSound).name, 0);
        AvFlagPlace(n, MapPoint{at.x, at.y, plane});
    }
    FrInvalidate(c->frame);
}

void RemoveFlag(CCompassCanvas *c, uint32_t n) {
    ASSERT(n <= kCompassModeLastHero);
    AvFlagRemove(n);
    // Closed before the slot is reset, which would otherwise lose the handle.
    HandleCloseClear(&c->flags[n].model);
    c->flags[n] = CompassFlagSlot{};
    FrInvalidate(c->frame);
}

Vec2 Normal(Vec2 t) {
    const float len = std::sqrt(t.x * t.x + t.y * t.y);
    // A zero vector stays zero, and the ribbon code reads that as having no direction.
    return len > 0 ? Vec2{t.x / len, t.y / len} : Vec2{0, 0};
}

// The ring expands from the ping's point once a second, clipped by the
// disc; the dot stands on the point, pulled inside the disc.
void DrawPing(CompassPing &p, const CompassRect &r, Vec2 centre, Vec2 dir, float k) {
    if (p.ring) {
        const uint32_t colour = (p.colour & 0x00FFFFFF) | p.ringAlpha << 24;
        GrModelSetColor(p.ring, &colour);
        const float ex = (p.x - centre.x) / kCompassWorldRadius, ey = (p.y - centre.y) / kCompassWorldRadius;
        // Rotates the offset so that dir points up: with dir (1, 0), a ping straight ahead at the
        // rim has ex 1 and ey 0 and gives ox 0 and oy 1.
        const float ox = ex * dir.y - ey * dir.x, oy = ex * dir.x + ey * dir.y;
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{0.5f, 0.5f, 0});
        // Scales about the texture's centre. Dividing by ringSize makes the ring grow while the
        // disc's geometry stays put, which is what clips it. An agent's ping passes k 2 and so
        // gets a ring half as large.
        GrTransScaleUniform(GR_TRANS_TEXTURE, k / p.ringSize);
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{-0.5f, -0.5f, 0});
        GrTransTranslate(GR_TRANS_TEXTURE, Vec3{ox * 0.5f, oy * 0.5f, 0});
        GrModelSetTextureTransform(p.ring, 0);
    }
    if (p.dot) {
        const uint32_t colour = (p.colour & 0x00FFFFFF) | p.dotAlpha << 24;
        GrModelSetColor(p.dot, &colour);
        CompassPlace(p.dot, p.drawnDot.x, p.drawnDot.y + r.y0, 19.2f);
    }
}

}  // namespace

CCompassCanvas *CompassCanvasCreate(HFrame frame, const CompassRect &rect, HFrameImageList icons) {
    auto *c = new (MEM_ALLOC(sizeof(CCompassCanvas), 0)) CCompassCanvas{};
    c->frame = frame;
    c->rect = rect;
    c->icons = icons;
    // Fills the pool with 7 down to 0, so the first stroke gets id 7. The test comes before the
    // decrement, which lets the unsigned counter stop after 0.
    for (uint32_t id = 8; id-- > 0;)
        c->freeIds.push_back(id);
    // Starts both clocks at the present, or the first update would see a huge elapsed time.
    c->lastPointTime = c->lastRenderTime = TimeGetMs();
    c->strokeSet = GrDynasetCreate(GrFvf(GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0), 0);
    if (const HGrMaterial m = CompassMaterial(kStrokeTexture, 16, 4, 482, 4); m && c->strokeSet) {
        const HHandle geometry = HandleOf(c->strokeSet);
        c->strokeModel = GrModelCreate(1, &geometry, &m, nullptr, nullptr);
        HandleClose(HandleOf(m));
        if (c->strokeModel) {
            GrModelSetRenderClass(c->strokeModel, kCompassRenderClass);
            CompassPlace(c->strokeModel, 0, rect.y0, 1);
        }
    }
    // The flags the server placed before the compass was made show without
    // a sound and without touching the world's flags.
    for (uint32_t n = 0; n <= kCompassModeLastHero; ++n) {
        const Vec2 at = CompassFlagPosition(n);
        if (!(at.x == kCompassUnset && at.y == kCompassUnset))
            SetFlag(c, n, at, 0, 0, false);
    }
    return c;
}

void CompassCanvasDestroy(CCompassCanvas *c) {
    if (!c)
        return;
    for (CompassPing &p : c->pings)
        ClosePing(&p);
    for (CompassFlagSlot &f : c->flags)
        HandleCloseClear(&f.model);
    HandleCloseClear(&c->strokeModel);
    HandleCloseClear(&c->strokeSet);
    c->~CCompassCanvas();
    MemFree(c);
}

void CompassCanvasSetRect(CCompassCanvas *c, const CompassRect &rect) {
    c->rect = rect;
    // Only the stroke model needs placing here; the next update places dots and flags again.
    CompassPlace(c->strokeModel, 0, rect.y0, 1);
}

void CompassCanvasDraw(CCompassCanvas *c, HFrame frame) {
    if (c->strokeModel)
        FrAddModels(frame, 1, &c->strokeModel, kLayerStrokes);
    for (CompassPing &p : c->pings) {
        if (p.ring)
            FrAddModels(frame, 1, &p.ring, kLayerPings);
        if (p.dot)
            FrAddModels(frame, 1, &p.dot, kLayerPings);
    }
    for (CompassFlagSlot &f : c->flags)
        if (f.model)
            FrAddModels(frame, 1, &f.model, kLayerPings);
}

void CompassCanvasBeginStroke(CCompassCanvas *c, Vec2 point, HFrame frame, uint32_t placeFlag) {
    if (placeFlag) {
        const uint32_t mode = Mode(frame);
        // A click outside the rim sends nothing. In flag mode no stroke begins, so drawing is left
        // alone.
        if (mode != kCompassModeNone && CompassCanvasInsideRim(c->rect, point))
            SendFlag(mode, WorldOf(c, point), 0);
        return;
    }
    // A stroke begins only once the last one is sent.
    if (!c->pending.empty())
        return;
    if (!c->freeIds.empty()) {
        c->currentId = c->freeIds.front();
        c->freeIds.erase(c->freeIds.begin());
    } else {
        c->currentId = c->nextId++;
    }
    const Vec2 at = WorldOf(c, point);
    CompassStroke s{0, c->currentId, 0xFFFFFFFF, {}};
    s.points.push_back({0, 0, at.x, at.y});
    // The start point is stored twice: the first copy stays fixed while the second follows the
    // mouse.
    s.points.push_back({0, 0, at.x, at.y});
    c->strokes.push_back(std::move(s));
    c->lastPointTime = TimeGetMs();
    c->drawing = 1;
}

void CompassCanvasContinueStroke(CCompassCanvas *c, Vec2 point) {
    if (!c->drawing)
        return;
    // The stroke can be gone although the button is still held, because Update removes it once its
    // points have expired.
    CompassStroke *s = FindStroke(c, 0, c->currentId);
    if (!s || s->points.empty())
        return;
    const Vec2 at = WorldOf(c, point);
    const uint32_t now = TimeGetMs();
    // The signed difference stays right when the millisecond counter wraps.
    if (int32_t(now - c->lastPointTime) > int32_t(kCompassPointMs)) {
        c->lastPointTime = now;
        // The start point is queued only now, once the stroke has proved to be more than a click.
        if (c->pending.empty() && s->points.size() == 2)
            Queue(c, Vec2{s->points[0].x, s->points[0].y});
        s->points.push_back({0, 0, at.x, at.y});
        Queue(c, at);
    } else {
        // Between two timed points only the local end moves; nothing is queued.
        s->points.back().x = at.x;
        s->points.back().y = at.y;
    }
}

void CompassCanvasEndStroke(CCompassCanvas *c, Vec2 point) {
    if (!c->drawing)
        return;
    c->drawing = 0;
    CompassStroke *s = FindStroke(c, 0, c->currentId);
    if (!s || s->points.empty())
        return;
    const Vec2 at = WorldOf(c, point);
    s->points.back().x = at.x;
    s->points.back().y = at.y;
    Queue(c, at);
    // True when no timed point was added: two stored points and one queued cell, which is two
    // values.
    if (s->points.size() <= 2 && c->pending.size() == 2) {
        // A click: a ping here, and the others see one point.
        CompassCanvasPingWorld(c, at, kCompassPingRed);
        // The queued cell stays in pending, and a receiver turns a single new cell into a ping.
        // The index from s is still valid because the ping did not touch strokes.
        FreeStroke(c, size_t(s - c->strokes.data()));
    }
}

// The array cells must hold 2 * count values, x and y in turn. A known owner and id adds to that
// stroke, so a long stroke can arrive in several batches.
void CompassCanvasAddStroke(CCompassCanvas *c, uint32_t owner, uint32_t id, uint32_t count, const int32_t *cells) {
    if (!count || !cells)
        return;
    CompassStroke *s = FindStroke(c, owner, id);
    if (!s) {
        if (count == 1) {
            CompassCanvasPingAt(c, cells[0], cells[1], kCompassPingRed);
            return;
        }
        c->strokes.push_back(CompassStroke{owner, id, 0xFFFFFFFF, {}});
        s = &c->strokes.back();
    }
    // Points get start times one after the other, so a batch that arrives at once is replayed at
    // drawing speed.
    const uint32_t now = TimeGetMs();
    for (uint32_t i = 0; i < count; ++i)
        s->points.push_back(
            {now + kCompassPointMs * (i + 1), 0, 96.0f * float(cells[2 * i]), 96.0f * float(cells[2 * i + 1])});
}

void CompassCanvasPingAt(CCompassCanvas *c, int32_t cx, int32_t cy, uint32_t colour) {
    AddPing(c, 0, Vec2{96.0f * float(cx), 96.0f * float(cy)}, colour, 0);
}

void CompassCanvasPingWorld(CCompassCanvas *c, Vec2 world, uint32_t colour) {
    AddPing(c, 0, world, colour, 0);
}

void CompassCanvasPingAgent(CCompassCanvas *c, uint32_t agent) {
    // The position is only a placeholder; each update reads the agent's own, and the ping ends
    // early if the agent becomes invalid.
    AddPing(c, agent, Vec2{0, 0}, kCompassPingRed, 1);
}

void CompassCanvasShowStroke(CCompassCanvas *c, uint32_t count, const CompassWorldPoint *points) {
    // Only one shown stroke exists at a time, so the old one goes before the new one is added.
    for (size_t i = 0; i < c->strokes.size(); ++i) {
        if (c->strokes[i].owner == kCompassShownOwner && c->strokes[i].id == kCompassShownOwner) {
            FreeStroke(c, i);
            break;
        }
    }
    CompassStroke s{kCompassShownOwner, kCompassShownOwner, 0xFFFFFF20, {}};
    const uint32_t now = TimeGetMs();
    for (uint32_t i = 0; points && i < count; ++i)
        s.points.push_back({now, 0, points[i].x, points[i].y});
    c->strokes.push_back(std::move(s));
}

void CompassCanvasFlagMoved(CCompassCanvas *c, HFrame, uint32_t heroAgent, const float *xy, uint32_t third,
                            uint32_t onMarker) {
    uint32_t n = 0;
    if (heroAgent) {
        n = CompassHeroIndex(heroAgent);
        // Index 0 would mean the party flag, so an agent that is no known hero must stop here.
        if (!n)
            return;
    }
    // Both coordinates unset with a third value of 0 mean removal, the same values
    // CompassCanvasClearFlag sends.
    if (xy[0] != kCompassUnset || xy[1] != kCompassUnset || third != 0)
        SetFlag(c, n, Vec2{xy[0], xy[1]}, third, onMarker, true);
    else
        RemoveFlag(c, n);
}

void CompassCanvasPlaceFlagAtScreen(CCompassCanvas *c, HFrame frame, Vec2 screen) {
    (void)c;
    const Vec3 from = GrTransMapPoint(0, screen.x, screen.y), to = GrTransMapPoint(1, screen.x, screen.y);
    Vec3 dir{to.x - from.x, to.y - from.y, to.z - from.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A ray without length has no direction and could not be normalised.
    if (!(len > 0) || !MapIsLoaded())
        return;
    dir = Vec3{dir.x / len, dir.y / len, dir.z / len};
    Vec3 hit{};
    uint32_t plane = 0;
    if (!MapCastRay(from, dir, &hit, &plane))
        return;
    SendFlag(Mode(frame), Vec2{hit.x, hit.y}, plane);
}

void CompassCanvasPlaceFlagAt(CCompassCanvas *, HFrame frame, Vec2 world) {
    SendFlag(Mode(frame), world, 0);
}

void CompassCanvasClearFlag(CCompassCanvas *, HFrame frame, uint32_t index) {
    const uint32_t first = index == kCompassModeNone ? 0 : index;
    const uint32_t last = index == kCompassModeNone ? kCompassModeLastHero : index;
    // kCompassModeNone clears flags 0 to 7, and 3 clears only flag 3. The second limit makes an
    // index above 8 do nothing.
    for (uint32_t n = first; n <= last && n <= kCompassModeLastHero; ++n) {
        uint32_t placed = 0;
        FrSendMsg(frame, COMPASS_MSG_IS_FLAG_PLACED, n, &placed);
        if (placed)
            SendFlag(n, Vec2{kCompassUnset, kCompassUnset}, 0);
    }
}

// Appends a smooth strip through n points, using a Catmull-Rom curve cut into four steps per
// segment. Points and alphas must both have n entries. It adds 8n - 6 vertices, so 2 points give
// 10 vertices and 24 indices. The caller must check that they fit 16-bit indices.
void CompassRibbonBuild(const Vec2 *p, const float *alphas, uint32_t n, uint32_t colour, float w,
                        std::vector<CompassRibbonVertex> *vertices, std::vector<uint16_t> *indices) {
    if (n < 2)
        return;
    const Vec2 centre{w * 0.5f, w * 0.5f};
    const float limit = kStrokeRadius * w;
    const auto clamp = [&](Vec2 q) {
        const float dx = q.x - centre.x, dy = q.y - centre.y, d = std::sqrt(dx * dx + dy * dy);
        return d > limit ? Vec2{centre.x + dx / d * limit, centre.y + dy / d * limit} : q;
    };
    Vec2 previous{0, 0};
    bool first = true;
    const auto pair = [&](Vec2 at, Vec2 tangent, float alpha, float v) {
        Vec2 t = Normal(tangent);
        // Two equal points have no direction, as at the start of each stroke, so the last one is
        // reused.
        if (t.x == 0 && t.y == 0)
            t = first ? Vec2{1, 0} : previous;
        // A tangent that turns back would swap the strip's left and right edges and twist it, so
        // it is reversed.
        if (!first && t.x * previous.x + t.y * previous.y < 0)
            t = Vec2{-t.x, -t.y};
        previous = t;
        // The curve can swing outside the circle even when its points lie on it, so each step is
        // clamped too.
        at = clamp(at);
        const Vec2 nrm{-t.y * kRibbonHalfWidth, t.x * kRibbonHalfWidth};
        const float a = std::clamp(alpha, 0.0f, 1.0f);
        const uint32_t col = (colour & 0x00FFFFFF) | uint32_t(std::floor(a * 255.0f)) << 24;
        const auto l = uint16_t(vertices->size());
        vertices->push_back({at.x - nrm.x, at.y - nrm.y, 0, col, 0, v});
        vertices->push_back({at.x + nrm.x, at.y + nrm.y, 0, col, 0.5f, v});
        // The first pair has nothing to join. Since first starts anew in each call, separate
        // strokes in the shared buffer are not connected.
        if (!first) {
            const auto k = uint16_t(l - 2);
            for (const uint16_t i :
                 {k, uint16_t(k + 2), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 3)})
                indices->push_back(i);
        }
        first = false;
    };
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // At both ends the missing neighbour is replaced by the end point itself.
        const Vec2 P0 = p[i ? i - 1 : 0], P1 = p[i], P2 = p[i + 1], P3 = p[i + 2 < n ? i + 2 : i + 1];
        const Vec2 a1{0.5f * (P2.x - P0.x), 0.5f * (P2.y - P0.y)};
        const Vec2 a2{0.5f * (2 * P0.x - 5 * P1.x + 4 * P2.x - P3.x), 0.5f * (2 * P0.y - 5 * P1.y + 4 * P2.y - P3.y)};
        const Vec2 a3{0.5f * (-P0.x + 3 * P1.x - 3 * P2.x + P3.x), 0.5f * (-P0.y + 3 * P1.y - 3 * P2.y + P3.y)};
        for (const float t : {0.0f, 0.25f, 0.5f, 0.75f}) {
            const Vec2 at{P1.x + t * (a1.x + t * (a2.x + t * a3.x)), P1.y + t * (a1.y + t * (a2.y + t * a3.y))};
            const Vec2 tan{a1.x + t * (2 * a2.x + 3 * t * a3.x), a1.y + t * (2 * a2.y + 3 * t * a3.y)};
            pair(at, tan, alphas[i], i == 0 && t == 0 ? 0.0f : 0.25f);
        }
        // Each segment leaves out its end, which is the next one's start; only the last segment
        // has to add it.
        if (i + 2 == n) {
            const Vec2 tan{a1.x + 2 * a2.x + 3 * a3.x, a1.y + 2 * a2.y + 3 * a3.y};
            pair(P2, tan, alphas[i + 1], 0.5f);
        }
    }
}

void CompassCanvasUpdate(CCompassCanvas *c, Vec2 centre, Vec2 dir) {
    // Kept for WorldOf, so mouse points are converted with the direction last drawn.
    c->dir = dir;
    const uint32_t now = TimeGetMs();
    const uint32_t elapsed = now - c->lastRenderTime;
    c->lastRenderTime = now;
    const float dt = float(elapsed) * 0.001f;
    // Sending.
    if (c->sendCountdown > elapsed) {
        c->sendCountdown -= elapsed;
    } else {
        c->sendCountdown = kCompassSendMs - c->sendCountdown;
        // The sender takes 16 cells at most: a longer batch goes in order
        // in several messages.
        const uint32_t cells = uint32_t(c->pending.size() / 2);
        // With 20 cells this sends 16 and then 4, the second batch starting at value 32 of
        // pending.
        for (uint32_t at = 0; at < cells; at += kMaxCellsPerMessage)
            ChCliSendCmd49(c->currentId, std::min(kMaxCellsPerMessage, cells - at), c->pending.data() + 2 * at);
        // Emptying the queue is also what allows the next stroke to begin.
        c->pending.clear();
    }
    const CompassRect &r = c->rect;
    const float w = r.Width(), h = r.Height();
    // Pings.
    bool changed = false;
    for (size_t i = 0; i < c->pings.size();) {
        CompassPing &p = c->pings[i];
        p.age += dt;
        if (p.age > kCompassPingLife || (p.follow && !AvIsAgentValid(p.agent))) {
            ClosePing(&p);
            // The last ping takes the freed place, and i does not advance, so that ping is handled
            // next.
            p = c->pings.back();
            c->pings.pop_back();
            changed = true;
            continue;
        }
        if (p.follow) {
            float at[3] = {};
            AvGetPosition(at, p.agent);
            p.x = at[0];
            p.y = at[1];
        }
        // At age 0.5 the phase is 0.5 and the fade 0.75, so an alpha of 255 becomes 191.
        const float phase = std::fmod(p.age, 1.0f), fade = 1 - phase * phase;
        const uint32_t alpha = p.colour >> 24;
        p.ringAlpha = uint32_t(std::floor(float(alpha) * fade));
        // After the first second the ring grows to only 0.4 of its full size. The lower limit
        // keeps DrawPing from dividing by zero.
        p.ringSize = std::max(0.001f, p.age > 1 ? phase * 0.4f : phase);
        p.drawnDot = CompassWorldToDisc(r, centre, dir, Vec2{p.x, p.y}, kStrokeRadius, nullptr);
        p.dotAlpha = uint32_t(std::floor(float(alpha) * (p.age > 2 ? fade : 1.0f)));
        DrawPing(p, r, centre, dir, p.follow ? 2.0f : 1.0f);
        ++i;
    }
    // Flags.
    for (CompassFlagSlot &f : c->flags) {
        if (!f.shown)
            continue;
        // Distant flags stop on the rim at 0.40625, while strokes and ping dots stop a little
        // inside it at 0.375.
        f.drawn = CompassWorldToDisc(r, centre, dir, Vec2{f.x, f.y}, kCompassRim, nullptr);
        CompassPlace(f.model, f.drawn.x, f.drawn.y + r.y0, std::min(w, h) * kFlagScale);
    }
    // Strokes.
    c->vertices.clear();
    c->indices.clear();
    std::vector<Vec2> drawn;
    std::vector<float> alphas;
    for (size_t i = 0; i < c->strokes.size();) {
        CompassStroke &s = c->strokes[i];
        for (CompassStrokePoint &q : s.points)
            q.age += dt;
        size_t expired = 0;
        // Points are stored oldest first, so the expired ones are all at the front.
        while (expired < s.points.size() && s.points[expired].age > kCompassPointLife)
            ++expired;
        s.points.erase(s.points.begin(), s.points.begin() + ptrdiff_t(expired));
        if (s.points.empty()) {
            FreeStroke(c, i);
            continue;
        }
        drawn.clear();
        alphas.clear();
        for (const CompassStrokePoint &q : s.points) {
            drawn.push_back(CompassWorldToDisc(r, centre, dir, Vec2{q.x, q.y}, kStrokeRadius, nullptr));
            // A received point fades in over the last 25 ms before its time: 10 ms before, alpha
            // is 0.6. After that it fades with age, 0.75 at 2.5 seconds and 0 at 5. Own points
            // have visibleAt 0, and the owner test keeps that from being read as a time.
            float a = s.owner != 0 && int32_t(q.visibleAt - now) > 0 ? 1 - float(q.visibleAt - now) * 0.04f
                                                                     : 1 - (q.age * 0.2f) * (q.age * 0.2f);
            alphas.push_back(std::max(a, 0.0f));
        }
        // The ribbons share one set of 16-bit indices: a stroke past them
        // (only a flood of received points gets there) is not drawn.
        const size_t need = drawn.size() >= 2 ? 8 * drawn.size() - 6 : 0;
        if (c->vertices.size() + need <= kMaxRibbonVertices)
            CompassRibbonBuild(drawn.data(), alphas.data(), uint32_t(drawn.size()), s.colour, w, &c->vertices,
                               &c->indices);
        ++i;
    }
    if (c->strokeSet) {
        const auto n = uint32_t(c->vertices.size());
        // The lock can fail, so the copy is guarded. An empty list still goes through lock and
        // unlock with a count of zero.
        if (n) {
            if (void *v = GrDynasetLockVertices(c->strokeSet, n))
                std::memcpy(v, c->vertices.data(), n * sizeof(CompassRibbonVertex));
            GrDynasetUnlockVertices(c->strokeSet, Vec3{0, 0, 0}, Vec3{256, 256, 256});
        } else {
            GrDynasetLockVertices(c->strokeSet, 0);
            GrDynasetUnlockVertices(c->strokeSet, Vec3{1, 1, 1}, Vec3{0, 0, 0});
        }
        // Indices are replaced together with the vertices, since they count from the start of this
        // update's buffer.
        GrDynasetSetIndices(c->strokeSet, uint32_t(c->indices.size()), c->indices.data());
    }
    if (changed)
        FrInvalidate(c->frame);
}

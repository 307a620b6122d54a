// Map overlays: textured decals cut from the ground or from a prop's
// walkable surface, reached through HMapOverlay handles, their geometry cut
// again lazily, their texture stages animated from the list's clock.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Base/rtl/Handle.h"
#include "Base/rtl/List.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Path/PathApi.h"

namespace {

// Keeps textured decals on the ground or on props and readies their models for drawing each frame.
// Creation copies the texture handles, sets the shape, builds a material and links the overlay
// into the current map's list; the geometry waits for the first render. Setters that change shape
// or place just raise a rebuild flag, which the render pass consumes before it animates the stages
// from the list's shared clock. Overlay and map may go in either order: the destructor unlinks
// from a living list, and the list's teardown detaches the overlays still on it.
constexpr HandleAccessKey kOverlayKey = 0x6f76726c;  // "ovrl"
constexpr double kOverlayTwoPi = 6.2831855;
constexpr uint32_t kOverlayBlend = 2432;
constexpr uint32_t kOverlayBlendAlt = 2458;
constexpr uint32_t kOverlayMaterialFlags = 64;
constexpr uint32_t kOverlayMaterialSort = 4;
constexpr float kOverlayLift = -0.5f;  // half a unit above the ground (z grows downward)

enum : uint32_t {
    kOverlayCircle = 0x1,
    kOverlayRebuild = 0x2,
    kOverlayHidden = 0x4,
};

// The values a stage starts with: full pulses once a second, one radian a
// second of rotation.
constexpr float kOverlayStageDefaults[7] = {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

struct MapOverlayStage {
    // A duplicate owned by the stage, closed when the texture is replaced or the overlay
    // destroyed.
    HGrTexture texture;
    uint32_t flags;
    // By index: 0 to 2 are the alpha pulse's amplitude, time offset in seconds and cycles per
    // second; 3 to 5 are the same for the scale pulse; 6 is the rotation in radians per second.
    float p[7];
};

struct MapOverlay;
// The overlay's place on its map's list (the overlay itself, a handle
// object, is not of standard layout).
struct MapOverlayNode {
    CListLink link;
    MapOverlay *overlay;
};

// Owned through its handle, not by the list, which merely links the node.
struct MapOverlay : CHandleObject {
    uint32_t geometryKey = 0;
    // Red, green, blue, alpha. An alpha of 0 keeps the overlay off the draw list.
    uint8_t color[4] = {255, 255, 255, 255};
    // Used as cosine and sine. The default (0, 1) leaves the shape unturned.
    Vec2 direction{0.0f, 1.0f};
    uint32_t flags = 0;
    HGrGeoset geometry = nullptr;
    CArray<MapOverlayStage> stages{4};
    HGrMaterial material = nullptr;
    // Null until a rebuild yields geometry; the render pass skips an overlay without a model.
    HGrModel model = nullptr;
    MapOverlayPosition position{};
    float radius = 1.0f;
    // In the overlay's own space, before the turn and the move to its position.
    MapRect extent{};
    float textureScale[2] = {0.5f, 0.5f};
    // Kept apart from textureScale because a new shape overwrites that one, and the caller's
    // factor has to survive it.
    float textureScaleFactor = 1.0f;
    MapOverlayNode node{{}, this};
    MapOverlayList *list = nullptr;  // null once the map is gone
    uint32_t rebuilds = 0;

    ~MapOverlay() override;
};

struct MapOverlayList {
    double clock = 0.0;
    CList<MapOverlayNode> overlays{offsetof(MapOverlayNode, link)};
    // Asks the next render to cut the geometry again without touching each overlay's flags.
    uint32_t allDirty = 0;
};

namespace {

using OverlayKind = THandleKind<HMapOverlay, MapOverlay, kOverlayKey>;

MapOverlay *OverlayOf(HMapOverlay handle) {
    MapOverlay *o = OverlayKind::Get(handle);
    ASSERTMSG(o, "an overlay handle");
    return o;
}

// Packs to 0xAARRGGBB: {255, 128, 0} with alpha 64 gives 0x40FF8000. Alpha comes separately
// because a pulsing stage supplies its own in place of the stored one.
uint32_t OverlayArgb(const uint8_t rgba[4], uint32_t alpha) {
    return alpha << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// Null is accepted and the handle ends up null, so releasing the same graphics twice does no harm.
void CloseRawHandle(HHandle *h) {
    if (*h)
        HandleClose(*h);
    *h = nullptr;
}
template <class H>
void CloseOverlayHandle(H *h) {
    // The raw handle is a local copy; the caller's typed handle has to be cleared on its own.
    HHandle raw = HandleOf(*h);
    CloseRawHandle(&raw);
    *h = nullptr;
}

// Releases what the overlay draws with: model, geometry, material.
void ReleaseOverlayGraphics(MapOverlay *o) {
    CloseOverlayHandle(&o->model);
    CloseOverlayHandle(&o->geometry);
    CloseOverlayHandle(&o->material);
}

// A new material of the stages; the old one is released after the model
// took the new one.
void BuildOverlayMaterial(MapOverlay *o) {
    const uint32_t n = o->stages.count;
    CArray<HGrTexture> textures;
    CArray<uint32_t> ops, blends;
    CArray<int32_t> arrays, transforms;
    for (uint32_t i = 0; i < n; ++i) {
        const MapOverlayStage &s = o->stages.data[i];
        ArrayPush(&textures, s.texture);
        ArrayPush(&ops, (s.flags & kMapOverlayOpBit) | 7u);
        ArrayPush(&blends, s.flags & kMapOverlayAltBlend ? kOverlayBlendAlt : kOverlayBlend);
        ArrayPush(&arrays, int32_t(-1));
        // Stage i uses texture transform i, the same index AnimateOverlay sets on the model.
        ArrayPush(&transforms, int32_t(i));
    }
    HGrMaterial old = o->material;
    o->material = GrMaterialCreate(n, textures.data, ops.data, blends.data, arrays.data, transforms.data,
                                   kOverlayMaterialFlags, kOverlayMaterialSort);
    // Before the first rebuild there is no model; the one created later is given this material
    // directly.
    if (o->model)
        GrModelSetMaterial(o->model, 0, o->material);
    CloseOverlayHandle(&old);
}

void ShapeCircle(MapOverlay *o, float r) {
    o->flags |= kOverlayCircle | kOverlayRebuild;
    o->radius = r;
    o->extent = MapRect{-r, -r, r, r};
    // Spreads the texture once over the diameter: a radius of 50 gives 0.01 per unit, and 100
    // units across make 1.
    o->textureScale[0] = o->textureScale[1] = 0.5f / r;
}

void ShapeRect(MapOverlay *o, const MapRect &r) {
    o->flags = (o->flags & ~kOverlayCircle) | kOverlayRebuild;
    const float w = r.maxX - r.minX, h = r.maxY - r.minY;
    // Half the diagonal, so the circle encloses the rectangle: sides of 60 and 80 give 50. On a
    // prop the footprint is cut with this radius, since no corners are passed there.
    o->radius = 0.5f * std::sqrt(w * w + h * h);
    o->extent = r;
    o->textureScale[0] = 1.0f / w;
    // The negative sign runs the second texture coordinate against y, unlike the circle's.
    o->textureScale[1] = -1.0f / h;
}

// The stages must be filled before the material is built from them. The shape callback runs during
// this call, so its argument may point at a caller's local.
HMapOverlay CreateOverlay(uint32_t stageCount, const HGrTexture *textures, const uint32_t *stageFlags,
                   void (*shape)(MapOverlay *o, const void *arg), const void *arg) {
    CMap *map = MapGetCurrent();
    ASSERTMSG(map, "an overlay without a current map");
    ASSERTMSG(stageCount == 0 || textures, "overlay stages without textures");
    auto *o = new MapOverlay;
    for (uint32_t i = 0; i < stageCount; ++i) {
        MapOverlayStage s{};
        // Duplicated, so the caller keeps and closes its own handle. A null texture stays null.
        s.texture = textures[i] ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(textures[i]))) : nullptr;
        s.flags = stageFlags ? stageFlags[i] : 0;
        std::copy(std::begin(kOverlayStageDefaults), std::end(kOverlayStageDefaults), s.p);
        ArrayPush(&o->stages, s);
    }
    shape(o, arg);
    BuildOverlayMaterial(o);
    // The list is made with the map's first overlay, so a map may have none.
    if (!map->overlays)
        map->overlays = new MapOverlayList;
    o->list = map->overlays;
    ListPushBack(&map->overlays->overlays, &o->node);
    return OverlayKind::Create(o, "HMapOverlay");
}

void RecolorOverlay(MapOverlay *o) {
    // Without a model nothing is lost: the next rebuild creates it with the stored colour.
    if (o->model) {
        const uint32_t c = OverlayArgb(o->color, o->color[3]);
        GrModelSetPartColor(o->model, 0, &c);
    }
}

// The corners of the rectangle turned by the direction about the position,
// clockwise (x east, y north); the turn keeps their order.
void OverlayCorners(const MapOverlay *o, Vec2 out[4]) {
    // With direction (0, 1) a corner is just moved by the position. With (1, 0) it makes a quarter
    // turn: the offset (10, 5) becomes (-5, 10).
    const float x = o->position.x, y = o->position.y, dx = o->direction.x, dy = o->direction.y;
    const MapRect &e = o->extent;
    const float ex[4] = {e.minX, e.minX, e.maxX, e.maxX};
    const float ey[4] = {e.minY, e.maxY, e.maxY, e.minY};
    for (int i = 0; i < 4; ++i)
        out[i] = Vec2{x + ex[i] * dy - ey[i] * dx, y + ex[i] * dx + ey[i] * dy};
}

void RebuildOverlay(MapOverlay *o, CMap *map) {
    const MapQueryOps &ops = MapGetQueryOps();
    ++o->rebuilds;
    uint32_t changed = 0;
    // Plane 0 is the terrain; another plane has to lead through the path data to a prop.
    if (o->position.plane == 0) {
        if (map->terrain) {
            if (o->flags & kOverlayCircle) {
                ops.terrainDisc(map->terrain, Circle{o->position.x, o->position.y, o->radius}, &o->geometry,
                                &o->geometryKey, &changed);
            } else {
                Vec2 corners[4];
                OverlayCorners(o, corners);
                ops.terrainQuad(map->terrain, corners, &o->geometry, &o->geometryKey, &changed);
            }
        }
    } else {
        uint32_t prop = kPrNoProp, subSurface = kPrNoProp;
        // The order matters: prop is compared with the count only after the lookup has succeeded
        // in filling it.
        if (map->path && map->props && ops.pathGetProp(map->path, o->position.plane, &prop, &subSurface) &&
            prop < PrGetCount(map->props)) {
            float altitude = 0.0f;
            const MapPoint at{o->position.x, o->position.y, o->position.plane};
            MapQueryAltitude(at, &altitude, 0.0f, nullptr);
            ops.propFootprint(map->props, prop, Vec3{o->position.x, o->position.y, altitude}, subSurface + 1,
                              o->radius, &o->geometry, &o->geometryKey, &changed);
        } else {
            // The plane leads to no prop, so the old geometry goes and the overlay draws nothing.
            CloseOverlayHandle(&o->geometry);
        }
    }
    // The old model is dropped before the geometry test, so an overlay that lost its geometry
    // cannot go on drawing with it.
    CloseOverlayHandle(&o->model);
    if (!o->geometry)
        return;
    const HHandle geometry = HandleOf(o->geometry);
    const uint32_t color = OverlayArgb(o->color, o->color[3]);
    o->model = GrModelCreate(1, &geometry, &o->material, nullptr, &color);
    // The geometry is cut at its place on the map, so the model's transform holds nothing but the
    // lift. The pop gives the caller its own top back.
    GrTransPush(GR_TRANS_MODEL);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{0.0f, 0.0f, kOverlayLift});
    GrModelSetTransform(o->model, 0);
    GrTransPop(GR_TRANS_MODEL, 1);
}

// Leaves the stage's texture transform at t as the texture stack's top
// (pushed: the caller pops) and returns the stage's alpha (the overlay's
// own when the stage does not pulse).
uint32_t AnimateOverlayStage(const MapOverlay *o, const MapOverlayStage &s, double t) {
    uint32_t alpha = o->color[3];
    if (s.flags & kMapOverlayAlphaPulse) {
        const double wave = std::cos((double(s.p[1]) + t) * s.p[2] * kOverlayTwoPi);
        // Swings between (1 - amplitude) and the full alpha. With amplitude 0.5 and alpha 200 it
        // runs from 100, where the wave is 1, to 200, where it is -1. An amplitude of at most 1
        // keeps the value from going negative.
        alpha = uint32_t(std::lround((1.0 - (wave + 1.0) * s.p[0] * 0.5) * o->color[3]));
    }
    // A stage that does not rotate follows the overlay's direction; a rotating one replaces it by
    // an angle taken from the clock.
    float c = o->direction.x, sn = o->direction.y;
    if (s.flags & kMapOverlayRotate) {
        const double angle = double(s.p[6]) * t;
        c = float(std::cos(angle));
        sn = float(std::sin(angle));
    }
    float sx = o->textureScale[0] * o->textureScaleFactor, sy = o->textureScale[1] * o->textureScaleFactor;
    if (s.flags & kMapOverlayScalePulse) {
        const double wave = std::cos((double(s.p[4]) + t) * s.p[5] * kOverlayTwoPi);
        // With amplitude 0.5, k runs from 1 to 2. Larger coordinates shrink the picture, here to
        // half its size and back; both axes share k, which keeps its proportions.
        const float k = float(2.0 / (2.0 - (wave + 1.0) * s.p[3]));
        sx *= k;
        sy *= k;
    }
    const MapRect &e = o->extent;
    GrTransPush(GR_TRANS_TEXTURE);
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    // The offset of 0.5 puts the middle of the shape on the middle of the texture.
    GrTransScaleTranslate(GR_TRANS_TEXTURE, Vec3{sx, sy, 1.0f}, Vec3{0.5f, 0.5f, 0.0f});
    // The identity for the direction (0, 1).
    const float r0[4] = {sn, -c, 0.0f, 0.0f}, r1[4] = {c, sn, 0.0f, 0.0f}, r2[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    GrTransMultiply(GR_TRANS_TEXTURE, r0, r1, r2);
    // Subtracts the position and the middle of the extent. A circle's extent is centred on 0,
    // which leaves just the position; one from -10 to 30 takes off another 10.
    GrTransTranslate(GR_TRANS_TEXTURE, Vec3{-o->position.x - e.minX - (e.maxX - e.minX) / 2,
                                            -o->position.y - e.minY - (e.maxY - e.minY) / 2, 0.0f});
    // The stage's coordinates are generated from camera-space positions:
    // carry them back to the ground's own before the placement above.
    GrTransMultiplyInverseView(GR_TRANS_TEXTURE);
    return alpha;
}

// Needs a model, which the render pass checks first.
void AnimateOverlay(MapOverlay *o, double t) {
    for (uint32_t i = 0; i < o->stages.count; ++i) {
        const MapOverlayStage &s = o->stages.data[i];
        const uint32_t alpha = AnimateOverlayStage(o, s, t);
        if (s.flags & kMapOverlayAlphaPulse) {
            // This colours the model's whole part, not one stage. The last pulsing stage would
            // win, hence the rule that they pulse alike.
            const uint32_t c = OverlayArgb(o->color, alpha);
            GrModelSetPartColor(o->model, 0, &c);
        }
        // Has to come before the pop: the transform it sets is the one AnimateOverlayStage left on
        // the stack.
        GrModelSetTextureTransform(o->model, i);
        GrTransPop(GR_TRANS_TEXTURE, 1);
    }
}

// The value rules of a stage, and the alpha pulse shared by every stage
// that pulses.
void CheckOverlayStages(const MapOverlay *o) {
    // Comparing each pulsing stage with the pulsing one before it is enough to make them all
    // equal.
    const MapOverlayStage *previous = nullptr;
    for (uint32_t i = 0; i < o->stages.count; ++i) {
        const MapOverlayStage &s = o->stages.data[i];
        ASSERTMSG(s.p[0] > 0.0f && s.p[0] <= 1.0f && s.p[3] > 0.0f && s.p[3] <= 1.0f,
                  "overlay pulse amplitudes lie in (0, 1]");
        ASSERTMSG(s.p[2] >= 0.0f && s.p[5] >= 0.0f, "overlay pulse frequencies are not negative");
        if (!(s.flags & kMapOverlayAlphaPulse))
            continue;
        if (previous)
            ASSERTMSG(s.p[0] == previous->p[0] && s.p[1] == previous->p[1] && s.p[2] == previous->p[2],
                      "every alpha-pulsing stage of an overlay pulses alike");
        previous = &s;
    }
}

}  // namespace

MapOverlay::~MapOverlay() {
    // The list is null when the map went first; the node is unlinked by then.
    if (list)
        ListUnlink(&list->overlays, &node);
    ReleaseOverlayGraphics(this);
    // Textures are released here and not with the graphics, so an overlay that outlives its map
    // can still return them.
    for (uint32_t i = 0; i < stages.count; ++i)
        CloseOverlayHandle(&stages.data[i].texture);
}

HMapOverlay MapOverlayCreateCircle(uint32_t stageCount, const HGrTexture *textures, float radius,
                                   const uint32_t *stageFlags) {
    // A radius below 1 is raised to 1: 0.25 becomes 1.
    const float r = radius > 1.0f ? radius : 1.0f;
    return CreateOverlay(
        stageCount, textures, stageFlags, [](MapOverlay *o, const void *arg) { ShapeCircle(o, *static_cast<const float *>(arg)); },
        &r);
}

HMapOverlay MapOverlayCreateRect(const MapRect &rect, uint32_t stageCount, const HGrTexture *textures,
                                 const uint32_t *stageFlags) {
    ASSERTMSG(rect.maxX > rect.minX && rect.maxY > rect.minY, "an overlay rectangle of positive size");
    MapRect r = rect;
    // A side below one unit grows about its middle.
    if (r.maxX - r.minX < 1.0f) {
        const float mid = 0.5f * (r.minX + r.maxX);
        r.minX = mid - 0.5f;
        r.maxX = mid + 0.5f;
    }
    if (r.maxY - r.minY < 1.0f) {
        const float mid = 0.5f * (r.minY + r.maxY);
        r.minY = mid - 0.5f;
        r.maxY = mid + 0.5f;
    }
    return CreateOverlay(
        stageCount, textures, stageFlags, [](MapOverlay *o, const void *arg) { ShapeRect(o, *static_cast<const MapRect *>(arg)); },
        &r);
}

HGrTexture MapOverlayGetTexture(HMapOverlay overlay, uint32_t stage) {
    const MapOverlay *o = OverlayOf(overlay);
    ASSERTMSG(stage < o->stages.count, "an overlay stage in range");
    const HGrTexture t = o->stages.data[stage].texture;
    // The caller gets a duplicate of its own and has to close it.
    return t ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(t))) : nullptr;
}

void MapOverlayHide(HMapOverlay overlay) {
    // The model is kept, so showing the overlay again needs no new cut by itself.
    OverlayOf(overlay)->flags |= kOverlayHidden;
}

void MapOverlayShow(HMapOverlay overlay) {
    OverlayOf(overlay)->flags &= ~kOverlayHidden;
}

void MapOverlaySetColor(HMapOverlay overlay, const uint8_t color[4]) {
    MapOverlay *o = OverlayOf(overlay);
    // Colour is no part of the geometry, so a change goes straight to the model with no rebuild.
    if (std::equal(color, color + 4, o->color))
        return;
    std::copy(color, color + 4, o->color);
    RecolorOverlay(o);
}

void MapOverlaySetAlpha(HMapOverlay overlay, uint8_t alpha) {
    MapOverlay *o = OverlayOf(overlay);
    if (o->color[3] == alpha)
        return;
    o->color[3] = alpha;
    RecolorOverlay(o);
}

void MapOverlaySetStageParams(HMapOverlay overlay, uint32_t count, const MapOverlayStageParam *params) {
    MapOverlay *o = OverlayOf(overlay);
    ASSERTMSG(count == 0 || params, "overlay stage values");
    for (uint32_t i = 0; i < count; ++i) {
        ASSERTMSG(params[i].stage < o->stages.count && params[i].index < 7, "an overlay stage value in range");
        o->stages.data[params[i].stage].p[params[i].index] = params[i].value;
    }
    // Checked after the whole batch, so one call can change the pulse of several stages that must
    // agree. The values are read afresh each frame and need no rebuild.
    CheckOverlayStages(o);
}

void MapOverlaySetPosition(HMapOverlay overlay, const MapOverlayPosition &position, const Vec2 &direction) {
    MapOverlay *o = OverlayOf(overlay);
    // An exact comparison, so setting the same place every frame costs no new cut.
    if (position.x == o->position.x && position.y == o->position.y && position.plane == o->position.plane &&
        direction.x == o->direction.x && direction.y == o->direction.y)
        return;
    o->position = position;
    // Stored without normalising: a vector of length 2 would double the rectangle's sides.
    o->direction = direction;
    o->flags |= kOverlayRebuild;
}

void MapOverlaySetTextureScale(HMapOverlay overlay, float scale) {
    MapOverlay *o = OverlayOf(overlay);
    ASSERTMSG(scale <= 1.0f && scale > 0.0f, "an overlay texture scale in (0, 1]");
    // The factor multiplies coordinates, so a scale of 0.5 becomes 2 and the picture covers half
    // the length.
    o->textureScaleFactor = 1.0f / scale;
    o->flags |= kOverlayRebuild;
}

void MapOverlaySetRadius(HMapOverlay overlay, float radius) {
    ASSERTMSG(radius > 0.0f, "an overlay radius above 0");
    // Also turns a rectangle into a circle, as the shape functions set or clear the circle flag.
    ShapeCircle(OverlayOf(overlay), radius);
}

void MapOverlaySetRect(HMapOverlay overlay, const MapRect &rect) {
    ASSERTMSG(rect.maxX > rect.minX && rect.maxY > rect.minY, "an overlay rectangle of positive size");
    ShapeRect(OverlayOf(overlay), rect);
}

void MapOverlaySetTexture(HMapOverlay overlay, uint32_t stage, HGrTexture texture) {
    MapOverlay *o = OverlayOf(overlay);
    ASSERTMSG(stage < o->stages.count, "an overlay stage in range");
    HGrTexture &slot = o->stages.data[stage].texture;
    CloseOverlayHandle(&slot);
    slot = texture ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(texture))) : nullptr;
    // Textures are bound when the material is created, so a new one is built; it also goes to the
    // current model.
    BuildOverlayMaterial(o);
    o->flags |= kOverlayRebuild;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
void MapOverlaysMarkAll(CMap *map) {
    // No list means no overlays, so there is nothing to mark.
    if (map->overlays)
        map->overlays->allDirty = 1;
}

void MapOverlayListRender(MapOverlayList *list, CMap *map, float seconds, CArray<void *> *drawList) {
    ASSERT(list && map && drawList);
    // One clock serves all overlays on the map, so one added later joins mid-cycle. It returns to
    // 0 while the list is empty.
    list->clock += seconds;
    if (ListIsEmpty(&list->overlays))
        list->clock = 0.0;
    for (MapOverlayNode *n = ListFirst(&list->overlays); n; n = ListNext(&list->overlays, n)) {
        MapOverlay *o = n->overlay;
        // Skipped before the flag is cleared, so an overlay's own pending rebuild waits until it
        // is visible again.
        if ((o->flags & kOverlayHidden) || o->color[3] == 0)
            continue;
        if ((o->flags & kOverlayRebuild) || list->allDirty) {
            o->flags &= ~kOverlayRebuild;
            RebuildOverlay(o, map);
        }
        if (o->model) {
            AnimateOverlay(o, list->clock);
            // No duplicate is taken: the overlay still owns the model, and the entry holds until
            // that model is replaced or released.
            ArrayPush(drawList, static_cast<void *>(o->model));
        }
    }
    // Cleared after the walk, so the first rebuild does not hide the request from overlays further
    // on.
    list->allDirty = 0;
}

void MapOverlayListDestroy(CMap *map) {
    MapOverlayList *list = map->overlays;
    if (!list)
        return;
    // Takes the first node each time, since unlinking the current one would break a walk by next.
    while (MapOverlayNode *n = ListFirst(&list->overlays)) {
        MapOverlay *o = n->overlay;
        ListUnlink(&list->overlays, n);
        // Keeps the overlay's destructor from unlinking out of a deleted list.
        o->list = nullptr;
        ReleaseOverlayGraphics(o);
    }
    delete list;
    map->overlays = nullptr;
}

#if VD_TEST_BUILD
double MapOverlayClockForTest(const CMap *map) {
    return map->overlays ? map->overlays->clock : 0.0;
}

void MapOverlayViewForTest(HMapOverlay overlay, MapOverlayTestView *view) {
    const MapOverlay *o = OverlayOf(overlay);
    view->flags = o->flags;
    view->radius = o->radius;
    view->extent = o->extent;
    // Shows the scale in effect before a pulse, with the caller's factor included.
    view->textureScale[0] = o->textureScale[0] * o->textureScaleFactor;
    view->textureScale[1] = o->textureScale[1] * o->textureScaleFactor;
    view->rebuilds = o->rebuilds;
    view->model = o->model;
    view->material = o->material;
    view->linked = o->list != nullptr;
}

uint32_t MapOverlayAnimateForTest(HMapOverlay overlay, uint32_t stage, double t, GrTransform *transform) {
    const MapOverlay *o = OverlayOf(overlay);
    ASSERT(stage < o->stages.count);
    // The transform is left on the stack, so it must be copied out before the pop.
    const uint32_t alpha = AnimateOverlayStage(o, o->stages.data[stage], t);
    *transform = *GrTransGetTop(GR_TRANS_TEXTURE);
    GrTransPop(GR_TRANS_TEXTURE, 1);
    return alpha;
}
#endif

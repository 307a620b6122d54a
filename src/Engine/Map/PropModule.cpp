// The props module: the props object, its partition, model building, the
// per-frame view and render, the fade, and addressing by id.
//
// A prop's model is built the first time the prop enters a list; until then
// the prop is a circle in the partition (or a member of the always-considered
// list). Each frame PrSetView collects the props of the cells the map's
// visibility sees (draw list) and sees in water (reflection list); PrRender
// updates and draws them.
#include <bit>
#include <cmath>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/PropInt.h"
#include "Engine/Mdl/PostProc.h"

namespace {

constexpr uint32_t kCellN = 16;            // partition cells of 96 x 16 = 1536 units
constexpr float kCellSide = 1536.0f;
constexpr uint32_t kSightLevel = 3;        // log2 16 - log2 2
// This is 14 partition cells and the limit below is 24. Factor 1 gives 21504; factor 2 would give
// 43008 and is cut to 36864, as is every larger factor.
constexpr float kBaseViewDistance = 21504.0f;
constexpr float kViewDistanceLimit = 36864.0f;
constexpr float kFallbackRadius = 200.0f;  // until the class extents are read
constexpr float kFadeMinTop = 36.0f;       // shorter props never fade
constexpr uint32_t kPostTargetSlot = 3;
constexpr uint32_t kFileNeverFade = 0x40;  // model file flag
constexpr uint32_t kBuildFlag40 = 0x40;
constexpr uint32_t kRenderClass = 3;
// Identical animated props drift out of step: each prop's elapsed time is
// scaled by the next of these, rotating with the frame number.
constexpr float kTimeMultipliers[7] = {1.0f, 1.04f, 1.01f, 1.05f, 1.02f, 1.06f, 1.03f};

// Read when an object is created, so a change does not reach objects that exist already.
uint32_t g_viewDistanceFactor = 1;

using IProps::Prop;
using IProps::PropClass;

// Adding and finding an id must both go through this hash, or an entry would be looked for under
// the wrong value.
uint32_t IdHash(uint32_t id) {
    return HashBytes(&id, sizeof id);
}

}  // namespace

PropClass *PrClassFor(PrProps *props, const char16_t *name) {
    ASSERT(props && name);
    // Hash and comparison both ignore case and have to agree: names differing only in case must
    // hash alike to share one class. A new class has radius 0 and no flags until the first model
    // of it is built.
    const uint32_t hash = StrHashNoCaseW(name);
    if (PropClass *c = HashFind(&props->classes, hash,
                                [name](const PropClass *e) { return StrCompareNoCaseW(e->name, name) == 0; }))
        return c;
    auto *c = new PropClass{};
    c->name = StrDupW(name);
    HashInsert(&props->classes, c, hash);
    return c;
}

namespace {

void Place(PrProps *props, Prop *prop, float radius) {
    const float center[2] = {prop->position.x, prop->position.y};
    PartitionPlaceCircle(&props->partition, prop, center, radius);
}

// Null passes through; otherwise the caller holds a reference of its own and has to close it.
HGrTexture Duplicate(HGrTexture t) {
    return t ? HandleAs<HGrTexture>(HandleDuplicate(HandleOf(t))) : nullptr;
}

// The texture a colour record or a drawing goes into: slot 2 (the emblem),
// else slot 1 (the armour texture). A new reference, or null.
HGrTexture PaintedTexture(HModel model, uint32_t *slot) {
    HGrTexture t = nullptr;
    ModelGetTexture(model, 2, &t, nullptr);
    *slot = 2;
    if (!t) {
        ModelGetTexture(model, 1, &t, nullptr);
        *slot = 1;
    }
    return t;
}

void ApplyColorAdjust(PrProps *props, Prop *prop) {
    uint32_t slot = 0;
    HGrTexture t = PaintedTexture(prop->model, &slot);
    if (!t)
        return;
    // The reset comes before the adjustment, so a new colour record is applied after a reset and
    // not directly over the previous one's result.
    ModelResetTexture(prop->model, slot);
    if (prop->colorIndex) {
        const uint32_t *v = props->colorAdjust.data[prop->colorIndex].values;
        GrTextureAdjustColors(t, std::bit_cast<float>(v[0]), std::bit_cast<float>(v[1]), std::bit_cast<float>(v[2]),
                              std::bit_cast<float>(v[3]), std::bit_cast<float>(v[4]));
    }
    HandleClose(HandleOf(t));
}

void ApplyCallback(PrProps *props, Prop *prop) {
    uint32_t slot = 0;
    HGrTexture t = PaintedTexture(prop->model, &slot);
    if (!t)
        return;
    ModelResetTexture(prop->model, slot);
    // Index 0 means the callback was removed: the reset above is then the whole effect. The
    // reference from PaintedTexture is closed either way.
    if (prop->callbackIndex) {
        const PrTextureCallback &c = props->callbacks.data[prop->callbackIndex];
        c.proc(t, c.key, slot == 2 ? 1 : 0);
    }
    HandleClose(HandleOf(t));
}

// Mode 5 works through the material mode, the others through the overlay. Leaving 5 must therefore
// set the material mode back: going 4, 5, 6 sets it to 2 and then to 0, with overlay 10, 0, 0.
void ApplyDisplayMode(Prop *prop, uint32_t mode, uint32_t previous) {
    if (previous == 5)
        ModelSetMaterialMode(prop->model, 0);
    if (mode == 5)
        ModelSetMaterialMode(prop->model, 2);
    ModelSetOverlayMode(prop->model, PrOverlayForMode(mode, prop->flags));
}

// Catches up on everything that was requested while the prop had no model: sequence, callback or
// colour, and display mode. Each setter stores its value in the prop or object first, so a call
// before the first view is not lost.
void BuildModel(PrProps *props, Prop *prop) {
    // Slots left null here are passed as null; this function fills slots 3 to 5 at most.
    HGrTexture textures[6] = {};
    if (prop->textureName)
        textures[3] = GrTextureCreateFromFile(prop->textureName, 0);
    if (prop->flags & kPrFlagCubeTexture) {
        // A map without cube maps has no texture for the slot.
        const CMap *map = MapGetCurrent();
        if (map && map->cubeMaps)
            if (HGrTextureCube cube = MapGetCubeTexture(prop->position))
                textures[4] = HandleAs<HGrTexture>(HandleDuplicate(HandleOf(cube)));
    }
    if (prop->flags & kPrFlagPostTarget)
        textures[5] = Duplicate(PostProcGetTarget(kPostTargetSlot));

    prop->model = ModelCreate(prop->cls->name, prop->position, (prop->flags & kPrFlagBuild40) ? kBuildFlag40 : 0,
                              textures);
    ModelPlaySequenceById(prop->model, prop->sequenceId, prop->sequenceFlags);
    // With both set, the callback wins and the colour record is not applied, since both work on
    // the same texture.
    if (prop->callbackIndex)
        ApplyCallback(props, prop);
    else if (prop->colorIndex)
        ApplyColorAdjust(props, prop);
    // These props keep their real model at every distance. The flag has to be set before the
    // build, which holds for ids added during the import.
    if (prop->flags & (kPrFlagAddressed | kPrFlagAlways))
        ModelSetImpostorDistance(prop->model, INFINITY);
    // 6 as the previous mode means there is no material mode to undo on a new model.
    ApplyDisplayMode(prop, props->displayMode, 6);
    // These are the references gained above; they are closed once the model has been created.
    for (HGrTexture t : textures)
        if (t)
            HandleClose(HandleOf(t));

    PropClass *c = prop->cls;
    // The first model built of a class fills in the extents for all props of that class. They are
    // read before the scale is set, because props of one class can differ in scale; the partition
    // radius multiplies by the prop's own scale below.
    if (!(c->flags & IProps::kClassExtentsRead)) {
        ModelGetExtents(prop->model, 0, &c->radius, &c->top, &c->bottom);
        c->flags |= IProps::kClassExtentsRead;
        if (ModelGetFileFlags(prop->model) & kFileNeverFade)
            c->flags |= IProps::kClassNeverFade;
    }
    ModelSetPositionUp(prop->model, prop->position, prop->forward, prop->up);
    // The scale comes from the map file: one the model cannot take is left
    // at the model's own rather than failing an assertion.
    if (prop->scale != 1.0f && prop->scale > 0.0f && prop->scale < 10000.0f)
        ModelSetScale(prop->model, prop->scale);
    // From now on the prop's circle is its model's, also for the props of
    // the always-considered list.
    Place(props, prop, c->radius * prop->scale);
    ModelSetLayer(prop->model, kRenderClass);
}

void EnsureBuilt(PrProps *props, Prop *prop) {
    // The model handle doubles as the built mark. Both render passes call this before they touch
    // the model.
    if (!prop->model)
        BuildModel(props, prop);
}

// Whether the prop hides the watched target: its class circle meets the
// camera's line to the target on the ground, and one of its graphics models
// of this render meets the ray.
uint32_t Occluding(PrProps *props, Prop *prop) {
    const PropClass *c = prop->cls;
    // The cheap tests come first. The class extents are valid here because PrRender builds the
    // model before it updates the opacity. The negated comparison also rejects a top that is not a
    // number.
    if (props->fadeDisabled || (c->flags & IProps::kClassNeverFade) || !(c->top > kFadeMinTop))
        return 0;
    const Vec3 &u = props->direction;
    // A unit direction gives about 1. PrSetView leaves a zero vector when camera and target
    // coincide, and a NaN fails both comparisons below, so either case ends in the report.
    const float lengthSq = u.x * u.x + u.y * u.y + u.z * u.z;
    // With the camera at its target (or a view gone bad) there is no
    // direction to test along: the test waits for the next frame.
    if (!(lengthSq >= 0.8f && lengthSq <= 1.2f)) {
        const Vec3 &p = props->camera;
        LogReport(2, __FILE__, __LINE__, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", double(u.x), double(u.y),
                  double(u.z), double(p.x), double(p.y), double(p.z), double(props->distance));
        return 0;
    }
    float t0 = 0.0f, t1 = 0.0f;
    const Circle circle{prop->position.x, prop->position.y, c->radius};
    // The ground test takes the start and the offset to the target, not the target's position.
    if (!MathSegmentHitsCircle(circle, Vec2{props->camera.x, props->camera.y},
                               Vec2{props->toTarget.x, props->toTarget.y}, &t0, &t1))
        return 0;
    const float origin[3] = {props->camera.x, props->camera.y, props->camera.z};
    const float direction[3] = {u.x, u.y, u.z};
    for (uint32_t i = 0; i < prop->drawCount; ++i) {
        // Set anew for each model because the call receives it by pointer; it starts as the
        // distance from camera to target.
        float distance = props->distance;
        if (GrModelIntersectRay(props->drawModels.data[prop->firstDraw + i], origin, direction, 0.0f, &distance, 0))
            return 1;
    }
    return 0;
}

void UpdateOpacity(PrProps *props, Prop *prop, float dt) {
    // The model is told just when alpha moved, so props at rest cost no call. Alpha 1 becomes 255
    // and the lowest, 0.2, becomes 51.
    if (PrFadeStep(&prop->alpha, &prop->hold, Occluding(props, prop), dt))
        ModelSetAlpha(prop->model, uint32_t(MathRoundToInt(prop->alpha * 255.0f)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle.
// ---------------------------------------------------------------------------
PrProps *PrCreate(const MapParams *settings) {
    ASSERT(settings);
    PrProps *props = new PrProps{};
    HashInitialize(&props->idTable, offsetof(PrIdEntry, link), 64);
    HashInitialize(&props->classes, offsetof(IProps::PropClass, link), 64);
    // Entry 0 of both tables is a dummy, so that index 0 in a prop can mean none. Searches start
    // at 1 for the same reason.
    ArrayPush(&props->colorAdjust, PrColorAdjust{});
    ArrayPush(&props->callbacks, PrTextureCallback{});
    props->maxViewDistance = std::fmin(kBaseViewDistance * float(g_viewDistanceFactor), kViewDistanceLimit);
    // Mode 6 shows neither overlay nor material change, and the first PrCycleDisplayMode wraps
    // from it to 0.
    props->displayMode = 6;
    // Starts above 0, so the lastRender of 0 in a new prop matches no render.
    props->renderCounter = 1;
    PartitionInit(&props->partition);
    // The partition is handed props as plain pointers and finds its own entry inside them by this
    // offset.
    props->partition.entryOffset = offsetof(Prop, entry);
    props->partition.querySerial = 0;
    const MapRect &r = settings->rect;
    const float rect[4] = {r.minX, r.minY, r.maxX, r.maxY};
    PartitionReset(&props->partition, rect, kCellN);
    props->partition.sightLevel = kSightLevel;
    props->partition.viewRadius = uint32_t(std::ceil(props->maxViewDistance / kCellSide));
    props->storedTarget = PostProcGetTarget(kPostTargetSlot);
    return props;
}

void PrDestroy(PrProps *props) {
    ASSERT(props);
    // The partition goes first, while the props whose entries it refers to still exist. Classes
    // follow the props that point to them.
    PartitionDestroy(&props->partition);
    for (uint32_t i = 0; i < props->props.count; ++i) {
        Prop *prop = props->props.data[i];
        if (prop->model)
            HandleClose(HandleOf(prop->model));
        MemFree(prop->textureName);
        // The prop was constructed in pool memory with placement new, so it is destroyed by hand
        // before the memory goes back.
        prop->~Prop();
        props->pool.Free(prop);
    }
    while (PropClass *c = ListFirst(&props->classes.all)) {
        HashRemove(&props->classes, c);
        MemFree(c->name);
        delete c;
    }
    for (uint32_t i = 0; i < props->ids.count; ++i) {
        // An entry is unlinked from the table before it is deleted, because its link is part of
        // it. The array holds every entry added, including several for one prop.
        HashRemove(&props->idTable, props->ids.data[i]);
        delete props->ids.data[i];
    }
    delete props;
}

void PrSetViewDistanceFactor(uint32_t factor) {
    g_viewDistanceFactor = factor ? factor : 1;
}

IProps::Prop *PrCreateProp(PrProps *props, const PrPlacement &record, const char16_t *name) {
    ASSERT(props && name);
    return PrCreatePropOfClass(props, record, PrClassFor(props, name));
}

// The ordinal is the count before the push, so props must be appended here and not removed or
// reordered while ordinals are in use.
IProps::Prop *PrCreatePropOfClass(PrProps *props, const PrPlacement &record, PropClass *cls) {
    ASSERT(props && cls);
    Prop *prop = new (props->pool.Alloc()) Prop{};
    PartitionEntryInit(&prop->entry);
    prop->ordinal = props->props.count;
    prop->position = record.position;
    prop->forward = record.forward;
    prop->up = record.up;
    prop->scale = record.scale;
    prop->cls = cls;
    prop->flags = record.flags;
    prop->alpha = 1.0f;
    prop->hold = 1.5f;
    float radius = record.radius;
    // The chunk's radius already includes the scale, the class radius does not: radius 50 at scale
    // 1.5 gives 75. Before any model of the class is built its radius is 0 and the fallback of 200
    // applies.
    if (radius == 0.0f)
        radius = prop->cls->radius > 0.0f ? prop->cls->radius * prop->scale : kFallbackRadius;
    // An always-considered prop stays out of the partition until its model is built.
    if (prop->flags & kPrFlagAlways)
        ArrayPush(&props->always, prop);
    else
        Place(props, prop, radius);
    ArrayPush(&props->props, prop);
    return prop;
}

// A second id for the same prop adds another entry and both can be found, while the prop itself
// refers to the latest.
void PrAddId(PrProps *props, uint32_t id, uint32_t ordinal) {
    ASSERT(props && ordinal < props->props.count);
    auto *entry = new PrIdEntry{id, ordinal, {}};
    ArrayPush(&props->ids, entry);
    HashInsert(&props->idTable, entry, IdHash(id));
    Prop *prop = props->props.data[ordinal];
    prop->idEntry = entry;
    if (!(prop->flags & kPrFlagIdNotAddressed))
        prop->flags |= kPrFlagAddressed;
}

// ---------------------------------------------------------------------------
// The frame.
// ---------------------------------------------------------------------------
void PrSetView(PrProps *props, const Vec3 &camera, const Vec3 &target, float viewDistance) {
    ASSERT(props);
    props->camera = camera;
    props->toTarget = Vec3Sub(target, camera);
    const Vec3 &d = props->toTarget;
    props->distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A camera at its target has no direction; the fade test skips it.
    props->direction = props->distance > 0.0f ? Vec3MulScalar(d, 1.0f / props->distance) : Vec3{};

    CPartition *grid = &props->partition;
    // Keeps the reach between 0 and the object's limit, as a negative value must not reach the
    // unsigned conversion. A NaN distance becomes the limit, since fmin returns the other operand.
    // A reach of 5000 is 3.26 cells and rounds up to 4.
    const float reach = std::fmax(std::fmin(viewDistance, props->maxViewDistance), 0.0f);
    grid->viewRadius = uint32_t(std::ceil(reach / kCellSide));
    ArrayTruncate(&props->drawList, 0);
    ArrayTruncate(&props->reflectionList, 0);
    const float viewer[2] = {camera.x, camera.y};
    // The visibility levels are asked for at the partition's own sight level, so the two grids
    // match. View 0 feeds the draw list, view 1 the reflection list.
    PartitionQuerySight(grid, viewer, MapGetVisLevel(0, kSightLevel, nullptr), MapGetVisLevel(1, kSightLevel, nullptr));
    PartitionCollectPasses(grid, &props->drawList, &props->reflectionList);
    // A built always-considered prop is in the partition too: it joins a
    // list here only when no cell gave it to that list in this view.
    const int32_t serial = int32_t(grid->querySerial);
    for (Prop *prop : props->always) {
        if (prop->entry.stamp != serial)
            ArrayPush(&props->drawList, static_cast<void *>(prop));
        if (prop->entry.secondStamp != serial)
            ArrayPush(&props->reflectionList, static_cast<void *>(prop));
    }
}

void PrRender(PrProps *props, uint32_t pass, float elapsed, uint32_t frame, CArray<void *> *list,
              CArray<void *> *second) {
    ASSERT(props && list);
    HGrTexture target = PostProcGetTarget(kPostTargetSlot);
    // A replaced target is handed to the props already built; the others fetch the current one in
    // BuildModel. This runs before either pass.
    if (target != props->storedTarget) {
        props->storedTarget = target;
        for (Prop *prop : props->props)
            if (prop->model && (prop->flags & kPrFlagPostTarget))
                ModelSetTexture(prop->model, 5, target);
    }

    if (pass != 0) {
        for (void *entry : props->reflectionList) {
            Prop *prop = static_cast<Prop *>(entry);
            EnsureBuilt(props, prop);
            // The reflection pass collects into its own array, emptied for each prop, so that
            // drawModels and the ranges into it survive from the normal render.
            ArrayTruncate(&props->reflectionModels, 0);
            // Whichever pass meets the prop first in a frame advances its animation; the other
            // passes a time of 0, so nothing runs twice as fast for being in both lists.
            ModelUpdate(prop->model, &props->reflectionModels, prop->lastFrame == frame ? 0.0f : elapsed,
                        kModelUpdateKeepLod);
            prop->lastFrame = frame;
            for (HGrModel m : props->reflectionModels)
                ArrayPush(list, static_cast<void *>(m));
        }
        return;
    }

    // Emptying drawModels makes the old firstDraw and drawCount ranges stale. A prop's range is
    // valid only while its lastRender equals this counter.
    ++props->renderCounter;
    ArrayTruncate(&props->drawModels, 0);
    // In frame 8 the list starts at multiplier 1: the first prop gets 1.04, the second 1.01. A
    // prop that keeps its place in the list runs through all seven in seven frames, 1.03 on
    // average.
    uint32_t k = frame % 7;
    for (void *entry : props->drawList) {
        Prop *prop = static_cast<Prop *>(entry);
        EnsureBuilt(props, prop);
        // ModelUpdate appends to drawModels, so the range starts at the count before the call and
        // its length is the growth.
        prop->firstDraw = props->drawModels.count;
        const float step = prop->lastFrame == frame ? 0.0f : elapsed * kTimeMultipliers[k];
        k = (k + 1) % 7;
        ModelUpdate(prop->model, &props->drawModels, step, 0);
        prop->drawCount = props->drawModels.count - prop->firstDraw;
        prop->lastFrame = frame;
        prop->lastRender = props->renderCounter;
        // Must follow the range and count above, because the occlusion test casts its ray at
        // exactly those models. The fade takes the plain elapsed time, not the multiplied step.
        UpdateOpacity(props, prop, elapsed);
        for (uint32_t i = 0; i < prop->drawCount; ++i) {
            void *m = props->drawModels.data[prop->firstDraw + i];
            ArrayPush(list, m);
            if (second && (prop->flags & kPrFlagPostTarget))
                ArrayPush(second, m);
        }
    }
}

void PrSetFadeEnabled(PrProps *props, uint32_t on) {
    ASSERT(props);
    // Stored inverted, so a zeroed object has the fade on. Switching it off makes no prop count as
    // occluding; faded ones then return to full alpha through the usual steps.
    props->fadeDisabled = on ? 0 : 1;
}

// A prop that starts to hide the target waits out its hold of 1.5 seconds, then fades at 2 per
// second, reaching 0.2 after 0.4 seconds. Once clear, it waits until the hold is back at 0.5, then
// returns at 4 per second in 0.2 seconds.
uint32_t PrFadeStep(float *alpha, float *hold, uint32_t occluding, float dt) {
    const float before = *alpha;
    float &a = *alpha, &h = *hold;
    if (occluding) {
        // The exact comparison works because fmax clamps the hold to 0. The step that brings it to
        // 0 does not fade yet.
        if (h != 0.0f) {
            h = std::fmax(h - dt, 0.0f);
        } else {
            a -= 2.0f * dt;
            if (a <= 0.2f)
                a = 0.2f;
        }
    } else if (h < 0.5f) {
        // Applies to a hold that ran below 0.5. After a short block, say with 1.0 left, this is
        // skipped: alpha is still 1, and the branch below restores the hold to 1.5 at once.
        h = std::fmin(h + dt, 0.5f);
    } else {
        a += 4.0f * dt;
        if (a >= 1.0f) {
            a = 1.0f;
            h = 1.5f;
        }
    }
    // Compares the clamped result, so a prop resting at 0.2 or at 1 reports no change.
    return a != before ? 1 : 0;
}

uint32_t PrOverlayForMode(uint32_t mode, uint32_t flags) {
    switch (mode) {
    case 0:
        // Modes 0 to 2 mark what a prop takes part in: its model's pathing shape, blocking sight,
        // or both. In mode 2 either flag is enough to leave the prop unmarked.
        return (flags & kPrFlagNoShape) ? 0 : 2;
    case 1:
        return (flags & kPrFlagNoSight) ? 0 : 1;
    case 2:
        return (flags & (kPrFlagNoShape | kPrFlagNoSight)) ? 0 : 3;
    case 3:
        return 9;
    case 4:
        return 10;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Addressing by id.
// ---------------------------------------------------------------------------
uint32_t PrFindById(const PrProps *props, uint32_t id) {
    ASSERT(props);
    const PrIdEntry *e = HashFind(&props->idTable, IdHash(id), [id](const PrIdEntry *x) { return x->id == id; });
    // The result has to be compared with kPrNoProp before it is used as an ordinal, since PrPropAt
    // asserts on it.
    return e ? e->ordinal : kPrNoProp;
}

uint32_t PrResetTexture(PrProps *props, uint32_t ordinal, uint32_t slot) {
    Prop *prop = PrPropAt(props, ordinal);
    ASSERTMSG(slot <= 5, "a texture slot 0..5");
    return prop->model ? ModelResetTexture(prop->model, slot) : 0;
}

void PrPlaySequence(PrProps *props, uint32_t ordinal, uint32_t sequenceId, uint32_t flags) {
    Prop *prop = PrPropAt(props, ordinal);
    // Stored even without a model; BuildModel starts the sequence later.
    prop->sequenceId = sequenceId;
    prop->sequenceFlags = flags;
    if (prop->model)
        ModelPlaySequenceById(prop->model, sequenceId, flags);
}

void PrSetColorAdjust(PrProps *props, uint32_t ordinal, const uint32_t *values5) {
    Prop *prop = PrPropAt(props, ordinal);
    ASSERT(values5);
    // The key is a quick filter: the same values in another order give the same key, so same()
    // still has to confirm a match.
    const uint32_t key = values5[0] ^ values5[1] ^ values5[2] ^ values5[3] ^ values5[4];
    auto same = [values5](const PrColorAdjust &e) {
        for (uint32_t i = 0; i < 5; ++i)
            if (std::bit_cast<float>(e.values[i]) != std::bit_cast<float>(values5[i]))
                return false;
        return true;
    };
    uint32_t index = 1;
    // Equal records are shared between props. New ones are appended at the end, so the indexes
    // that props hold stay valid.
    while (index < props->colorAdjust.count &&
           !(props->colorAdjust.data[index].key == key && same(props->colorAdjust.data[index])))
        ++index;
    if (index == props->colorAdjust.count) {
        PrColorAdjust e{key, {}};
        for (uint32_t i = 0; i < 5; ++i)
            e.values[i] = values5[i];
        ArrayPush(&props->colorAdjust, e);
    }
    // The record in use is not applied a second time.
    if (index == prop->colorIndex)
        return;
    ASSERTMSG(index <= 0xFFFF, "at most 65535 colour records");
    prop->colorIndex = uint16_t(index);
    if (prop->model)
        ApplyColorAdjust(props, prop);
}

void PrSetTextureCallback(PrProps *props, uint32_t ordinal, uint32_t key, PrTextureProc proc) {
    Prop *prop = PrPropAt(props, ordinal);
    uint32_t index = 0;
    if (key) {
        ASSERT(proc);
        index = 1;
        // The search goes by key alone: a known key keeps the procedure it was first stored with,
        // and the one passed now is not used.
        while (index < props->callbacks.count && props->callbacks.data[index].key != key)
            ++index;
        if (index == props->callbacks.count) {
            // Keys reach here from server messages (team keys): a full table
            // leaves the prop as it is rather than stopping the program.
            if (index > 0xFFFF) {
                LogPrintf(2, "Props: texture callback key 0x%x refused, the table holds 65535", key);
                return;
            }
            ArrayPush(&props->callbacks, PrTextureCallback{key, proc});
        }
    }
    prop->callbackIndex = uint16_t(index);
    // Runs even when the index is the same as before, so repeating a call has the texture reset
    // and drawn again.
    if (prop->model)
        ApplyCallback(props, prop);
}

uint32_t PrCycleDisplayMode(PrProps *props) {
    ASSERT(props);
    const uint32_t previous = props->displayMode;
    // Stored before the loop; props without a model read it when they are built.
    props->displayMode = (previous + 1) % 7;
    for (Prop *prop : props->props)
        if (prop->model)
            ApplyDisplayMode(prop, props->displayMode, previous);
    return previous;
}

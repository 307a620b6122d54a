// Placement of model instances, the program-wide view stack with its two
// camera-facing matrices, the level-of-detail rule and the counted switches
// that override it.
//
// Thread rules: the game's event context's thread only.
#include <cmath>
#include <limits>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlImpostorInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"

namespace {

constexpr float kMdlPlaceInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kMaxViews = 9;
constexpr float kLodHeight = 72.0f;
const Vec3 kDefaultForward{0.0f, 1.0f, 0.0f};
const Vec3 kDefaultUp{0.0f, 0.0f, -1.0f};

struct PlaceState {
    // Starts with one zeroed record, so back() is valid before any push. ModelViewPop asserts that
    // the last record stays.
    std::vector<ModelView> views = std::vector<ModelView>(1);
    uint32_t highestLodCount = 0;
    uint32_t impostorsOffCount = 0;
};
PlaceState g_place;

float LengthSquared(const Vec3 &v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// Takes the squared length, so the tolerance allows lengths of about 0.995 to 1.005. A
// not-a-number fails the comparison and counts as not unit.
bool NearUnit(float squared) {
    return std::fabs(squared - 1.0f) < 0.01f;
}

void Place(MdlInstance *I, const Vec3 &p, const Vec3 &f, const Vec3 &u, uint32_t word) {
    I->position = p;
    I->forward = f;
    I->up = u;
    // The oriented bit is cleared before the new word goes in, so a position-only call drops an
    // earlier orientation. The other flags survive.
    I->flags = word | (I->flags & ~kMdlInstOriented);
    ImpostorSetPosition(I->impostor, p, f, u);
}

}  // namespace

// A forward that is not unit length is logged but still stored, unlike in ModelSetPositionUp,
// which falls back to the defaults.
void ModelSetPosition(HModel model, const Vec3 &position, const Vec3 &forward) {
    MdlInstance *I = MdlInstanceOf(model);
    if (!NearUnit(LengthSquared(forward)))
        LogPrintf(2, "ModelSetPosition: Invalid forward(%f,%f,%f)", double(forward.x), double(forward.y),
                  double(forward.z));
    Place(I, position, forward, kDefaultUp, kMdlInstDirty | kMdlInstOriented);
}

void ModelSetPositionUp(HModel model, const Vec3 &position, const Vec3 &forward, const Vec3 &up) {
    MdlInstance *I = MdlInstanceOf(model);
    const float f2 = LengthSquared(forward), u2 = LengthSquared(up);
    if (!NearUnit(f2) || !NearUnit(u2)) {
        LogPrintf(2, "ModelSetPosition: Invalid forward(%f,%f,%f) mag %f or up(%f,%f,%f) mag %f", double(forward.x),
                  double(forward.y), double(forward.z), double(f2), double(up.x), double(up.y), double(up.z),
                  double(u2));
        // One bad vector replaces both, since a default paired with the caller's other vector
        // might not be perpendicular to it. The position is still taken.
        Place(I, position, kDefaultForward, kDefaultUp, kMdlInstDirty | kMdlInstOriented);
        return;
    }
    Place(I, position, forward, up, kMdlInstDirty | kMdlInstOriented);
}

// Without the oriented bit ModelUpdateTransforms only translates. The default vectors are stored
// all the same and passed on to the impostor.
void ModelSetPositionOnly(HModel model, const Vec3 &position) {
    Place(MdlInstanceOf(model), position, kDefaultForward, kDefaultUp, kMdlInstDirty);
}

// Both bounds are exclusive. The matrix is not touched here: ModelUpdateTransforms reads the scale
// when it next runs.
void ModelSetScale(HModel model, float scale) {
    MdlInstance *I = MdlInstanceOf(model);
    ASSERTMSG(scale > 0.0f && scale < 10000.0f, "ModelSetScale: scale outside (0, 10000)");
    I->scale = scale;
    I->flags |= kMdlInstDirty;
}

float ModelGetScale(HModel model) {
    return MdlInstanceOf(model)->scale;
}

void ModelUpdateTransforms(MdlInstance *I, bool apply) {
    GrTransLoadIdentity(GR_TRANS_MODEL);
    if (I->flags & kMdlInstOriented) {
        const Vec3 &f = I->forward, &u = I->up, &p = I->position;
        // Cross product of forward and up. With the defaults, forward (0,1,0) and up (0,0,-1), c
        // is (-1,0,0) and the rows below become the identity plus the position, which matches the
        // plain translation of the other branch.
        const Vec3 c{f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
        const float row0[4] = {-c.x, c.y, -c.z, p.x};
        const float row1[4] = {-f.x, f.y, -f.z, p.y};
        const float row2[4] = {-u.x, u.y, -u.z, p.z};
        GrTransMultiply(GR_TRANS_MODEL, row0, row1, row2);
    } else {
        GrTransTranslate(GR_TRANS_MODEL, I->position);
    }
    if (I->scale != 1.0f)
        GrTransScaleUniform(GR_TRANS_MODEL, I->scale);
    // With apply false the finished matrix is left in GR_TRANS_MODEL for the caller and no model
    // receives it.
    if (!apply)
        return;
    if (I->model)
        GrModelSetTransform(I->model, 0);
    if (I->secondary)
        GrModelSetTransform(I->secondary, 0);
}

// Writes only the top record. The position is stored before the direction is tested, so a vertical
// camera still moves the view.
void ModelViewChanged(float x, float y, float z, float dx, float dy, float dz) {
    ASSERTMSG(!g_place.views.empty(), "no view record");
    ModelView &v = g_place.views.back();
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    // A vertical camera gives no horizontal direction: the matrices stay.
    if (dx == 0.0f && dy == 0.0f)
        return;
    // The direction need not be unit length: n normalizes the reversed direction v, h the
    // horizontal right vector r. The columns of facing are r, v and their cross product, while
    // upright ignores dz and only turns about z. For direction (0,1,0), r is (-1,0) and v is
    // (0,-1,0), so both matrices are a half turn about z.
    const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float vx = -dx / n, vy = -dy / n, vz = -dz / n;
    const float h = std::sqrt(dy * dy + dx * dx);
    const float rx = -dy / h, ry = dx / h;
    const float facing[3][4] = {{rx, vx, vz * ry, 0.0f}, {ry, vy, -vz * rx, 0.0f}, {0.0f, vz, rx * vy - ry * vx, 0.0f}};
    const float upright[3][4] = {{rx, -ry, 0.0f, 0.0f}, {ry, rx, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    memcpy(v.facing, facing, sizeof facing);
    memcpy(v.upright, upright, sizeof upright);
}

void ModelViewPush() {
    ASSERTMSG(g_place.views.size() < kMaxViews, "ModelViewPush: more than 9 view records");
    // The new record starts as a copy, so position and matrices stay the same until the next
    // ModelViewChanged, and a pop brings the old ones back.
    const ModelView top = g_place.views.back();
    g_place.views.push_back(top);
}

void ModelViewPop() {
    ASSERTMSG(g_place.views.size() > 1, "ModelViewPop: the last view record");
    g_place.views.pop_back();
}

// The pointer goes into the vector's storage: a push may reallocate it and a pop destroys the
// record, so do not hold it across either.
const ModelView *ModelGetView() {
    return &g_place.views.back();
}

// Counted, not boolean: each call with true needs its own call with false, and the override lasts
// until the count is back at zero.
void ModelForceHighestLod(bool on) {
    MdlCountSwitch(&g_place.highestLodCount, on);
}

void ModelSuppressImpostors(bool on) {
    MdlCountSwitch(&g_place.impostorsOffCount, on);
}

uint32_t ModelIsHighestLodForced() {
    return g_place.highestLodCount != 0;
}

uint32_t ModelAreImpostorsSuppressed() {
    return g_place.impostorsOffCount != 0;
}

// The larger of twice extent[0] and the span extent[1] - extent[2] sets the size. Extents 10, 100,
// 0 give 72 / 100 = 0.72.
float MdlLodScale(const float *extent) {
    return kLodHeight / std::max(2.0f * extent[0], extent[1] - extent[2]);
}

uint32_t MdlLodFor(float d2, const float *extent) {
    return MdlLodLevel(d2, MdlLodScale(extent));
}

namespace {

// Geoset parts of flag 1 are left out at the lowest level.
bool GeosetShown(const MdlInstance *I, uint32_t part) {
    return !(I->state & kMdlStateGeosetsHidden) &&
           !(I->mesh->geosets[part].flag == 1 && (I->state & kMdlStateLodMask) == 4);
}

void ApplyLevel(MdlInstance *I) {
    const Vec3 &p = I->position;
    uint32_t level = MdlLodFor(MdlViewDistanceSquared(g_place.views.back().position, p.x, p.y, p.z),
                               I->skeleton->extents[0]);
    if (ModelIsHighestLodForced() || (I->flags & kMdlInstHighestLod))
        level = 1;
    if ((I->state & kMdlStateLodMask) == level)
        return;
    // The level must be stored before the loop because GeosetShown reads it from the state. It is
    // also kept when there are no parts or no model yet.
    I->state = (I->state & ~kMdlStateLodMask) | level;
    I->flags |= kMdlInstDirty;
    const MdlMeshRecord *m = I->mesh;
    const uint32_t parts = uint32_t(m->geosets.size());
    if (!parts || !I->model)
        return;
    // Each part owns three consecutive entries in built, one per level. Part 2 at level 2 uses
    // entry 3 * 2 + 1 = 7.
    const uint32_t third = level == 1 ? 0 : level == 2 ? 1 : 2;
    std::vector<HHandle> list(parts);
    for (uint32_t p = 0; p < parts; ++p) {
        if (m->geosets[p].flag == 1)
            GrModelSetPartVisible(I->model, p, GeosetShown(I, p));
        list[p] = HandleOf(m->built[3 * p + third]);
    }
    GrModelSetGeosets(I->model, parts, list.data());
}

// The update flags' part hiding, undone at the first update without them.
void HideParts(MdlInstance *I, uint32_t updateFlags) {
    const bool hideGeosets = (updateFlags & kModelUpdateHideGeosets) || (I->flags & kMdlInstStopped);
    if (hideGeosets != ((I->state & kMdlStateGeosetsHidden) != 0)) {
        // Reached only when the bit differs from the wanted value, so the flip sets it. It comes
        // before the loop because GeosetShown reads it; flag 1 parts stay hidden at level 4 even
        // when the rest return.
        I->state ^= kMdlStateGeosetsHidden;
        for (uint32_t p = 0; p < I->mesh->geosets.size() && I->model; ++p)
            GrModelSetPartVisible(I->model, p, GeosetShown(I, p));
    }
    const bool hideClouds = (updateFlags & kModelUpdateHideClouds) != 0;
    if (hideClouds != ((I->state & kMdlStateCloudsHidden) != 0)) {
        I->state ^= kMdlStateCloudsHidden;
        // The cloud parts follow the geoset parts.
        const uint32_t geosets = uint32_t(I->mesh->geosets.size());
        // With 3 geosets, cloud 0 is model part 3.
        for (uint32_t c = 0; c < I->clouds.size() && I->model; ++c)
            GrModelSetPartVisible(I->model, geosets + c, hideClouds ? 0 : 1);
    }
}

}  // namespace

// Keeping the level skips only the level choice; part hiding is still brought up to date.
// Instances not yet built are left alone.
void MdlApplyLod(MdlInstance *I, uint32_t updateFlags) {
    if (!(I->flags & kMdlInstBuilt))
        return;
    if (!(updateFlags & kModelUpdateKeepLod))
        ApplyLevel(I);
    HideParts(I, updateFlags);
}

void ModelSetImpostorDistance(HModel model, float distance) {
    MdlInstance *I = MdlInstanceOf(model);
    if (!(I->skeleton->flags & kMdlSkelFlagImpostor) || !(I->flags & kMdlInstBuilt))
        return;
    // Zero selects the skeleton's own distance, which then goes through the same steps, including
    // the infinity test.
    if (distance == 0.0f)
        distance = I->skeleton->impostorDistance;
    // Squared with the sign kept: 5 gives 25 and -5 gives -25.
    I->impostorDistance = distance * std::fabs(distance);
    // Tests the distance before squaring, so only infinity itself withdraws the permission, not a
    // large value whose square overflows. A finite distance grants it only if an impostor exists.
    if (distance >= kMdlPlaceInfinity) {
        I->flags = (I->flags & ~kMdlInstImpostorAllowed) | kMdlInstDirty;
    } else if (I->impostor) {
        I->flags |= kMdlInstImpostorAllowed;
    }
}

// The class goes straight to the models that exist now and is not stored in the instance.
void ModelSetLayer(HModel model, uint32_t renderClass) {
    MdlInstance *I = MdlInstanceOf(model);
    if (I->model)
        GrModelSetRenderClass(I->model, renderClass);
    if (I->secondary)
        GrModelSetRenderClass(I->secondary, renderClass);
}

#if VD_TEST_BUILD
// Returns to a single view record and clears both switch counts, so unbalanced switches do not
// carry over into the next test.
void MdlPlaceResetForTest() {
    g_place = PlaceState{};
}
#endif

// Shadows: a ground overlay under each character avatar. The nearest
// avatars get a silhouette (their model drawn from the sun into a small
// render target the overlay shows); the others a round blob. The number and
// size of the targets follow the shadow level; targets move between avatars
// as the player moves, behind a quarter-second cross-fade, so that a target
// never shows on two avatars at once.
#include <algorithm>
#include <cmath>

#include "Avatar/AvFxInt.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"

namespace {

// Shares a limited pool of render targets among the shadows, whose objects sit in one process-wide
// state behind handles. AvShadowMapEnter fixes the sun's angle and builds the pool;
// AvShadowMapLeave takes it down again. AvShadowAssignAround sorts the shadows by distance and
// starts fading out those whose row changes, AvShadowUpdate advances the fades and draws, and
// AvShadowTick swaps the targets once the fade-out has ended. After a pass that drew silhouettes,
// AvShadowRestoreTarget must put the main target and viewport back.
constexpr uint32_t kShadowMaxRows = 4;
constexpr float kShadowFadeRate = 4.0f;  // 1 / 0.25 s
constexpr float kShadowBlobLimit = 150.0f;
constexpr float kShadowTallLimit = 200.0f;
// Slack added whenever a silhouette's area grows, so small movements of the animation do not
// resize the overlay at every render.
constexpr float kShadowMargin = 10.0f;
constexpr uint32_t kShadowShrinkRenders = 500;
constexpr float kShadowNear = 1000.0f;
constexpr float kShadowFarHigh = 2500.0f;
constexpr float kShadowFarLow = 1500.0f;
constexpr float kShadowMinElevation = 0.69813174f;  // 40 degrees
constexpr float kShadowMaxElevation = 1.4835299f;   // 85 degrees
constexpr uint32_t kShadowBlobFile = 9087;
// One scratch target serves every silhouette in turn; each result is copied into the overlay's own
// texture before the next is drawn.
constexpr uint32_t kShadowScratchSize = 256;
constexpr uint32_t kShadowLayerValue = 10;
constexpr float kShadowFogStart = 0.0009765625f;
constexpr float kShadowDepth = 25000.0f;
// Half of kShadowDepth, which puts the model in the middle of the projection's depth range.
constexpr float kShadowEyeDistance = 12500.0f;
// On the 256-pixel scratch target this is an inset of 2.6 pixels on each side.
constexpr float kShadowViewportEdge = 0.01015625f;

constexpr AvShadowRow kShadowRowsLevel2[] = {{1, 128, 128}};
constexpr AvShadowRow kShadowRowsLevel3[] = {{9, 128, 128}};
constexpr AvShadowRow kShadowRowsLevel4[] = {{32, 256, 256}};
struct ShadowLevelRows {
    const AvShadowRow *rows;
    uint32_t count;
};
// Indexed by level. Levels 0 and 1 have no rows, so every shadow is a blob there.
constexpr ShadowLevelRows kShadowLevels[5] = {
    {nullptr, 0}, {nullptr, 0}, {kShadowRowsLevel2, 1}, {kShadowRowsLevel3, 1}, {kShadowRowsLevel4, 1}};

}  // namespace

// The shadow of one avatar (handles "HShadow").
class AvShadowObject : public CHandleObject {
public:
    ~AvShadowObject() override;

    // The area the overlay covers now: half-width and height of the silhouette, margin included
    // after growth.
    float size = 0.0f, height = 0.0f;
    // Largest measurements since the last resize; they become the new size when the overlay
    // shrinks.
    float largestSize = 0.0f, largestHeight = 0.0f;
    uint32_t renderCount = 0;
    float fade = 1.0f, fadeRate = 0.0f;
    HMapOverlay overlay{};
    Vec3 position = {};
    float key = 0.0f;
    // The size must be worked out anew. It starts at 1 and is set again whenever the shadow
    // changes between targets or to the blob, since the overlay's old extent belongs to the other
    // kind of picture.
    uint32_t dirty = 1;
    // The target held: row picks the free list it returns to, texture is its index in
    // ShadowState::textures. Both are -1 for a blob.
    int32_t row = -1, texture = -1;
    // The row to take at the swap. Here -1 can also mean a change to the blob, so pending tells
    // whether a change is waiting.
    int32_t nextRow = -1;
    // Set when the fade-out towards a swap begins and cleared when the fade reaches 0, which lets
    // AvShadowTick go on.
    uint32_t fadingOut = 0;
    uint32_t player = 0;
    uint32_t listed = 0;   // on the list of all shadows (not a permanent blob)
    uint32_t pending = 0;  // on the pending list
    float strength = 0.0f;  // the last step's visibility factor
};

namespace {

using ShadowKind = THandleKind<HShadow, AvShadowObject, 0>;

struct ShadowState {
    // The default level and the default rows below must agree, because AvShadowSetLevel returns
    // early when the level is unchanged.
    uint32_t level = 3;
    const AvShadowRow *rows = kShadowRowsLevel3;
    uint32_t rowCount = 1;
    // The set built for the rows.
    const AvShadowRow *builtRows = nullptr;
    uint32_t builtCount = 0;
    // Indexes into textures that no shadow holds, one stack for each row.
    CArray<int32_t> freeLists[kShadowMaxRows];
    // Free targets of each row held back for waiting shadows; AvShadowCreate takes only what
    // exceeds them.
    uint32_t quotas[kShadowMaxRows] = {};
    CArray<HGrTexture> textures;
    uint32_t setUp = 0;
    HGrTexture blob{};
    HGrTexture scratch{};
    HGrModel quad{};
    HGrMaterial quadMaterial{};
    // The defaults describe a sun straight overhead, with no sideways stretch, until
    // AvShadowMapEnter sets the real angle.
    float sinE = 1.0f, cosE = 0.0f, stretch = 0.0f;
    CArray<HGrModel> drawList;
    // Both lists hold plain pointers and own nothing; the destructor takes a shadow off them.
    CArray<AvShadowObject *> all;
    CArray<AvShadowObject *> pendingList;
    uint32_t renderedThisPass = 0;
};

bool ShadowHasDevice() {
    return GrDeviceGetCurrentId() != 0xFFFFFFFFu;
}

ShadowState &Shadows() {
    static ShadowState state;
    return state;
}

void ShadowRemoveFrom(CArray<AvShadowObject *> *list, AvShadowObject *s) {
    for (uint32_t i = 0; i < list->count; ++i) {
        if ((*list)[i] == s) {
            // Closes the gap by shifting the tail, so the order of the rest is kept.
            ArrayMoveElements(list, i, i + 1, list->count - i - 1);
            --list->count;
            return;
        }
    }
}

HGrTexture ShadowTextureOf(const AvShadowObject *s) {
    ShadowState &st = Shadows();
    return s->texture >= 0 ? st.textures[static_cast<uint32_t>(s->texture)] : st.blob;
}

void ShadowGiveBack(AvShadowObject *s) {
    ShadowState &st = Shadows();
    if (s->texture < 0)
        return;
    // The row index must belong to the set that is built now, or the texture would land on the
    // wrong free list.
    ASSERTMSG(s->row >= 0 && static_cast<uint32_t>(s->row) < st.builtCount, "AvShadow: row beyond the table");
    ArrayPush(&st.freeLists[static_cast<uint32_t>(s->row)], s->texture);
    s->texture = -1;
    s->row = -1;
}

// Takes the last free texture of the row (-1: none, a blob).
void ShadowTake(AvShadowObject *s, int32_t row) {
    ShadowState &st = Shadows();
    s->row = row;
    s->texture = -1;
    if (row < 0)
        return;
    ASSERTMSG(static_cast<uint32_t>(row) < st.builtCount, "AvShadow: row beyond the table");
    CArray<int32_t> &free = st.freeLists[static_cast<uint32_t>(row)];
    ASSERTMSG(free.count > 0, "AvShadow: no free texture in the row");
    s->texture = ArrayPop(&free);
    ASSERTMSG(static_cast<uint32_t>(s->texture) < st.textures.count, "AvShadow: texture beyond the array");
}

void ShadowShowTexture(AvShadowObject *s) {
    if (s->overlay)
        MapOverlaySetTexture(s->overlay, 0, ShadowTextureOf(s));
}

void ShadowSetRelease() {
    ShadowState &st = Shadows();
    // Every shadow falls back to the blob before the targets are closed, so its overlay no longer
    // shows one of them.
    for (AvShadowObject *s : st.all) {
        if (s->texture >= 0) {
            s->texture = s->row = -1;
            s->dirty = 1;
            ShadowShowTexture(s);
        }
        s->nextRow = -1;
        s->pending = 0;
        s->fadingOut = 0;
    }
    st.pendingList.count = 0;
    for (HGrTexture &t : st.textures)
        HandleCloseClear(&t);
    ArrayDestroy(&st.textures);
    for (CArray<int32_t> &free : st.freeLists)
        ArrayDestroy(&free);
    st.builtRows = nullptr;
    st.builtCount = 0;
}

void ShadowSetBuild() {
    ShadowState &st = Shadows();
    // Without the device's capability the set has no rows: blobs only.
    const uint32_t capable = g_avFx.shadowCapable();
    st.builtRows = capable ? st.rows : nullptr;
    st.builtCount = capable ? st.rowCount : 0;
    ASSERTMSG(st.builtCount <= kShadowMaxRows, "AvShadow: more rows than the set holds");
    // The indexes are pushed before this row's textures are created, because textures.count is
    // still the row's base then. With 9 textures already there, the next row starts at index 9.
    for (uint32_t r = 0; r < st.builtCount; ++r) {
        const AvShadowRow &row = st.builtRows[r];
        // Taken from the end: the first index is handed out first.
        for (uint32_t i = row.count; i-- > 0;)
            ArrayPush(&st.freeLists[r], static_cast<int32_t>(st.textures.count + i));
        // Holds back the whole row, so new shadows take no target until AvShadowAssignAround has
        // worked out the real quotas.
        st.quotas[r] = row.count;
        for (uint32_t i = 0; i < row.count; ++i)
            ArrayPush(&st.textures, GrTextureCreateTarget(ImgSize{row.width, row.height}, 0));
    }
    if (st.textures.count && ShadowHasDevice())
        GrDevicePreloadTextures(nullptr, st.textures.count, st.textures.data);
}

// Sorts the shadows nearest first (the player's first of all).
void ShadowSort(const Vec3 &position) {
    ShadowState &st = Shadows();
    ASSERTMSG(st.all.count > 0, "AvShadow: sorting no shadows");
    // A waiting shadow's nextRow comes from the previous order; sorting again in between would mix
    // two assignments.
    ASSERTMSG(st.pendingList.count == 0, "AvShadow: sorting with changes pending");
    for (AvShadowObject *s : st.all) {
        const Vec3 d = Vec3Sub(s->position, position);
        // The small addend keeps every other key above the player's 0, even for an avatar standing
        // on the very same spot.
        s->key = s->player ? 0.0f : Vec3LengthSq(d) + 0.0001f;
    }
    std::sort(st.all.begin(), st.all.end(),
              [](const AvShadowObject *a, const AvShadowObject *b) { return a->key < b->key; });
}

// The row each shadow of the sorted list should have: the rows in order,
// each taking its count of shadows, then -1 for the rest.
template <typename Visit>
void ShadowFill(Visit &&visit) {
    ShadowState &st = Shadows();
    uint32_t i = 0;
    // With one row of nine and twelve shadows, the first nine get row 0 and the last three get -1.
    // With no rows built, all get -1.
    for (uint32_t r = 0; r < st.builtCount; ++r) {
        for (uint32_t k = 0; k < st.builtRows[r].count && i < st.all.count; ++k, ++i)
            visit(st.all[i], static_cast<int32_t>(r));
    }
    for (; i < st.all.count; ++i)
        visit(st.all[i], -1);
}

// Without fading: every change gives its texture back, then takes its new
// one (two passes, so that a nearer shadow may take what a farther one held).
void ShadowAssignNow(const Vec3 &position) {
    ShadowState &st = Shadows();
    // Changes still waiting are dropped, since the new order replaces them and ShadowSort demands
    // an empty pending list.
    for (AvShadowObject *s : st.pendingList) {
        s->pending = 0;
        s->fadingOut = 0;
        s->nextRow = -1;
    }
    st.pendingList.count = 0;
    if (st.all.count == 0)
        return;
    ShadowSort(position);
    CArray<AvShadowObject *> changed;
    ShadowFill([&](AvShadowObject *s, int32_t r) {
        // A shadow already in the right row keeps its target and the size fitted to it.
        if (s->row != r) {
            s->nextRow = r;
            ArrayPush(&changed, s);
        }
    });
    for (AvShadowObject *s : changed) {
        ShadowGiveBack(s);
        s->dirty = 1;
    }
    // No row can run dry here: ShadowFill gives a row no more shadows than it has targets, and all
    // changing shadows have returned theirs.
    for (AvShadowObject *s : changed) {
        ShadowTake(s, s->nextRow);
        s->nextRow = -1;
        ShadowShowTexture(s);
    }
}

void ShadowSizeBlob(AvShadowObject *s, HModel model) {
    float radius = 0.0f, top = 0.0f, bottom = 0.0f;
    ModelGetExtents(model, 1, &radius, &top, &bottom);
    // A model of radius 40 at scale 1.5 gets a blob of radius 45.
    const float half = std::fmin(radius * ModelGetScale(model) * 0.75f, kShadowBlobLimit);
    if (!s->overlay) {
        if (!MapIsLoaded())
            return;  // overlays lie on a map
        ShadowState &st = Shadows();
        const uint32_t layer = kShadowLayerValue;
        s->overlay = MapOverlayCreateCircle(1, &st.blob, half, &layer);
    } else {
        MapOverlaySetRadius(s->overlay, half);
    }
}

void ShadowFit(AvShadowObject *s) {
    ShadowState &st = Shadows();
    float extent = 0.0f, zRange[2] = {0.0f, 0.0f};
    const float centre[2] = {s->position.x, s->position.y};
    GrModelsGetExtent(st.drawList.count, st.drawList.data, centre, &extent, zRange);
    const float newSize = std::fmin(extent, kShadowBlobLimit);
    // Smaller z is higher, so the height runs from the avatar's position up to the lowest z value
    // of the models.
    const float newHeight = std::fmin(s->position.z - zRange[0], kShadowTallLimit);
    // Zeroing the old size makes any positive measurement count as growth, which resizes the
    // overlay at once.
    if (s->dirty) {
        s->size = s->height = 0.0f;
        s->dirty = 0;
    }
    bool grew = false;
    // Growth applies immediately, or parts of the model would fall outside the picture: size 50
    // with a new extent of 52 becomes 62.
    if (newSize > s->size) {
        s->size = newSize + kShadowMargin;
        grew = true;
    }
    if (newHeight > s->height) {
        s->height = newHeight + kShadowMargin;
        grew = true;
    }
    // Shrinking waits for 500 renders in a row without growth, then takes the largest values seen
    // in them. Any growth restarts the count.
    if (!grew) {
        s->largestSize = std::fmax(s->largestSize, newSize);
        s->largestHeight = std::fmax(s->largestHeight, newHeight);
        if (++s->renderCount < kShadowShrinkRenders)
            return;
        s->size = s->largestSize;
        s->height = s->largestHeight;
    }
    s->largestSize = s->largestHeight = 0.0f;
    s->renderCount = 0;
    // The sun shines along +x, so the shadow stretches that way by height times the cotangent of
    // the elevation. At 45 degrees, size 50 and height 100 give x from -50 to 150 and y from -50
    // to 50.
    const MapRect rect{-s->size, -s->size, st.stretch * s->height + s->size, s->size};
    if (s->overlay) {
        MapOverlaySetRect(s->overlay, rect);
    } else if (rect.maxX > rect.minX && rect.maxY > rect.minY && MapIsLoaded()) {
        const HGrTexture texture = ShadowTextureOf(s);
        const uint32_t layer = kShadowLayerValue;
        s->overlay = MapOverlayCreateRect(rect, 1, &texture, &layer);
    }
}

// Draws the model from the sun into the scratch target, then copies the picture into the overlay's
// texture. The model's animation is advanced here too, because its current draw list is needed for
// both the fit and the drawing.
void ShadowRender(AvShadowObject *s, HModel model, uint32_t plane, float advance) {
    ShadowState &st = Shadows();
    const Vec2 north{0.0f, 1.0f};
    if (s->overlay)
        MapOverlaySetPosition(s->overlay, MapOverlayPosition{s->position.x, s->position.y, plane, 0}, north);
    GrDeviceFogPush(nullptr);
    const uint32_t white = 0xFFFFFFFFu;
    GrDeviceSetFog(nullptr, &white, kShadowFogStart, 1.0f + kShadowFogStart);
    // The list is shared by all shadows and must be emptied first, or the previous avatar's models
    // would be measured and drawn too.
    st.drawList.count = 0;
    ModelUpdate(model, &st.drawList, advance, kModelUpdateKeepLod | kModelUpdateHideClouds);
    const bool hadOverlay = s->overlay != nullptr;
    ShadowFit(s);
    // ShadowFit may just have created the overlay, after the first placement above was skipped.
    if (s->overlay && !hadOverlay)
        MapOverlaySetPosition(s->overlay, MapOverlayPosition{s->position.x, s->position.y, plane, 0}, north);
    if (s->overlay) {
        const float h = s->height, half = s->size;
        // Half the ground rectangle's length as seen along the sun's rays, so the picture fills
        // the rectangle exactly. At 45 degrees, size 50 and height 100 this is 70.7, and twice
        // that equals the ground length 200 times the sine.
        const float w = st.cosE * h / 2.0f + st.sinE * half;
        GrTransLoadIdentity(0);
        GrTransOrtho(0, RectF{-w, -half, w, half}, kShadowDepth);
        GrTransLoadIdentity(1);
        // Aims at half the shadow's height above the ground; the ray through that point meets the
        // ground at the rectangle's centre.
        const Vec3 target{s->position.x, s->position.y, s->position.z - h / 2.0f};
        const Vec3 eye{target.x - kShadowEyeDistance * st.cosE, target.y, target.z - kShadowEyeDistance * st.sinE};
        GrTransLookAt(1, eye, target, Vec3{0.0f, 1.0f, 0.0f});
        const uint32_t black = 0xFF000000u;
        const float viewport[4] = {kShadowViewportEdge, kShadowViewportEdge, 1.0f - kShadowViewportEdge,
                                   1.0f - kShadowViewportEdge};
        // The silhouette draws under the sun's camera, whatever group the
        // models had in the main view.
        GrModelGroup(st.drawList.count, st.drawList.data);
        // The device changes targets only outside a scene, and the avatars
        // are collected inside the view's draw, whose scene is open: what
        // the view queued so far goes out first, or the switch is refused
        // and the overlay copies an empty scratch target.
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, st.scratch, 0);
        GrDeviceClear(nullptr, 1, &black);
        GrDeviceSetViewport(nullptr, viewport);
        GrDeviceRenderModels(nullptr, st.drawList.count, st.drawList.data, 0);
        // The queued models must be drawn before the target changes, or they would end up in the
        // overlay's texture.
        GrDeviceFlush(nullptr);
        HGrTexture target2 = MapOverlayGetTexture(s->overlay, 0);
        GrDeviceSetRenderTarget(nullptr, target2, 0);
        if (st.quad)
            GrDeviceRenderModels(nullptr, 1, &st.quad, 0);
        GrDeviceFlush(nullptr);
        // The handle from MapOverlayGetTexture is this function's to close.
        HandleCloseClear(&target2);
        // Tells AvShadowRestoreTarget that the device no longer points at the main target.
        st.renderedThisPass = 1;
    }
    GrDeviceFogPop(nullptr);
}

}  // namespace

AvShadowObject::~AvShadowObject() {
    ShadowState &st = Shadows();
    // The lists hold raw pointers, so the object must leave them before its memory goes. A target
    // still held returns to its free list for another shadow.
    if (listed)
        ShadowRemoveFrom(&st.all, this);
    if (pending)
        ShadowRemoveFrom(&st.pendingList, this);
    if (texture >= 0 && static_cast<uint32_t>(row) < st.builtCount)
        ShadowGiveBack(this);
    HandleCloseClear(&overlay);
}

// ---------------------------------------------------------------------------
// The set and the level
// ---------------------------------------------------------------------------
void AvShadowReleaseTextures() {
    ShadowState &st = Shadows();
    HandleCloseClear(&st.quad);
    HandleCloseClear(&st.quadMaterial);
    HandleCloseClear(&st.scratch);
}

void AvShadowCreateTargets() {
    ShadowState &st = Shadows();
    // An existing scratch target means the quad and material exist as well, so repeated calls
    // create nothing twice.
    if (!ShadowHasDevice() || st.scratch)
        return;
    st.scratch = GrTextureCreateTarget(ImgSize{kShadowScratchSize, kShadowScratchSize}, 0);
    GrDevicePreloadTextures(nullptr, 1, &st.scratch);
    const uint32_t op = 0;
    st.quadMaterial = GrMaterialCreate(1, &st.scratch, &op, nullptr, nullptr, nullptr, 256, 0);
    // An identity projection divides by depth (clip w = view z, the near
    // plane at z = 1/1024): the quad of half-size 1/1024 lying on the near
    // plane covers the target exactly; at z = 0 it would lie in the eye's
    // own plane and draw nothing.
    const float half = 1.0f / 1024.0f;
    st.quad = GrBuildQuadModel(RectF{-half, -half, half, half}, 1, GrBuildQuadArgs{half, st.quadMaterial});
    // Every stack at identity, the model's own too: whatever placement the
    // caller left on it would carry the quad off the target.
    for (uint32_t stack = 0; stack < 3; ++stack) {
        GrTransPush(stack);
        GrTransLoadIdentity(stack);
    }
    GrModelSetTransform(st.quad, 0);
    GrModelUngroup(st.quad);  // the quad fills the target under identity transforms
    for (uint32_t stack = 3; stack-- > 0;)
        GrTransPop(stack, 1);
}

void AvShadowSetTarget(uint32_t rowCount, const AvShadowRow *rows) {
    ShadowState &st = Shadows();
    if (!g_avFx.shadowCapable())
        return;
    // Rows are compared by address, not by content, and the pointer is kept: the array must
    // outlive its use here.
    if (rows == st.rows && rowCount == st.rowCount)
        return;
    st.rows = rows;
    st.rowCount = rowCount;
    // Before the map is entered the choice is only stored; AvShadowMapEnter builds from it.
    // Afterwards the set is rebuilt at once, and the shadows stay blobs until the next assignment.
    if (!st.setUp)
        return;
    ShadowSetRelease();
    ShadowSetBuild();
}

uint32_t AvShadowGetLevel() {
    return Shadows().level;
}

void AvShadowSetLevel(uint32_t level) {
    ASSERTMSG(level <= 4, "AvShadow: level above 4");
    ShadowState &st = Shadows();
    if (level == st.level)
        return;
    st.level = level;
    if (level <= 1)
        AvShadowReleaseTextures();
    else if (st.setUp)
        AvShadowCreateTargets();
    AvShadowSetTarget(kShadowLevels[level].count, kShadowLevels[level].rows);
}

void AvShadowMapEnter() {
    ShadowState &st = Shadows();
    float elevation = kShadowMaxElevation;
    // A NaN would pass through std::clamp unchanged and spoil the sine and cosine, so a value that
    // is not finite falls back to the maximum.
    if (!g_avFx.sunElevation(&elevation) || !std::isfinite(elevation))
        elevation = kShadowMaxElevation;
    elevation = std::clamp(elevation, kShadowMinElevation, kShadowMaxElevation);
    st.sinE = std::sin(elevation);
    st.cosE = std::cos(elevation);
    // Cotangent of the elevation: about 1.19 at 40 degrees and 0.09 at 85. The lower limit also
    // keeps the divisor well away from zero.
    st.stretch = st.cosE / st.sinE;
    if (ShadowHasDevice())
        st.blob = GrTextureCreateFromFile(FileIdName(kShadowBlobFile).name, 0x20);
    AvShadowCreateTargets();
    ShadowSetBuild();
    st.setUp = 1;
}

void AvShadowMapLeave() {
    ShadowState &st = Shadows();
    // Must come before the blob is closed, because the overlays losing their targets are switched
    // to the blob texture here.
    ShadowSetRelease();
    HandleCloseClear(&st.blob);
    AvShadowReleaseTextures();
    ArrayDestroy(&st.drawList);
    ArrayDestroy(&st.pendingList);
    st.setUp = 0;
}

void AvShadowRestoreTarget() {
    ShadowState &st = Shadows();
    // Without a silhouette drawn, the target and viewport were never changed and are left alone.
    if (!st.renderedThisPass)
        return;
    st.renderedThisPass = 0;
    GrDeviceSetRenderTarget(nullptr, HGrTexture{}, 1);
    // The device keeps a viewport across a change of target: the scratch
    // target's inset one would shrink the whole main view by its border.
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    GrDeviceSetViewport(nullptr, whole);
}

// ---------------------------------------------------------------------------
// Shadows
// ---------------------------------------------------------------------------
HShadow AvShadowCreate(HModel model, const Vec3 &position, uint32_t player) {
    ShadowState &st = Shadows();
    auto *s = new AvShadowObject;
    s->position = position;
    s->player = player;
    float radius = 0.0f, top = 0.0f, bottom = 0.0f;
    ModelGetExtents(model, 0, &radius, &top, &bottom);
    const float scale = ModelGetScale(model);
    // Models this large are never listed, so they take no part in the sorting and never hold a
    // target.
    const bool permanentBlob = radius * scale >= kShadowBlobLimit || (top - bottom) * scale >= kShadowTallLimit;
    if (!permanentBlob) {
        for (uint32_t r = 0; r < st.builtCount; ++r) {
            // With 4 targets free and a quota of 4 the new shadow stays a blob; with 5 free it
            // takes one, and the waiting shadows still find theirs.
            if (st.freeLists[r].count > st.quotas[r]) {
                ShadowTake(s, static_cast<int32_t>(r));
                break;
            }
        }
        ArrayPush(&st.all, s);
        s->listed = 1;
    }
    const HShadow handle = ShadowKind::Create(s, "HShadow");
    // The player's shadow gets its target at once, without the cross-fade.
    if (player && st.setUp)
        ShadowAssignNow(position);
    return handle;
}

void AvShadowAssignAround(const Vec3 &position) {
    ShadowState &st = Shadows();
    // While a swap is waiting the call does nothing, so the assignment under way finishes before
    // the next one starts.
    if (st.all.count == 0 || st.pendingList.count != 0)
        return;
    ShadowSort(position);
    for (uint32_t r = 0; r < st.builtCount; ++r)
        st.quotas[r] = 0;
    ShadowFill([&](AvShadowObject *s, int32_t r) {
        if (s->row == r)
            return;
        ASSERTMSG(!s->pending, "AvShadow: the shadow already waits");
        s->fadingOut = 1;
        s->fadeRate = -kShadowFadeRate;
        s->nextRow = r;
        // Reserves one target for this shadow until the swap; a change to the blob needs none.
        if (r >= 0)
            ++st.quotas[static_cast<uint32_t>(r)];
        s->pending = 1;
        ArrayPush(&st.pendingList, s);
    });
}

void AvShadowTick(float) {
    ShadowState &st = Shadows();
    // The first waiting shadow decides for the whole batch, as all of them were given the same
    // fade rate together.
    if (st.pendingList.count == 0 || st.pendingList[0]->fadingOut)
        return;
    // All targets go back before any is taken, so shadows can exchange theirs even when a row has
    // none free.
    for (AvShadowObject *s : st.pendingList) {
        ShadowGiveBack(s);
        s->dirty = 1;
    }
    for (AvShadowObject *s : st.pendingList) {
        ShadowTake(s, s->nextRow);
        s->nextRow = -1;
        // Starts invisible and fades in, so the new picture does not pop up.
        s->fade = 0.0f;
        s->fadeRate = kShadowFadeRate;
        s->fadingOut = 0;
        s->pending = 0;
        ShadowShowTexture(s);
    }
    st.pendingList.count = 0;
}

void AvShadowStartFadeOut(HShadow shadow, float seconds) {
    AvShadowObject *s = ShadowKind::Get(shadow);
    if (!s)
        return;
    s->fade = 1.0f;
    // Half a second gives a rate of -2 per second. Zero or negative time hides the shadow directly
    // and avoids the division.
    s->fadeRate = seconds > 0.0f ? -1.0f / seconds : 0.0f;
    if (seconds <= 0.0f)
        s->fade = 0.0f;
}

// Returns 1 when a silhouette was drawn, in which case ShadowRender has already advanced the model
// by elapsed * animScale. On 0 the model was not advanced here.
uint32_t AvShadowUpdate(HShadow shadow, HModel model, const Vec3 &position, uint32_t plane, float elapsed,
                        float animScale, float distance) {
    AvShadowObject *s = ShadowKind::Get(shadow);
    if (!s)
        return 0;
    s->position = position;
    float v = 1.0f;
    if (distance > kShadowNear) {
        const float far = g_avFx.shadowQuality() == 4 ? kShadowFarHigh : kShadowFarLow;
        // Falls linearly from 1 at distance 1000 to 0 at the far limit: with a limit of 1500,
        // distance 1250 gives 0.5.
        v = std::fmax((far - distance) / (far - kShadowNear), 0.0f);
    }
    if (s->fadeRate != 0.0f) {
        s->fade = std::clamp(s->fade + s->fadeRate * elapsed, 0.0f, 1.0f);
        if (s->fade == 0.0f || s->fade == 1.0f) {
            // Reaching 0 ends the fade-out and releases the swap in AvShadowTick.
            if (s->fade == 0.0f)
                s->fadingOut = 0;
            s->fadeRate = 0.0f;
        }
    }
    // The weaker of distance and fade counts; they are not multiplied.
    v = std::fmin(v, s->fade);
    s->strength = v;
    AvLightRecord light{};
    g_avFx.lightRecord(&light);
    // Bytes blue, green, red.
    const float lum = (0.212671f * light.lightColor[2] + 0.71516f * light.lightColor[1] +
                       0.072169f * light.lightColor[0]) /
                      255.0f * (light.intensity / 255.0f);
    // Brighter light lowers this value and so raises the overlay's colour. The cap of 0.75 leaves
    // at least a quarter of each channel before v is applied: with shadowColor 255 and v = 1, c is
    // 63.75.
    const float darkening = std::fmin(1.0f - lum + light.shadowBias, 0.75f);
    uint8_t rgba[4] = {0, 0, 0, 255};
    for (uint32_t i = 0; i < 3; ++i) {
        // shadowColor is stored blue first and rgba red first, hence the reversed index.
        const float c = v * (255.0f - darkening * light.shadowColor[2 - i]);
        rgba[i] = static_cast<uint8_t>(std::clamp(c, 0.0f, 255.0f));
    }
    if (s->overlay)
        MapOverlaySetColor(s->overlay, rgba);
    // Checked only after the colour is set, so an overlay that has just faded out still receives
    // its final black.
    if (v == 0.0f)
        return 0;
    if (s->texture < 0) {
        if (s->dirty) {
            ShadowSizeBlob(s, model);
            s->dirty = 0;
        }
        if (s->overlay) {
            // Repeated because ShadowSizeBlob may have created the overlay after the colour was
            // set above.
            MapOverlaySetColor(s->overlay, rgba);
            MapOverlaySetPosition(s->overlay, MapOverlayPosition{position.x, position.y, plane, 0}, Vec2{0.0f, 1.0f});
        }
        return 0;
    }
    ShadowRender(s, model, plane, elapsed * animScale);
    return 1;
}

// ---------------------------------------------------------------------------
// Queries for tests and the draw checks
// ---------------------------------------------------------------------------
void AvShadowGetState(HShadow shadow, AvShadowView *out) {
    const AvShadowObject *s = ShadowKind::Get(shadow);
    *out = AvShadowView{s->row,       s->texture, s->nextRow, s->fade, s->strength, s->fadingOut,
                        s->overlay,   s->listed,  s->size,    s->height};
}

uint32_t AvShadowPendingCount() {
    return Shadows().pendingList.count;
}

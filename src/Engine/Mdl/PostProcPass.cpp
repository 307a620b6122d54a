// Post-processing render targets and full-screen passes.
//
// The targets follow the device: remade when its size changes, checked
// again when its reset counter moves (their contents were lost), and given
// up (until the next prepare) when one cannot be made or used. Each pass
// keeps one model whose material is rebuilt only when its program, its
// geoset (quad or grid) or its textures change.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Mdl/PostProcInt.h"

namespace {

constexpr uint32_t kSlots = 5;
constexpr uint32_t kPassSlots = 13;
constexpr uint32_t kGridSide = 40;
constexpr uint32_t kGridIndices = (kGridSide - 1) * (kGridSide - 1) * 6;  // 9126
constexpr uint32_t kMaterialFlags = 992;
constexpr float kPi = 3.14159265f;

// Indexes both kConstNames and Targets::constIds, so a new entry needs its name at the same
// position in the array below.
enum ConstName : uint32_t {
    kBloomAmount,
    kBlurParams,
    kDistortAft,
    kMotionBlur,
    kLevels,
    kSaturation,
    kScreenDimsInv,
    kTintColor,
    kTintColorComp,
    kTransferAmount,
    kConstCount,
};
const char *const kConstNames[kConstCount] = {"BloomAmount",
                                              "BlurParams",
                                              "DistortAFT",
                                              "MotionBlur",
                                              "Levels",
                                              "PostProcSaturation",
                                              "ScreenDimsInv",
                                              "PostProcTintColor",
                                              "PostProcTintColorComp",
                                              "TransferAmount"};

// The textures are kept to compare against the next request and are not closed through this
// struct; the model is.
struct PassSlot {
    uint32_t program = 0xFFFFFFFFu;  // the pass whose material the model holds
    HGrModel model = nullptr;
    uint32_t grid = 0;
    HGrTexture first = nullptr, second = nullptr;
};

struct Targets {
    // Once set, PostProcEnsureTargets returns false at once, so a failing device is not retried
    // every frame. PostProcPassPrepare clears it.
    uint32_t failed = 0;
    uint32_t width = 0, height = 0;
    // One bit per wanted slot, gathered over calls to PostProcPassPrepare and cleared on release.
    uint32_t request = 0;
    HGrTexture slots[kSlots] = {};
    uint32_t resetCount = 0;
    HGrTexture current = nullptr;  // the target set, null for the device's own
    bool targetSet = false;
    HGrGeoset quad = nullptr, grid = nullptr;
    PassSlot passes[kPassSlots];
    uint32_t constIds[kConstCount] = {};
#if VD_TEST_BUILD
    CArray<uint32_t> drawn;
    uint32_t materialBuilds = 0;
#endif
};

Targets &T() {
    static Targets t;
    return t;
}

// The slot of each pass's model.
constexpr uint32_t kPassSlot[kPostProcPassCount] = {0, 0, 0, 0, 1, 2, 3, 6, 8, 10};

// Slots 1 and 2 are a quarter of each side, rounded down: 1366 x 768 gives 341 x 192.
ImgSize SlotSize(const Targets &t, uint32_t slot) {
    if (slot == 1 || slot == 2)
        return {t.width >> 2, t.height >> 2};
    return {t.width, t.height};
}

// Slot n is bit n, so the request 14 (2 + 4 + 8) names slots 1, 2 and 3. Slot 0 has no texture and
// is never requested.
bool SlotRequested(uint32_t request, uint32_t slot) {
    static constexpr uint32_t kBit[kSlots] = {0, 2, 4, 8, 16};
    return slot && (request & kBit[slot]);
}

void ReleaseTargets(Targets &t) {
    for (HGrTexture &tex : t.slots) {
        if (tex)
            HandleClose(HandleOf(tex));
        tex = nullptr;
    }
}

// Flushes before switching so that pending draws land in the old target. If the texture is already
// set the call returns early and the earlier withDepth stays in force. The device's own target is
// recorded as not set, so asking for it goes to the device each time.
void SetTarget(Targets &t, HGrTexture texture, uint32_t withDepth) {
    if (t.targetSet && t.current == texture)
        return;
    GrDeviceFlush(nullptr);
    GrDeviceSetRenderTarget(nullptr, texture, texture ? withDepth : 1);
    t.current = texture;
    t.targetSet = texture != nullptr;
}

// Tries each existing target by setting it and flushing; a failed flush means it cannot be used.
// The flush before the switch keeps an earlier failure from being met first inside SetTarget,
// whose flush result is not looked at. The device's own target is restored on success and failure
// alike.
bool CheckTargets(Targets &t) {
    static constexpr uint32_t kOrder[4] = {3, 4, 1, 2};
    bool ok = true;
    for (uint32_t slot : kOrder) {
        if (!t.slots[slot])
            continue;
        if (!GrDeviceFlush(nullptr)) {
            ok = false;
            break;
        }
        SetTarget(t, t.slots[slot], 0);
        if (!GrDeviceFlush(nullptr)) {
            ok = false;
            break;
        }
    }
    PostProcRestoreTarget();
    return ok;
}

// Two triangles over the unit square, sharing the edge between vertices 1 and 2. The arrays are
// static, so the geoset is created without the adopt flags that GridGeoset uses.
HGrGeoset QuadGeoset() {
    static const float kVertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, 1, kVertices, 6, kIndices, 0);
}

HGrGeoset GridGeoset() {
    const uint32_t count = kGridSide * kGridSide;
    auto *vertices = static_cast<float *>(MemAlloc(count * 3 * sizeof(float), 0, __FILE__, __LINE__));
    auto *indices = static_cast<uint16_t *>(MemAlloc(kGridIndices * sizeof(uint16_t), 0, __FILE__, __LINE__));
    for (uint32_t j = 0; j < kGridSide; ++j)
        for (uint32_t i = 0; i < kGridSide; ++i) {
            float *v = vertices + (j * kGridSide + i) * 3;
            // The factor is 1/39, so the 40 points of a row run from 0 to 1 inclusive. It must
            // change together with kGridSide.
            v[0] = static_cast<float>(i) * 0.025641026f;
            v[1] = static_cast<float>(j) * 0.025641026f;
            v[2] = 0.0f;
        }
    uint32_t at = 0;
    for (uint32_t j = 0; j + 1 < kGridSide; ++j)
        for (uint32_t i = 0; i + 1 < kGridSide; ++i) {
            // Each cell makes two triangles, wound like the quad's. Cell i = 0, j = 1 has d = 40
            // and gives 40, 41, 80 and 80, 41, 81. The literals 40 and 41 are kGridSide and
            // kGridSide + 1. The largest index, 1599, fits 16 bits.
            const auto d = static_cast<uint16_t>(j * kGridSide + i);
            const uint16_t tri[6] = {
                d, uint16_t(d + 1), uint16_t(d + 40), uint16_t(d + 40), uint16_t(d + 1), uint16_t(d + 41)};
            for (uint16_t x : tri)
                indices[at++] = x;
        }
    // The geoset takes over both buffers, so they are not freed here.
    return GrGeosetCreate(count, 1, vertices, kGridIndices, indices,
                          GR_GEOSET_ADOPT_INDICES | GR_GEOSET_ADOPT_VERTICES);
}

HGrModel PassModel(Targets &t, uint32_t pass, HGrTexture first, HGrTexture second) {
    // The four composite passes share one model, so changing from one to another rebuilds its
    // material. The two blur directions have a model each, so alternating between them within a
    // frame rebuilds nothing.
    PassSlot &p = t.passes[kPassSlot[pass]];
    const uint32_t grid = pass == kPostProcDistortion ? 1u : 0u;
    const uint32_t textureCount = second ? 2u : 1u;
    // The second texture is compared just when one is given, as a pass without one builds its
    // material with a single texture.
    if (p.model && p.program == pass && p.grid == grid && p.first == first && (!second || p.second == second))
        return p.model;
    const PostProcMaterialFile file = PostProcPassMaterial(pass);
    const HGrTexture textures[2] = {first, second};
    HGrMaterial material =
        GrMaterialCreateFromMemory(file.size, file.bytes, textureCount, textures, 0, nullptr, kMaterialFlags);
#if VD_TEST_BUILD
    ++t.materialBuilds;
#endif
    // The grid is built the first time the distortion pass is drawn; the other passes use the
    // quad.
    if (grid && !t.grid)
        t.grid = GridGeoset();
    if (!t.quad)
        t.quad = QuadGeoset();
    HGrGeoset geoset = grid ? t.grid : t.quad;
    // An existing model keeps its view and transform, so a new material and, if the shape changed,
    // a new geoset are enough.
    if (p.model) {
        GrModelSetMaterialAll(p.model, material);
        if (p.grid != grid)
            GrModelSetGeoset(p.model, 0, HandleOf(geoset));
    } else {
        const HHandle geometry = HandleOf(geoset);
        p.model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
        // View, model and projection are all identity for these models. The push and pop keep the
        // caller's stacks intact.
        for (uint32_t stack = 0; stack < 3; ++stack) {
            GrTransPush(stack);
            GrTransLoadIdentity(stack);
        }
        GrModelSetView(p.model);
        GrModelSetTransform(p.model, 0);
        for (uint32_t stack = 0; stack < 3; ++stack)
            GrTransPop(stack, 1);
    }
    HandleClose(HandleOf(material));  // the model holds it
    p.program = pass;
    p.grid = grid;
    p.first = first;
    p.second = second;
    return p.model;
}

// The ids are looked up in PostProcPassPrepare, which therefore has to run before any pass is
// drawn.
void SetConstant(const Targets &t, uint32_t name, float a, float b, float c, float d) {
    const float value[4] = {a, b, c, d};
    GrDeviceSetShaderConstant(nullptr, t.constIds[name], value);
}

// Passes the size of one source texel: a 1280 x 720 source gives 0.00078125 and about 0.00139.
void SetScreenDims(const Targets &t, uint32_t source) {
    const ImgSize size = SlotSize(t, source);
    SetConstant(t, kScreenDimsInv, 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height), 0.0f,
                0.0f);
}

// For second, slot 0 means no texture; for destination it means the device's own target. It cannot
// be a source, since its texture is always null. The pass's constants must be set before this
// call, and the closing flush submits the draw before the next pass changes them or reads the
// result.
void Draw(Targets &t, uint32_t pass, uint32_t source, uint32_t second, uint32_t destination) {
    HGrTexture first = t.slots[source];
    HGrTexture other = second ? t.slots[second] : nullptr;
    ASSERTMSG(first && (!second || other), "a post-processing pass without its texture");
    if (!first || (second && !other))
        return;
    HGrModel model = PassModel(t, pass, first, other);
    SetTarget(t, destination ? t.slots[destination] : nullptr, 0);
    GrDeviceRenderModels(nullptr, 1, &model, 1);
    GrDeviceFlush(nullptr);
#if VD_TEST_BUILD
    ArrayPush(&t.drawn, pass);
#endif
}

}  // namespace

void PostProcPassPrepare(uint32_t requestBits) {
    Targets &t = T();
    t.failed = 0;
    t.request |= requestBits;
    // The result is not needed here: PostProcRender asks again before it uses a pass, and the ids
    // and the quad are set up either way.
    PostProcEnsureTargets();
    for (uint32_t i = 0; i < kConstCount; ++i)
        t.constIds[i] = GrMatConstGetId(kConstNames[i]);
    if (!t.quad)
        t.quad = QuadGeoset();
}

bool PostProcEnsureTargets() {
    Targets &t = T();
    if (t.failed)
        return false;
    const uint32_t counter = GrDeviceGetResetCount(nullptr);
    const uint32_t width = GrDeviceGetParam(nullptr, kGrParamWidth);
    const uint32_t height = GrDeviceGetParam(nullptr, kGrParamHeight);
    // A device without a size has no targets, whatever was remembered.
    if (!width || !height) {
        // Forgetting the size makes the comparison below fail once the device has one again, so
        // the targets are then resized.
        t.width = t.height = 0;
        t.resetCount = counter;
        return false;
    }
    if (width == t.width && height == t.height) {
        if (counter == t.resetCount)
            return true;
        // After a device reset at the same size the textures may still work, in which case they
        // are kept. If the check fails, control falls through to remake them, and a second failed
        // check gives up.
        if (CheckTargets(t)) {
            t.resetCount = counter;
            return true;
        }
    }
    t.resetCount = counter;
    t.width = width;
    t.height = height;
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        if (!SlotRequested(t.request, slot))
            continue;
        const ImgSize size = SlotSize(t, slot);
        // Resizing leaves the handle in the slot unchanged, so the cached pass models still match
        // their textures and need no new material.
        if (t.slots[slot])
            GrTextureResizeTarget(t.slots[slot], size, kImgFmtXrgb8888);
        else
            t.slots[slot] = GrTextureCreateTarget(size, 0);
    }
    if (CheckTargets(t)) {
        GrDeviceFlush(nullptr);  // ends the scene the check opened
        t.resetCount = counter;
        return true;
    }
    // CheckTargets has already put the device's own target back, so no texture closed here is
    // still set.
    t.failed = 1;
    ReleaseTargets(t);
    return false;
}

// Each slot returns to its defaults, so later draws build new models. With the request at 0, no
// target is made until PostProcPassPrepare is called again.
void PostProcPassRelease() {
    Targets &t = T();
    for (PassSlot &p : t.passes) {
        if (p.model)
            HandleClose(HandleOf(p.model));
        p = PassSlot{};
    }
    if (t.quad)
        HandleClose(HandleOf(t.quad));
    if (t.grid)
        HandleClose(HandleOf(t.grid));
    t.quad = t.grid = nullptr;
    ReleaseTargets(t);
    t.width = t.height = 0;
    t.request = 0;
    t.current = nullptr;
    t.targetSet = false;
#if VD_TEST_BUILD
    ArrayDestroy(&t.drawn);
    t.materialBuilds = 0;
#endif
}

void PostProcPassBeginFrame() {
#if VD_TEST_BUILD
    T().drawn.count = 0;
#endif
}

// Does nothing when the last pass already went to the device's own target, as after a composite.
void PostProcRestoreTarget() {
    Targets &t = T();
    if (!t.targetSet)
        return;
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    t.current = nullptr;
    t.targetSet = false;
}

// The module keeps ownership: the texture is closed on release or failure, so callers should ask
// for it again rather than hold on to it.
HGrTexture PostProcGetTarget(uint32_t slot) {
    return slot < kSlots ? T().slots[slot] : nullptr;
}

// The target is switched even when there are no models to draw.
void PostProcRenderInto(uint32_t slot, const CArray<HGrModel> *models) {
    Targets &t = T();
    SetTarget(t, slot ? t.slots[slot] : nullptr, 1);
    if (models && models->count)
        GrDeviceRenderModels(nullptr, models->count, models->data, 0);
}

void PostProcClearSlot(uint32_t slot, uint32_t clearFlags, const uint32_t *color) {
    Targets &t = T();
    SetTarget(t, slot ? t.slots[slot] : nullptr, (clearFlags >> 1) & 1);
    GrDeviceClear(nullptr, clearFlags, color);
}

void PostProcCopyFrame(uint32_t slot) {
    Targets &t = T();
    const ImgSize size = SlotSize(t, slot);
    ASSERTMSG(slot == 3 || slot == 4, "the frame copies into a full-size target");
    ASSERT(size.width == GrDeviceGetParam(nullptr, kGrParamWidth) &&
           size.height == GrDeviceGetParam(nullptr, kGrParamHeight));
    // The scene's pending draws must reach the back buffer before it is copied.
    GrDeviceFlush(nullptr);
    if (t.slots[slot])
        GrDeviceCopyBackBuffer(nullptr, t.slots[slot]);
}

void PostProcDrawDownsample(uint32_t source, uint32_t destination) {
    Targets &t = T();
    SetScreenDims(t, source);
    Draw(t, kPostProcDownsample, source, 0, destination);
}

void PostProcDrawCopy(uint32_t source, uint32_t destination) {
    Targets &t = T();
    SetScreenDims(t, source);
    Draw(t, kPostProcCopy, source, 0, destination);
}

// Both directions get the same constant, one source texel in x and y with the weight last; the
// chosen pass decides the direction. For a 320 x 180 source that is 0.003125 and about 0.00556.
void PostProcDrawBlur(uint32_t source, uint32_t destination, bool vertical, float weight) {
    Targets &t = T();
    const ImgSize size = SlotSize(t, source);
    SetConstant(t, kBlurParams, 1.0f / static_cast<float>(size.width), 1.0f / static_cast<float>(size.height), 0.0f,
                weight);
    Draw(t, vertical ? kPostProcBlurV : kPostProcBlurH, source, 0, destination);
}

void PostProcDrawMotion(uint32_t source, uint32_t destination, float amount, float blend) {
    Targets &t = T();
    // The first two constants satisfy 2x + (1 - 2x) = 1 for any blend. Blend 1 gives 0 and 1;
    // blend 0.5 gives -0.25 and 1.5.
    const float x = (blend - 1.0f) * 0.5f;
    SetConstant(t, kMotionBlur, x, 1.0f - 2.0f * x, 0.0f, amount);
    SetScreenDims(t, source);
    Draw(t, kPostProcMotion, source, 0, destination);
}

void PostProcDrawComposite(uint32_t pass, const PostProcComposite &v) {
    Targets &t = T();
    // Maps 0..1 to 0.008..0.988, for bloom and saturation alike, so neither end of the range
    // reaches the shader exactly.
    const float k = v.bloom * 0.98f + 0.008f;
    const float s = v.tint[1] * 0.98f + 0.008f;
    SetConstant(t, kBloomAmount, k, k, k, k);
    SetConstant(t, kSaturation, s, s, s, s);
    SetConstant(t, kTintColor, v.color[0], v.color[1], v.color[2], v.tint[0]);
    SetConstant(t, kTintColorComp, 1.0f - v.color[0], 1.0f - v.color[1], 1.0f - v.color[2], v.tint[0]);
    if (pass == kPostProcDistortion)
        SetConstant(t, kDistortAft, v.distort[0], v.distort[1] * kPi, v.distort[2], 0.0f);
    Draw(t, pass, 3, 1, 0);
}

#if VD_TEST_BUILD
void PostProcTargetsForTest(uint32_t *width, uint32_t *height, uint32_t *failed) {
    *width = T().width;
    *height = T().height;
    *failed = T().failed;
}

uint32_t PostProcMaterialBuildsForTest() {
    return T().materialBuilds;
}

// A slot that is out of range or has no model yet gives 0, the same as one that draws the quad.
uint32_t PostProcSlotUsesGridForTest(uint32_t slot) {
    return slot < kPassSlots && T().passes[slot].model ? T().passes[slot].grid : 0;
}

// Refers to the live array, which the next PostProcPassBeginFrame empties.
const CArray<uint32_t> &PostProcDrawnPassesForTest() {
    return T().drawn;
}
#endif

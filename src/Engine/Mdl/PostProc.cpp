// Screen post-processing effects: the smoothed channels, the per-frame
// update and the frame's render order.
//
// Every channel component moves with the same critically damped step; the
// master intensity scales each channel's distance from its default. An
// active master intensity takes two steps per update, so fades run at twice
// the rate of the other channels.
#include "Engine/Mdl/PostProc.h"

#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Math.h"
#include "Engine/Mdl/PostProcInt.h"

namespace {

constexpr float kThreshold = 1.0f / 512.0f;  // below this a channel counts as off
constexpr uint32_t kCapBits = 0x80000 | 0x4000;
constexpr uint32_t kCapRefused = 0x200;
constexpr uint32_t kMinVideoMemory = 0x2000000;

// The same values number the bits of effectBits, which PostProcUpdate and PostProcRender write as
// the literals 1, 2, 4 and 8, so the two sets must stay in step.
enum : uint32_t {
    kFlagBloom = 1,
    kFlagDistortion = 2,
    kFlagMotion = 4,
    kFlagTint = 8,
};

// Up to three components share one smoothing time. The master and bloom step one component, motion
// and tint amounts two, distortion and tint colour three. Fades write the master's time alone, so
// the other channels keep the 1 second default.
struct Channel {
    float time = 1.0f;
    float value[3] = {};
    float target[3] = {};
    float velocity[3] = {};

    void Step(uint32_t n, float dt) {
        for (uint32_t i = 0; i < n; ++i)
            SmoothCD(&value[i], target[i], &velocity[i], time, dt);
    }
};

struct State {
    Channel master, bloom, distortion, motion, tint, tintColor;
    float phase = 0.0f;
    // Which channels a caller has set since the master was last off. This is separate from
    // effectBits, which says what the smoothed outputs need drawn.
    uint32_t channelFlags = 0;
    uint32_t mode = 0;
    float base = 0.0f;
    float defaultMotion[2] = {0.0f, 1.0f};
    float defaultTint[2] = {0.0f, 1.0f};
    float defaultColor[3] = {1.0f, 1.0f, 1.0f};
    // Outputs of the update.
    float bloomAmount = 0.0f;
    float motionOut[2] = {0.0f, 1.0f};
    float tintOut[2] = {0.0f, 1.0f};
    float colorOut[3] = {1.0f, 1.0f, 1.0f};
    uint32_t effectBits = 0;
    // ANDed with the wanted effects in PostProcRender, so 0 sends every frame down the plain path.
    uint32_t capabilityMask = 0;
    uint32_t ready = 0;
    // The fallback glow quad and the byte its material was made for.
    HGrModel fallback = nullptr;
    HGrMaterial fallbackMaterial = nullptr;
    uint32_t fallbackByte = 0;
    CArray<HGrModel> frameList;  // the frame's models plus the glow, kept between frames
};

State &S() {
    static State s;
    return s;
}

// Ignores the top byte. For example 0xFF804020 gives about 0.502, 0.251 and 0.125.
void ColorToFloats(uint32_t color, float *out) {
    out[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(color & 0xFF) / 255.0f;
}

// The byte starts at 128 for no bloom and saturates at 255. Bloom 1 gives 128 + 63.75, cut to 191,
// in mode 0 and 128 + 31.875, cut to 159, in any other mode.
uint32_t FallbackByte(const State &s) {
    const float k = s.mode ? 0.125f : 0.25f;
    const float v = 128.0f + k * s.bloomAmount * 255.0f;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// The handles are nulled after closing, so a second call does nothing and the next FallbackModel
// builds the quad and its material again.
void ReleaseFallback(State &s) {
    if (s.fallback)
        HandleClose(HandleOf(s.fallback));
    if (s.fallbackMaterial)
        HandleClose(HandleOf(s.fallbackMaterial));
    s.fallback = nullptr;
    s.fallbackMaterial = nullptr;
    s.fallbackByte = 0;
}

HGrModel FallbackModel(State &s) {
    const uint32_t byte = FallbackByte(s);
    // Copies the byte into all four colour channels: 191 (0xBF) becomes 0xBFBFBFBF.
    const uint32_t color = byte * 0x01010101u;
    if (!s.fallback) {
        s.fallbackMaterial = GrBuildColorMaterial(color, kGrMatNoDepthTest | kGrMatNoDepthWrite | kGrMatNoFog, 0);
        // The unit square under an orthographic projection of the whole
        // screen, with identity view and model transforms.
        const GrBuildQuadArgs args{0.5f, s.fallbackMaterial};
        s.fallback = GrBuildQuadModel(RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1, args);
        // All three stacks are pushed before they are overwritten and popped once the model has
        // taken its transforms, so the caller's matrices come back unchanged.
        for (uint32_t stack = 0; stack < 3; ++stack) {
            GrTransPush(stack);
            GrTransLoadIdentity(stack);
        }
        GrTransOrtho(GR_TRANS_PROJECTION, RectF{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
        GrModelSetView(s.fallback);
        GrModelSetTransform(s.fallback, 0);
        for (uint32_t stack = 0; stack < 3; ++stack)
            GrTransPop(stack, 1);
        s.fallbackByte = byte;
    } else if (byte != s.fallbackByte) {
        // A steady glow keeps its material; only a changed byte makes another.
        HGrMaterial material = GrBuildColorMaterial(color, kGrMatNoDepthTest | kGrMatNoDepthWrite | kGrMatNoFog, 0);
        // The model gets the new material before the old one is closed, so it is never left
        // pointing at a closed handle.
        GrModelSetMaterialAll(s.fallback, material);
        HandleClose(HandleOf(s.fallbackMaterial));
        s.fallbackMaterial = material;
        s.fallbackByte = byte;
    }
    return s.fallback;
}

// PostProcRender drops both the passes and the fallback glow when this is false.
bool DeviceUsable() {
    const uint32_t mode = GrDeviceGetDebugMode(nullptr);
    return mode == 0 || mode == 1;
}

void RenderList(const CArray<HGrModel> *list, uint32_t flags) {
    if (list && list->count)
        GrDeviceRenderModels(nullptr, list->count, list->data, flags);
}

}  // namespace

// The polynomial in k approximates exp(-d), which keeps the step stable for large dt. The time
// must not be 0, as w divides by it. From value 0, velocity 0, target 1, time 1 and dt 0.1: w is
// 2, d is 0.2, k about 0.819, so the velocity becomes about 0.327 and the value about 0.017.
void SmoothCD(float *value, float target, float *velocity, float time, float dt) {
    const float w = 2.0f / time;
    const float d = w * dt;
    const float k = 1.0f / (1.0f + d + 0.5f * d * d + 0.16666667f * d * d * d);
    const float c = *value - target;
    const float m = (*velocity + w * c) * dt;
    *velocity = (*velocity - w * m) * k;
    *value = target + (c + m) * k;
}

void PostProcInit() {
    State &s = S();
    const uint32_t caps = GrDeviceGetParam(nullptr, kGrParamCaps);
    const uint32_t memory = GrDeviceGetParam(nullptr, kGrParamVideoMemory);
    s.capabilityMask = 0;
    // Both capability bits must be present, the refusing bit absent and the memory large enough.
    // Otherwise the mask stays 0 and no targets are prepared.
    if ((caps & kCapBits) == kCapBits && !(caps & kCapRefused) && memory >= kMinVideoMemory) {
        s.capabilityMask = 0xFFFFFFFFu;
        PostProcPassPrepare(kPostProcRequest);
    }
    // Set even when the device was refused: ready means that initialisation ran, not that the
    // passes can be drawn.
    s.ready = 1;
}

void PostProcShutdown() {
    State &s = S();
    PostProcPassRelease();
    PostProcReset();
    ReleaseFallback(s);
    // The list borrows its model handles, so destroying it closes none of them. The quad's own
    // handle was closed by ReleaseFallback.
    ArrayDestroy(&s.frameList);
    s.capabilityMask = 0;
    s.effectBits = 0;
    s.ready = 0;
}

uint32_t PostProcIsReady() {
    return S().ready;
}

// Leaves the outputs such as bloomAmount as they are; the next PostProcUpdate finds the master
// off, clears the flags and copies the base and defaults into them.
void PostProcReset() {
    GrMarkChanged();
    State &s = S();
    s.mode = 0;
    s.channelFlags = 0;
    s.defaultMotion[0] = 0.0f;
    s.defaultMotion[1] = 1.0f;
    s.defaultTint[0] = 0.0f;
    s.defaultTint[1] = 1.0f;
    s.master.target[0] = 0.0f;
    s.master.value[0] = 0.0f;
    s.base = 0.0f;
    for (float &c : s.defaultColor)
        c = 1.0f;
}

void PostProcFadeIn(float seconds) {
    State &s = S();
    s.master.target[0] = 1.0f;
    s.master.time = seconds;
}

void PostProcFadeOut(float seconds) {
    State &s = S();
    s.master.target[0] = 0.0f;
    // With 0 seconds the old smoothing time is kept, because SmoothCD divides by it, and the value
    // is dropped directly instead.
    if (seconds != 0.0f)
        s.master.time = seconds;
    else
        s.master.value[0] = 0.0f;
}

void PostProcSetBase(uint32_t mode, float baseBloom) {
    State &s = S();
    // Setting equal values again does not count as a change, so a caller may repeat this every
    // frame without disturbing a steady picture.
    if (s.mode != mode || s.base != baseBloom)
        GrMarkChanged();
    s.mode = mode;
    s.base = baseBloom;
}

void PostProcSetDefaults(uint32_t color, float amount, float saturation) {
    State &s = S();
    GrMarkChanged();
    s.defaultTint[0] = amount;
    s.defaultTint[1] = saturation;
    ColorToFloats(color, s.defaultColor);
}

// The first call since the master was off starts the value at the base, so the glow grows from the
// level already on screen. Later calls move the target and let the value follow.
void PostProcSetBloom(float level) {
    State &s = S();
    s.bloom.target[0] = level;
    if (!(s.channelFlags & kFlagBloom)) {
        s.bloom.value[0] = s.base;
        s.channelFlags |= kFlagBloom;
    }
}

void PostProcSetDistortion(float amplitude, float frequency, float speed) {
    State &s = S();
    s.distortion.target[0] = amplitude;
    s.distortion.target[1] = frequency;
    s.distortion.target[2] = speed;
    if (!(s.channelFlags & kFlagDistortion)) {
        // A new wave starts flat and grows in amplitude, while frequency and speed begin at their
        // targets so that its shape does not slide as it appears.
        s.distortion.value[0] = 0.0f;
        s.distortion.value[1] = frequency;
        s.distortion.value[2] = speed;
        s.phase = 0.0f;
        s.channelFlags |= kFlagDistortion;
    }
}

void PostProcSetMotionBlur(float amount, float blend) {
    State &s = S();
    s.motion.target[0] = amount;
    s.motion.target[1] = blend;
    if (!(s.channelFlags & kFlagMotion)) {
        // Amount and blend start at their targets, so when the effect comes on it is the master
        // intensity that fades it in. Later calls are smoothed.
        s.motion.value[0] = amount;
        s.motion.value[1] = blend;
        s.channelFlags |= kFlagMotion;
    }
}

void PostProcSetTint(uint32_t color, float amount, float saturation) {
    State &s = S();
    s.tint.target[0] = amount;
    s.tint.target[1] = saturation;
    ColorToFloats(color, s.tintColor.target);
    if (!(s.channelFlags & kFlagTint)) {
        s.tint.value[0] = amount;
        s.tint.value[1] = saturation;
        for (uint32_t i = 0; i < 3; ++i)
            s.tintColor.value[i] = s.tintColor.target[i];
        s.channelFlags |= kFlagTint;
    }
}

// Uses the same test as PostProcUpdate's off branch; the two must agree, or a frame could be
// called steady while its channels still move.
uint32_t PostProcIsSteady() {
    const State &s = S();
    return s.master.value[0] <= kThreshold && !(s.master.target[0] > 0.0f) ? 1 : 0;
}

void PostProcUpdate(float dt) {
    State &s = S();
    s.effectBits = 0;
    s.master.Step(1, dt);
    // A small value alone is not enough: just after PostProcFadeIn the value is still near 0 but
    // the target is 1, and clearing the flags then would lose the channels just set.
    if (s.master.value[0] <= kThreshold && !(s.master.target[0] > 0.0f)) {
        s.channelFlags = 0;
        s.bloomAmount = s.base;
        s.motionOut[0] = s.defaultMotion[0];
        s.motionOut[1] = s.defaultMotion[1];
        s.tintOut[0] = s.defaultTint[0];
        s.tintOut[1] = s.defaultTint[1];
    } else {
        s.master.Step(1, dt);
        const float I = s.master.value[0];
        if (s.channelFlags & kFlagDistortion) {
            s.distortion.Step(3, dt);
            // The phase is accumulated rather than computed as time times speed, so a change of
            // speed alters the wave's pace without making it jump.
            s.phase += dt * s.distortion.value[2];
        }
        if (s.channelFlags & kFlagBloom) {
            s.bloom.Step(1, dt);
            // Blends from the base by the master intensity: base 0.2, channel value 1.0 and
            // intensity 0.5 give 0.6.
            s.bloomAmount = s.base + (s.bloom.value[0] - s.base) * I;
        } else {
            s.bloomAmount = s.base;
        }
        if (s.channelFlags & kFlagMotion)
            s.motion.Step(2, dt);
        for (uint32_t i = 0; i < 2; ++i)
            s.motionOut[i] = (s.channelFlags & kFlagMotion)
                                 ? s.defaultMotion[i] + (s.motion.value[i] - s.defaultMotion[i]) * I
                                 : s.defaultMotion[i];
        if (s.channelFlags & kFlagTint) {
            s.tint.Step(2, dt);
            s.tintColor.Step(3, dt);
            for (uint32_t i = 0; i < 2; ++i)
                s.tintOut[i] = s.defaultTint[i] + (s.tint.value[i] - s.defaultTint[i]) * I;
            for (uint32_t i = 0; i < 3; ++i)
                s.colorOut[i] = s.colorOut[i] + (s.tintColor.value[i] - s.colorOut[i]) * I;
        } else {
            s.tintOut[0] = s.defaultTint[0];
            s.tintOut[1] = s.defaultTint[1];
            for (uint32_t i = 0; i < 3; ++i)
                s.colorOut[i] = s.defaultColor[i];
        }
    }
    // The bits come from the blended outputs, so a base bloom or default tint turns its pass on
    // even with the master off. Bit 2 is not set here; PostProcRender adds it for an overlay.
    if (s.bloomAmount > kThreshold)
        s.effectBits |= 1;
    if (s.motionOut[0] > kThreshold)
        s.effectBits |= 4;
    if (s.tintOut[0] > kThreshold || s.tintOut[1] < 0.98f)
        s.effectBits |= 8;
}

void PostProcRender(const CArray<HGrModel> *models, const CArray<HGrModel> *overlay, uint32_t clear,
                    const uint32_t *color) {
    State &s = S();
    PostProcPassBeginFrame();
    const bool hasOverlay = overlay && overlay->count;
    uint32_t effects = (s.effectBits | (hasOverlay ? 2u : 0u)) & s.capabilityMask;
    const bool usable = DeviceUsable();
    // The targets are checked last and just when an effect is wanted, so a plain frame neither
    // makes nor tests them. Any failure here falls back to the plain path.
    if (GrDeviceGetParam(nullptr, kGrParamShaderQuality) == 0 || !usable || (effects && !PostProcEnsureTargets()))
        effects = 0;
    const uint32_t clearFlags = clear ? 3u : 2u;

    if (!effects) {
        const CArray<HGrModel> *list = models;
        // The caller's list is const, so its handles are copied into frameList and the glow is
        // pushed last, to be drawn after the models.
        if (s.bloomAmount > 0.0f && usable) {
            s.frameList.count = 0;
            if (models)
                for (HGrModel m : *models)
                    ArrayPush(&s.frameList, m);
            ArrayPush(&s.frameList, FallbackModel(s));
            list = &s.frameList;
        }
        GrDeviceClear(nullptr, clearFlags, color);
        RenderList(list, 0);
        // The overlay is drawn over the plain frame as over a processed one.
        RenderList(overlay, 2);
        GrDeviceFlush(nullptr);
        return;
    }

    // Here the scene is drawn in the device's own target and then copied to slot 3. The motion
    // pass must come before that copy: slot 3 still holds the previous frame, and blending it in
    // is what leaves a trail. Without either condition the scene goes straight into slot 3.
    if (GrDeviceGetParam(nullptr, kGrParamMultiSample) != 0 || (effects & 4)) {
        PostProcClearSlot(0, clearFlags, color);
        PostProcRenderInto(0, models);
        if (effects & 4)
            PostProcDrawMotion(3, 0, s.motionOut[0], s.motionOut[1]);
        PostProcCopyFrame(3);
    } else {
        PostProcClearSlot(3, clearFlags, color);
        PostProcRenderInto(3, models);
    }
    if (effects & (1 | 8)) {
        PostProcDrawDownsample(3, 1);
        // A pass cannot read the texture it writes, so the blur alternates: slot 1 to 2
        // horizontally, 2 to 1 vertically, twice. It ends in slot 1, where the composite expects
        // it.
        for (int twice = 0; twice < 2; ++twice) {
            PostProcDrawBlur(1, 2, false, 1.0f);
            PostProcDrawBlur(2, 1, true, 1.0f);
        }
        PostProcComposite values{};
        values.bloom = s.bloomAmount;
        values.tint[0] = s.tintOut[0];
        values.tint[1] = s.tintOut[1];
        for (uint32_t i = 0; i < 3; ++i)
            values.color[i] = s.colorOut[i];
        uint32_t pass;
        // One composite is drawn per frame, with distortion taking precedence over tint and tint
        // over bloom. The bloom, tint and colour values are filled in for whichever is chosen.
        if (s.channelFlags & kFlagDistortion) {
            pass = kPostProcDistortion;
            values.distort[0] = s.master.value[0] * s.distortion.value[0];
            values.distort[1] = s.distortion.value[1];
            values.distort[2] = s.phase;
        } else if (effects & 8) {
            ASSERTMSG(!s.mode, "a tint with the alternate bloom mode");
            pass = values.tint[0] > 0.0f ? kPostProcTint : kPostProcSaturation;
        } else {
            pass = s.mode ? kPostProcBloomAlt : kPostProcBloom;
        }
        PostProcDrawComposite(pass, values);
    } else if (effects & 2) {
        // With just an overlay to draw, the scene may still be in slot 3 alone and has to be
        // copied to the device's target.
        PostProcDrawCopy(3, 0);
    }
    // The overlay goes to the device's own target after the composite, so the effects do not touch
    // it.
    PostProcRestoreTarget();
    if (hasOverlay) {
        RenderList(overlay, 2);
        GrDeviceFlush(nullptr);
    }
}

#if VD_TEST_BUILD
void PostProcResetForTest() {
    // Shutting down first closes the handles and frees the list while the state still knows them.
    // Rebuilding the object in place then restores the member defaults, including times and
    // velocities that PostProcReset leaves alone.
    PostProcShutdown();
    State &s = S();
    s.~State();
    new (&s) State();
}

PostProcStateForTest PostProcGetStateForTest() {
    const State &s = S();
    PostProcStateForTest out{};
    out.master = s.master.value[0];
    out.masterTarget = s.master.target[0];
    out.masterVelocity = s.master.velocity[0];
    out.masterTime = s.master.time;
    out.bloomAmount = s.bloomAmount;
    for (uint32_t i = 0; i < 2; ++i) {
        out.motion[i] = s.motionOut[i];
        out.tint[i] = s.tintOut[i];
    }
    for (uint32_t i = 0; i < 3; ++i)
        out.tintColor[i] = s.colorOut[i];
    out.phase = s.phase;
    out.channelFlags = s.channelFlags;
    out.effectBits = s.effectBits;
    out.capabilityMask = s.capabilityMask;
    return out;
}

uint32_t PostProcFallbackByteForTest() {
    return FallbackByte(S());
}
#endif

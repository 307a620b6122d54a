// The screen effects the server lays over the world (a preset and a
// strength): a motion trail, a tint and a wave distortion of the screen
// post-processing, faded in over a second, or faded out at strength 0.
#include <bit>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Engine/Mdl/PostProc.h"
#include "Game/View/GmViewInt.h"

namespace gm_view_effects {

struct Preset {
    float p[6];
};

// Nine rows; the developer preset key steps through the same ones.
constexpr Preset kPresets[kGmScreenEffectPresets] = {
    {{0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f}},   {{0.8f, 1.02f, 0.04f, 0.75757f, 1.0f, 0.0f}},
    {{0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f}},  {{0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f}},
    {{0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f}},     {{0.9f, 1.04f, 0.04f, 0.75757f, 1.0f, 0.0f}},
    {{0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f}},    {{0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f}},
    {{0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f}},
};
// The tint colours as their three bytes lie in the colour word (blue,
// green, red), opaque.
constexpr uint8_t kColours[kGmScreenEffectPresets][3] = {
    {0, 92, 255}, {255, 255, 255}, {67, 149, 0},   {120, 120, 252}, {28, 240, 248},
    {255, 255, 255}, {18, 95, 237}, {67, 149, 0}, {120, 120, 252},
};
constexpr float kFadeSeconds = 1.0f;

}  // namespace gm_view_effects

uint32_t GmViewScreenEffectFor(uint32_t preset, float strength, GmScreenEffect *out) {
    using namespace gm_view_effects;
    *out = GmScreenEffect{};
    if (preset >= kGmScreenEffectPresets || !std::isfinite(strength))
        return 0;
    if (strength == 0.0f) {
        out->fadeOut = 1;
        return 1;
    }
    const float s = preset ? strength * strength : strength;
    const float *p = kPresets[preset].p;
    const uint8_t *c = kColours[preset];
    out->pair[0] = s * p[0];
    out->pair[1] = s * (p[1] - 1.0f) + 1.0f;
    out->colour = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    out->tintAmount = s * p[5];
    out->triple[0] = s * p[2];
    out->triple[1] = p[3];
    out->triple[2] = p[4];
    return 1;
}

void GmViewApplyScreenEffect(uint32_t preset, float strength) {
    using namespace gm_view_effects;
    if (!PostProcIsReady())
        return;
    GmScreenEffect e;
    if (!GmViewScreenEffectFor(preset, strength, &e)) {
        LogPrintf(0, "GmView: a screen effect of preset %u is past the table; ignored", preset);
        return;
    }
    if (e.fadeOut) {
        PostProcFadeOut(kFadeSeconds);
        return;
    }
    PostProcSetMotionBlur(e.pair[0], e.pair[1]);
    PostProcSetTint(e.colour, e.tintAmount, 1.0f);
    PostProcSetDistortion(e.triple[0], e.triple[1], e.triple[2]);
    PostProcFadeIn(kFadeSeconds);
}

void GmViewOnScreenEffect(const uint32_t *words) {
    // {preset, strength as float bits, ...}
    if (words)
        GmViewApplyScreenEffect(words[0], std::bit_cast<float>(words[1]));
}

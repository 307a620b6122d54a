// The agent status panel's rules apart from frames: a bar's number, pips,
// value and reach; the tint of a state; the panel's measure.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Game/Hud/GmAgentStatusApi.h"

namespace {

constexpr float kStatusFull = 2048;
constexpr uint32_t kStatusFlagDead = 0x10;

uint32_t Round(float v) {
    return v <= 0 ? 0 : uint32_t(std::lround(v));
}

}  // namespace

GmStatusFill GmAgentStatusFill(const GmStatusBarRecord &r, float divisor, uint32_t minimum, float scale, bool numbers) {
    GmStatusFill fill{};
    const float f = std::min(r.fraction, r.cap);
    if (numbers) {
        fill.number = (r.flags & kStatusFlagDead)
                          ? 0
                          : uint32_t(std::floor(std::max(float(r.maximum) * f, float(minimum)) + 0.001f));
        fill.pips = divisor > 0 ? int32_t(std::lround(float(r.maximum) * r.rate / divisor)) : 0;
    }
    if (scale > 0) {
        fill.value = Round(scale * f * kStatusFull);
        fill.reach = Round(scale * kStatusFull);
    } else {
        fill.value = Round(f * kStatusFull);
        fill.reach = Round(r.cap * kStatusFull);
    }
    // A cap below the fraction is cut above; never a reach short of the
    // value the bar shows.
    fill.reach = std::max(fill.reach, fill.value);
    return fill;
}

uint32_t GmAgentStatusTint(uint32_t state, uint32_t style) {
    if (state & kGmStatusInactive)
        return 0xFF808080;
    if (state & kGmStatusDead)
        return 0xFFA0A0A0;
    if (state & kGmStatusGone)
        return 0xFFC0C0C0;
    if ((state & kGmStatusTargeted) && (style & kGmStatusDecorations))
        return 0xFFFFEB46;
    return 0xFFFFFFFF;
}

FrSize GmAgentStatusMeasure(float aw, float ah, uint32_t style) {
    FrSize size{aw, 22};
    if (style & kGmStatusHud) {
        if (ah <= aw)
            size = {aw, std::max(std::min(0.08f * aw, ah), 4.0f)};
        else
            size = {std::max(std::min(0.08f * ah, aw), 4.0f), ah};
    }
    if ((style & kGmStatusEnergy) && (style & kGmStatusHealth))
        size.h += 12;
    return size;
}

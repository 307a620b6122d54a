// The compass's flag buttons: four buttons (the party flag and heroes 1 to
// 3) and a clear button on a band around the lower half of the disc. They
// ask the compass itself for its mode and its placed flags, pick their
// pictures by that state and name what a click would do in their tip.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Compass/CompassInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace {

// Turns a mouse point into a flag button by radius and angle, keeps which button is lit, and at
// each draw picks pictures and tip from that and the flag state. The state is asked from the
// compass's frame each time and not stored. Hover and Leave only change the lit button and
// invalidate the frame; Draw then sets or clears the tip. The two band limits are squared radii in
// fractions of the control: 0.359375 and 0.484375, or 92 and 124 at a size of 256.
constexpr float kBandInner = 0.129150390625f, kBandOuter = 0.234619140625f;
// Cosines of the angle around the disc's centre, in rising order. Button i lies strictly between
// entries i and i + 1, so four buttons need five bounds; the clear button follows, from the last
// bound to kClearUpper.
constexpr float kBounds[5] = {-0.520667f, -0.251113f, 0.052823f, 0.337979f, 0.619561f};
constexpr float kClearUpper = 0.887481f;
constexpr uint32_t kButtons = 4, kNoButton = 8;
constexpr uint32_t kLayerButtons = 5, kLayerClear = 2, kLayerRing = 4;
constexpr uint32_t kFlagRingTexture = 256680;
constexpr uint32_t kTipNone = 7, kTipClear = 0, kTipPlaced = 1, kTipParty = 2, kTipPartyOwn = 3, kTipHero = 4;
constexpr uint32_t kTextClear = 24, kTextPlaced = 51741, kTextParty = 50495, kTextPartyOwn = 51766, kTextHero = 50496;
constexpr uint32_t kParamName = 10;

// The index last is included in the search, so it must itself be a valid index of placed.
bool AnyPlaced(const CompassFlagState &s, uint32_t last) {
    for (uint32_t i = 0; i <= last; ++i)
        if (s.placed[i])
            return true;
    return false;
}

}  // namespace

// At 256 by 256 the point (128, 20) gives ex 0 and ey -0.421875. Its r2 of 0.178 is inside the
// band, and its cosine 0 falls between -0.251113 and 0.052823, so the hit is button 1.
CompassHit CompassAIControlHitTest(float w, float h, const CompassFlagState &state, Vec2 point) {
    CompassHit hit{kNoButton, 0, 0};
    // The negated test also stops a NaN size before the divisions.
    if (!(w > 0 && h > 0))
        return hit;
    const float ex = point.x / w - 0.5f, ey = point.y / h - 0.5f;
    const float r2 = ex * ex + ey * ey;
    if (r2 <= kBandInner || r2 >= kBandOuter || ey >= 0)
        return hit;
    const float c = ex / std::sqrt(r2);
    for (uint32_t i = 0; i < kButtons; ++i) {
        if (c > kBounds[i] && c < kBounds[i + 1]) {
            hit.button = i;
            // A button that cannot be used is still reported, so the caller can tell it from a
            // miss.
            hit.refused = state.available[i] ? 0 : 1;
            return hit;
        }
    }
    // The clear button answers only while at least one of the eight flags is placed.
    if (c > kBounds[kButtons] && c < kClearUpper && AnyPlaced(state, kCompassModeLastHero))
        hit.clear = 1;
    return hit;
}

CompassFlagState CompassFlagStateOf(HFrame frame) {
    CompassFlagState s{};
    // Preset to none, so an unanswered message reads as no active mode; placed below starts at 0
    // for the same reason.
    uint32_t mode = kCompassModeNone;
    FrSendMsg(frame, COMPASS_MSG_GET_MODE, 0, &mode);
    s.mode = mode;
    for (uint32_t i = 0; i <= kCompassModeLastHero; ++i) {
        uint32_t placed = 0;
        FrSendMsg(frame, COMPASS_MSG_IS_FLAG_PLACED, i, &placed);
        s.placed[i] = placed;
        s.available[i] = CompassModeAvailable(i);
    }
    return s;
}

CCompassAIControl *CompassAIControlCreate(FrSize size, HFrameImageList icons) {
    auto *c = new (MEM_ALLOC(sizeof(CCompassAIControl), 0)) CCompassAIControl{};
    c->icons = icons;
    if (const HGrMaterial m = CompassMaterial(kFlagRingTexture, 16, 7, 2432, 15)) {
        c->ring = GrBuildQuadModel(RectF{0, 1, 1, 0}, 1, GrBuildQuadArgs{0, m});
        // The material's handle is closed here whether or not the quad could be built.
        HandleClose(HandleOf(m));
        if (c->ring) {
            GrModelSetRenderClass(c->ring, kCompassRenderClass);
            // The quad's corners -1..1 over the whole texture, v flipped.
            const float row0[4] = {1, 0, 0, 0.5f}, row1[4] = {0, -1, 0, 0.5f}, row2[4] = {0, 0, 1, 0};
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            GrTransMultiply(GR_TRANS_TEXTURE, row0, row1, row2);
            // With the half scale, x from -1 to 1 gives u from 0 to 1, and y from 1 to -1 gives v
            // from 0 to 1.
            GrTransScaleUniform(GR_TRANS_TEXTURE, 0.5f);
            GrModelSetTextureTransform(c->ring, 0);
        }
    }
    // Comes last because it places the ring, which has to exist by then.
    CompassAIControlSetSize(c, size);
    return c;
}

void CompassAIControlDestroy(CCompassAIControl *c) {
    if (!c)
        return;
    HandleCloseClear(&c->ring);
    // Create builds the object in place in MEM_ALLOC memory, so it is destroyed by hand and freed
    // with MemFree, not with delete.
    c->~CCompassAIControl();
    MemFree(c);
}

void CompassAIControlSetSize(CCompassAIControl *c, FrSize size) {
    c->w = size.w;
    c->h = size.h;
    CompassPlace(c->ring, 0, 0, std::min(size.w, size.h));
}

CompassHit CompassAIControlHit(const CCompassAIControl *c, HFrame frame, Vec2 point) {
    return CompassAIControlHitTest(c->w, c->h, CompassFlagStateOf(frame), point);
}

uint32_t CompassAIControlRingTest(const CCompassAIControl *c, Vec2 point) {
    // While a button is lit the answer is 1 for any point, even one outside the band.
    if (c->hovered != kNoButton || c->clearHovered)
        return 1;
    if (!(c->w > 0 && c->h > 0))
        return 0;
    const float ex = point.x / c->w - 0.5f, ey = point.y / c->h - 0.5f;
    const float r2 = ex * ex + ey * ey;
    return r2 > kBandInner && r2 < kBandOuter && ey < 0 ? 1 : 0;
}

void CompassAIControlHover(CCompassAIControl *c, HFrame frame, Vec2 point) {
    const CompassHit hit = CompassAIControlHit(c, frame, point);
    // A button the player cannot use keeps the hover where it was.
    if (hit.button < kButtons && hit.refused)
        return;
    // Without this test every mouse move over the same button would cause a redraw.
    if (hit.button == c->hovered && hit.clear == c->clearHovered)
        return;
    c->hovered = hit.button;
    c->clearHovered = hit.clear;
    FrInvalidate(frame);
}

void CompassAIControlLeave(CCompassAIControl *c, HFrame frame, uint32_t entering) {
    if (entering)
        return;
    c->hovered = kNoButton;
    c->clearHovered = 0;
    FrInvalidate(frame);
}

uint32_t CompassAIControlCell(const CCompassAIControl *c, const CompassFlagState &s, uint32_t i) {
    // Any index from kButtons up means the clear button. The flag buttons use rows of four cells,
    // one row per state, so a state adds a multiple of 4 to i.
    if (i >= kButtons) {
        if (!AnyPlaced(s, 3))
            return 26;
        return c->clearHovered ? 25 : 24;
    }
    if (!s.available[i])
        return i + 20;
    // Hover is tested before mode and placed, since it has its own cell for either. Button 2 with
    // its flag placed shows cell 14 when hovered and cell 10 otherwise.
    if (c->hovered == i)
        return s.placed[i] || s.mode == i ? i + 12 : i + 4;
    if (s.mode == i)
        return i + 16;
    if (s.placed[i])
        return i + 8;
    return i;
}

uint32_t CompassAIControlTipKind(const CCompassAIControl *c, const CompassFlagState &s) {
    if (c->clearHovered)
        return kTipClear;
    if (c->hovered >= kButtons)
        return kTipNone;
    if (s.placed[c->hovered])
        return kTipPlaced;
    if (c->hovered == 0)
        return PyCliGetOwnPartyFlag() ? kTipPartyOwn : kTipParty;
    // Hero 1 gives kind 4 and hero 3 gives kind 6; TipText turns the kind back into the hero's
    // number.
    return kTipHero + c->hovered - 1;
}

namespace {

void SetTip(HFrame frame, TextString text, uint32_t anchor, uint32_t alignment, const FrPoint &offset) {
    // The size is in bytes and counts the terminating zero: five characters give 12.
    FrSetTip(frame, 0, UiTipProcText, text, (StrLenW(text) + 1) * sizeof(char16_t));
    FrSetTipParams(frame, anchor, alignment, &offset);
}

TextString TipText(uint32_t kind) {
    switch (kind) {
    case kTipClear:
        return TextEncodeId(kTextClear);
    case kTipPlaced:
        return TextEncodeId(kTextPlaced);
    case kTipParty:
        return TextEncodeId(kTextParty);
    case kTipPartyOwn:
        return TextEncodeId(kTextPartyOwn);
    // Takes every other kind as a hero, so kTipNone must not get here; Draw returns before that.
    default: {
        const char16_t *name = ChCliAgentGetName(CompassHeroAgent(kind - kTipHero + 1));
        return TextEncodeIdParams(kTextHero, {TextParam(kParamName, name ? name : u"")});
    }
    }
}

}  // namespace

void CompassAIControlDraw(CCompassAIControl *c, HFrame frame) {
    if (c->ring)
        FrAddModels(frame, 1, &c->ring, kLayerRing);
    const CompassFlagState s = CompassFlagStateOf(frame);
    const float w = c->w, h = c->h, sc = w / 256.0f;
    if (c->icons) {
        for (uint32_t i = 0; i < kButtons; ++i) {
            // Each picture is 64 wide but the step is 32, so neighbours overlap by half. At a
            // width of 256 the buttons start at x 53, 85, 117 and 149.
            const float x = 32 * sc * float(i) + 53 * sc, y = -sc;
            const FrQuadRect r{x, y, x + 64 * sc, y + 64 * sc};
            FrAddImgListImage(frame, &r, c->icons, CompassAIControlCell(c, s, i), kLayerButtons, nullptr);
        }
        const FrQuadRect clear{165 * sc, 14 * sc, 165 * sc + 64 * sc, 14 * sc + 64 * sc};
        FrAddImgListImage(frame, &clear, c->icons, CompassAIControlCell(c, s, kButtons), kLayerClear, nullptr);
    }
    // The tip opens towards the screen's inside.
    FrPoint origin{};
    const FrPoint zero{0, 0};
    FrMapPoint(&origin, frame, &zero, 0);
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const bool left = origin.x < sw / 4;
    const FrPoint offset{left ? -w / 4 : w / 4, h / 10};
    const uint32_t anchor = left ? 5 : 3, alignment = left ? 10 : 12;
    if (c->clearHovered) {
        // A tip that already shows this text is kept, so redraws do not set it again. The kind is
        // remembered because the frame only tells that it has a tip, not which one.
        const bool keep = c->tipKind == kTipClear && FrHasTip(frame);
        c->tipKind = kTipClear;
        if (!keep)
            SetTip(frame, TipText(kTipClear), anchor, alignment, offset);
        return;
    }
    if (c->hovered == kNoButton) {
        c->tipKind = kTipNone;
        FrClearTip(frame);
        return;
    }
    const uint32_t kind = CompassAIControlTipKind(c, s);
    if (kind == kTipNone) {
        c->tipKind = kind;
        FrClearTip(frame);
        return;
    }
    // Moving between two buttons whose flags are both placed gives the same kind, and the tip
    // stays as it is.
    if (kind == c->tipKind && FrHasTip(frame))
        return;
    c->tipKind = kind;
    SetTip(frame, TipText(kind), anchor, alignment, offset);
}

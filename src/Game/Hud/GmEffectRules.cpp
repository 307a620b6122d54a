// The effect display's rules apart from frames: the sort groups, the grid
// the icons fill from the display's corner, its measure, the tips' anchors
// and the timers' blink schedule.
#include <algorithm>
#include <cmath>

#include "Game/Hud/GmEffectApi.h"

namespace gm_effect_rules {

// The skill types with a group of their own, in the groups' order.
constexpr uint32_t kTypeOrder[] = {8, 4, 22, 5, 10, 3, 19, 12, 6};
// The nine listed types take groups 4 to 12, which leaves 0 to 3 for the icons GmEffectIconGroup
// picks out by child id.
constexpr uint32_t kFirstSkillGroup = 4, kOtherTypesGroup = 13;
constexpr uint32_t kLastType = 29;

}  // namespace gm_effect_rules

// A type's place in the table sets its group: 8 gives 4, 22 gives 6 and 6 gives 12. An unlisted
// type from 1 to 29, such as 1, gives 13, while 0 or 30 counts as unsorted.
uint32_t GmEffectSkillGroup(uint32_t skillType) {
    using namespace gm_effect_rules;
    for (uint32_t i = 0; i < std::size(kTypeOrder); ++i)
        if (kTypeOrder[i] == skillType)
            return kFirstSkillGroup + i;
    return skillType >= 1 && skillType <= kLastType ? kOtherTypesGroup : kGmEffectUnsorted;
}

// The child id decides before the skill type does. The exact ids are tested ahead of the
// open-ended range, so they keep their own groups wherever the range begins.
uint32_t GmEffectIconGroup(uint32_t childId, uint32_t skillType) {
    if (childId == 1)
        return 0;
    if (childId == kGmEffectChildMorale)
        return 1;
    if (childId == kGmEffectChildCounter)
        return 2;
    if (childId >= kGmEffectChildUpkeep)
        return 3;
    return GmEffectSkillGroup(skillType);
}

// The smallest of the three lengths, but at least 1, so the callers can divide by it: 200 x 30
// with icons of 52 gives 30.
float GmEffectIconEdge(float width, float height, float iconSize) {
    return std::max(std::min(std::min(width, height), iconSize), 1.0f);
}

// Fills n corners, for which the caller must provide room. In a 100 x 50 frame with icons of 25,
// right and lower half, the first line runs x = 75, 50, 25, 0 at y = 0 and the fifth icon starts
// the next at (75, 25). A square frame counts as horizontal.
void GmEffectArrangeCorners(float width, float height, float iconSize, uint32_t placement, uint32_t n,
                            FrPoint *corners, float *edge) {
    const float s = GmEffectIconEdge(width, height, iconSize);
    *edge = s;
    const bool vertical = height > width;
    const float x0 = (placement & kGmEffectRightHalf) ? width - s : 0;
    const float dx = (placement & kGmEffectRightHalf) ? -s : s;
    const float y0 = (placement & kGmEffectLowerHalf) ? 0 : height - s;
    const float dy = (placement & kGmEffectLowerHalf) ? s : -s;
    // Along a line and across the lines.
    const float across = std::floor((vertical ? width : height) / s);
    const float perLine = std::floor((vertical ? height : width) / s);
    float x = x0, y = y0;
    uint32_t onLine = 0;
    for (uint32_t i = 0; i < n; ++i) {
        corners[i] = {x, y};
        ++onLine;
        if (vertical)
            y += dy;
        else
            x += dx;
        // Where only one line fits there is no wrapping, and icons beyond its length run on past
        // the frame's edge.
        if (across > 1 && float(onLine) == perLine) {
            onLine = 0;
            if (vertical) {
                y = y0;
                x += dx;
            } else {
                x = x0;
                y += dy;
            }
        }
    }
}

FrSize GmEffectMeasureIcons(float width, float height, float iconSize, uint32_t n) {
    const float s = GmEffectIconEdge(width, height, iconSize);
    const bool vertical = height > width;
    const float lines = std::floor((vertical ? width : height) / s);
    const float perLine = std::floor((vertical ? height : width) / s);
    // The edge is never under 1, so a side shorter than 1 holds no icon and the measure is 0 x 0.
    if (lines < 1 || perLine < 1)
        return {0, 0};
    const float across = std::min(lines, float(n));
    const float along = perLine > 1 ? std::ceil(float(n) / lines) : 1;
    return vertical ? FrSize{across * s, along * s} : FrSize{along * s, across * s};
}

// A tall display gives both results the same vertical bit and opposite horizontal ones; otherwise
// it is the other way round. Right and lower give 10 and 12 when tall, 10 and 3 when not.
void GmEffectTipAnchors(uint32_t placement, uint32_t *anchor, uint32_t *alignment) {
    const bool right = placement & kGmEffectRightHalf, lower = placement & kGmEffectLowerHalf;
    uint32_t p = 0, q = 0;
    if (placement & kGmEffectTall) {
        p = right ? 2 : 4;
        q = right ? 4 : 2;
        p |= lower ? 8 : 1;
        q |= lower ? 8 : 1;
    } else {
        p = q = right ? 2 : 4;
        p |= lower ? 8 : 1;
        q |= lower ? 1 : 8;
    }
    *anchor = p;
    *alignment = q;
}

// A centre exactly in the middle counts as right but not lower: 400, 300 on an 800 x 600 screen
// sets only the right-half flag. Equal sides are not tall, as in the arranging.
uint32_t GmEffectPlacementOf(float cx, float cy, float sw, float sh, float w, float h) {
    uint32_t flags = 0;
    if (sw / 2 <= cx)
        flags |= kGmEffectRightHalf;
    if (sh / 2 > cy)
        flags |= kGmEffectLowerHalf;
    if (h > w)
        flags |= kGmEffectTall;
    return flags;
}

// Blinking covers the last fifth of the duration, held between 2 and 4: 15 starts at 12, 100 at
// 96, 5 at 3. A duration under 2 blinks from the start.
float GmEffectBlinkStart(float duration) {
    const float b = std::clamp(0.2f * duration, 2.0f, 4.0f);
    return std::max(0.0f, duration - b);
}

// An eighth of the blinking stretch, within limits: a stretch of 2 gives 0.25, and one of 4 would
// give 0.5 but is cut to 0.333.
float GmEffectBlinkStep(float duration, float blinkAt) {
    return std::clamp((duration - blinkAt) * 0.125f, 0.0625f, 0.333f);
}

GmEffectMapLook GmEffectMapRule(const GmEffectMapState &m) {
    constexpr uint32_t kSpecial = 0x10000000;
    const bool special = m.flags & kSpecial, tracked = m.type == 5 || m.type == 6;
    const bool lit = !(special && m.b != 0) && (!tracked || m.done);
    GmEffectMapLook look{lit ? 1u : 0u, m.b != 0 ? 1u : 0u, m.a + m.b != 0 ? 1u : 0u,
                         lit ? 0xFFCCAA00u : 0xFFCC0000u, 0};
    // The special flag takes over the tip but not the light: type 5, not done, with the flag set
    // and b = 0 stays unlit and still gets 64879.
    if (special)
        look.tip = m.b == 0 ? 64879 : 64880;
    else if (!tracked)
        look.tip = 64878;
    else if (m.done)
        look.tip = 64875;
    else
        look.tip = m.subKind == 0 ? 64877 : 64876;
    return look;
}

// Takes off one hundred at most: 112 shows 12, 100 shows 0, and 20 stays as it is.
int32_t GmEffectShownLevel(int32_t level) {
    return level >= 100 ? level - 100 : level;
}

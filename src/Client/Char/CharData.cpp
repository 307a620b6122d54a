/*
 * Packs and unpacks the eight appearance fields of a 32-bit word, converts between experience and
 * level, and looks up attribute rank values and learning costs. The conversions share one curve,
 * XpForLevel64: CharLevelFromXp inverts it and checks the answer against it, and CharXpLevelBounds
 * builds on both directions. All of it works on constant tables and arguments, with no state kept
 * between calls.
 */
#include "Client/Char/CharData.h"

#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Math.h"

namespace {

struct AppearanceField {
    uint32_t index;  // repeats the row's own position; checked on every use
    uint32_t shift;
    uint32_t width;
};
// Each row is index, shift, width: field 0 takes bits 15 to 19.
constexpr AppearanceField kAppearanceFields[8] = {
    {0, 15, 5}, {1, 10, 5}, {2, 24, 6}, {3, 20, 4}, {4, 30, 2}, {5, 1, 4}, {6, 0, 1}, {7, 5, 5},
};
constexpr bool AppearanceFieldsTile() {
    uint64_t seen = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        // Worked in 64 bits so that a field reaching past bit 31 shows up in seen and fails the
        // final comparison.
        const uint64_t bits = ((uint64_t(1) << kAppearanceFields[i].width) - 1) << kAppearanceFields[i].shift;
        if (kAppearanceFields[i].index != i || (seen & bits))
            return false;
        seen |= bits;
    }
    return seen == 0xFFFFFFFFu;
}
static_assert(AppearanceFieldsTile(), "the appearance fields tile the word");

const AppearanceField &AppearanceFieldAt(uint32_t field) {
    ASSERTMSG(field < 8, "appearance field above 7");
    const AppearanceField &f = kAppearanceFields[field];
    ASSERTMSG(f.index == field, "appearance field table corrupt");
    return f;
}

// Ranks 0 to 12, then a -1 that CharAttribRankNextValue returns for rank 12, which has no next.
// Rank 8 gives 9 and its next value is 11.
constexpr int32_t kRankValues[14] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, -1};
constexpr uint32_t kLearnCosts[21] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                      300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};

// The curve in 64 bits: the linear part passes 2^32 near level 286,000, and
// the bracket of the largest experience values needs the level after that.
uint64_t XpForLevel64(uint64_t level) {
    // Level 1 starts at 2000 and level 21 at 168000. The linear part takes over at level 22 with
    // 182600, the threshold CharLevelFromXp tests, so the two must change together.
    if (level < 22)
        return (300 * level + 1700) * level;
    return 15000 * level - 147400;
}

}  // namespace

uint32_t CharAppearanceEncodeField(uint32_t field, uint32_t value) {
    const AppearanceField &f = AppearanceFieldAt(field);
    // Bits that don't fit the field are dropped: 5 in the two-bit field 4 is stored as 1.
    return (value & ((1u << f.width) - 1)) << f.shift;
}

uint32_t CharAppearanceDecodeField(uint32_t field, uint32_t word) {
    const AppearanceField &f = AppearanceFieldAt(field);
    return (word >> f.shift) & ((1u << f.width) - 1);
}

uint32_t CharXpForLevel(uint32_t level) {
    // Levels whose threshold passes 32 bits are out of reach of any
    // experience value: they answer the largest one instead of wrapping.
    const uint64_t xp = XpForLevel64(level);
    return xp > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(xp);
}

uint32_t CharLevelFromXp(uint32_t xp) {
    uint64_t level;
    if (xp >= 182600) {
        // Inverts the linear part: 197599 gives 22 and 197600 gives 23. The sum is 64-bit because
        // it can pass 32 bits.
        level = (uint64_t(xp) + 147400) / 15000;
    } else {
        // Solves 300L² + 1700L = xp for L, still scaled by 600. Rounding can land one level off:
        // 1999 gives about 599.74, which as 600 means level 1, and the comparison with 2000 below
        // brings it back to 0.
        const float root = static_cast<float>(std::sqrt(1200.0 * xp + 2890000.0) - 1700.0);
        const uint64_t estimate = MathRoundToUint(root) / 600;
        if (xp < XpForLevel64(estimate))
            level = estimate - 1;
        else if (xp >= XpForLevel64(estimate + 1))
            level = estimate + 1;
        else
            level = estimate;
    }
    ASSERTMSG(XpForLevel64(level) <= xp && xp < XpForLevel64(level + 1), "level outside its bracket");
    return static_cast<uint32_t>(level);
}

uint32_t CharXpLevelBounds(uint32_t xp, uint32_t *levelStart, uint32_t *levelEnd) {
    const uint32_t level = CharLevelFromXp(xp);
    // For 2500 the bounds are 2000 and 4600. At the top of the range the end is held at
    // 0xFFFFFFFF. Either pointer may be null.
    const uint32_t end = CharXpForLevel(level + 1);
    if (levelStart)
        *levelStart = CharXpForLevel(level);
    if (levelEnd)
        *levelEnd = end;
    return end;
}

int32_t CharAttribRankValue(uint32_t rank) {
    ASSERTMSG(rank <= 12, "attribute rank above 12");
    return kRankValues[rank];
}

int32_t CharAttribRankNextValue(uint32_t rank) {
    ASSERTMSG(rank <= 12, "attribute rank above 12");
    return kRankValues[rank + 1];
}

uint32_t CharLearnCost(uint32_t index) {
    // From index 20 on, the cost stays at 1000.
    return index < 20 ? kLearnCosts[index] : kLearnCosts[20];
}

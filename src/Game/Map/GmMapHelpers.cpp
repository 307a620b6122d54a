// The world map's location rules: shown, reachable and named by the map's
// type, flags and the character's knowledge; the side of a two-sided
// region; the active quest's map; footprints; the start locations.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Game/Map/GmMapApi.h"
#include "Game/Map/GmMapInt.h"

namespace gm_map_helpers {

constexpr uint32_t kFlagHidden = 0x20;
constexpr uint32_t kFlagAlwaysKnown = 0x10000;
constexpr uint32_t kFlagRedirect = 0x8000000;
constexpr uint32_t kFlagNoFootprints = 0x40000;
constexpr uint32_t kTypeQuestOnly = 2;
constexpr uint32_t kTypeNever = 14;
constexpr uint32_t kTypeReachableA = 17, kTypeReachableB = 18;
constexpr uint32_t kTwoSidedRow = 2;
constexpr uint32_t kNoSide = 4;
constexpr uint32_t kOwnStartRow = 3;
constexpr uint32_t kExtraStartMap = 857;
constexpr uint32_t kChapterCount = 6;

}  // namespace gm_map_helpers

using namespace gm_map_helpers;

uint32_t GmMapGetQuestMapId() {
    const uint32_t map = GmMapW().questMap();
    // Folds any value outside the map range into kGmMapNone, so callers need a single comparison.
    return map < kGmMapNone ? map : kGmMapNone;
}

uint32_t GmMapGetLocationFlags(uint32_t map) {
    const MissionDef *m = ConstGetMission(map);
    // Follows one redirect. Both m and map are replaced, so the knowledge and quest tests below
    // ask about the target, not the map passed in.
    if (m->flags & kFlagRedirect) {
        ASSERT(m->parentMap < kGmMapNone);
        map = m->parentMap;
        m = ConstGetMission(map);
    }
    // The hidden flag wins over everything; the always-known flag merely replaces the character's
    // knowledge.
    const bool hidden = (m->flags & kFlagHidden) || (!(m->flags & kFlagAlwaysKnown) && !GmMapIsKnown(map));
    const bool hiddenAt = hidden || (m->iconX == 0 && m->iconY == 0);
    const bool quest = GmMapGetQuestMapId() == map;
    switch (m->type) {
    case kTypeQuestOnly:
        return (!hidden || quest) ? kGmMapLocationNamed : 0;
    case kTypeNever:
        return 0;
    case kTypeReachableA:
    case kTypeReachableB:
        return hiddenAt ? 0 : kGmMapLocationIcon;
    default:
        // Three separate answers. A known map at (0, 0) has icon and name but is not reachable; an
        // unknown map that is the quest's gets its name alone.
        return (hiddenAt ? 0 : kGmMapLocationReachable) | (hidden ? 0 : kGmMapLocationIcon) |
               ((!hidden || quest) ? kGmMapLocationNamed : 0);
    }
}

uint32_t GmMapGetLocationSide(uint32_t map) {
    const MissionDef *m = ConstGetMission(map);
    if (m->world != kTwoSidedRow)
        return kNoSide;
    // A fixed state in the table comes first and is returned as it stands. Progress is consulted
    // only when the state is kNoSide.
    if (m->worldState != kNoSide)
        return m->worldState;
    // The threshold itself belongs to side 0: with 5 needed, a value of 4 gives side 1 and 5 gives
    // side 0.
    if (m->progressNeeded)
        return GmMapW().sideValue() < m->progressNeeded ? 1 : 0;
    return kNoSide;
}

uint32_t GmMapSideToTeam(uint32_t side) {
    return side == 0 ? 1 : side == 1 ? 2 : 5;
}

uint32_t GmMapGetShowFootprints(uint32_t instanceType, uint32_t mapFlags) {
    if (instanceType == 0)
        return 0;
    return (mapFlags & kFlagNoFootprints) ? 0 : 1;
}

void GmMapGetStartLocations(uint32_t row, CArray<uint32_t> *out) {
    ASSERT(row < kConstWorldCount);
    ASSERT(out);
    // Emptied before the early returns, so an observer gets an empty list and not the caller's old
    // content.
    ArrayTruncate(out, 0);
    const GmMapWorld &w = GmMapW();
    if (w.observing())
        return;
    const uint32_t first = ConstChapterGetStartMap(0);
    if (!w.ownFlag11()) {
        const uint32_t mask = w.chapterMask();
        // Runs from the last chapter down, with bit n of the mask for chapter n. Stopping at 1
        // leaves chapter 0 to the lines below and keeps the unsigned counter from passing 0. Mask
        // 6 lists chapter 2, then 1, then 0, if both maps are known.
        for (uint32_t n = kChapterCount - 1; n >= 1; --n) {
            const uint32_t map = ConstChapterGetStartMap(n);
            if ((mask >> n & 1) && map < kGmMapNone && GmMapIsKnown(map))
                ArrayPush(out, map);
        }
        // Chapter 0's map comes last, and only beside another one; alone it would not be listed.
        if (out->Count() && first < kGmMapNone)
            ArrayPush(out, first);
    } else if (row != kOwnStartRow && first < kGmMapNone) {
        ArrayPush(out, first);
    }
    if (!GmMapIsKnown(kExtraStartMap))
        return;
    const uint32_t extraRow = ConstGetMission(kExtraStartMap)->world;
    // The extra map joins when a listed map shares its world row. Returning right after the push
    // keeps it from being added twice.
    for (uint32_t i = 0; i < out->Count(); ++i)
        if (ConstGetMission((*out)[i])->world == extraRow) {
            ArrayPush(out, kExtraStartMap);
            return;
        }
}

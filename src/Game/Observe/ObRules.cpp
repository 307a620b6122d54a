// Which category a game goes to, what the category is called, where it
// keeps its collapsed state, and the entry's icon.
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Game/Observe/ObApi.h"

namespace ob_rules {

constexpr uint32_t kTextEvents = 2663, kTextNumbered = 2670, kTextNone = 100298;
constexpr uint32_t kPrefFirstCollapse = 27, kCollapseFlagged = 9;
constexpr uint32_t kFirstSpecialEvent = 1, kLastSpecialEvent = 24;

// Types 1..9 in order.
constexpr uint32_t kByType[] = {7, 3, 4, 5, 8, 9, 6, 2, 1};

TextString Numbered(uint32_t number) {
    return TextEncodeIdParams(kTextNumbered, {{1, number}});
}

}  // namespace ob_rules

bool ObIsSpecialEvent(uint32_t eventCode) {
    return eventCode >= ob_rules::kFirstSpecialEvent && eventCode <= ob_rules::kLastSpecialEvent;
}

uint32_t ObGameCategoryOf(uint32_t gameType, uint32_t eventCode) {
    if (gameType == 0)
        return eventCode == 0 ? 10 : ObIsSpecialEvent(eventCode) ? 0 : 12;
    if (gameType <= 9)
        return ob_rules::kByType[gameType - 1];
    return 13;
}

bool ObCategoryPrefFlag(uint32_t category, uint32_t *pref) {
    if (category >= ob_rules::kCollapseFlagged)
        return false;
    if (pref)
        *pref = ob_rules::kPrefFirstCollapse + category;
    return true;
}

TextString ObCategoryLabel(uint32_t category, uint32_t gameType, uint32_t eventCode) {
    using namespace ob_rules;
    if (category == 0)
        return TextEncodeId(kTextEvents);
    if (category >= 10 && category <= 12) {
        const uint32_t id = ConstObserveGetTypeNameId(eventCode);
        return id == kTextNone ? Numbered(eventCode) : TextEncodeId(id);
    }
    // The type is a byte of the server's record: one the table does not
    // name is numbered rather than looked up past the table.
    if (gameType >= kConstObserveMatchCount)
        return Numbered(gameType);
    return TextEncodeId(ConstObserveGetMatchNameId(gameType));
}

uint32_t ObEntryIconCell(uint32_t eventCode, uint32_t map) {
    switch (eventCode) {
    case 1: return 22;
    case 2: return 23;
    case 3: return 24;
    case 13: return 29;
    case 14: return 28;
    default: break;
    }
    if (eventCode >= 4 && eventCode <= 12)
        return eventCode;
    if (map >= kConstMissionCount)
        return kObIconNone;
    const MissionDef *def = ConstGetMission(map);
    if (!def)
        return kObIconNone;
    constexpr uint32_t kMapKindIconA = 3, kMapKindIconB = 16, kIconMap = 75;
    if (def->type == kMapKindIconA)
        return 0;
    if (def->type == kMapKindIconB)
        return 30;
    if (map == kIconMap)
        return 3;
    // The record's word 28.
    const uint32_t rank = def->unread[1];
    if (rank >= 7)
        return 2;
    return rank ? 1 : kObIconNone;
}

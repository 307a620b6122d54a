// The character summary record: what the account server keeps of a played
// character (look, campaign, level, professions, equipment, last place) as
// a small blob the world client's coder reads and writes.
#include "Base/rtl/ExeBase.h"
#include "Client/Char/CharData.h"
#include "Client/Mission/MsCliSummaryApi.h"
#include "Const/ConstApi.h"
#include "Ui/UiGameApi.h"

namespace ui_summary {

// A map whose record carries this flag keeps the character's last place:
// the summary keeps the location it had before.
constexpr uint32_t kMapKeepsLocation = 0x400;
constexpr uint32_t kAppearanceProfession = 3;

// An id at or above kUiMapNone is accepted before the lookup, so ConstGetMission is called only
// with ids below it. Below that limit the map's own flags decide.
bool StoresLocation(uint32_t mapId) {
    return mapId >= kUiMapNone || !(ConstGetMission(mapId)->flags & kMapKeepsLocation);
}

// Copies the decoded words over the whole record. This is the mirror of UiChSummaryEncode: a word
// added or moved in one must be matched in the other, or a decoded summary will not encode back to
// itself.
void FromWords(UiChSummary *s, const MsCliSummary &w) {
    s->appearance = w.valueA;
    s->campaign = w.flags0to3;
    for (uint32_t i = 0; i < 4; ++i)
        s->guildHallKey[i] = w.values[i];
    // The pushes below append, so a record that is decoded into twice must be emptied first.
    ArrayTruncate(&s->items, 0);
    for (uint32_t i = 0; i < w.entryCount && i < kUiChSummaryItems; ++i)
        ArrayPush(&s->items, UiChSummaryItem{w.entryFirst[i], w.entrySecond[i], w.entryThird[i]});
    s->level = w.flags4to8;
    s->mapId = w.half;
    s->serverTag = w.valueF;
    s->kindFlag = w.flag9;
    s->secondaryProfession = w.flags10to13;
    s->charFlag3 = w.flag14;
}

}  // namespace ui_summary

// The state the decoder falls back to: campaign 1, level 0 and the tag that stands for no server.
// UiChSummaryDecode calls it with map 0 for both short forms and for a failed decode.
void UiChSummaryReset(UiChSummary *summary, uint32_t mapId) {
    summary->appearance = 0;
    summary->campaign = 1;
    for (uint32_t &k : summary->guildHallKey)
        k = 0;
    summary->level = 0;
    summary->mapId = mapId;
    summary->serverTag = kUiChSummaryEmptyTag;
    summary->secondaryProfession = 0;
}

uint32_t UiChSummaryDecode(UiChSummary *summary, uint32_t length, const uint8_t *bytes, uint32_t *error) {
    *error = 0;
    // The eight-byte form carries only an appearance, low byte first in the first four bytes: 78
    // 56 34 12 gives 0x12345678. The last four bytes are not read.
    if (length == 8 && bytes) {
        UiChSummaryReset(summary, 0);
        summary->appearance = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                              uint32_t(bytes[3]) << 24;
        return 1;
    }
    // A single zero byte is a valid empty summary, so it returns 1 and not the failure's 0.
    if (length == 1 && bytes && bytes[0] == 0) {
        UiChSummaryReset(summary, 0);
        return 1;
    }
    MsCliSummary words{};
    // Null bytes fail before the coder is reached, so the result is 0 while *error is still 0. The
    // words go into the record only after the whole blob has decoded.
    if (!bytes || !MsCliSummaryDecode(length, bytes, &words, error)) {
        UiChSummaryReset(summary, 0);
        return 0;
    }
    ui_summary::FromWords(summary, words);
    return 1;
}

// Returns 0 and writes nothing when the compared values match the record, and 1 once it has been
// rewritten. itemIds, dyes and extras are parallel arrays of itemCount elements.
uint32_t UiChSummaryUpdate(UiChSummary *summary, uint32_t kindFlag, uint32_t withLocation, uint32_t mapId,
                           uint32_t serverTag, const uint32_t guildHallKey[4], uint32_t appearance,
                           uint32_t campaign, uint32_t itemCount, const uint32_t *itemIds, const uint32_t *dyes,
                           const uint32_t *extras, uint32_t secondaryProfession, uint32_t level,
                           uint32_t charFlag3) {
    ASSERT(itemCount <= kUiChSummaryItems);
    if (itemCount > kUiChSummaryItems)
        itemCount = kUiChSummaryItems;
    // A character without a campaign of its own shows none; the campaign is
    // compared as it would be stored, so that an unchanged character of that
    // kind is not uploaded again at every end of play.
    if (kindFlag && campaign == 1)
        campaign = 0;
    // The item counts are compared here so that the loop below can index summary->items without
    // passing its end.
    bool same = summary->kindFlag == kindFlag && summary->appearance == appearance && summary->level == level &&
                summary->campaign == campaign && summary->secondaryProfession == secondaryProfession &&
                summary->items.Count() == itemCount;
    // Items are compared by position, so the same items in another order count as a change. The
    // loop stops at the first difference.
    for (uint32_t i = 0; same && i < itemCount; ++i) {
        const UiChSummaryItem &item = summary->items[i];
        same = item.id == itemIds[i] && item.dye == dyes[i] && item.extra == extras[i];
    }
    // The place takes part in the comparison only when the caller asks for it; without
    // withLocation a character that merely moved is unchanged.
    if (same && withLocation) {
        same = summary->mapId == mapId && summary->serverTag == serverTag;
        for (uint32_t i = 0; same && i < 4; ++i)
            same = summary->guildHallKey[i] == guildHallKey[i];
    }
    if (same)
        return 0;
    if (withLocation && ui_summary::StoresLocation(mapId)) {
        summary->mapId = mapId;
        summary->serverTag = serverTag;
        for (uint32_t i = 0; i < 4; ++i)
            summary->guildHallKey[i] = guildHallKey[i];
    }
    summary->kindFlag = kindFlag;
    summary->appearance = appearance;
    summary->level = level;
    summary->campaign = campaign;
    summary->secondaryProfession = secondaryProfession;
    summary->charFlag3 = charFlag3;
    ArrayTruncate(&summary->items, 0);
    for (uint32_t i = 0; i < itemCount; ++i)
        ArrayPush(&summary->items, UiChSummaryItem{itemIds[i], dyes[i], extras[i]});
    return 1;
}

// Packs the record into the coder's words, field for field as FromWords unpacks them. The item
// count is cut to kUiChSummaryItems, the same limit the decoding side applies.
void UiChSummaryEncode(const UiChSummary *summary, CArray<uint8_t> *out) {
    MsCliSummary w{};
    w.valueA = summary->appearance;
    w.flags0to3 = summary->campaign;
    for (uint32_t i = 0; i < 4; ++i)
        w.values[i] = summary->guildHallKey[i];
    w.entryCount = summary->items.Count() < kUiChSummaryItems ? summary->items.Count() : kUiChSummaryItems;
    for (uint32_t i = 0; i < w.entryCount; ++i) {
        w.entryFirst[i] = summary->items[i].id;
        w.entrySecond[i] = summary->items[i].dye;
        w.entryThird[i] = summary->items[i].extra;
    }
    w.flags4to8 = summary->level;
    w.half = summary->mapId;
    w.valueF = summary->serverTag;
    w.flag9 = summary->kindFlag;
    w.flags10to13 = summary->secondaryProfession;
    w.flag14 = summary->charFlag3;
    MsCliSummaryEncode(&w, out);
}

uint32_t UiChSummaryGetItem(const UiChSummary *summary, uint32_t index, uint32_t *item, uint32_t *dye,
                            uint32_t *extra) {
    // The outputs are cleared on a bad index, so a caller that ignores the result reads zeros
    // rather than old values.
    if (index >= summary->items.Count()) {
        *item = *dye = *extra = 0;
        return 0;
    }
    const UiChSummaryItem &entry = summary->items[index];
    *item = entry.id;
    *dye = entry.dye;
    *extra = entry.extra;
    return 1;
}

// The primary profession has no field of its own: it is unpacked from the appearance word, whereas
// the secondary one is stored separately.
uint32_t UiChSummaryGetProfession(const UiChSummary *summary) {
    return CharAppearanceDecodeField(ui_summary::kAppearanceProfession, summary->appearance);
}

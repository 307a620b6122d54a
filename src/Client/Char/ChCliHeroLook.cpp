// A pool hero takes the own character's look and name: the model and
// colours of its equipment slots 2-6, a shown body costume (slot 7) and a
// shown headgear costume (slot 8) in place of the pieces they cover, and
// its name.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"

namespace {

constexpr uint32_t kHeroLookFirstSlot = 2;  // slots 2..6 give look words 0..4
constexpr uint32_t kHeroCostumeBodySlot = 7;
constexpr uint32_t kHeroCostumeHeadSlot = 8;
constexpr uint32_t kHeroFlagCostumeBody = 1u << 4;  // of the player flag word
constexpr uint32_t kHeroFlagCostumeHead = 1u << 6;
constexpr uint32_t kHeroProfessionColumns = 10;  // professions 1..10
// The body costume's parts for look words 0, 1, 3 and 4.
constexpr uint32_t kHeroBodyWord[4] = {0, 1, 3, 4};
constexpr uint32_t kHeroBodyPart[4] = {3, 1, 0, 2};
constexpr uint32_t kHeroHeadWord = 2;

uint32_t HeroRealOwnEquipped(uint32_t slot) {
    uint32_t shown;
    return ItCliAgentGetEquippedItem(ItCliGetPlayerInventory(), slot, &shown);
}

constexpr ChCliHeroLookSource kHeroRealLook = {HeroRealOwnEquipped, ItCliItemGetData};
const ChCliHeroLookSource *g_heroLook = &kHeroRealLook;

// The item's data block, or null for no item.
const ItCliItemData *HeroItem(uint32_t slot) {
    const uint32_t itemId = g_heroLook->ownEquipped(slot);
    return itemId ? g_heroLook->itemData(itemId) : nullptr;
}

uint32_t HeroLookWord(uint32_t model, const ItCliItemData &item) {
    return model | uint32_t(item.colorPart) << 16;
}

}  // namespace

void ChCliHeroCopyOwnLook(uint32_t heroId, uint32_t lookSource) {
    HeroRecord *hero = ChCliSortedFind(&ChCliGetContext()->heroPool, heroId);
    if (!hero) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliHeroCopyOwnLook (hero %d): Hero not in hero pool", int32_t(heroId));
        return;
    }
    hero->lookSource = lookSource;
    for (uint32_t i = 0; i < kChHeroLookWords; ++i) {
        const ItCliItemData *item = lookSource ? HeroItem(kHeroLookFirstSlot + i) : nullptr;
        hero->look[i] = item ? HeroLookWord(item->file, *item) : 0;
        hero->colour[i] = item ? item->dye : 0;
    }
    if (!lookSource)
        return;

    // Costume pieces are looked up by the own profession; without one (or
    // with one outside the tables) the equipment's look stands.
    const uint32_t column = ChCliAgentGetPrimaryProfession(ChCliGetControlledAgentId()) - 1;
    const uint32_t flags = ChCliGetPlayerFlags();
    const ItCliItemData *body = (flags & kHeroFlagCostumeBody) ? HeroItem(kHeroCostumeBodySlot) : nullptr;
    const uint32_t bodyRow = body && column < kHeroProfessionColumns ? ConstCostumeFind(body->file, 0) : 0;
    for (uint32_t i = 0; bodyRow && i < 4; ++i) {
        hero->look[kHeroBodyWord[i]] = HeroLookWord(ConstCostumeGetPart(bodyRow, kHeroBodyPart[i], column), *body);
        hero->colour[kHeroBodyWord[i]] = body->dye;
    }
    const ItCliItemData *head = (flags & kHeroFlagCostumeHead) ? HeroItem(kHeroCostumeHeadSlot) : nullptr;
    const uint32_t headRow = head && column < kHeroProfessionColumns ? ConstCostume2Find(head->file, 0) : 0;
    if (headRow) {
        hero->look[kHeroHeadWord] = HeroLookWord(ConstCostume2Get(headRow, column), *head);
        hero->colour[kHeroHeadWord] = head->dye;
    }
    StrCopyW(hero->name, ChCliTextOrEmpty(ChCliPlayerGetCharName(MsCliGetOwnPlayerNumber())), kChHeroNameChars);
}

#if VD_TEST_BUILD
void ChCliHeroSetLookSourceForTest(const ChCliHeroLookSource *source) {
    g_heroLook = source ? source : &kHeroRealLook;
}
#endif

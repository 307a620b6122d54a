// The hero module's two sorted tables and their queries. The server's hero
// messages that fill them join with the hero client; until then both stay
// empty in a game.
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliInt.h"

namespace {

template <typename T>
const T *HeroEnum(const CArray<T> &table, uint32_t *cursor) {
    if (*cursor >= table.count)
        return nullptr;
    return &table[(*cursor)++];
}

HeroPoolRecord *HeroPoolFind(ChCliContext *context, uint32_t heroId) {
    return ChCliSortedFind(&context->heroPool, heroId);
}

}  // namespace

void ChCliRecordFree(HeroPoolRecord *record) {
    ChCliTextFree(&record->name);
}

const HeroActiveRecord *ChCliHeroEnumActive(uint32_t *cursor) {
    return HeroEnum(ChCliGetContext()->heroesActive, cursor);
}

const HeroPoolRecord *ChCliHeroEnumPool(uint32_t *cursor) {
    return HeroEnum(ChCliGetContext()->heroPool, cursor);
}

uint32_t ChCliHeroGetActiveCount() {
    return ChCliGetContext()->heroesActive.count;
}

uint32_t ChCliHeroGetPoolCount() {
    return ChCliGetContext()->heroPool.count;
}

const HeroPoolRecord *ChCliHeroGetData(uint32_t heroId) {
    return HeroPoolFind(ChCliGetContext(), heroId);
}

const HeroActiveRecord *ChCliHeroGetByAgent(uint32_t agentId) {
    return ChCliSortedFind(&ChCliGetContext()->heroesActive, agentId);
}

uint32_t ChCliHeroTestFlag(uint32_t heroId) {
    const HeroPoolRecord *hero = ChCliHeroGetData(heroId);
    return hero ? hero->flags & kChHeroFlagDisabled : 0;
}

void HeroDisable(uint32_t heroId) {
    ChCliContext *context = ChCliGetContext();
    HeroPoolRecord *hero = HeroPoolFind(context, heroId);
    if (!hero) {
        LogPrintf(2, "HeroDisable (hero %d): Hero not in hero pool", int32_t(heroId));
        return;
    }
    hero->flags |= kChHeroFlagDisabled;
    context->world->postUi(UI_MSG_HERO_DISABLED, reinterpret_cast<uintptr_t>(hero));
}

void ChCliHeroStoreAppearance(uint32_t heroId, uint32_t composite) {
    if (HeroPoolRecord *hero = HeroPoolFind(ChCliGetContext(), heroId))
        hero->appearanceComposite = composite;
}

void ChCliHeroReleaseAll(ChCliContext *context) {
    ChCliListClear(&context->heroPool);
    ChCliListClear(&context->heroesActive);
}

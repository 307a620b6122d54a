// The creation window's page kinds: each tab's equipment slot and the item
// types its base items may have, the item type a slot stands for, and the
// profession of the character whose items are made.
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliHero.h"
#include "Game/Pvp/PvpApi.h"

namespace {

constexpr uint32_t kSlotOfKind[kPvpPageKinds] = {0, 0, 1, 4, 2, 6, 3, 5};
constexpr uint32_t kCharacterProfessionWord = 5;

}  // namespace

uint32_t PvpPageEquipSlot(uint32_t pageKind) {
    return pageKind < kPvpPageKinds ? kSlotOfKind[pageKind] : kPvpSlotNone;
}

uint32_t PvpPageAcceptsItemType(uint32_t pageKind, uint32_t itemType) {
    switch (pageKind) {
    case 0:
        return itemType == 5 || itemType == 15 || itemType == 26 || itemType == 32 || itemType == 35;
    case 1:
        return itemType == 2 || itemType == 22 || itemType == 27 || itemType == 28 || itemType == 36;
    case 2:
        return itemType == 12 || itemType == 24 || itemType == 39;
    case 3:
        return itemType == 16;
    case 4:
        return itemType == 7;
    case 5:
        return itemType == 13;
    case 6:
        return itemType == 19;
    case 7:
        return itemType == 4;
    default:
        return 0;
    }
}

uint32_t PvpSlotDefaultItemType(uint32_t slot) {
    switch (slot) {
    case 2:
        return 7;
    case 3:
        return 19;
    case 4:
        return 16;
    case 5:
        return 4;
    case 6:
        return 13;
    default:
        return kPvpItemTypeNone;
    }
}

uint32_t PvpAgentProfession(uint32_t agent) {
    uint32_t profession = kPvpProfessionNone;
    if (agent && agent == ChCliGetControlledAgentId()) {
        if (const uint32_t *data = ChCliAgentGetCharacterData(agent))
            profession = data[kCharacterProfessionWord];
    } else if (agent) {
        uint32_t cursor = 0;
        while (const ActiveHero *hero = ChCliHeroEnumActive(&cursor)) {
            if (hero->agentId != agent)
                continue;
            if (const HeroRecord *record = ChCliHeroGetData(hero->heroId))
                profession = record->values[0];  // the record's word 3: the primary profession
            break;
        }
    }
    // Both come from the server's records: a value past the table is none.
    return profession <= 10 ? profession : kPvpProfessionNone;
}

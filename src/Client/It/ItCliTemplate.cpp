// An owner's equipment template entries, asked of the server and kept with
// the owner's inventory, and the request that makes a PvP item from them.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"

namespace {

// Words of one 0x160 row: first, second, upgrade count, three upgrades, last.
constexpr uint32_t kItTemplateRowWords = 7;

ItCliInventory *ItTemplateOwner(uint32_t owner) {
    ItCliInventory *inventory = ItCliInvFind(owner);
    ASSERTMSG(inventory, "ItCliApi: the owner has an inventory");
    return inventory;
}

ItCliTemplateRecord *ItTemplateRecord(const ItCliInventory *inventory) {
    return static_cast<ItCliTemplateRecord *>(inventory->templateRecord);
}

}  // namespace

void ItCliRequestTemplates(uint32_t owner) {
    ItCliInventory *inventory = ItTemplateOwner(owner);
    if (!inventory->templateRecord)
        inventory->templateRecord = MEM_ALLOC(sizeof(ItCliTemplateRecord), kMemZero);
    // The old entries stay, but read as absent until the answer.
    ItTemplateRecord(inventory)->state = kItCliTemplatesRequested;
    ItCliMsgSend139(owner);
}

uint32_t ItCliGetTemplates(uint32_t owner, ItCliTemplates *out) {
    const ItCliTemplateRecord *record = ItTemplateRecord(ItTemplateOwner(owner));
    if (!record || record->state != kItCliTemplatesReceived) {
        *out = ItCliTemplates{};
        return 0;
    }
    *out = record->templates;
    return 1;
}

uint32_t ItCliHasTemplates(uint32_t owner) {
    const ItCliInventory *inventory = ItCliFindContext() ? ItCliInvFind(owner) : nullptr;
    const ItCliTemplateRecord *record = inventory ? ItTemplateRecord(inventory) : nullptr;
    return record && record->state == kItCliTemplatesReceived;
}

void ItCliRequestTemplateItem(uint32_t owner, uint32_t pvpIndex, uint32_t upgradeCount, const uint32_t *upgrades,
                              uint32_t c, uint32_t a, uint32_t b) {
    ItTemplateOwner(owner);
    ASSERTMSG(pvpIndex <= 339, "ItCliApi: PvP index <= 339");
    ASSERTMSG(upgradeCount <= kItCliTemplateUpgrades, "ItCliApi: at most three upgrades");
    ASSERTMSG(a <= 9, "ItCliApi: a <= 9");
    uint16_t halves[kItCliTemplateUpgrades] = {};
    for (uint32_t i = 0; i < upgradeCount; ++i) {
        ASSERTMSG(upgrades[i] <= 389, "ItCliApi: upgrade values <= 389");
        halves[i] = uint16_t(upgrades[i]);
    }
    ItCliMsgSend140(owner, pvpIndex, upgradeCount, halves, c, a, b);
}

uint32_t ItCliTemplatesReceive(uint32_t owner, uint32_t count, const uint32_t *rows, uint32_t rowWords) {
    ItCliContext *context = ItCliGetContext();
    ItCliInventory *inventory = ItCliInvFind(owner);
    ItCliTemplateRecord *record = inventory ? ItTemplateRecord(inventory) : nullptr;
    if (!record)
        return 0;  // nobody asked
    if (count > kItCliTemplateEntries || rowWords != kItTemplateRowWords) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ItCliOnMsg160: %u template entries of %u words for owner %u, message dropped", count, rowWords,
                       owner);
        return 0;
    }
    record->templates.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t *row = rows + i * kItTemplateRowWords;
        ItCliTemplateEntry &entry = record->templates.entries[i];
        entry.first = row[0];
        entry.second = row[1];
        // The server sends at most three; a larger count keeps the three
        // values the row has room for.
        entry.upgradeCount = row[2] < kItCliTemplateUpgrades ? row[2] : kItCliTemplateUpgrades;
        for (uint32_t u = 0; u < entry.upgradeCount; ++u)
            entry.upgrades[u] = row[3 + u];
        entry.last = row[6];
    }
    record->state = kItCliTemplatesReceived;
    ItCliPost(context, UI_MSG_ITEM_TEMPLATES, {owner});
    return 1;
}

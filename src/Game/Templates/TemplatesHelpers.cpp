// The template rules every template window shares: the fit tests and their
// explanation, the requests that load a template, the build read back from
// an agent, the kinds' names. No state of its own.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctTemplate.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Game/Ctl/GmItemApi.h"
#include "Game/Templates/TemplatesApi.h"

namespace templates_helpers {

constexpr uint32_t kLastProfession = 10, kNoProfession = 11;
constexpr uint32_t kSlotsTested = 0x1FC;  // slots 2..8: armour and the rest; weapons are not tested
constexpr uint32_t kLastSlot = 8;
constexpr uint32_t kEquipFlagAlways = 255;
constexpr uint32_t kItemFlagPvp = 0x10000000;
constexpr uint32_t kSkillFlagAlternate = 0x400000;
constexpr uint32_t kSkillSealedAlternate = 3068, kSkillSealedBase = 411;
// What a template code carries: eleven attributes, three upgrades.
constexpr uint32_t kTemplateAttributes = 11;
constexpr uint32_t kLastRank = 12;

constexpr uint32_t kTextProfessionMismatch = 47356;
constexpr uint32_t kTextCampaignBoth = 47353, kTextCampaignMain = 47354, kTextCampaignD = 47355;
constexpr uint32_t kTextSecondary = 47352;
constexpr uint32_t kTextSkillTemplates = 54246, kTextEquipTemplates = 54245;
constexpr uint32_t kTextNoName = 3;

// Anything past 10, such as the 11 that stands for no profession, becomes 0, so the result can be
// used to look up a name.
uint32_t ProfessionOrNone(uint32_t profession) {
    return profession <= kLastProfession ? profession : 0;
}

// A player record can lack its display name until the server names it.
TextString AgentName(uint32_t agent) {
    const char16_t *name = ChCliAgentGetName(agent);
    return name && TextIsEncoded(name) ? name : TextEncodeId(kTextNoName);
}

// Cuts the count to 12 before it is handed on together with the attribute arrays, so a larger
// count cannot lead past them.
uint32_t AttribCount(const AcctTemplate *skills) {
    return skills->attributeCount < 12 ? skills->attributeCount : 12;
}

// The profession an entry's records give (11 none): the base item's, else
// its upgrades' from the last to the first, the last one met deciding.
void EntryProfessions(const AcctTemplateItem &entry, uint32_t agentPrimary, uint32_t *flags, uint32_t *profession) {
    // Both 0 and 11 count as no profession and leave the results alone. Flags and profession add
    // up over calls, so in TemplatesCheckEquip the profession noted last among all entries is the
    // one reported, while a single mismatch anywhere is enough for the flag.
    auto note = [&](uint32_t p) {
        if (p == kNoProfession || p == 0)
            return;
        *profession = p;
        if (p != agentPrimary)
            *flags |= kTemplateCheckProfession;
    };
    if (entry.itemId) {
        if (entry.itemId < kConstPvpUpgradeCount)
            note(ConstGetPvpUpgrade(entry.itemId)->profession);
        // An entry with a base item is judged by that alone; its upgrades are not looked at, even
        // when the item id is past the table.
        return;
    }
    const uint32_t count = entry.modifierCount < 3 ? entry.modifierCount : 3;
    // Going backwards lets the first upgrade win. With professions 3, 0 and 5, the 5 is noted, the
    // 0 skipped and the 3 noted last, so 3 is reported, yet the 5 can still raise the mismatch
    // flag.
    for (uint32_t k = count; k-- > 0;)
        if (entry.modifiers[k] < kConstPvpItemCount)
            note(ConstGetPvpItem(entry.modifiers[k])->profession);
}

}  // namespace templates_helpers

// Returns 1 only when no reason against the template was found. The reasons are gathered rather
// than stopping at the first, except while observing, and flags may be null when only the answer
// matters.
uint32_t TemplatesCheckSkill(uint32_t agent, const AcctTemplate *skills, uint32_t *flags) {
    using namespace templates_helpers;
    ASSERTMSG(agent && skills, "TemplatesCheckSkill: no agent or template");
    uint32_t f = 0;
    if (MsCliIsObserving()) {
        if (flags)
            *flags = kTemplateCheckNotNow;
        return 0;
    }
    if (MsCliGetInstanceType() != 0)
        f |= kTemplateCheckNotNow;
    if (ChCliAgentGetPrimaryProfession(agent) != skills->primary)
        f |= kTemplateCheckProfession;
    const uint32_t secondary = skills->secondary;
    // The secondary profession matters only if the template really uses it, and only for the
    // controlled character. The range test also keeps the table lookup and the shift below within
    // bounds.
    if (secondary <= kLastProfession && AcctTemplateUsesSecondary(skills) && agent == ChCliGetControlledAgentId()) {
        // Chapters are bits in both masks: chapter 2 is tested with 1 << 2 = 4.
        const uint32_t bit = 1u << ConstProfessionGetChapter(secondary);
        const bool missingMain = !(MsCliGetChapterMask() & bit);
        const bool missingD = !(MsCliGetChapterMaskD() & bit);
        // ChCliOwnPlayerGetFlag11 picks the one mask that decides. Only after that one fails are
        // both gaps reported, so that TemplatesCheckText can choose among its three campaign
        // texts; a gap in the other mask alone is no obstacle.
        if (ChCliOwnPlayerGetFlag11() ? missingD : missingMain) {
            if (missingD)
                f |= kTemplateCheckCampaignD;
            if (missingMain)
                f |= kTemplateCheckCampaign;
        }
        // The profession word holds one bit for each profession: a secondary of 4 needs the bit
        // 16.
        if (!(ChCliAgentGetProfessionWord(agent) & (1u << secondary)))
            f |= kTemplateCheckSecondary;
    }
    if (flags)
        *flags = f;
    return f == 0;
}

uint32_t TemplatesCheckEquip(uint32_t agent, const AcctEquipmentTemplate *equipment, uint32_t *flags,
                             uint32_t *profession) {
    using namespace templates_helpers;
    ASSERTMSG(agent && equipment, "TemplatesCheckEquip: no agent or template");
    uint32_t f = 0, p = kNoProfession;
    // Every return goes through this, so both optional results are written on each path, with 11
    // as the profession when no entry named one.
    auto answer = [&](uint32_t result) {
        if (flags)
            *flags = f;
        if (profession)
            *profession = p;
        return result;
    };
    if (MsCliIsObserving()) {
        f = kTemplateCheckNotNow;
        return answer(0);
    }
    // Equipment templates make PvP items: only a character made for PvP
    // and the heroes wear them.
    if (agent == ChCliGetControlledAgentId() && !ChCliOwnPlayerGetFlag11())
        return answer(0);
    if (MsCliGetInstanceType() != 0)
        f |= kTemplateCheckNotNow;
    const uint32_t primary = ChCliAgentGetPrimaryProfession(agent);
    const uint32_t count = equipment->itemCount < 7 ? equipment->itemCount : 7;
    for (uint32_t i = 0; i < count; ++i) {
        const AcctTemplateItem &entry = equipment->items[i];
        // The slot is checked first so that the shift stays small. Slot 2 gives 0x1FC >> 2 = 0x7F,
        // whose low bit is set, so it is tested; slot 1 gives 0xFE and is passed over.
        if (entry.slot <= kLastSlot && (kSlotsTested >> entry.slot & 1))
            EntryProfessions(entry, primary, &f, &p);
    }
    return answer(f == 0);
}

// Gives one reason even when several flags are set: the profession first, then the campaign, then
// the secondary profession. For kTemplateCheckNotNow alone the answer is null, so callers must be
// ready for no text.
TextString TemplatesCheckText(uint32_t agent, uint32_t flags, uint32_t primary, uint32_t secondary) {
    using namespace templates_helpers;
    if (flags & kTemplateCheckProfession) {
        const uint32_t own = ProfessionOrNone(ChCliAgentGetPrimaryProfession(agent));
        return TextEncodeIdParams(kTextProfessionMismatch,
                                  {{10, TextEncodeId(ConstProfessionGetNameId(ProfessionOrNone(primary)))},
                                   {11, TextEncodeId(ConstProfessionGetNameId(own))},
                                   {12, AgentName(agent)}});
    }
    // The campaign and the secondary profession are only tested for the
    // controlled character with a secondary profession.
    if (!secondary || secondary > kLastProfession || agent != ChCliGetControlledAgentId())
        return nullptr;
    const TextString name = TextEncodeId(ConstProfessionGetNameId(secondary));
    const uint32_t campaignFlags = flags & (kTemplateCheckCampaign | kTemplateCheckCampaignD);
    if (campaignFlags) {
        // The three texts stand for both campaign flags, the main one alone and the D one alone.
        // The mask above leaves out other flags, so these comparisons are exact.
        const uint32_t id = campaignFlags == (kTemplateCheckCampaign | kTemplateCheckCampaignD) ? kTextCampaignBoth
                            : campaignFlags == kTemplateCheckCampaign                          ? kTextCampaignMain
                                                                                               : kTextCampaignD;
        const TextString campaign = TextEncodeId(ConstChapterGetNameId(ConstProfessionGetChapter(secondary)));
        return TextEncodeIdParams(id, {{10, name}, {11, campaign}});
    }
    if (flags & kTemplateCheckSecondary)
        return TextEncodeIdParams(kTextSecondary, {{10, name}});
    return nullptr;
}

uint32_t TemplatesApplySkill(uint32_t agent, const AcctTemplate *skills) {
    using namespace templates_helpers;
    ASSERTMSG(agent && skills, "TemplatesApplySkill: no agent or template");
    // The window tested the template when the player chose it; the agent
    // may have changed since.
    if (!TemplatesCheckSkill(agent, skills, nullptr)) {
        LogPrintf(1, "Templates: a skill template no longer fits agent %u; not loaded", agent);
        return 0;
    }
    // The profession change goes out first, because the attributes and skills sent after it may
    // belong to the new secondary profession. A template that makes no use of its secondary leaves
    // the current one in place.
    if (AcctTemplateUsesSecondary(skills))
        ChCliSendProfessionChange(agent, skills->secondary);
    // Without an attribute record the attributes are skipped, but the skill bar is still set and
    // the result is still 1.
    if (ChCliAttribHasRecord(agent))
        ChCliAttribSetAll(agent, AttribCount(skills), skills->attributeIds, skills->attributeValues);
    ChCliSkillBarSetAll(agent, 8, skills->skills);
    return 1;
}

uint32_t TemplatesApplyEquip(uint32_t agent, const AcctEquipmentTemplate *equipment) {
    using namespace templates_helpers;
    ASSERTMSG(agent && equipment, "TemplatesApplyEquip: no agent or template");
    if (!TemplatesCheckEquip(agent, equipment, nullptr, nullptr)) {
        LogPrintf(1, "Templates: an equipment template no longer fits agent %u; not equipped", agent);
        return 0;
    }
    const bool own = agent == ChCliGetControlledAgentId();
    const uint32_t inventory = GmItemGetAgentInventory(agent);
    if (!inventory) {
        LogPrintf(1, "Templates: agent %u has no inventory; nothing equipped", agent);
        return 0;
    }
    const uint32_t count = equipment->itemCount < 7 ? equipment->itemCount : 7;
    for (uint32_t i = 0; i < count; ++i) {
        const AcctTemplateItem &entry = equipment->items[i];
        // A bad entry costs only itself; the rest are still equipped. These tests come before the
        // slot, the count and the item id are used below. An item id of 0 passes on purpose and is
        // settled further down.
        if (entry.slot > kLastSlot || entry.modifierCount > 3 || entry.itemId >= kConstPvpUpgradeCount) {
            LogPrintf(1, "Templates: an equipment entry of slot %u, item %u, %u upgrades skipped", entry.slot,
                      entry.itemId, entry.modifierCount);
            continue;
        }
        bool upgradesFit = true;
        for (uint32_t k = 0; k < entry.modifierCount; ++k)
            upgradesFit = upgradesFit && entry.modifiers[k] < kConstPvpItemCount;
        if (!upgradesFit) {
            LogPrintf(1, "Templates: an equipment entry of slot %u with an upgrade past the table skipped", entry.slot);
            continue;
        }
        uint32_t shown = 0;
        const uint32_t worn = ItCliAgentGetEquippedItem(inventory, entry.slot, &shown);
        // A worn item without data is treated like one that lacks the PvP flag, so its slot is
        // left alone. An empty slot goes on.
        const ItCliItemData *data = worn ? ItCliItemGetData(worn) : nullptr;
        // A worn item the server did not make from a template stays.
        if (worn && !(data && (data->flags & kItemFlagPvp)))
            continue;
        uint32_t item = entry.itemId;
        // An item id of 0 means the entry names no base item. For the controlled character the
        // worn item's PvP index takes its place, and with none the entry is skipped; for other
        // agents the 0 goes out in the request as it is.
        if (!item && own) {
            // The template's upgrades and dye go onto the PvP item worn.
            item = worn ? ItCliItemGetPvpIndex(worn) : 0;
            if (!item)
                continue;
        }
        ItCliRequestTemplateItem(inventory, item, entry.modifierCount, entry.modifiers, entry.extra, entry.slot,
                                 kEquipFlagAlways);
    }
    // The 1 says that the entries were gone through; it is returned even if each of them was
    // skipped.
    return 1;
}

// Builds the template from what the client knows of the agent. The output is cleared first, so
// attributeCount starts at 0 and serves as the write index below.
void TemplatesGatherSkill(uint32_t agent, AcctTemplate *out) {
    using namespace templates_helpers;
    ASSERTMSG(agent && out, "TemplatesGatherSkill: no agent or template");
    *out = AcctTemplate{};
    out->primary = ProfessionOrNone(ChCliAgentGetPrimaryProfession(agent));
    out->secondary = ProfessionOrNone(ChCliAgentGetSecondaryProfession(agent));
    if (ChCliAttribHasRecord(agent)) {
        uint32_t cursor = 0, dropped = 0;
        while (const AttribEntry *e = ChCliAttribNext(agent, &cursor)) {
            // Attributes of rank 0 take up no place and are not counted as dropped.
            if (!e->rank)
                continue;
            // The ranks are the server's: what a template cannot hold is left out.
            if (out->attributeCount >= kTemplateAttributes || e->attributeId >= kAcctTemplateAttribLimit ||
                e->rank > kLastRank) {
                ++dropped;
                continue;
            }
            out->attributeIds[out->attributeCount] = e->attributeId;
            out->attributeValues[out->attributeCount] = e->rank;
            ++out->attributeCount;
        }
        if (dropped)
            LogPrintf(1, "Templates: %u attributes of agent %u left out of its template", dropped, agent);
    }
    for (uint32_t slot = 8; slot-- > 0;) {
        uint32_t skill = 0, variant = 0;
        ChCliSkillBarGetSlot(agent, slot, &skill, &variant);
        // An id past the table is turned into an empty slot before ConstGetSkill is asked for it.
        if (skill >= kConstSkillCount) {
            LogPrintf(1, "Templates: skill %u in slot %u of agent %u left out of its template", skill, slot, agent);
            skill = 0;
        }
        if (skill) {
            const SkillDef *d = ConstGetSkill(skill);
            // Alternate skills are stored in their base form, as SendToChat does for the chat
            // line, and only if the variant is itself within the skill table.
            if (d && (d->flags & kSkillFlagAlternate) && d->variant < kConstSkillCount)
                skill = d->variant;
        }
        if (skill == kSkillSealedAlternate)
            skill = kSkillSealedBase;
        out->skills[slot] = skill;
    }
    // This comes last, when the professions, attributes and skills are all filled in.
    AcctTemplatePruneSecondary(out);
}

TextString TemplatesKindName(uint32_t origin, uint32_t kind) {
    using namespace templates_helpers;
    // Only origin 0 is accepted. Of the two kinds, the one that is not skill gets the equipment
    // name.
    ASSERTMSG(origin == 0 && kind <= kTemplateKindEquip, "TemplatesKindName: an origin or a kind out of range");
    return TextEncodeId(kind == kTemplateKindSkill ? kTextSkillTemplates : kTextEquipTemplates);
}

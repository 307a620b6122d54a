// The character module: the shared per-character records that outlive the
// avatars, their vitals, the pools of the module's records and the template
// avatar that receives effects addressed to no agent.
#include <algorithm>

#include "Avatar/AvCharInt.h"
#include "Avatar/AvIfaceInt.h"

// State shared by this module and the action queues: the sparse record table indexed by agent id,
// the pools behind it, the template avatar and the last reported action, which decides where a new
// effect is bound.
AvCharModuleState g_avChar;

namespace {

// Clears the record in place, so pointers to it stay valid, and carries specialIdle across the
// wipe.
void AvCharRecordStart(IAgentView::CCharData *record) {
    const uint8_t specialIdle = record->specialIdle;
    *record = IAgentView::CCharData{};
    record->specialIdle = specialIdle;
}

// Combat music reads the character avatars through this walk.
void AvCharWalkForMusic(AvMusicVisit visit, void *context) {
    if (!g_av.manager)
        return;
    CList<AvAgent> *chars = &g_av.manager->chars;
    for (AvAgent *avatar = ListFirst(chars); avatar; avatar = ListNext(chars, avatar)) {
        auto *c = dynamic_cast<AvChar *>(avatar);
        if (!c)
            continue;
        uint32_t weight = 0;
        AvMusicCharacter entry{};
        // A friendly entry needs both the filter and the party flag; a hostile one needs its
        // filter alone. The weight the filter writes is not used here.
        entry.friendly = c->Filter(0x1f981, &weight) && (c->charFlags & kCharFlagParty);
        entry.hostile = c->Filter(0x1f808, &weight);
        entry.level = c->copy.level;
        entry.glow = (c->charFlags & kCharFlagGlowTable) != 0;
        entry.position = c->position;
        visit(entry, context);
    }
}

constexpr AvMusicSources kAvCharMusicSources = {nullptr, nullptr, AvCharWalkForMusic};

}  // namespace

// ---------------------------------------------------------------------------
// Shared records
// ---------------------------------------------------------------------------
IAgentView::CCharData *CharDataFind(AgentId agentId) {
    return agentId < g_avChar.data.count ? g_avChar.data[agentId] : nullptr;
}

// Creates the record on first use, so the result is never null, while CharDataFind leaves a
// missing record missing. Asking for id 40 in an empty table gives 41 slots, of which only slot 40
// gets a record.
IAgentView::CCharData *CharDataGet(AgentId agentId) {
    ASSERTMSG(agentId <= kAgMaxAgentId, "shared character record beyond the agent table");
    // One growth for any id a server names, not one push an id below it.
    ArraySetCount(&g_avChar.data, agentId + 1, 1);
    IAgentView::CCharData *&slot = g_avChar.data[agentId];
    if (!slot) {
        void *node = PoolAlloc(&g_avChar.dataPool, sizeof(IAgentView::CCharData), "IAgentView::CCharData");
        slot = new (node) IAgentView::CCharData{};
    }
    return slot;
}

void CharDataReset(AgentId agentId) {
    if (IAgentView::CCharData *record = CharDataFind(agentId))
        AvCharRecordStart(record);
}

float CharVitalShown(const IAgentView::CharVital &vital) {
    return std::min(vital.currentFraction, vital.capFraction);
}

void CharVitalAdvance(IAgentView::CharVital *vital, float elapsed) {
    if (vital->currentRate != 0.0f)
        vital->currentFraction = CharClampAdd(vital->currentFraction, vital->currentRate * elapsed);
    if (vital->capRate != 0.0f)
        vital->capFraction = CharClampAdd(vital->capFraction, vital->capRate * elapsed);
}

void CharDataRegenAll(float elapsed) {
    // Ids that were never asked for leave null slots in the table.
    for (IAgentView::CCharData *record : g_avChar.data) {
        if (!record)
            continue;
        CharVitalAdvance(&record->energy, elapsed);
        CharVitalAdvance(&record->health, elapsed);
    }
}

// 255 stands for an unknown level, and CharDataHasLevel tests for the same value.
uint32_t CharDataGetLevel(AgentId agentId) {
    const IAgentView::CCharData *record = CharDataFind(agentId);
    return record ? record->level : 255;
}

uint32_t CharDataGetStateBits(AgentId agentId) {
    const IAgentView::CCharData *record = CharDataFind(agentId);
    return record ? record->stateBits : 0;
}

uint32_t CharDataGetProfession(AgentId agentId, uint32_t index) {
    const IAgentView::CCharData *record = CharDataFind(agentId);
    if (!record)
        return 0;
    // Any index other than 0 gives the secondary profession.
    return index == 0 ? record->primaryProfession : record->secondaryProfession;
}

uint32_t CharDataHasLevel(AgentId agentId) {
    const IAgentView::CCharData *record = CharDataFind(agentId);
    return record && record->level != 255;
}

void CharGetVitalInfo(AgentId agentId, uint32_t which, CharVitalInfo *out) {
    const IAgentView::CCharData *record = CharDataFind(agentId);
    if (!record) {
        *out = {1.0f, 0, 0.0f, 0.0f, 0};
        return;
    }
    // 0 selects energy; any other value selects health.
    const IAgentView::CharVital &vital = which == 0 ? record->energy : record->health;
    const uint32_t dead = record->stateBits & kCharStateDead;
    // Death forces the shown fraction and the rate to 0, whatever the record still holds. The
    // maximum and the cap are reported as they stand.
    out->shown = dead ? 0.0f : std::clamp(CharVitalShown(vital), 0.0f, 1.0f);
    out->maximum = vital.maximum;
    out->rate = dead ? 0.0f : vital.currentRate;
    out->cap = std::max(vital.capFraction, 0.0f);
    out->stateBits = record->stateBits;
}

// ---------------------------------------------------------------------------
// Pools and the module
// ---------------------------------------------------------------------------
IAgentView::LinkObject *CharLinkAlloc() {
    void *node = PoolAlloc(&g_avChar.linkPool, sizeof(IAgentView::LinkObject), "IAgentView::LinkObject");
    auto *link = new (node) IAgentView::LinkObject{};
    ListLinkInit(&link->link);
    return link;
}

void CharLinkFree(IAgentView::LinkObject *link) {
    // Unlinking comes first, so that no list is left pointing at memory the pool may hand out
    // again.
    ListLinkUnlink(&link->link);
    PoolFree(&g_avChar.linkPool, link);
}

AvChar *CharGetTemplate() {
    return g_avChar.templateAvatar;
}

void CharModuleInit() {
    g_avChar.lastActionCode = 0;
    g_avChar.lastActionAgent = 0;
    g_avChar.lastActionFlag = 0;
    // A repeated init keeps the existing template, so pointers to it and the effects queued on it
    // survive.
    if (!g_avChar.templateAvatar)
        g_avChar.templateAvatar = new AvChar(0, kAvCategoryChar, 0, 1, 0);
    CharStatusBarInit();
    AvMusicSetSources(&kAvCharMusicSources);
}

void CharModuleShutdown() {
    // The music source goes first, because its walk reads the character avatars that are taken
    // apart below.
    AvMusicSetSources(nullptr);
    CharStatusBarShutdown();
    delete g_avChar.templateAvatar;
    // CharGetTemplate returns null from here on; the queue functions that use the template test
    // for that and do nothing.
    g_avChar.templateAvatar = nullptr;
    // The avatars leave after this step: they give their attachments back
    // and let go of their records before the pools go.
    if (g_av.manager) {
        CList<AvAgent> *chars = &g_av.manager->chars;
        for (AvAgent *avatar = ListFirst(chars); avatar; avatar = ListNext(chars, avatar)) {
            if (auto *c = dynamic_cast<AvChar *>(avatar)) {
                CharAttachmentsReleaseAll(c);
                // The avatar outlives the record pool, so its pointer has to be dropped before the
                // pool is freed.
                c->data = nullptr;
            }
        }
    }
    // The records leave with their pool; the table keeps no pointer into it.
    ArrayDestroy(&g_avChar.data);
    PoolFreeAll(&g_avChar.dataPool);
    PoolFreeAll(&g_avChar.linkPool);
    CharEffectModuleShutdown();
    PoolFreeAll(&g_avChar.ghostPool);
    g_avChar.lastActionFlag = 0;
}

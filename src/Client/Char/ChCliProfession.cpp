// Professions: the primary and secondary profession, the secondary bits and
// the flag of every agent the server reports, in a table sorted by agent id.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Keeps one record per agent in the context's professions table and tells the UI when a record
// changes. Lookups go through one lower-bound search, which also hands back the position where a
// missing agent belongs. Setting the professions creates the record on first sight, while the
// secondary bits only update a record that is already there, so the professions have to arrive
// first. The getters share the same search and answer a fixed default for an agent without a
// record.
ChCliProfessionRecord *ProfessionFind(ChCliContext *context, uint32_t agentId, uint32_t *at) {
    *at = ChCliListLowerBound(&context->professions, agentId);
    if (*at < context->professions.count && context->professions[*at].agentId == agentId)
        return &context->professions[*at];
    return nullptr;
}

const ChCliProfessionRecord *ProfessionFind(uint32_t agentId) {
    uint32_t at;
    return ProfessionFind(ChCliGetContext(), agentId, &at);
}

}  // namespace

void ChCliProfessionSet(uint32_t agentId, uint32_t primary, uint32_t secondary, uint32_t flag) {
    ChCliContext *context = ChCliGetContext();
    uint32_t at;
    ChCliProfessionRecord *record = ProfessionFind(context, agentId, &at);
    if (!record) {
        // The failed search left the lower bound in at, so inserting there keeps the ids sorted:
        // with agents 3 and 9 present, agent 5 goes to index 1.
        record = ChCliListInsert(&context->professions, at);
        record->agentId = agentId;
    }
    // The secondary bits are not touched here, so a repeated report for a known agent keeps them.
    record->primary = primary;
    record->secondary = secondary;
    record->flag = flag;
    // The flag is stored but not sent along, and the message goes out even when the values are
    // unchanged.
    const uint32_t payload[3] = {agentId, primary, secondary};
    context->world->postUi(UI_MSG_PROFESSIONS_CHANGED, UiWord<UI_MSG_PROFESSIONS_CHANGED>(payload));
}

void OnProfessionSecondaryBits(uint32_t agentId, uint32_t bits) {
    ChCliContext *context = ChCliGetContext();
    uint32_t at;
    ChCliProfessionRecord *record = ProfessionFind(context, agentId, &at);
    // Bits for an agent without a record are dropped, not kept for later.
    if (!record) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "OnProfessionSecondaryBits (agent %d, secondaryBits %d): Agent not found in sort array",
                       int32_t(agentId), int32_t(bits));
        return;
    }
    record->secondaryBits = bits;
    const uint32_t payload[2] = {agentId, bits};
    context->world->postUi(UI_MSG_PROFESSION_BITS_CHANGED, UiWord<UI_MSG_PROFESSION_BITS_CHANGED>(payload));
}

void ChCliProfessionRemove(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    uint32_t at;
    if (ProfessionFind(context, agentId, &at))
        ChCliListRemove(&context->professions, at);
}

uint32_t ChCliProfessionGetPrimary(uint32_t agentId) {
    const ChCliProfessionRecord *record = ProfessionFind(agentId);
    return record ? record->primary : kChCliProfessionNone;
}

uint32_t ChCliProfessionGetSecondary(uint32_t agentId) {
    const ChCliProfessionRecord *record = ProfessionFind(agentId);
    return record ? record->secondary : kChCliProfessionNone;
}

uint32_t ChCliProfessionGetBits(uint32_t agentId) {
    const ChCliProfessionRecord *record = ProfessionFind(agentId);
    return record ? record->secondaryBits : 0;
}

uint32_t ChCliProfessionGetFlag(uint32_t agentId) {
    const ChCliProfessionRecord *record = ProfessionFind(agentId);
    return record ? record->flag : 0;
}

// An agent without a record answers 0 for every profession, even for kChCliProfessionNone, which
// the two getters return for it.
uint32_t ChCliProfessionHas(uint32_t agentId, uint32_t profession) {
    const ChCliProfessionRecord *record = ProfessionFind(agentId);
    return record && (record->primary == profession || record->secondary == profession);
}

void ChCliOnMsgb7(uint32_t agentId, uint32_t bits) {
    OnProfessionSecondaryBits(agentId, bits);
}

void ChCliOnMsgb8(uint32_t agentId, uint32_t primary, uint32_t secondary, uint32_t flag) {
    // The flag is reduced to 0 or 1. The record is written before the attribute code runs, so that
    // code finds the new pair here.
    ChCliProfessionSet(agentId, primary, secondary, flag != 0);
    ChCliAttribOnProfessions(agentId);
}

// The vitals and morale handlers: server stat messages applied to the
// agent's pools at the agent clock's now, then handed to the character and
// to the agent records and avatars.
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"

namespace {

uint32_t BitsOfFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The agent's vitals, or null (logged) when the id is past the tables'
// bound; *now gets the agent clock.
ChCliAgentVitals *VitalsFor(ChCliContext *context, const char *op, uint32_t agentId, uint32_t *now) {
    *now = context->world->getTime();
    if (!ChCliTableIndexOk(agentId)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: agent %u dropped", op, agentId);
        return nullptr;
    }
    return ChCliVitalsTouch(context, agentId);
}

// The vitals of an agent already in the array, or null (the record a
// message would make is a new one).
const ChCliAgentVitals *Existing(const ChCliContext *context, uint32_t agentId) {
    return ChCliIndexedFind(&context->vitals, agentId);
}

// A stat message's vitals: null (logged) when the agent is past the bound
// or the value breaks what the stat's pool operation requires (kind 0 a
// maximum, 1 a pool value).
ChCliAgentVitals *StatVitals(const char *op, uint32_t valueKind, uint32_t kind, uint32_t agentId, uint32_t value,
                             ChCliContext **context, uint32_t *now) {
    *context = ChCliGetContext();
    if (ChCliTableIndexOk(agentId) && !ChCliVitalsStatValid(Existing(*context, agentId), valueKind, kind, value)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: agent %u kind %u value %08x dropped", op, agentId, kind, value);
        return nullptr;
    }
    return VitalsFor(*context, op, agentId, now);
}

void OnFlags(const char *op, uint32_t agentId, uint32_t flags, void (*avatar)(uint32_t, uint32_t)) {
    ChCliContext *context = ChCliGetContext();
    uint32_t now;
    ChCliAgentVitals *vitals = VitalsFor(context, op, agentId, &now);
    if (!vitals)
        return;
    ChCliVitalsSetFlags(vitals, now, flags);
    if (agentId != 0)  // agent 0 has no avatar record
        avatar(agentId, flags);
    if (ChCliCharacter *character = ChCliCharacterFromAgent(agentId))
        ChCliCharacterSetAgentFlags(character, flags);
}

}  // namespace

void ChCliMoraleSet(uint32_t agentId, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    ChCliMoraleEntry *entry = ChCliMoraleTableFindOrAdd(context, agentId);
    entry->value = value;
    const uint32_t payload[2] = {agentId, value};
    context->world->postUi(UI_MSG_AGENT_MORALE, UiWord<UI_MSG_AGENT_MORALE>(payload));
}

void ChCliOnMsg9d(uint32_t agentId, uint32_t value) {
    // The morale table is keyed, not indexed, but one hostile id a message
    // must not grow it either: agent ids stay below the tables' bound.
    if (!ChCliTableIndexOk(agentId)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg9d: agent %u dropped", agentId);
        return;
    }
    ChCliMoraleSet(agentId, value);
}

void ChCliOnMsg9e(uint32_t agentId, float valueFraction, float rateFraction) {
    // Both are fractions of pool 1's maximum: a product that is no number
    // would stay in the pool for good.
    ChCliContext *context = ChCliGetContext();
    const ChCliAgentVitals *existing = ChCliTableIndexOk(agentId) ? Existing(context, agentId) : nullptr;
    const float max = existing ? existing->pools[1].max : 1.0f;
    if (!std::isfinite(valueFraction * max) || !std::isfinite(rateFraction * max)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg9e: agent %u values %08x %08x dropped", agentId,
                       BitsOfFloat(valueFraction), BitsOfFloat(rateFraction));
        return;
    }
    uint32_t now;
    ChCliAgentVitals *vitals = VitalsFor(context, "ChCliOnMsg9e", agentId, &now);
    if (!vitals)
        return;
    ChCliVitalsSetBar1(vitals, now, valueFraction, rateFraction);
    if (agentId != 0)  // agent 0 has no avatar record
        AvCharSetBars(agentId, 0, valueFraction, rateFraction);
}

void ChCliOnMsga0(uint32_t kind, uint32_t agentId, uint32_t second, uint32_t value) {
    if (!ChCliAgentRecStatValid(kind, second)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsga0: agent %u kind %u slot %u dropped", agentId, kind, second);
        return;
    }
    ChCliContext *context;
    uint32_t now;
    ChCliAgentVitals *vitals = StatVitals("ChCliOnMsga0", 0, kind, agentId, value, &context, &now);
    if (!vitals)
        return;
    ChCliVitalsSetMax(vitals, now, kind, value);
    if (ChCliCharacter *character = ChCliCharacterFromAgent(agentId))
        ChCliCharacterOnStat(character, kind, second, value);
    ChCliAgentRecOnStat(context, kind, agentId, second, value);
}

void ChCliOnMsga3(uint32_t kind, uint32_t agentId, uint32_t second, uint32_t value) {
    ChCliContext *context;
    uint32_t now;
    ChCliAgentVitals *vitals = StatVitals("ChCliOnMsga3", 1, kind, agentId, value, &context, &now);
    if (!vitals)
        return;
    float f;
    std::memcpy(&f, &value, sizeof f);
    ChCliVitalsApplyStat(vitals, now, kind, f);
    if (ChCliCharacter *character = ChCliCharacterFromAgent(agentId))
        ChCliCharacterOnValue(character, kind, value);
    ChCliAgentRecOnFloatStat(context, kind, agentId, second, f);
}

void ChCliOnMsgf1(uint32_t agentId, uint32_t flags) {
    OnFlags("ChCliOnMsgf1", agentId, flags, AvCharSetVitalsFlags);
}

void ChCliOnMsgf2(uint32_t agentId, uint32_t flags) {
    OnFlags("ChCliOnMsgf2", agentId, flags, AvCharSetVitalsFlags2);
}

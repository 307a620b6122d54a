// Agent records and statistics: the per-agent values the server's small
// numbered statistics keep, the avatar reactions they turn into, the
// minion table, the available agents and the forgetting of an agent.
#include "Client/Char/ChCliAgentRec.h"

#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"

namespace {

// Display flag bit 1: the statistics still reach the vitals and the
// characters, but records, staging and avatars are left alone.
constexpr uint32_t kChRecDisplayQuiet = 2;
constexpr uint32_t kChRecStagedFlag = 0x10;  // statistic 28 marks staged 23 with it
constexpr float kChRecFaceRate = 2.0943952f;
constexpr float kChRecSmallScale = 0.4f;

// Null stands for the program's own table. Team() looks at this pointer on each call, so a table
// set later takes effect at once.
const ChCliTeamIo *g_chRecTeam = nullptr;

const ChCliTeamIo &Team() {
    return g_chRecTeam ? *g_chRecTeam : ChCliTeamRealIo();
}

ChCliAgentRecord *AgentTouch(ChCliContext *context, AgentId agentId) {
    // Callers check the bound first.
    return ChCliIndexedTouch(&context->agents, agentId);
}

// Calls action for the parties filed under key, asking for entry 0, 1, 2 and so on until findEntry
// answers 0. With entries 5 and 9 the action runs for 5, then 9, and the walk ends at n = 2. Any
// instance type but 1 makes it do nothing. Since the index goes up by one after each call, an
// action must not shift the entries it walks over.
void ForEachTeamEntry(const ChCliTeamIo &team, uint32_t key, AgentId agentId,
                      void (*action)(uint32_t partyId, AgentId agentId)) {
    if (team.instanceType() != 1)
        return;
    for (uint32_t n = 0;; ++n) {
        const uint32_t partyId = team.findEntry(key, n);
        if (!partyId)
            return;
        action(partyId, agentId);
    }
}

// The payload lives in this frame and is passed as an address, so it is good only until postUi
// returns.
void PostAgent(ChCliContext *context, uint32_t code, AgentId agentId) {
    const uint32_t payload[1] = {agentId};
    context->world->postUi(code, reinterpret_cast<uintptr_t>(payload));
}

void ClearStaged(ChCliContext *context) {
    for (uint32_t &word : context->effectStaging)
        word = 0;
}

// Codes 23 to 27 map to words 0 to 4. A lower code would wrap below zero, so callers pass no code
// outside that range.
uint32_t &Staged(ChCliContext *context, uint32_t code) {
    return context->effectStaging[code - 23];
}

// Statistic 22: the first staged word that is set among 26, 27 and 25
// chooses the action; with none set, action 5 takes 24 and 23.
void QueueStagedAction(ChCliContext *context, AgentId agentId, uint32_t value) {
    // A staged word of 0 counts as not set, and the first one found wins. With 26 = 0, 27 = 8, 25
    // = 3 and value 40, action 8 is queued with 40 and 8, and the 3 is dropped by the clear below.
    if (const uint32_t w = Staged(context, 26))
        AvCharQueueAction(agentId, 7, value, w);
    else if (const uint32_t w27 = Staged(context, 27))
        AvCharQueueAction(agentId, 8, value, w27);
    else if (const uint32_t w25 = Staged(context, 25))
        AvCharQueueAction(agentId, 6, value, w25);
    else
        AvCharQueueAction(agentId, 5, value, Staged(context, 24), Staged(context, 23));
    // Staged words serve one action. Left in place, they would choose the action of the next
    // statistic 22 as well.
    ClearStaged(context);
}

// The record change and avatar reaction of a statistic (display flag bit 1
// clear, agent not 0).
void StatReaction(ChCliContext *context, uint32_t code, AgentId agentId, AgentId second, uint32_t value) {
    // Codes without a case do nothing here. Among them are 10 and 64, whose values
    // ChCliAgentRecOnStat has already kept in the context.
    switch (code) {
    case 0:
        // The value is stored first, so that a refresh which reads the record finds the new one.
        AgentTouch(context, agentId)->recordValue = value;
        AvCharRefreshLook(agentId);
        break;
    // Statistics 1, 2 and 3 queue actions 0, 1 and 2.
    case 1: case 2: case 3:
        AvCharQueueAction(agentId, code - 1);
        break;
    case 4:
        AvCharQueueAction(agentId, 3, second, 0);
        break;
    case 6: case 7:
        AvCharSetAura(agentId, value, code == 6 ? 1 : 0);
        break;
    case 9:
        AvCharQueueEffect(agentId, 1);
        break;
    case 11:
        AvCharAttachNpcEffect(agentId, value);
        break;
    case 12:
        AvCharDetachNpcEffects(agentId);
        break;
    case 13:
        AvCharQueueAction(agentId, 15);
        break;
    // Here second is a slot number, not an agent, and it indexes the array directly.
    // ChCliAgentRecStatValid must have accepted the message before it gets this far.
    case 14: case 15: {
        ChCliAgentRecord *record = AgentTouch(context, agentId);
        (code == 14 ? record->stat14 : record->stat15)[second] = value;
        AvCharRefreshLook(agentId);
        break;
    }
    case 19:
        AvCharMarkNextAction(agentId);
        break;
    case 20:
        AvCharQueueEffect(agentId, 9, second, value);
        break;
    // The same effect as statistic 20, with the agent itself in the place of the second agent.
    case 21:
        AvCharQueueEffect(agentId, 9, agentId, value);
        break;
    case 22:
        QueueStagedAction(context, agentId, value);
        break;
    // Staging shows nothing by itself; the word waits for a statistic 22 or 28. The words belong
    // to the context and not to an agent, so the next 22 or 28 takes them whichever agent it
    // names.
    case 23: case 24: case 25: case 26: case 27:
        Staged(context, code) = value;
        break;
    // Unlike 22 this goes straight to action 5 and does not look at words 25 to 27, yet it clears
    // them too.
    case 28:
        AvCharQueueAction(agentId, 5, value, Staged(context, 24), Staged(context, 23) | kChRecStagedFlag);
        ClearStaged(context);
        break;
    case 29:
        AvCharSetGlow(agentId, value);
        break;
    case 30:
        AvCharSetLookWord(agentId, value);
        break;
    case 31:
        AvCharSetLookShort(agentId, value);
        break;
    case 32:
        AvCharSetBarRate(agentId, 1, 0.0f);
        AvCharSetBarValue(agentId, 1, 1.0f);
        break;
    case 35:
        AvCharSetScale(agentId, kChRecSmallScale);
        break;
    case 36:
        AgentTouch(context, agentId)->levelValue = value;
        AvCharSetLevelNow(agentId, value);
        break;
    // Both 36 and 37 store the level in the record. This one also updates the hero's level and
    // uses AvCharSetLevel in place of AvCharSetLevelNow.
    case 37:
        ChCliHeroSetLevelByAgent(agentId, value);
        AgentTouch(context, agentId)->levelValue = value;
        AvCharSetLevel(agentId, value);
        break;
    case 38:
        AvCharQueueEffect(agentId, 7, second, value);
        break;
    case 39:
        AvCharQueueAction(agentId, 13, value);
        break;
    // Bars are numbered 0 and 1: 41 sets the limit of bar 0 and 42 that of bar 1. The float
    // statistics 33 and 34 (value) and 43 and 44 (rate) number them the same way.
    case 41: case 42:
        AvCharSetBarLimit(agentId, code - 41, value);
        break;
    // 46 becomes action 17 and 47 becomes action 18.
    case 46: case 47:
        AvCharQueueAction(agentId, code - 29);
        break;
    case 49:
        AvCharQueueAction(agentId, 19);
        break;
    case kChCliStatPosted: {
        const uint32_t payload[2] = {agentId, value};
        context->world->postUi(UI_MSG_AGENT_STAT_48, UiWord<UI_MSG_AGENT_STAT_48>(payload));
        break;
    }
    case 50:
        AvCharQueueAction(agentId, 21, second, value);
        break;
    case 54:
        AvCharQueueEffect(agentId, 13, 0, value);
        break;
    // 58 becomes action 22 and 59 becomes action 23.
    case 58: case 59:
        AvCharQueueAction(agentId, code - 36);
        break;
    case 60:
        AvCharQueueAction(agentId, 12, second, value);
        break;
    case 65:
        AvCharStat65(agentId, value);
        break;
    case 66:
        AvCharStat66(agentId, value);
        break;
    default:
        break;
    }
}

// Copies the bit pattern rather than converting the number: 1.0f gives 0x3F800000, not 1. Going
// through memcpy avoids reading a float through an integer pointer, which the language leaves
// undefined.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

const ChCliTeamIo &ChCliTeamRealIo() {
    static const ChCliTeamIo io = {
        .instanceType = MsCliGetInstanceType,
        .findEntry = MsCliTeamFindEntry,
        .addAgent = PyCliPartyAddMinion,
        .removeAgent = PyCliPartyRemoveMinion,
    };
    return io;
}

// Only the pointer is kept, so the table must live until another one, or null, is set.
void ChCliSetTeamIo(const ChCliTeamIo *io) {
    g_chRecTeam = io;
}

const ChCliAgentRecord *ChCliAgentRecFind(const ChCliContext *context, AgentId agentId) {
    return ChCliIndexedFind(&context->agents, agentId);
}

const ChCliMinionRecord *ChCliMinionFind(const ChCliContext *context, AgentId agentId) {
    return ChCliSortedFind(&context->minions, agentId);
}

uint32_t ChCliAvailableHas(const ChCliContext *context, AgentId agentId) {
    return ChCliSortedFind(&context->availableAgents, agentId) != nullptr;
}

// Can be called again for an agent already forgotten: the table steps then find nothing, and the
// removal is not announced twice.
void ChCliAgentForget(AgentId agentId) {
    ChCliContext *context = ChCliGetContext();
    if (const ChCliMinionRecord *minion = ChCliSortedFind(&context->minions, agentId)) {
        // The team walk needs the entry's teamKey, so it runs before the entry leaves the table
        // that minion points into.
        ForEachTeamEntry(Team(), minion->teamKey, agentId, Team().removeAgent);
        ChCliSortedRemove(&context->minions, agentId);
    }
    AvCharDataReset(agentId);
    if (ChCliAgentRecord *record = ChCliIndexedFind(&context->agents, agentId)) {
        // What the record holds is freed before the record is overwritten, since its pointers
        // would be lost otherwise. The emptied record keeps its place in the table, because agent
        // ids are the indexes there.
        ChCliRecordFree(record);
        *record = ChCliAgentRecord{};
    }
    if (ChCliSortedRemove(&context->availableAgents, agentId))
        PostAgent(context, UI_MSG_AVAILABLE_REMOVED, agentId);
}

void ChCliFaceAgent(ChCliCharacter *character, AgentId other) {
    const ChCliWorld &world = *ChCliGetContext()->world;
    if (!world.agentExists(other) || (character->flags & kChCharNeverTurns))
        return;
    AgentPosition own, target;
    world.getPosition(&own, character->agentId);
    world.getPosition(&target, other);
    // With both on one point there is no direction: atan2(0, 0) gives 0 and would turn the
    // character to that angle.
    if (own.x == target.x && own.y == target.y)
        return;
    // The angle is in radians, measured from the x axis: from (0, 0) to a target at (0, 10) it is
    // about 1.57.
    world.turnTo(character->agentId, 0, std::atan2(target.y - own.y, target.x - own.x), kChRecFaceRate);
}

// Code 14 with second 5 is refused, while code 4 with second 5000 passes, since there second names
// an agent.
uint32_t ChCliAgentRecStatValid(uint32_t code, AgentId second) {
    return (code != 14 && code != 15) || second < kChCliStatSlots;
}

void ChCliAgentRecOnStat(ChCliContext *context, uint32_t code, AgentId agentId, AgentId second, uint32_t value) {
    // This turn, and the two values kept below, come before the display flag test, so they also
    // happen while the display is quiet. The same three codes then queue actions 3, 21 and 12 in
    // StatReaction.
    if ((code == 4 || code == 50 || code == 60) && second != 0)
        if (ChCliCharacter *character = ChCliCharacterFromAgent(agentId))
            ChCliFaceAgent(character, second);
    // The value waits here for the next change or hit that takes it, in ChCliAgentRecOnFloatStat.
    if (code == 10)
        context->stat10Value = value;
    if (code == 64)
        context->stat64Agent = agentId;
    // Agent 0 is no agent: its avatar record must not be asked for.
    if ((context->displayFlags & kChRecDisplayQuiet) || agentId == 0)
        return;
    StatReaction(context, code, agentId, second, value);
}

void ChCliAgentRecOnFloatStat(ChCliContext *context, uint32_t code, AgentId agentId, AgentId second, float value) {
    if ((context->displayFlags & kChRecDisplayQuiet) || agentId == 0)
        return;
    switch (code) {
    case 16: case 17: case 18:
        // The kept statistic 10 value goes along once and is then cleared. After a statistic 10 of
        // 12, statistic 17 with -3.0 shows -3.0 with 12 and kind 1; the next one gets 0.
        AvCharShowChange(agentId, second, value, context->stat10Value, code - 16);
        context->stat10Value = 0;
        break;
    case 33: case 34:
        AvCharSetBarValue(agentId, code - 33, value);
        break;
    case 43: case 44:
        AvCharSetBarRate(agentId, code - 43, value);
        break;
    // These hits pass 0 where 55 and 56 pass the statistic 10 value, and leave that value waiting.
    case 52: case 53:
        AvCharShowHit(agentId, second, 0, value, 0, code - 52);
        break;
    case 55: case 56:
        AvCharShowHit(agentId, second, 1, value, context->stat10Value, code - 55);
        context->stat10Value = 0;
        break;
    case 61:
        AvCharQueueAction(agentId, 24, FloatBits(value));
        break;
    case 62:
        AvCharStat62(agentId, 0, value);
        break;
    case 63:
        AvCharSetScale(agentId, value);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Message handlers
// ---------------------------------------------------------------------------
void ChCliOnMsg3e(uint32_t id) {
    ChCliAgentForget(id);
}

void ChCliOnMsg9b(uint32_t id, uint32_t value) {
    if (!ChCliTableIndexOk(id)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg9b: agent %u dropped", id);
        return;
    }
    AgentTouch(ChCliGetContext(), id)->modelWord = value;
}

void ChCliOnMsg9c(uint32_t id, const char16_t *text) {
    if (!ChCliTableIndexOk(id)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg9c: agent %u dropped", id);
        return;
    }
    ChCliContext *context = ChCliGetContext();
    const ChCliAgentRecord *old = ChCliAgentRecFind(context, id);
    // Worked out before the assignment, which replaces the very text it compares with. A missing
    // or empty old name counts as a change.
    const bool changed = !(old && old->name && old->name[0] && StrCompareW(old->name, text) == 0);
    ChCliAgentRecord *record = AgentTouch(context, id);
    ChCliTextAssign(&record->name, text);
    if (changed && ChCliMinionFind(context, id)) {
        // The message carries the record's own copy of the name, not the text of the incoming
        // message.
        const ChCliMinionNameMsg payload{id, record->name};
        context->world->postUi(UI_MSG_MINION_NAME, UiWord<UI_MSG_MINION_NAME>(&payload));
    }
}

void ChCliOnMsgab(uint32_t id, uint32_t value1, uint32_t value2) {
    ChCliContext *context = ChCliGetContext();
    uint32_t inserted;
    ChCliMinionRecord *minion = ChCliSortedFindOrInsert(&context->minions, id, &inserted);
    // A repeated message for a known minion changes nothing: its key and value stay, and it does
    // not join the parties twice.
    if (!inserted)
        return;
    // The key is kept because ChCliAgentForget walks the same key to take the minion out of the
    // parties again.
    minion->teamKey = value1;
    minion->value = value2;
    ForEachTeamEntry(Team(), value1, id, Team().addAgent);
}

void ChCliOnMsg71(uint32_t id) {
    ChCliContext *context = ChCliGetContext();
    uint32_t inserted;
    ChCliSortedFindOrInsert(&context->availableAgents, id, &inserted);
    // Only a new member is announced; a repeat leaves the set as it was.
    if (inserted)
        PostAgent(context, UI_MSG_AVAILABLE_ADDED, id);
}

// The context's display flags, which statistics and skill-bar edits read.
void ChCliOnMsg5b(uint32_t value) {
    ChCliGetContext()->displayFlags = value;
}

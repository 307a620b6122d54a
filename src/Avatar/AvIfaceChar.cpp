// The avatar interface's character entries: creation and removal, the
// queries with their shared-record fallbacks, and the events that queue one
// action or effect each, so that what the server reports plays in its
// order. The record operations change the shared record whether or not the
// avatar exists.
#include <algorithm>
#include <initializer_list>

#include "Avatar/AvAnimInt.h"
#include "Avatar/AvCharEquipInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Services/MsParams.h"

namespace {

// What an action does to the remembered last action in g_avChar: leave it, replace it, or drop it.
// The action entries pass one of these to AvAct, and the default leaves the memory alone.
enum AvMemo : uint32_t { kAvMemoNone, kAvMemoRemember, kAvMemoForget };

// For entries that need a character avatar and use it at once; what names the misused entry.
// Entries that may meet an absent avatar call CharFromAgent and test the result.
AvChar *AvRequireChar(uint32_t agentId, const char *what) {
    AvChar *c = CharFromAgent(agentId);
    ASSERTMSG(c, what);
    return c;
}

void AvRemember(uint32_t code, AgentId agentId, AvMemo memo) {
    if (memo == kAvMemoRemember) {
        g_avChar.lastActionCode = code;
        g_avChar.lastActionAgent = agentId;
    } else if (memo == kAvMemoForget) {
        // Only the agent is cleared. The old code stays in lastActionCode, so a reader must check
        // the agent before trusting the code.
        g_avChar.lastActionAgent = 0;
    }
}

// Queues action code on the agent's character avatar; nothing without one.
void AvAct(uint32_t agentId, uint32_t code, std::initializer_list<uint32_t> args, AvMemo memo = kAvMemoNone) {
    AvChar *c = CharFromAgent(agentId);
    if (!c)
        return;
    // The argument array belongs to the caller's initializer list and is gone after the call, so
    // the pointer is good only while CharQueueAction runs.
    CharQueueAction(c, code, args.begin(), static_cast<uint32_t>(args.size()));
    // Reached only after something was queued. An action for an agent without an avatar leaves the
    // remembered action of another agent intact.
    AvRemember(code, agentId, memo);
}

// Effects skip the last-action memory altogether. A null avatar is accepted, so the overload by
// agent id can pass its lookup result on unchecked.
void AvEff(AvChar *c, uint32_t code, std::initializer_list<uint32_t> args) {
    if (c)
        CharQueueEffect(c, code, args.begin(), static_cast<uint32_t>(args.size()));
}

void AvEff(uint32_t agentId, uint32_t code, std::initializer_list<uint32_t> args) {
    AvEff(CharFromAgent(agentId), code, args);
}

// Actions 3 and 21 take the one-shot slow-swing switch and clear the last
// action.
void AvSwing(uint32_t agentId, uint32_t code, uint32_t a, uint32_t b) {
    AvChar *c = CharFromAgent(agentId);
    if (!c)
        return;
    // The switch is read into the arguments before it is cleared below. With lastActionFlag at 1,
    // the first swing queues {a, 0, b, 1} and the next one {a, 0, b, 0}. The early return above
    // leaves the switch set when the agent has no avatar.
    const uint32_t args[4] = {a, 0, b, g_avChar.lastActionFlag};
    CharQueueAction(c, code, args, 4);
    g_avChar.lastActionFlag = 0;
    g_avChar.lastActionCode = 0;
    g_avChar.lastActionAgent = 0;
}

void AvFillVitalInfo(uint32_t agentId, uint32_t which, AvVitalInfo *out) {
    ASSERTMSG(out, "AvApi: vital info without a record");
    const AvChar *c = CharFromAgent(agentId);
    // Without an avatar the answer comes from CharGetVitalInfo, which works by agent id, and is
    // copied over field by field.
    if (!c) {
        CharVitalInfo info;
        CharGetVitalInfo(agentId, which, &info);
        *out = {info.shown, info.maximum, info.rate, info.cap, info.stateBits};
        return;
    }
    // 0 selects energy and any other value health; the two callers pass 0 and 1.
    const IAgentView::CharVital &v = which == 0 ? c->copy.energy : c->copy.health;
    const uint32_t bits = c->copy.stateBits;
    // A dead character shows an empty bar with no regeneration and a full cap, whatever fractions
    // the copy still holds. The maximum and the state bits stay real.
    if (bits & kCharStateDead) {
        *out = {0.0f, v.maximum, 0.0f, 1.0f, bits};
        return;
    }
    // The shown part cannot exceed the cap: a current fraction of 0.9 under a cap of 0.6 shows
    // 0.6, and -0.1 shows 0. The reported cap is only kept from going below 0, with no upper
    // limit.
    const float shown = std::clamp(std::min(v.currentFraction, v.capFraction), 0.0f, 1.0f);
    *out = {shown, v.maximum, v.currentRate, std::max(v.capFraction, 0.0f), bits};
}

// Wrapper that gives the client query the shape of the agentRelation entry in g_avIfaceWorld.
uint32_t AvDefaultRelation(AgentId agent) {
    return ChCliAgentGetRelation(agent);
}

uint32_t AvDefaultWieldedItem(AgentId agent, uint32_t slot) {
    return ChCliAgentGetWieldedItem(agent, slot);
}

}  // namespace

// The client queries this file needs, held as replaceable function pointers. Creation and
// equipment refresh go through this table, so a substitute takes effect for both.
AvIfaceQueries g_avIfaceWorld = {AvDefaultRelation, AvDefaultWieldedItem};

// Puts the client functions back after the table was changed. The initial values above and these
// must be kept the same.
void AvIfaceQueriesReset() {
    g_avIfaceWorld = {AvDefaultRelation, AvDefaultWieldedItem};
}

// ---------------------------------------------------------------------------
// Creation and removal
// ---------------------------------------------------------------------------
void AvIfaceCharCreate(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber) {
    // Creation needs the manager, but the message at the end is posted regardless, and also when
    // CharCreate fails.
    if (g_av.manager) {
        // A second report of the same agent replaces its avatar: the table
        // holds one avatar an agent.
        if (AvAgent *old = AvManagerGet(agentId)) {
            LogPrintf(2, "AvCharCreate: agent %u already has an avatar of type %u, replaced", agentId, old->category);
            // The old avatar may be of any type, not just a character, and must leave the table
            // before CharCreate enters the new one under the same id.
            AvManagerRemove(old);
        }
        const uint32_t relation = g_avIfaceWorld.agentRelation(agentId);
        // Selection is told only about an avatar that was really created.
        if (CharCreate(agentId, characterKey, relation, playerNumber))
            SelOnAvatarCreated(agentId);
    }
    AvIfacePostUi(UI_MSG_CONTROLLED_LOOK, agentId, &agentId, 1);
}

// The message is posted even if the agent had no avatar, so listeners can get a removal without a
// matching avatar.
void AvIfaceCharRemove(uint32_t agentId) {
    if (AvChar *c = CharFromAgent(agentId))
        AvManagerRemove(c);
    AvIfacePostUi(UI_MSG_CHAR_AVATAR_REMOVED, agentId, &agentId, 1);
}

void AvIfaceCharDataReset(uint32_t agentId) {
    CharDataReset(agentId);
    // The special idle is cleared separately from the reset. The lookup is tested because a record
    // need not exist for the agent.
    if (IAgentView::CCharData *d = CharDataFind(agentId))
        d->specialIdle = 0;
}

void AvCharRefreshEquipment(AgentId agentId, uint32_t flag) {
    // Flag 0 queues action 9 again for both hands from what the client says is wielded, leaving
    // out a slot whose item is 0. Any other flag queues action 27 for slots 0 and 1 instead and
    // does not ask for items.
    if (flag == 0) {
        for (uint32_t slot = 0; slot < 2; ++slot)
            if (const uint32_t item = g_avIfaceWorld.wieldedItem(agentId, slot))
                AvAct(agentId, 9, {slot, item});
    } else {
        AvAct(agentId, 27, {0});
        AvAct(agentId, 27, {1});
    }
    // Done even if nothing was queued, unlike the forget memo of AvAct, which needs an avatar.
    g_avChar.lastActionAgent = 0;
}

// Rebuilds the model while keeping its equipment: read the items, create the model, put the items
// back, then colours and the natural animation.
void AvCharRebuildLook(uint32_t agentId) {
    AvChar *c = CharFromAgent(agentId);
    if (!c)
        return;
    uint32_t items[9];
    // The items must be read before CharCreateModel, since they live in the composite that belongs
    // to the old look. Without a composite all nine count as empty.
    for (uint32_t slot = 0; slot < 9; ++slot)
        items[slot] = c->composite ? CpsGetSlotItem(c->composite, slot) : 0;
    CharCreateModel(c);
    // Empty slots are written too, so slots filled by the fresh model do not survive where the old
    // look had nothing.
    for (uint32_t slot = 0; slot < 9; ++slot)
        CharSetCompositeItem(c, slot, items[slot]);
    // Applied after the items are back, so the colours are set on the finished look.
    CharApplyTeamColors(c);
    CharStartNatural(c, 6);
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t AvIsCharacter(uint32_t agentId) {
    // A shared record is enough: an agent whose avatar does not exist still counts as a character
    // while its record does.
    return CharFromAgent(agentId) || CharDataFind(agentId) ? 1 : 0;
}

uint32_t AvIsPlayerChar(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c && c->playerNumber != 0 ? 1 : 0;
}

// Decided by bit 0x10 in word 4 of the character data, looked up by the avatar's characterKey. A
// missing avatar or record gives 0.
uint32_t AvIsHeroChar(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    const uint32_t *record = c ? g_avCharWorld.characterData(c->characterKey) : nullptr;
    return record && (record[4] & 0x10) ? 1 : 0;
}

uint32_t AvGetPlayerNumber(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c ? c->playerNumber : 0;
}

uint32_t AvGetCharMode(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    // 7 is the answer for an agent without an avatar, so a caller cannot take 0 to mean that.
    return c ? c->mode : 7;
}

// Served from the avatar's own copy while there is one, and otherwise from the shared record. The
// level query works the same way. The two can differ while queued changes have yet to play.
uint32_t AvGetCharFlags(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c ? c->copy.stateBits : CharDataGetStateBits(agentId);
}

uint32_t AvGetCharTalkFlag(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    // The talk flag exists only on the avatar, so there is no shared record to fall back on and a
    // missing avatar gives 0.
    return c && (c->charFlags & kCharFlagTalk) ? 1 : 0;
}

uint32_t AvGetCharLevel(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c ? c->copy.level : CharDataGetLevel(agentId);
}

uint32_t AvGetCharTeam(uint32_t agentId) {
    const AvChar *c = AvRequireChar(agentId, "AvApi: team of an agent without character avatar");
    // The shared record wins over the avatar's copy here, the reverse of the level and state bit
    // queries; the copy serves when no record is attached.
    return c->data ? c->data->team : c->copy.team;
}

// Both outputs are written on either path. The character data are consulted only for an avatar,
// since its characterKey is needed to find them.
void AvGetCharProfessions(uint32_t agentId, uint32_t *primary, uint32_t *secondary) {
    const AvChar *c = CharFromAgent(agentId);
    if (!c) {
        *primary = CharDataGetProfession(agentId, 0);
        *secondary = CharDataGetProfession(agentId, 1);
        return;
    }
    *primary = c->copy.primaryProfession;
    *secondary = c->copy.secondaryProfession;
    // A character the data give a profession of its own (word 5 of its
    // record) shows that one while the server sent none.
    if (*primary == 0) {
        const uint32_t *record = g_avCharWorld.characterData(c->characterKey);
        // Any one of the bits in 0x2030 is enough. With primary 0 and word 4 equal to 0x20, the
        // primary becomes word 5; with word 4 equal to 0x01 it stays 0. The secondary is not
        // replaced.
        if (record && (record[4] & 0x2030))
            *primary = record[5];
    }
}

uint32_t AvGetCharMarkerValue(uint32_t agentId) {
    return AvRequireChar(agentId, "AvApi: marker value of an agent without character avatar")->statusDot;
}

uint32_t *AvGetCharColor(uint32_t *out, uint32_t agentId, uint32_t alternate) {
    *out = CharGetColor(AvRequireChar(agentId, "AvApi: colour of an agent without character avatar"), alternate);
    return out;
}

void AvGetCharEnergyInfo(uint32_t agentId, AvVitalInfo *out) {
    AvFillVitalInfo(agentId, 0, out);
}

void AvGetCharHealthInfo(uint32_t agentId, AvVitalInfo *out) {
    AvFillVitalInfo(agentId, 1, out);
}

// Both handles are emptied first, so the caller gets defined values even when the agent has no
// character avatar.
void AvCharBuildPreview(uint32_t agentId, HModel *model, HComposite *composite) {
    *model = HModel{};
    *composite = HComposite{};
    if (const AvChar *c = CharFromAgent(agentId))
        CharBuildPreview(c, model, composite);
}

// Answers with the avatar itself as its base type; null means there is none.
IAgentView::CAgent *AvCharQueryExists(uint32_t agentId) {
    return CharFromAgent(agentId);
}

uint32_t AvGetCharAction(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c ? c->currentAction : kCharActionNone;
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------
void AvCharAction0(uint32_t agentId) {
    AvAct(agentId, 0, {}, kAvMemoRemember);
}

void AvCharAction1(uint32_t agentId) {
    AvAct(agentId, 1, {}, kAvMemoRemember);
}

void AvCharAction2(uint32_t agentId) {
    // Leaves the last-action memory as it was, like 19, 23, 24 and 27, whereas most neighbouring
    // actions remember themselves or forget.
    AvAct(agentId, 2, {});
}

void AvCharAction3(uint32_t agentId, uint32_t a, uint32_t b) {
    AvSwing(agentId, 3, a, b);
}

void AvCharAction5(uint32_t agentId, uint32_t a, uint32_t b, uint32_t c) {
    // The queued order is a, c, b, not the order of the parameters. Code that reads the arguments
    // of action 5 depends on it.
    AvAct(agentId, 5, {a, c, b}, kAvMemoForget);
}

void AvCharAction6(uint32_t agentId, uint32_t a, uint32_t b) {
    AvAct(agentId, 6, {a, b}, kAvMemoForget);
}

void AvCharAction7(uint32_t agentId, uint32_t a, uint32_t b) {
    AvAct(agentId, 7, {a, b}, kAvMemoForget);
}

void AvCharAction8(uint32_t agentId, uint32_t a, uint32_t b) {
    AvAct(agentId, 8, {a, b}, kAvMemoForget);
}

void AvIfaceCharEquip(uint32_t agentId, uint32_t slot, uint32_t item) {
    // Equipment for an agent without an avatar is a caller error here. AvCharRefreshEquipment
    // queues the same action 9 through AvAct, which just ignores a missing avatar.
    AvRequireChar(agentId, "AvApi: equipment of an agent without character avatar");
    AvAct(agentId, 9, {slot, item}, kAvMemoForget);
}

void AvCharAction11(uint32_t agentId, const MapPoint &point, uint32_t a, uint32_t b, uint32_t c) {
    // The last parameter comes first in the queue, then a and b, then the point. Queue arguments
    // are 32-bit words, so the coordinates travel as float bits and must be turned back by the
    // reader.
    AvAct(agentId, 11, {c, a, b, AvBitsOfFloat(point.x), AvBitsOfFloat(point.y), point.plane}, kAvMemoRemember);
}

void AvCharAction12(uint32_t agentId, uint32_t a, uint32_t b) {
    AvAct(agentId, 12, {a, b}, kAvMemoRemember);
}

void AvCharAction13(uint32_t agentId, uint32_t a) {
    AvAct(agentId, 13, {a}, kAvMemoForget);
}

void AvCharAction15(uint32_t agentId) {
    AvAct(agentId, 15, {}, kAvMemoForget);
}

void AvCharAction17(uint32_t agentId) {
    AvAct(agentId, 17, {}, kAvMemoRemember);
}

void AvCharAction18(uint32_t agentId) {
    AvAct(agentId, 18, {}, kAvMemoRemember);
}

void AvCharAction19(uint32_t agentId) {
    AvAct(agentId, 19, {});
}

void AvCharAction21(uint32_t agentId, uint32_t a, uint32_t b) {
    AvSwing(agentId, 21, a, b);
}

void AvCharAction22(uint32_t agentId) {
    AvAct(agentId, 22, {}, kAvMemoRemember);
}

void AvCharAction23(uint32_t agentId) {
    AvAct(agentId, 23, {});
}

void AvCharAction24(uint32_t agentId, float a) {
    // Carried as the bits of the float, not as a converted number, so fractions survive the
    // integer argument list.
    AvAct(agentId, 24, {AvBitsOfFloat(a)});
}

void AvCharAction25(uint32_t agentId, uint32_t a, uint32_t b) {
    AvAct(agentId, 25, {a, b}, kAvMemoForget);
}

void AvCharAction27(uint32_t agentId, uint32_t slot) {
    // The avatar is required here, though AvAct alone would have ignored its absence.
    AvRequireChar(agentId, "AvApi: weapon effects of an agent without character avatar");
    AvAct(agentId, 27, {slot});
}

// The Client floor's action entry: the code chooses the entry and its
// argument layout.
void AvIfaceCharQueueAction(uint32_t agentId, uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    // Going through the entries keeps their argument order, memo and swing handling; queuing the
    // raw code would lose these. Codes 9 and 11 have entries of their own but no case, so they end
    // in the default and are dropped.
    switch (code) {
    case 0: AvCharAction0(agentId); break;
    case 1: AvCharAction1(agentId); break;
    case 2: AvCharAction2(agentId); break;
    case 3: AvCharAction3(agentId, a, b); break;
    case 5: AvCharAction5(agentId, a, b, c); break;
    case 6: AvCharAction6(agentId, a, b); break;
    case 7: AvCharAction7(agentId, a, b); break;
    case 8: AvCharAction8(agentId, a, b); break;
    case 12: AvCharAction12(agentId, a, b); break;
    case 13: AvCharAction13(agentId, a); break;
    case 15: AvCharAction15(agentId); break;
    case 17: AvCharAction17(agentId); break;
    case 18: AvCharAction18(agentId); break;
    case 19: AvCharAction19(agentId); break;
    case 21: AvCharAction21(agentId, a, b); break;
    case 22: AvCharAction22(agentId); break;
    case 23: AvCharAction23(agentId); break;
    // The generic entry has only integer parameters, so a holds float bits. They are turned back
    // into a float here and packed again by AvCharAction24.
    case 24: AvCharAction24(agentId, AvFloatOfBits(a)); break;
    case 25: AvCharAction25(agentId, a, b); break;
    case 27: AvCharAction27(agentId, a); break;
    default: LogPrintf(2, "AvCharQueueAction: agent %u action %u has no entry, dropped", agentId, code); break;
    }
}

// ---------------------------------------------------------------------------
// Effects and the shared record
// ---------------------------------------------------------------------------
void AvCharEffect0(uint32_t agentId, uint32_t a, uint32_t b) {
    AvEff(agentId, 0, {a, b});
}

void AvCharEffect1(uint32_t agentId) {
    AvEff(agentId, 1, {});
}

void AvCharEffect2(uint32_t agentId, uint32_t source, float change, uint32_t value, uint32_t flags) {
    ASSERTMSG(agentId != 0, "AvApi: damage of agent 0");
    // Calls CharDamage by agent id instead of AvEff, because damage also concerns the shared
    // record and must not be lost when there is no avatar.
    CharDamage(agentId, source, change, value, flags);
}

void AvCharEffect3(uint32_t agentId, uint32_t a) {
    AvEff(agentId, 3, {a});
}

void AvCharEffect4(uint32_t agentId, uint32_t a) {
    AvEff(agentId, 4, {a});
}

void AvCharEffect5(uint32_t agentId, uint32_t a, uint32_t b) {
    AvEff(agentId, 5, {a, b});
}

void AvIfaceCharSetLevel(uint32_t agentId, uint32_t level) {
    CharSetLevel(agentId, level);
}

void AvIfaceCharSetLevelNow(uint32_t agentId, uint32_t level) {
    // Same arguments as AvIfaceCharSetLevel, but through the quiet variant of the level change.
    CharSetLevelQuiet(agentId, level);
}

void AvCharEffect7(uint32_t agentId, uint32_t a, uint32_t b) {
    AvEff(agentId, 7, {a, b});
}

void AvIfaceCharEffect8(uint32_t agentId, uint32_t relation) {
    // Reachable by this entry alone: AvIfaceCharQueueEffect has no case for code 8.
    AvEff(agentId, 8, {relation});
}

void AvCharEffect9(uint32_t agentId, uint32_t a, uint32_t b) {
    AvEff(agentId, 9, {a, b});
}

void AvPointEffect(const MapPoint &point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Effect id a; the radius and variant bytes share argument 4.
    const uint32_t args[6] = {AvBitsOfFloat(point.x), AvBitsOfFloat(point.y), point.plane, a,
                              std::min(c, 255u) | (d & 0xff) << 8, b};
    // A ground effect has no agent, so what gates it is the character template instead of an
    // avatar lookup.
    if (CharGetTemplate())
        CharQueueGroundEffect(args, 6);
}

void AvCharVitalChange(uint32_t agentId, uint32_t source, uint32_t vital, float change, uint32_t value,
                       uint32_t flags) {
    ASSERTMSG(agentId != 0, "AvApi: vital change of agent 0");
    // Passes the agent id on without looking for an avatar, as do the cap, maximum, rate and state
    // bit entries, which leaves the shared record reachable for agents that have none.
    CharVitalChange(agentId, source, vital, change, value, flags);
}

void AvCharVitalSetCap(uint32_t agentId, uint32_t vital, float capFraction, float capRate) {
    ASSERTMSG(agentId != 0, "AvApi: vital cap of agent 0");
    CharSetVitalRates(agentId, vital, capFraction, capRate);
}

void AvCharVitalSet13(uint32_t agentId, uint32_t vital, uint32_t value) {
    // Unlike its neighbours, this goes through the avatar's effect queue, so it has no effect on
    // an agent without an avatar.
    AvEff(agentId, 13, {vital, value});
}

void AvCharVitalSetCurrent(uint32_t agentId, uint32_t vital, float value) {
    ASSERTMSG(agentId != 0 && vital <= 1, "AvApi: vital of agent 0");
    // An id past the table is logged and dropped before CharDataGet is asked for its record. Id 0
    // and a vital above 1 are caller errors and were asserted above.
    if (agentId > kAgMaxAgentId) {
        LogPrintf(2, "AvCharVitalSetCurrent: agent id %u is beyond the agent table, dropped", agentId);
        return;
    }
    // Writes the value straight into the shared record and then into the avatar's copy, without
    // queuing. Both are needed: AvFillVitalInfo reads the copy while an avatar exists. The value
    // is stored as a fraction and is not clamped here.
    IAgentView::CCharData *d = CharDataGet(agentId);
    (vital == 0 ? d->energy : d->health).currentFraction = value;
    if (AvChar *c = CharFromAgent(agentId))
        (vital == 0 ? c->copy.energy : c->copy.health).currentFraction = value;
}

void AvCharVitalSetMaximum(uint32_t agentId, uint32_t vital, uint32_t maximum) {
    ASSERTMSG(agentId != 0, "AvApi: vital maximum of agent 0");
    CharSetVitalMax(agentId, vital, maximum);
}

void AvCharVitalSetRate(uint32_t agentId, uint32_t vital, float rate) {
    ASSERTMSG(agentId != 0, "AvApi: vital rate of agent 0");
    CharSetVitalCurrentRate(agentId, vital, rate);
}

void AvCharEffect16(uint32_t agentId, uint32_t vital, float change) {
    ASSERTMSG(agentId != 0, "AvApi: energy of agent 0");
    CharAddEnergy(agentId, vital, change);
}

void AvCharEffect17(uint32_t agentId, uint32_t bits) {
    ASSERTMSG(agentId != 0, "AvApi: state bits of agent 0");
    // The last argument tells setting from clearing: 1 switches the given bits on, and
    // AvCharEffect19's predecessor AvCharEffect17 and 18 differ in nothing else.
    CharSetStateBits(agentId, bits, 1);
}

void AvCharEffect18(uint32_t agentId, uint32_t bits) {
    ASSERTMSG(agentId != 0, "AvApi: state bits of agent 0");
    CharSetStateBits(agentId, bits, 0);
}

void AvCharEffect19(uint32_t agentId, float a) {
    AvEff(agentId, 19, {AvBitsOfFloat(a)});
}

// The Client floor's effect entry: the code chooses the entry.
void AvIfaceCharQueueEffect(uint32_t agentId, uint32_t code, uint32_t a, uint32_t b) {
    // Codes 2, 8, 16, 17, 18 and 19 have entries of their own but no case, so through this path
    // they are logged and dropped.
    switch (code) {
    case 0: AvCharEffect0(agentId, a, b); break;
    case 1: AvCharEffect1(agentId); break;
    case 3: AvCharEffect3(agentId, a); break;
    case 4: AvCharEffect4(agentId, a); break;
    case 5: AvCharEffect5(agentId, a, b); break;
    case 7: AvCharEffect7(agentId, a, b); break;
    case 9: AvCharEffect9(agentId, a, b); break;
    case 13: AvCharVitalSet13(agentId, a, b); break;
    default: LogPrintf(2, "AvCharQueueEffect: agent %u effect %u has no entry, dropped", agentId, code); break;
    }
}

void AvCharSetGuild(uint32_t agentId, uint32_t guildId) {
    CharSetGuild(agentId, guildId);
}

void AvCharSetGuildRefresh(uint32_t agentId, uint32_t guildId) {
    CharSetGuildRefresh(agentId, guildId);
}

void AvCharSetTeam(uint32_t agentId, uint32_t team) {
    ASSERTMSG(agentId != 0, "AvApi: team of agent 0");
    CharSetTeam(agentId, team);
}

void AvCharSetProfessions(uint32_t agentId, uint32_t primary, uint32_t secondary) {
    ASSERTMSG(agentId != 0, "AvApi: professions of agent 0");
    CharSetProfessions(agentId, primary, secondary);
}

void AvCharSetSpecial(uint32_t agentId, uint32_t index) {
    CharSetSpecialIdle(agentId, index);
}

void AvCharSetPendingFlag(uint32_t agentId) {
    // The agent only decides whether the call is made. CharSetNextSlow takes no agent, so what it
    // sets is not tied to this one.
    if (CharFromAgent(agentId))
        CharSetNextSlow();
}

// ---------------------------------------------------------------------------
// The avatar's look, sounds and scripts
// ---------------------------------------------------------------------------
void AvCharNpcModel(uint32_t agentId, uint32_t modelId) {
    if (AvChar *c = CharFromAgent(agentId))
        CharNpcModel(c, modelId);
}

void AvCharClearStateEffects(uint32_t agentId) {
    if (AvChar *c = CharFromAgent(agentId))
        CharClearStateEffects(c);
}

void AvIfaceCharSetGlow(uint32_t agentId, uint32_t glow) {
    if (AvChar *c = CharFromAgent(agentId))
        CharSetGlow(c, glow);
}

void AvCharSetTeamColoring(uint32_t agentId, uint32_t on) {
    AvChar *c = CharFromAgent(agentId);
    if (!c)
        return;
    // The flags are saved so that the name plate and party flag are refreshed only on a real
    // change; setting the same colouring twice does no further work.
    const uint32_t old = c->charFlags;
    CharSetTeamColors(c, on);
    if (old == c->charFlags)
        return;
    // Old and new flags are passed as the same value, because the change detected here is in
    // charFlags and not in flags.
    AvAgentNotifyNamePlate(c, c->flags, c->flags, 1);
    CharUpdatePartyFlag(c);
}

uint32_t AvCharPlayVoice(uint32_t agentId, const char16_t *name, uint32_t flags) {
    AvChar *c = CharFromAgent(agentId);
    // While the previous ambient sound still plays the new one is not heard.
    if (!c || (c->ambientSound && SndIsAttached(c->ambientSound)))
        return 0;
    CharPlaySound(c, name, flags);
    return c->ambientSound ? 1 : 0;
}

void AvCharTransform(uint32_t agentId, uint32_t characterKey) {
    // An avatar is required for starting and ending a transformation, while the look entries above
    // ignore a missing one.
    CharTransform(AvRequireChar(agentId, "AvApi: transformation of an agent without character avatar"),
                  characterKey);
}

void AvCharTransformEnd(uint32_t agentId) {
    CharTransformEnd(AvRequireChar(agentId, "AvApi: transformation end of an agent without character avatar"));
}

void AvIfaceCharSetAttackTiming(uint32_t agentId, uint32_t duration, uint32_t speed) {
    AvChar *c = AvRequireChar(agentId, "AvChar: attack timing of an agent without character avatar");
    // The timing comes from the server: a zero one is dropped, not fatal.
    if (duration == 0 || speed == 0) {
        LogPrintf(2, "AvCharSetAttackTiming: agent %u timing %u, %u dropped", agentId, duration, speed);
        return;
    }
    CharSetAttackTiming(c, static_cast<float>(static_cast<int32_t>(duration)),
                        static_cast<float>(static_cast<int32_t>(speed)));
}

void AvCharSetAlpha(uint32_t agentId, float alpha, uint32_t milliseconds) {
    if (AvChar *c = CharFromAgent(agentId))
        CharSetAlpha(c, alpha, milliseconds);
}

void AvCharPartyChanged(uint32_t agentId) {
    AvChar *c = CharFromAgent(agentId);
    // In map mode 0 party flags are not updated, neither here nor in the update of all characters
    // below.
    if (c && AvMapGetMode() != 0)
        CharUpdatePartyFlag(c);
}

void AvCharAllPartyChanged() {
    if (!g_av.manager || AvMapGetMode() == 0)
        return;
    CArray<uint32_t> agents;
    AvManagerFindAgents(kAvCategoryChar, &agents);
    // The ids are collected first and looked up again one by one, so an id that no longer has a
    // character avatar is skipped.
    for (uint32_t agent : agents)
        if (AvChar *c = CharFromAgent(agent))
            CharUpdatePartyFlag(c);
}

void AvCharScript0(uint32_t agentId, uint32_t sequenceId, uint32_t once, uint32_t variant) {
    // The sense is turned round: a nonzero once is passed on as 0, and 0 as 1.
    if (AvChar *c = CharFromAgent(agentId))
        CharPlayScriptSequence(c, sequenceId, once ? 0 : 1, variant);
}

void AvCharScript1(uint32_t agentId) {
    if (AvChar *c = CharFromAgent(agentId))
        CharStopScriptSequenceOf(c);
}

void AvCharScript2(uint32_t agentId, uint32_t sequenceId) {
    if (AvChar *c = CharFromAgent(agentId))
        CharSequenceLayerStart(c, sequenceId, 0);
}

void AvCharScript3(uint32_t agentId, uint32_t sequenceId) {
    if (AvChar *c = CharFromAgent(agentId))
        CharSequenceLayerStop(c, sequenceId);
}

void AvCharScript4(uint32_t agentId, uint32_t sequenceId, uint32_t percent) {
    // Percent becomes a fraction, so 50 gives 0.5. There is no limit here: 150 gives 1.5.
    if (AvChar *c = CharFromAgent(agentId))
        CharSequenceLayerSetWeight(c, sequenceId, static_cast<float>(percent) / 100.0f);
}

void AvCharScript5(uint32_t agentId, HSound sound) {
    // The sound is handed over only if there is an avatar; otherwise this entry does nothing with
    // the handle.
    if (AvChar *c = CharFromAgent(agentId))
        CharSetVoiceSound(c, sound);
}

// ---------------------------------------------------------------------------
// Mannequins and deferred calls
// ---------------------------------------------------------------------------
void AvMannequinSet(uint32_t index, uint32_t value1, uint32_t value2, const uint32_t words[5],
                    const uint32_t numbers[5], const uint32_t bytes[5]) {
    MannequinSetLook(index, value1, value2, words, numbers, bytes);
}

void AvMannequinShow(uint32_t index, uint32_t on) {
    MannequinShow(index, on);
}

void AvIfaceQueueCallback(void (*function)()) {
    // The function takes no arguments, so a deferred call has to find its state through globals.
    CharQueueCallback(function);
}

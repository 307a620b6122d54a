// Skill bars (charge, recharge, slot flags, the active slot, pending uses),
// the skill charge queue, learned skills and the skill bar window's
// commands.
#include <climits>
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Mdl/MdlApi.h"

namespace {

// A spend leaves a slot at 0 when it holds this much or less.
constexpr uint32_t kSpendFloor = 25;
// The gain message carries this fixed value whatever amount was added; the true sum is in the
// slots' charge.
constexpr float kChargeGainShown = 25.0f;
// The remaining recharge the rounding takes, in milliseconds.
constexpr float kRechargeMinMs = -0.5f;
// As a whole number below 2^24 this is exact in a float, so a clamped time converts to int32
// without loss or overflow.
constexpr float kRechargeMaxMs = 4194303.0f;

// UI payloads are arrays of 32-bit words, so a float travels as its bit pattern. memcpy takes the
// bits without breaking the aliasing rules.
uint32_t SkillFloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The clock, the instance type, the skill table and the message senders are reached through this
// table. It is dereferenced unchecked, so skillWorld must be set before a call gets here.
const ChCliSkillWorld &SkillWorld(const ChCliContext *context) {
    return *context->skillWorld;
}

// Taking the array by reference rejects a plain pointer at compile time. The message carries the
// address alone and no length, so the word count is fixed by the code. The payloads are locals of
// the callers, which makes the address good for no longer than the call.
template <uint32_t N>
void PostWords(ChCliContext *context, uint32_t code, const uint32_t (&payload)[N]) {
    context->world->postUi(code, reinterpret_cast<uintptr_t>(payload));
}

// The receiver gets a pointer to one word holding the agent id, not the id itself.
void PostAgent(ChCliContext *context, uint32_t code, uint32_t agentId) {
    const uint32_t payload[1] = {agentId};
    PostWords(context, code, payload);
}

// skillBars is kept sorted by agentId. The lower bound is merely where the id would go, so both
// the range and the id must be checked before it counts as a hit. The result points into the
// list's storage: do not keep it across an insert or a removal.
SkillBarRecord *BarFind(ChCliContext *context, uint32_t agentId) {
    const uint32_t at = ChCliListLowerBound(&context->skillBars, agentId);
    return at < context->skillBars.count && context->skillBars[at].agentId == agentId ? &context->skillBars[at]
                                                                                     : nullptr;
}

// The context is written even when the result is null, so a caller may use it on either path.
SkillBarRecord *CurrentBar(uint32_t agentId, ChCliContext **context) {
    *context = ChCliGetContext();
    return BarFind(*context, agentId);
}

// The first slot holding (skill, copy), or kChSkillSlots.
uint32_t SlotOf(const SkillBarRecord *bar, uint32_t skill, uint32_t copy) {
    // A slot is identified by skill and copy together, since a bar can hold the same skill twice.
    // Cleared slots hold (0, 0), so a search for that pair stops at the first empty one.
    for (uint32_t i = 0; i < kChSkillSlots; ++i)
        if (bar->slots[i].skillId == skill && bar->slots[i].copy == copy)
            return i;
    return kChSkillSlots;
}

// The slot of (agent, skill, copy), or null without a bar or slot.
SkillBarSlot *SlotFor(uint32_t agentId, uint32_t skill, uint32_t copy, ChCliContext **context,
                      SkillBarRecord **barOut = nullptr) {
    SkillBarRecord *bar = CurrentBar(agentId, context);
    if (!bar)
        return nullptr;
    // With a bar but no matching slot, barOut is still set and the result is null. Without a bar
    // it is left untouched, so read it only after a non-null result.
    const uint32_t at = SlotOf(bar, skill, copy);
    if (barOut)
        *barOut = bar;
    return at < kChSkillSlots ? &bar->slots[at] : nullptr;
}

// A null result means the agent has no bar, and the queries turn that into 0. An index out of
// range is a mistake of the caller and asserts.
const SkillBarSlot *QuerySlot(uint32_t agentId, uint32_t slot) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    const SkillBarRecord *bar = CurrentBar(agentId, &context);
    return bar ? &bar->slots[slot] : nullptr;
}

// A tick that is neither "ready" nor "never".
uint32_t RechargeTick(uint32_t end) {
    // An end time that happens to equal one of the two special values would be read as that state.
    // Moving it on costs a millisecond or so. It is a loop because stepping off one value could
    // land on the other.
    while (end == kChRechargeReady || end == kChRechargeNever)
        ++end;
    return end;
}

// The skill fills the high 16 bits and the copy the low 16, so entries sort by skill and then by
// copy: skill 5 copy 2 gives 5 * 65536 + 2 = 327682. Keys are unique only while copy stays below
// 65536, as (1, 65536) would equal (2, 0).
uint32_t PendingKey(uint32_t skill, uint32_t copy) {
    return skill * 65536u + copy;
}

// The pending entry's index, or the list's count.
uint32_t PendingIndex(const CArray<SkillPendingCopy> *pending, uint32_t key) {
    // A bar without a list yields index 0, and PendingCount gives 0 for it too. The test "index
    // equals count" therefore means "not found" with or without a list.
    if (!pending)
        return 0;
    const uint32_t at = ChCliListLowerBound(pending, key);
    return at < pending->count && pending->data[at].key == key ? at : pending->count;
}

uint32_t PendingCount(const CArray<SkillPendingCopy> *pending) {
    return pending ? pending->count : 0;
}

// Zeroes the slot's charge and shown charge; 1 when the shown charge was not
// 0 (the window showed a charge that is now gone).
uint32_t DropCharge(SkillBarSlot *slot) {
    const uint32_t shown = slot->shownCharge;
    slot->charge = 0;
    slot->shownCharge = 0;
    return shown != 0;
}

void PostRecharge(ChCliContext *context, uint32_t agentId, uint32_t skill, uint32_t copy, float remaining,
                  float total) {
    // Both times are in seconds and go out as float bits in the last two words.
    const uint32_t payload[5] = {agentId, skill, copy, SkillFloatBits(remaining), SkillFloatBits(total)};
    PostWords(context, UI_MSG_SKILL_RECHARGE_CHANGED, payload);
}

// A spend from one word of a slot: the spent slot and small values drop to
// 0, larger ones lose one spend.
uint32_t Spent(uint32_t value, bool spentSlot) {
    // The test against the floor also keeps the unsigned subtraction from wrapping. In a slot
    // other than the spent one, 60 becomes 35, 26 becomes 1, and 25 or less becomes 0.
    return spentSlot || value <= kSpendFloor ? 0 : value - kSpendFloor;
}

// The bar window may change the bar in an outpost, or anywhere while the
// context's mode allows it.
bool BarEditable(const ChCliContext *context) {
    return SkillWorld(context).instanceType() == 0 || (context->displayFlags & kChModeWordBarEdit);
}

// Puts a skill in the slot with no charge and no recharge. The flag bit, the active slot and the
// pending list live outside the slot, so the callers must deal with them where they matter.
void ClearSlot(SkillBarRecord *bar, uint32_t slot, uint32_t skill, uint32_t copy) {
    bar->slots[slot] = SkillBarSlot{0, 0, kChRechargeReady, skill, copy};
}

// The copies list is sorted by skill and sparse: a learned skill may have no entry, which CopiesOf
// reads as one copy. A miss is reported as the list's count.
uint32_t CopyCountIndex(const SkillKnowledge *knowledge, uint32_t skill) {
    const uint32_t at = ChCliListLowerBound(&knowledge->copies, skill);
    return at < knowledge->copies.count && knowledge->copies[at].skillId == skill ? at : knowledge->copies.count;
}

// The set packs 32 skills to a word: skill 70 is bit 6 of word 2. A skill past the end of the
// array counts as not learned, so the array need not cover the whole skill table.
bool Learned(const SkillKnowledge *knowledge, uint32_t skill) {
    const uint32_t word = skill / 32;
    return word < knowledge->learned.count && (knowledge->learned.data[word] >> (skill % 32)) & 1u;
}

void SetLearned(SkillKnowledge *knowledge, uint32_t skill, uint32_t on) {
    BitArraySetBits(&knowledge->learned, skill, 1, on);
}

void SetCopyCount(SkillKnowledge *knowledge, uint32_t skill, uint32_t count) {
    // A new entry goes in at the lower bound, which keeps the order that the binary searches
    // depend on.
    const uint32_t at = ChCliListLowerBound(&knowledge->copies, skill);
    if (at < knowledge->copies.count && knowledge->copies[at].skillId == skill) {
        knowledge->copies[at].count = count;
        return;
    }
    *ChCliListInsert(&knowledge->copies, at) = SkillCopyCount{skill, count};
}

void RemoveCopyCount(SkillKnowledge *knowledge, uint32_t skill) {
    const uint32_t at = CopyCountIndex(knowledge, skill);
    if (at < knowledge->copies.count)
        ChCliListRemove(&knowledge->copies, at);
}

uint32_t CopiesOf(const SkillKnowledge *knowledge, uint32_t skill) {
    // The learned bit decides first. ChCliSkillKnowledgeSetAll replaces the bits and leaves the
    // counts alone, so an entry can outlast its bit and must then count for nothing.
    if (!Learned(knowledge, skill))
        return 0;
    const uint32_t at = CopyCountIndex(knowledge, skill);
    return at < knowledge->copies.count ? knowledge->copies[at].count : 1;
}

// ---------------------------------------------------------------------------
// The program's seam
// ---------------------------------------------------------------------------
uint32_t RealChargeCapacity(uint32_t skill) {
    // Skill ids arrive as 16-bit fields: ids past the table take no charge.
    return skill < kConstSkillCount ? ConstGetSkill(skill)->adrenaline : 0;
}

// Spreads a flat word array over the typed senders. A caller must fill as many words as its case
// reads, because count is looked at for message 99 alone.
void RealSend(uint32_t code, const uint32_t *f, uint32_t count) {
    switch (code) {
    case 32:
        CharMsgSend32(f[0], f[1], f[2], f[3]);
        break;
    case 33:
        CharMsgSend33(f[0], f[1], f[2]);
        break;
    case 98:
        CharMsgSend98(f[0], f[1], f[2], f[3]);
        break;
    case 99:
        // The first word is the agent and the rest are skills, hence one fewer than count.
        CharMsgSend99(f[0], count - 1, f + 1);
        break;
    case 100:
        CharMsgSend100(f[0], f[1], f[2], f[3], f[4]);
        break;
    case 101:
        CharMsgSend101(f[0], f[1], f[2], f[3]);
        break;
    case 35:
        CharMsgSend35(f[0]);
        break;
    case 36:
        CharMsgSend36(f[0]);
        break;
    case 37:
        CharMsgSend37(f[0]);
        break;
    case 45:
        CharMsgSend45(f[0], f[1], f[2], f[3]);
        break;
    case 71:
        CharMsgSend71(f[0], f[1]);
        break;
    case 76:
        CharMsgSend76(f[0], f[1], f[2], f[3]);
        break;
    case 91:
        CharMsgSend91(f[0]);
        break;
    case 92:
        CharMsgSend92(f[0], f[1]);
        break;
    case 102:
        CharMsgSend102(f[0], f[1]);
        break;
    default:
        ASSERTMSG(false, "not a character window message");
    }
}

uint32_t SkillRealMapId() {
    // Until the mission client reports the map, no map is one that allows
    // every skill: the chapter masks decide.
    return 0;
}

// Designated initialisers must follow the order in which the struct declares its members, so add
// new entries in that order.
const ChCliSkillWorld kSkillRealWorld = {
    .now = TimeGetMs,
    .instanceType = MsCliGetInstanceType,
    .chargeCapacity = RealChargeCapacity,
    .preloadEffects = ChCliSkillPreloadEffects,
    .queueCallback = AvQueueCallback,
    .send = RealSend,
    .mapId = SkillRealMapId,
    .skill = ConstGetSkill,
};

}  // namespace

const ChCliSkillWorld &ChCliSkillRealWorld() {
    return kSkillRealWorld;
}

// The record owns its pending list, which ChCliSkillPendingAdd allocates at the first pending use.
// Resetting the pointer makes a second call harmless, since deleting null does nothing.
void ChCliRecordFree(SkillBarRecord *record) {
    delete record->pending;
    record->pending = nullptr;
}

// Goes from skill to effects to model files and asks for each model ahead of its use. Skill ids
// come here straight from server messages, so one past the table is ignored instead of being
// looked up.
void ChCliSkillPreloadEffects(uint32_t skill) {
    if (skill >= kConstSkillCount)
        return;
    for (uint32_t effect : ConstGetSkill(skill)->effects) {
        // An effect number outside the table marks nothing to load and must not reach
        // ConstGetEffect.
        if (effect >= kConstEffectCount)
            continue;
        const uint32_t file = ConstGetEffect(effect)->modelFile;
        // File 0 stands for an effect without a model. Ids above kFileMaxId are skipped before the
        // name is built.
        if (file == 0 || file > kFileMaxId)
            continue;
        char16_t name[3];
        FileIdToName(file, name);
        ModelPreload(name);
    }
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
void ChCliSkillBarGetSkill(uint32_t agentId, uint32_t slot, uint32_t *skill, uint32_t *copy) {
    // Both outputs are written in every case, with 0 for an agent without a bar, so the caller
    // need not preset them.
    const SkillBarSlot *s = QuerySlot(agentId, slot);
    *skill = s ? s->skillId : 0;
    *copy = s ? s->copy : 0;
}

// Returns what the window shows, which can lag behind the slot's real charge until the queued
// callback has run.
uint32_t ChCliSkillBarGetShownCharge(uint32_t agentId, uint32_t slot) {
    const SkillBarSlot *s = QuerySlot(agentId, slot);
    return s ? s->shownCharge : 0;
}

uint32_t ChCliSkillBarTestSlotFlag(uint32_t agentId, uint32_t slot) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    const SkillBarRecord *bar = CurrentBar(agentId, &context);
    return bar ? (bar->flagMask >> slot) & 1u : 0;
}

uint32_t ChCliSkillBarIsSlotPending(uint32_t agentId, uint32_t slot) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    const SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return 0;
    // Pending uses are kept by skill and copy, not by slot, so the state follows a skill that
    // moves to another slot.
    const SkillBarSlot &s = bar->slots[slot];
    return PendingIndex(bar->pending, PendingKey(s.skillId, s.copy)) != PendingCount(bar->pending);
}

uint32_t ChCliSkillBarIsActiveSlot(uint32_t agentId, uint32_t slot) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    const SkillBarRecord *bar = CurrentBar(agentId, &context);
    return bar && bar->activeSlot == slot;
}

uint32_t ChCliSkillBarGetRecharge(uint32_t agentId, uint32_t slot) {
    const SkillBarSlot *s = QuerySlot(agentId, slot);
    // The answers are 0 for ready, INT32_MAX for a disabled skill, and otherwise the milliseconds
    // left.
    if (!s || s->rechargeEnd == kChRechargeReady)
        return 0;
    if (s->rechargeEnd == kChRechargeNever)
        return INT32_MAX;
    // Subtracting unsigned and reading the result as signed survives a wrap of the clock: end 0x10
    // at time 0xFFFFFFF0 gives 32. A time already past still answers 1, as with end 5000 at time
    // 7000, because the slot is not ready until its rechargeEnd is set to ready.
    const int32_t left = int32_t(s->rechargeEnd - SkillWorld(ChCliGetContext()).now());
    return left < 1 ? 1 : uint32_t(left);
}

uint32_t ChCliSkillBarFindSlot(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t *index) {
    ChCliContext *context;
    const SkillBarRecord *bar = CurrentBar(agentId, &context);
    *index = bar ? SlotOf(bar, skill, copy) : kChSkillSlots;
    // When nothing is found, index holds kChSkillSlots, which is not a usable slot number.
    return *index < kChSkillSlots;
}

uint32_t ChCliSkillKnowledgeGetCopies(uint32_t skill) {
    return CopiesOf(&ChCliGetContext()->skillKnowledge, skill);
}

uint32_t ChCliSkillKnowledgeNext(uint32_t *cursor, uint32_t *skill, uint32_t *copies) {
    const SkillKnowledge *knowledge = &ChCliGetContext()->skillKnowledge;
    // The mask hides skills below the cursor in its own word: cursor 37 starts at word 1 and drops
    // bits 0 to 4, which are skills 32 to 36. Start the cursor at 0; it moves past each hit and
    // stays put once nothing is left.
    const uint32_t found = BitArrayFindSet(&knowledge->learned, *cursor / 32, ~0u << (*cursor % 32));
    if (found == kBitArrayNone) {
        *skill = 0;
        *copies = 0;
        return 0;
    }
    *skill = found;
    *copies = CopiesOf(knowledge, found);
    *cursor = found + 1;
    return 1;
}

const SkillBarRecord *ChCliSkillBarFind(uint32_t agentId) {
    return BarFind(ChCliGetContext(), agentId);
}

uint32_t ChCliSkillBarEditable() {
    return BarEditable(ChCliGetContext());
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------
void ChCliSkillBarUse(uint32_t agentId, uint32_t slot, uint32_t targetAgent) {
    const SkillBarSlot *s = QuerySlot(agentId, slot);
    ChCliContext *context = ChCliGetContext();
    if (!s || SkillWorld(context).instanceType() != 1)
        return;
    // The server is addressed by skill and copy, so the slot number is translated here. Nothing on
    // the bar changes at this point.
    const uint32_t fields[4] = {agentId, s->skillId, s->copy, targetAgent};
    SkillWorld(context).send(32, fields, 4);
}

void ChCliSkillBarCancel(uint32_t agentId, uint32_t slot) {
    const SkillBarSlot *s = QuerySlot(agentId, slot);
    ChCliContext *context = ChCliGetContext();
    if (!s || SkillWorld(context).instanceType() != 1)
        return;
    const uint32_t fields[3] = {agentId, s->skillId, s->copy};
    SkillWorld(context).send(33, fields, 3);
}

void ChCliSkillBarSetSlot(uint32_t agentId, uint32_t slot, uint32_t skill, uint32_t copy) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar || !BarEditable(context))
        return;
    // The request goes out and the bar is changed at once, without waiting for an answer. The new
    // skill starts without charge or recharge.
    const uint32_t fields[4] = {agentId, slot, skill, copy};
    SkillWorld(context).send(98, fields, 4);
    ClearSlot(bar, slot, skill, copy);
    // The flag belonged to the skill that was in the slot, so it must not pass to the new one.
    bar->flagMask &= ~(1u << slot);
    PostAgent(context, UI_MSG_SKILLBAR_CHANGED, agentId);
}

void ChCliSkillBarSetAll(uint32_t agentId, uint32_t count, const uint32_t *skills) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar || !BarEditable(context))
        return;
    // The payload array has room for the agent and eight skills, so a longer list is cut before it
    // is copied.
    count = count < kChSkillSlots ? count : kChSkillSlots;
    uint32_t fields[1 + kChSkillSlots] = {agentId};
    for (uint32_t i = 0; i < count; ++i)
        fields[1 + i] = skills[i];
    // Only the skills given are sent, while the loop below covers all eight slots and empties the
    // rest.
    SkillWorld(context).send(99, fields, 1 + count);
    for (uint32_t i = 0; i < kChSkillSlots; ++i) {
        uint32_t copy = 0;
        // A copy number is how often the same skill appears earlier in the list: skills 7, 9, 7
        // get copies 0, 0, 1. The test of i against count keeps skills[i] from being read past the
        // caller's array.
        for (uint32_t j = 0; j < i && i < count; ++j)
            copy += skills[j] == skills[i];
        ClearSlot(bar, i, i < count ? skills[i] : 0, copy);
    }
    bar->flagMask = 0;
    PostAgent(context, UI_MSG_SKILLBAR_CHANGED, agentId);
}

void ChCliSkillBarSwapSlots(uint32_t agentId, uint32_t a, uint32_t b) {
    ASSERTMSG(a < kChSkillSlots && b < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    SkillBarSlot &sa = bar->slots[a];
    SkillBarSlot &sb = bar->slots[b];
    // Two filled slots are sent as a pair of skills. With one filled, its skill goes out with the
    // number of the slot it moves to, and two empty ones send nothing. This must come before the
    // exchange, since sa and sb are references and would then name the other skill.
    if (sa.skillId && sb.skillId) {
        const uint32_t fields[5] = {agentId, sa.skillId, sa.copy, sb.skillId, sb.copy};
        SkillWorld(context).send(100, fields, 5);
    } else if (sa.skillId) {
        const uint32_t fields[4] = {agentId, sa.skillId, sa.copy, b};
        SkillWorld(context).send(101, fields, 4);
    } else if (sb.skillId) {
        const uint32_t fields[4] = {agentId, sb.skillId, sb.copy, a};
        SkillWorld(context).send(101, fields, 4);
    }
    // Whole slots change places, so charge and recharge travel with their skill.
    const SkillBarSlot held = sa;
    sa = sb;
    sb = held;
    // Both bits are read before either is cleared. With a = 1, b = 3 and mask 0b0010, bitA is 1
    // and bitB is 0, and the result is 0b1000. Equal slots leave the mask as it was.
    const uint32_t bitA = (bar->flagMask >> a) & 1u, bitB = (bar->flagMask >> b) & 1u;
    bar->flagMask = (bar->flagMask & ~((1u << a) | (1u << b))) | (bitA << b) | (bitB << a);
    PostAgent(context, UI_MSG_SKILLBAR_CHANGED, agentId);
}

void ChCliSkillPendingAdd(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    const uint32_t key = PendingKey(skill, copy);
    const uint32_t at = PendingIndex(bar->pending, key);
    // Several uses of the same copy share one entry with a count. The window hears only of the
    // first one added and the last one removed.
    if (at < PendingCount(bar->pending)) {
        ++bar->pending->data[at].count;
        return;
    }
    // The list is created on first need, so a bar that never had a pending use has none. The
    // insert position is searched again because PendingIndex answers a miss with the count, not
    // with the sorted place.
    if (!bar->pending)
        bar->pending = new CArray<SkillPendingCopy>;
    *ChCliListInsert(bar->pending, ChCliListLowerBound(bar->pending, key)) = SkillPendingCopy{key, 1};
    const uint32_t payload[4] = {agentId, skill, copy, 1};
    PostWords(context, UI_MSG_SKILL_PENDING_CHANGED, payload);
}

// ---------------------------------------------------------------------------
// Updates
// ---------------------------------------------------------------------------
void ChCliSkillPendingRemove(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    const uint32_t at = PendingIndex(bar->pending, PendingKey(skill, copy));
    // This also covers a bar without a list, where both sides are 0.
    if (at == PendingCount(bar->pending)) {
        LogRateLimited(2, __FILE__, __LINE__, "Pending skill %u copy %d not found", skill, copy);
        return;
    }
    SkillPendingCopy &entry = bar->pending->data[at];
    if (entry.count == 0) {
        // Entries go when they reach 0; one at 0 means the list is broken.
        LogRateLimited(2, __FILE__, __LINE__, "ChCliSkillPendingRemove: skill %u copy %d has count 0, dropped", skill,
                       copy);
        return;
    }
    // Other uses of this copy are still pending, so the entry stays and the window is not told.
    if (--entry.count)
        return;
    ChCliListRemove(bar->pending, at);
    const uint32_t payload[4] = {agentId, skill, copy, 0};
    PostWords(context, UI_MSG_SKILL_PENDING_CHANGED, payload);
}

void ChCliSkillBarSetSlotFlag(uint32_t agentId, uint32_t slot, uint32_t on) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    // Any non-zero value is reduced to 1; shifted as it came, it could set the bits of other
    // slots.
    const uint32_t bit = on ? 1u : 0u;
    bar->flagMask = (bar->flagMask & ~(1u << slot)) | (bit << slot);
    const uint32_t payload[3] = {agentId, slot, bit};
    PostWords(context, UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED, payload);
}

void ChCliSkillBarSetSlotFlags(uint32_t agentId, uint32_t mask) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    // Only slots whose bit differs are reported: going from 0b0101 to 0b0110 turns slot 0 off and
    // slot 1 on and leaves slot 2 quiet. The new mask is stored first, so a receiver that asks
    // back during the loop sees the final state.
    const uint32_t changed = bar->flagMask ^ mask;
    bar->flagMask = mask;
    for (uint32_t i = 0; i < kChSkillSlots; ++i) {
        if ((changed >> i) & 1u) {
            const uint32_t payload[3] = {agentId, i, (mask >> i) & 1u};
            PostWords(context, UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED, payload);
        }
    }
}

void ChCliSkillBarSetActive(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    // A skill that is not on the bar leaves the current active slot alone, and repeating the
    // active one posts nothing.
    const uint32_t at = SlotOf(bar, skill, copy);
    if (at == kChSkillSlots || at == bar->activeSlot)
        return;
    const uint32_t previous = bar->activeSlot;
    bar->activeSlot = at;
    // The old skill is reported as inactive before the new one as active. activeSlot already names
    // the new slot by then, which is why the old index was saved.
    if (previous != kChSkillNoSlot) {
        const uint32_t payload[4] = {agentId, bar->slots[previous].skillId, bar->slots[previous].copy, 0};
        PostWords(context, UI_MSG_SKILL_ACTIVE_CHANGED, payload);
    }
    const uint32_t payload[4] = {agentId, skill, copy, 1};
    PostWords(context, UI_MSG_SKILL_ACTIVE_CHANGED, payload);
}

void ChCliSkillBarClearActive(uint32_t agentId) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar || bar->activeSlot == kChSkillNoSlot)
        return;
    // The slot must be looked up before activeSlot is reset, as the message needs the skill that
    // was active.
    const SkillBarSlot &s = bar->slots[bar->activeSlot];
    bar->activeSlot = kChSkillNoSlot;
    const uint32_t payload[4] = {agentId, s.skillId, s.copy, 0};
    PostWords(context, UI_MSG_SKILL_ACTIVE_CHANGED, payload);
}

void ChCliSkillBarAddCharge(uint32_t agentId, int32_t amount) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    bool gained = false;
    for (SkillBarSlot &s : bar->slots) {
        // Empty slots and slots with a recharge set gain nothing. A disabled skill is left out the
        // same way, since its rechargeEnd is not "ready" either.
        if (s.rechargeEnd != kChRechargeReady || s.skillId == 0)
            continue;
        const uint32_t capacity = SkillWorld(context).chargeCapacity(s.skillId);
        if (capacity == 0)
            continue;
        // The 64-bit sum cannot wrap, so both ends clamp properly: charge 10 with amount -25 gives
        // -15 and ends at 0, and charge 90 with amount 25 ends at 100 if that is the capacity.
        const int64_t sum = int64_t(s.charge) + amount;
        s.charge = sum < 0 ? 0 : sum > capacity ? capacity : uint32_t(sum);
        gained = true;
    }
    if (!gained)
        return;
    const uint32_t payload[2] = {agentId, SkillFloatBits(kChargeGainShown)};
    PostWords(context, UI_MSG_SKILL_CHARGE_GAINED, payload);
    // shownCharge is left behind on purpose: the window catches up when the callback runs. One id
    // is pushed for one callback queued, and that pairing must hold, because the callback takes
    // exactly one id and asserts on an empty queue.
    ArrayPush(&context->skillChargeQueue, agentId);
    SkillWorld(context).queueCallback(ChCliSkillShowQueuedCharge);
}

void ChCliSkillShowQueuedCharge() {
    ChCliContext *context = ChCliGetContext();
    CArray<uint32_t> &queue = context->skillChargeQueue;
    ASSERTMSG(queue.count != 0, "queued charge shown from an empty queue");
    // The id at the front is copied out before the shift overwrites it. Ids leave in the order
    // they came. The bar may have been removed meanwhile, in which case ChCliSkillBarShowCharge
    // does nothing.
    const uint32_t agentId = queue[0];
    ArrayMoveElements(&queue, 0, 1, queue.count - 1);
    ArrayTruncate(&queue, queue.count - 1);
    ChCliSkillBarShowCharge(agentId);
}

void ChCliSkillBarShowCharge(uint32_t agentId) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    // Copies the charge as it stands now, not as it was when queued. After two queued gains of 25
    // from 0, the first callback may already show 50 and the second shows it again.
    for (SkillBarSlot &s : bar->slots)
        s.shownCharge = s.charge;
    PostAgent(context, UI_MSG_SKILL_CHARGE_CHANGED, agentId);
}

void ChCliSkillBarClearCharge(uint32_t agentId) {
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    for (SkillBarSlot &s : bar->slots)
        DropCharge(&s);
    PostAgent(context, UI_MSG_SKILL_CHARGE_CHANGED, agentId);
}

void ChCliSkillBarSetCharge(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t value) {
    ASSERTMSG(skill != 0, "charge set for no skill");
    ChCliContext *context;
    SkillBarSlot *s = SlotFor(agentId, skill, copy, &context);
    if (!s)
        return;
    // Both values are written, so the window follows at once instead of waiting for the queue.
    s->charge = value;
    s->shownCharge = value;
    PostAgent(context, UI_MSG_SKILL_CHARGE_CHANGED, agentId);
}

void ChCliSkillBarSpendCharge(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ASSERTMSG(skill != 0, "charge spent for no skill");
    ChCliContext *context;
    SkillBarRecord *bar;
    SkillBarSlot *spent = SlotFor(agentId, skill, copy, &context, &bar);
    if (!spent)
        return;
    // A spend costs the whole bar: with charges 80, 60 and 20 and the first one spent, the result
    // is 0, 35 and 0.
    for (SkillBarSlot &s : bar->slots) {
        if (s.skillId == 0)
            continue;
        // The spent slot is told apart by address, which works because spent points into this same
        // array. Charge and shown charge are lowered separately, since they can differ while a
        // gain is still queued.
        s.charge = Spent(s.charge, &s == spent);
        s.shownCharge = Spent(s.shownCharge, &s == spent);
    }
    PostAgent(context, UI_MSG_SKILL_CHARGE_CHANGED, agentId);
}

void ChCliSkillBarStartRecharge(uint32_t agentId, uint32_t skill, uint32_t copy, int32_t seconds) {
    ChCliContext *context;
    SkillBarSlot *s = SlotFor(agentId, skill, copy, &context);
    if (!s)
        return;
    // The charge display belongs to the player's own window, whoever's bar
    // this is.
    if (DropCharge(s))
        PostAgent(context, UI_MSG_SKILL_CHARGE_CHANGED, ChCliGetControlledAgentId());
    // Zero seconds means no recharge at all. Otherwise the end is an absolute tick: 5 seconds from
    // time 1000 gives 6000.
    s->rechargeEnd = seconds == 0 ? kChRechargeReady : RechargeTick(SkillWorld(context).now() + uint32_t(seconds) * 1000u);
    PostRecharge(context, agentId, skill, copy, float(seconds), float(seconds));
}

void ChCliSkillBarEndRecharge(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliContext *context;
    if (SkillBarSlot *s = SlotFor(agentId, skill, copy, &context))
        s->rechargeEnd = kChRechargeReady;
}

void ChCliSkillBarDisable(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliContext *context;
    SkillBarSlot *s = SlotFor(agentId, skill, copy, &context);
    if (!s)
        return;
    if (DropCharge(s))
        PostAgent(context, UI_MSG_SKILL_CHARGE_CHANGED, agentId);
    // No clock reaches this state's end: it lasts until a recharge call or a new skill resets the
    // slot. The window is given infinity for both times.
    s->rechargeEnd = kChRechargeNever;
    PostRecharge(context, agentId, skill, copy, INFINITY, INFINITY);
}

void ChCliSkillBarSetRecharge(uint32_t agentId, uint32_t skill, uint32_t copy, int32_t totalSeconds,
                              float remainingSeconds) {
    ChCliContext *context;
    SkillBarSlot *s = SlotFor(agentId, skill, copy, &context);
    if (!s)
        return;
    float remaining = remainingSeconds;
    if (remaining != 0.0f) {
        // The tick holds about 70 minutes of recharge; a time the server
        // sends outside that (or no number at all) is taken at the nearest
        // end of the range.
        float ms = remaining * 1000.0f;
        // The negated comparison catches NaN, which fails every comparison. NaN then takes the
        // lower end, -0.5 ms, while infinity takes the upper one. The remaining time is recomputed
        // so that the window shows what the slot really holds.
        if (!(ms >= kRechargeMinMs) || ms > kRechargeMaxMs) {
            ms = ms > kRechargeMaxMs ? kRechargeMaxMs : kRechargeMinMs;
            remaining = ms / 1000.0f;
        }
        // In the default rounding mode -0.5 rounds to zero, so the lower end means "ends now" and
        // the tick is never before the present. A remaining time of 2.5 seconds adds 2500.
        s->rechargeEnd = RechargeTick(SkillWorld(context).now() + uint32_t(int32_t(std::nearbyint(ms))));
    } else {
        s->rechargeEnd = kChRechargeReady;
    }
    // The total is passed on for display and is not stored in the slot.
    PostRecharge(context, agentId, skill, copy, remaining, float(totalSeconds));
}

void ChCliSkillBarLoadSlot(uint32_t agentId, uint32_t slot, uint32_t skill, uint32_t copy) {
    ASSERTMSG(slot < kChSkillSlots, "skill bar slot above 7");
    ChCliContext *context;
    SkillBarRecord *bar = CurrentBar(agentId, &context);
    if (!bar)
        return;
    // This is the server's word on a slot, so nothing is sent back and it applies whether or not
    // the player may edit the bar.
    ClearSlot(bar, slot, skill, copy);
    if (SkillWorld(context).instanceType() == 1)
        SkillWorld(context).preloadEffects(skill);
    PostAgent(context, UI_MSG_SKILLBAR_CHANGED, agentId);
}

void ChCliSkillBarLoad(uint32_t agentId, uint32_t idCount, const uint32_t *ids, uint32_t copyCount,
                       const uint32_t *copies, uint32_t create) {
    ASSERTMSG(idCount <= kChSkillSlots && copyCount <= kChSkillSlots, "skill bar load past 8 slots");
    ChCliContext *context = ChCliGetContext();
    // The search is written out because its position is needed again to insert a new bar in sorted
    // order.
    const uint32_t at = ChCliListLowerBound(&context->skillBars, agentId);
    SkillBarRecord *bar = at < context->skillBars.count && context->skillBars[at].agentId == agentId
                              ? &context->skillBars[at]
                              : nullptr;
    if (!bar) {
        // Without the create flag, a load for an agent that has no bar is ignored.
        if (!create)
            return;
        bar = ChCliListInsert(&context->skillBars, at);
        bar->agentId = agentId;
    }
    // A reload keeps charge and recharge of every skill that stays on the
    // bar, wherever it lands.
    SkillBarSlot old[kChSkillSlots];
    // The old slots must be saved before the loop below clears them. The pending list is not
    // touched by a reload.
    std::memcpy(old, bar->slots, sizeof old);
    bar->activeSlot = kChSkillNoSlot;
    bar->flagMask = 0;
    for (uint32_t i = 0; i < kChSkillSlots; ++i)
        ClearSlot(bar, i, 0, 0);
    // Skills beyond the copies given get copy 0, and slots beyond idCount stay empty.
    for (uint32_t i = 0; i < idCount; ++i) {
        const uint32_t copy = i < copyCount ? copies[i] : 0;
        ClearSlot(bar, i, ids[i], copy);
        // A create load starts every skill fresh, even where a bar existed. Otherwise a slot with
        // the same skill and copy is taken over whole, so a skill moving from slot 0 to slot 3
        // keeps its recharge.
        if (!create) {
            for (const SkillBarSlot &o : old) {
                if (o.skillId == ids[i] && o.copy == copy) {
                    bar->slots[i] = o;
                    break;
                }
            }
        }
        if (SkillWorld(context).instanceType() == 1)
            SkillWorld(context).preloadEffects(ids[i]);
    }
    PostAgent(context, UI_MSG_SKILLBAR_CHANGED, agentId);
}

void ChCliSkillBarRemove(uint32_t agentId) {
    ChCliContext *context = ChCliGetContext();
    const uint32_t at = ChCliListLowerBound(&context->skillBars, agentId);
    if (at < context->skillBars.count && context->skillBars[at].agentId == agentId)
        ChCliListRemove(&context->skillBars, at);
}

void ChCliSkillKnowledgeSetSecondSet(uint32_t count, const uint32_t *words) {
    // count is in words and the assignment takes bytes. No message is posted for this set.
    BitArrayAssign(&ChCliGetContext()->skillKnowledge.secondSet, words, count * 4);
}

void ChCliSkillKnowledgeSetAll(uint32_t count, const uint32_t *words) {
    ChCliContext *context = ChCliGetContext();
    BitArrayAssign(&context->skillKnowledge.learned, words, count * 4);
    context->world->postUi(UI_MSG_KNOWN_SKILLS_CHANGED, 0);
}

void ChCliSkillKnowledgeLearn(uint32_t skill, uint32_t copies) {
    ASSERTMSG(copies != 0, "a skill learned without copies");
    ChCliContext *context = ChCliGetContext();
    SetLearned(&context->skillKnowledge, skill, 1);
    SetCopyCount(&context->skillKnowledge, skill, copies);
    // Copies are numbered from 0, so the second word is the highest number: 3 copies give 2. Zero
    // copies would wrap here, which the assertion rules out.
    const uint32_t payload[3] = {skill, copies - 1, 0xFFFFFFFFu};
    PostWords(context, UI_MSG_SKILL_LEARNED, payload);
}

void ChCliSkillKnowledgeSetCopies(uint32_t skill, uint32_t copies) {
    SkillKnowledge *knowledge = &ChCliGetContext()->skillKnowledge;
    // 0 copies clears the bit and the entry, 1 leaves just the bit, and 3 stores the bit and an
    // entry of 3. Unlike learning, this posts no message.
    SetLearned(knowledge, skill, copies != 0);
    if (copies > 1)
        SetCopyCount(knowledge, skill, copies);
    else
        RemoveCopyCount(knowledge, skill);
}

void ChCliSkillKnowledgeForget(uint32_t skill) {
    ChCliContext *context = ChCliGetContext();
    SkillKnowledge *knowledge = &context->skillKnowledge;
    // The count has to be read before the entry is removed. One message then goes out for each
    // copy, from the highest down: 3 copies post 2, 1 and 0.
    const uint32_t at = CopyCountIndex(knowledge, skill);
    const uint32_t n = at < knowledge->copies.count ? knowledge->copies[at].count : 1;
    SetLearned(knowledge, skill, 0);
    RemoveCopyCount(knowledge, skill);
    for (uint32_t i = n; i-- > 0;) {
        const uint32_t payload[2] = {skill, i};
        PostWords(context, UI_MSG_SKILL_FORGOTTEN, payload);
    }
}

uint32_t ChCliSkillKnowledgeReplaceValid(uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    const SkillKnowledge *knowledge = &ChCliGetContext()->skillKnowledge;
    // The new skill must have no copy count entry. The old one must be learned and own the copy
    // named, because CopiesOf gives 0 for an unlearned skill and no copy number is below 0.
    return newSkill != oldSkill && int32_t(copy) >= 0 &&
           CopyCountIndex(knowledge, newSkill) == knowledge->copies.count && copy < CopiesOf(knowledge, oldSkill);
}

void ChCliSkillKnowledgeReplace(uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    ASSERTMSG(ChCliSkillKnowledgeReplaceValid(newSkill, oldSkill, copy), "skill replace out of its rules");
    ChCliContext *context = ChCliGetContext();
    SkillKnowledge *knowledge = &context->skillKnowledge;
    // The new skill gets just its bit, as a missing count already means one copy. That is also why
    // the message below names copy 0.
    SetLearned(knowledge, newSkill, 1);
    const uint32_t learned[3] = {newSkill, 0, 0xFFFFFFFFu};
    PostWords(context, UI_MSG_SKILL_LEARNED, learned);
    const uint32_t at = CopyCountIndex(knowledge, oldSkill);
    // With two or more copies the old skill stays learned and loses one. At its last copy both the
    // entry and the bit go.
    if (at < knowledge->copies.count && knowledge->copies[at].count >= 2) {
        --knowledge->copies[at].count;
    } else {
        RemoveCopyCount(knowledge, oldSkill);
        SetLearned(knowledge, oldSkill, 0);
    }
    const uint32_t forgotten[2] = {oldSkill, copy};
    PostWords(context, UI_MSG_SKILL_FORGOTTEN, forgotten);

    // Learned skills are held once for the context, not per agent, so just the controlled agent's
    // bar is brought into line.
    const uint32_t agentId = ChCliGetControlledAgentId();
    SkillBarRecord *bar = BarFind(context, agentId);
    if (!bar)
        return;
    for (uint32_t i = 0; i < kChSkillSlots; ++i) {
        SkillBarSlot &s = bar->slots[i];
        if (s.skillId != oldSkill)
            continue;
        // The numbers above the lost copy close up. With copies 0, 1 and 2 on the bar and copy 1
        // replaced, that slot becomes the new skill with copy 0, copy 2 becomes copy 1, and copy 0
        // stays.
        if (s.copy == copy)
            ClearSlot(bar, i, newSkill, 0);
        else if (s.copy > copy)
            --s.copy;
    }
    SkillWorld(context).preloadEffects(newSkill);
    PostAgent(context, UI_MSG_SKILLBAR_CHANGED, agentId);
}

void ChCliSkillBarReleaseAll(ChCliContext *context) {
    ChCliListClear(&context->skillBars);
}

void ChCliSkillKnowledgeRelease(ChCliContext *context) {
    ArrayDestroy(&context->skillKnowledge.copies);
    ArrayDestroy(&context->skillKnowledge.learned);
    ArrayDestroy(&context->skillKnowledge.secondSet);
}

// ---------------------------------------------------------------------------
// Handlers of the character unit. Slots and the fields the operations
// require come from the server: a message that breaks them is logged and
// dropped, the tables stay as they were.
// ---------------------------------------------------------------------------
void ChCliOnMsg64(uint32_t agentId, uint32_t slot, uint32_t on) {
    if (slot >= kChSkillSlots) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg64: agent %u slot %u dropped", agentId, slot);
        return;
    }
    ChCliSkillBarSetSlotFlag(agentId, slot, on);
}

void ChCliOnMsg65(uint32_t agentId, uint32_t mask) {
    // A bar has eight slots, so higher bits are dropped and flagMask never holds a bit without a
    // slot.
    ChCliSkillBarSetSlotFlags(agentId, mask & 0xFFu);
}

void ChCliOnMsg68(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliSkillBarSetActive(agentId, skill, copy);
}

void ChCliOnMsg69(uint32_t agentId) {
    ChCliSkillBarClearActive(agentId);
}

void ChCliOnMsgd0(uint32_t agentId, uint32_t amount) {
    // The word is read as signed, so a loss arrives as a large number: 0xFFFFFFE7 is -25.
    ChCliSkillBarAddCharge(agentId, int32_t(amount));
}

void ChCliOnMsgd1(uint32_t agentId) {
    ChCliSkillBarClearCharge(agentId);
}

void ChCliOnMsgd2(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t value) {
    // Skill 0 marks an empty slot, and ChCliSkillBarSetCharge asserts on it, so the message is
    // stopped before that call.
    if (skill == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgd2: agent %u charge set for no skill dropped", agentId);
        return;
    }
    ChCliSkillBarSetCharge(agentId, skill, copy, value);
}

void ChCliOnMsgd3(uint32_t agentId, uint32_t skill, uint32_t copy) {
    if (skill == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgd3: agent %u charge spent for no skill dropped", agentId);
        return;
    }
    ChCliSkillBarSpendCharge(agentId, skill, copy);
}

void ChCliOnMsgd4(uint32_t count, const uint32_t *words) {
    ChCliSkillKnowledgeSetSecondSet(count, words);
}

void ChCliOnMsgd7(uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    // ChCliSkillKnowledgeReplace asserts the same rules, so a bad message has to be turned away
    // first.
    if (!ChCliSkillKnowledgeReplaceValid(newSkill, oldSkill, copy)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgd7: replace of skill %u copy %d by %u dropped", oldSkill, copy,
                       newSkill);
        return;
    }
    ChCliSkillKnowledgeReplace(newSkill, oldSkill, copy);
    // Posted last, when knowledge and bar already agree. The parameter is the skill id itself, not
    // a pointer to a payload.
    ChCliGetContext()->world->postUi(UI_MSG_SKILL_REPLACED, newSkill);
}

void ChCliOnMsgda(uint32_t agentId, uint32_t slot, uint32_t skill, uint32_t copy) {
    if (slot >= kChSkillSlots) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgda: agent %u slot %u dropped", agentId, slot);
        return;
    }
    ChCliSkillBarLoadSlot(agentId, slot, skill, copy);
}

void ChCliOnMsgdb(uint32_t agentId, uint32_t idCount, const uint32_t *ids, uint32_t copyCount,
                  const uint32_t *copies, uint32_t create) {
    // ChCliSkillBarLoad writes one slot for each id, so counts above eight must stop here.
    if (idCount > kChSkillSlots || copyCount > kChSkillSlots) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgdb: agent %u with %u skills and %u copies dropped", agentId,
                       idCount, copyCount);
        return;
    }
    ChCliSkillBarLoad(agentId, idCount, ids, copyCount, copies, create);
}

void ChCliOnMsgdc(uint32_t count, const uint32_t *words) {
    ChCliSkillKnowledgeSetAll(count, words);
}

// Copies are numbered in the low 16 bits of a pending use's key, and a
// forget posts one message a copy: a count past that range is no count a
// server can mean, and would hold the client in the forget's loop.
constexpr uint32_t kMaxSkillCopies = 65536;

void ChCliOnMsgdd(uint32_t skill, uint32_t copies) {
    // The upper limit itself is allowed, since 65536 copies are numbered 0 to 65535 and still fit
    // 16 bits. Zero is refused because learning needs at least one copy.
    if (copies == 0 || copies > kMaxSkillCopies) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgdd: skill %u learned with %u copies dropped", skill, copies);
        return;
    }
    ChCliSkillKnowledgeLearn(skill, copies);
}

void ChCliOnMsgde(uint32_t skill, uint32_t copies) {
    // Zero passes here, unlike in the learn message: it means the skill is no longer known.
    if (copies > kMaxSkillCopies) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgde: skill %u with %u copies dropped", skill, copies);
        return;
    }
    ChCliSkillKnowledgeSetCopies(skill, copies);
}

void ChCliOnMsgdf(uint32_t skill) {
    ChCliSkillKnowledgeForget(skill);
}

void ChCliOnMsge3(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliSkillPendingRemove(agentId, skill, copy);
}

void ChCliOnMsge5(uint32_t agentId, uint32_t skill, uint32_t copy) {
    // The own uses were added when they were sent.
    if (agentId == ChCliGetControlledAgentId())
        return;
    ChCliSkillPendingAdd(agentId, skill, copy);
}

void ChCliOnMsge6(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t seconds) {
    ChCliSkillBarStartRecharge(agentId, skill, copy, int32_t(seconds));
}

void ChCliOnMsge7(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliSkillBarEndRecharge(agentId, skill, copy);
}

void ChCliOnMsge8(uint32_t agentId, uint32_t skill, uint32_t copy) {
    ChCliSkillBarDisable(agentId, skill, copy);
}

void ChCliOnMsge9(uint32_t agentId, uint32_t skill, uint32_t copy, uint32_t totalSeconds, uint32_t remainingBits) {
    float remaining;
    // The float arrives as raw bits, so it can be infinite or not a number;
    // ChCliSkillBarSetRecharge brings such values into range.
    std::memcpy(&remaining, &remainingBits, sizeof remaining);
    ChCliSkillBarSetRecharge(agentId, skill, copy, int32_t(totalSeconds), remaining);
}

void ChCliOnMsg36(uint32_t agentId, uint32_t duration, uint32_t speed) {
    // The avatar takes only a real timing.
    if (duration == 0 || speed == 0) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg36: agent %u attack timing %u, %u dropped", agentId, duration,
                       speed);
        return;
    }
    // An agent can be named while it has no avatar, so this is checked before the avatar call and
    // the message is logged and dropped.
    if (!AvCharExists(agentId)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg36: agent %u has no avatar, dropped", agentId);
        return;
    }
    AvCharSetAttackTiming(agentId, duration, speed);
}

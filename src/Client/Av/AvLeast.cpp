// The avatar interface on the Client floor: each entry records the call
// (test builds), then forwards to the avatar module's installed table, or
// does its least form (draws nothing) while none is installed.
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"

namespace {

#if VD_TEST_BUILD
// The calls recorded so far, oldest first. Record appends to this list, AvCallsForTest exposes it
// and AvClearCallsForTest empties it; the list is made on first use.
CArray<AvCallForTest> &Calls() {
    static CArray<AvCallForTest> *calls = new CArray<AvCallForTest>;  // never destroyed: no exit-order race
    return *calls;
}
#endif

// Notes one call as its name and up to six words. Trailing arguments left out are stored as 0, so
// an omitted value and a passed 0 look the same. In builds without tests the body is empty, but
// callers still evaluate their arguments.
void Record([[maybe_unused]] const char *op, [[maybe_unused]] uint32_t a = 0, [[maybe_unused]] uint32_t b = 0,
            [[maybe_unused]] uint32_t c = 0, [[maybe_unused]] uint32_t d = 0, [[maybe_unused]] uint32_t e = 0,
            [[maybe_unused]] uint32_t f = 0) {
#if VD_TEST_BUILD
    ArrayPush(&Calls(), AvCallForTest{op, {a, b, c, d, e, f}});
#endif
}

// The agents that have an avatar, in creation order.
CArray<uint32_t> &Avatars() {
    // Used by the least forms alone: an installed charCreate, charCreatePlayer or charRemove
    // answers the call before this list is touched.
    static CArray<uint32_t> *avatars = new CArray<uint32_t>;  // never destroyed: no exit-order race
    return *avatars;
}

// Linear search. Returns the list's count when the agent is absent, so callers test for presence
// by comparing the result with the count.
uint32_t AvatarIndex(uint32_t agentId) {
    const CArray<uint32_t> &avatars = Avatars();
    uint32_t i = 0;
    while (i < avatars.count && avatars.data[i] != agentId)
        ++i;
    return i;
}

// Keeps each agent at most once, which lets AvCharRemove stop after taking out a single entry.
void AvatarAdd(uint32_t agentId) {
    if (AvatarIndex(agentId) == Avatars().count)
        ArrayPush(&Avatars(), agentId);
}

// The raw bits of a float, so it fits a recorded word and can be compared exactly: 1.0f gives
// 0x3F800000. Copying the bytes avoids reading a float through an integer pointer, which the
// language does not allow.
uint32_t AvFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Null until AvInterfaceInstall sets it. AV_FORWARD tests both this pointer and the single member,
// so a partly filled table mixes installed operations with least forms.
const AvOps *g_avOps = nullptr;

}  // namespace

// The installed operation of a member, when there is one, answers the call.
#define AV_FORWARD(member, ...)                 \
    do {                                        \
        if (g_avOps && g_avOps->member)         \
            return g_avOps->member(__VA_ARGS__); \
    } while (0)

// Stores the pointer, not a copy, so a member changed later in the table takes effect on the next
// call. The least-form avatar list is neither handed over nor cleared: agents added before an
// install are still listed once the table is taken away.
void AvInterfaceInstall(const AvOps *ops) {
    g_avOps = ops;
}

const AvOps *AvInterfaceInstalled() {
    return g_avOps;
}

void AvCharCreate(uint32_t agentId, uint32_t characterKey) {
    // Recording has to come first here and in the entries below: AV_FORWARD returns from the whole
    // function when an operation is installed, and anything after it is then skipped.
    Record("AvCharCreate", agentId, characterKey);
    AV_FORWARD(charCreate, agentId, characterKey);
    // Reached only when no operation took the call. Creating the same agent twice leaves one
    // entry.
    AvatarAdd(agentId);
}

void AvCharCreatePlayer(uint32_t agentId, uint32_t characterKey, uint32_t playerNumber) {
    Record("AvCharCreatePlayer", agentId, characterKey, playerNumber);
    // The player number goes to the record and the installed operation only; the least form keeps
    // just the agent id.
    AV_FORWARD(charCreatePlayer, agentId, characterKey, playerNumber);
    AvatarAdd(agentId);
}

// In the least form, removing an agent that has no entry changes nothing.
void AvCharRemove(uint32_t agentId) {
    Record("AvCharRemove", agentId);
    AV_FORWARD(charRemove, agentId);
    CArray<uint32_t> &avatars = Avatars();
    const uint32_t at = AvatarIndex(agentId);
    if (at < avatars.count) {
        // The last entry fills the gap, so nothing is shifted but the order of the rest can
        // change: removing 5 from {5, 7, 9} leaves {9, 7}. If the agent is itself last, it is
        // copied onto itself and then cut off.
        avatars.data[at] = avatars.data[avatars.count - 1];
        ArrayTruncate(&avatars, avatars.count - 1);
    }
}

void AvCharDataReset(uint32_t agentId) {
    Record("AvCharDataReset", agentId);
    AV_FORWARD(charDataReset, agentId);
}

void AvCharEffect8(uint32_t agentId, uint32_t relation) {
    Record("AvCharEffect8", agentId, relation);
    AV_FORWARD(charEffect8, agentId, relation);
}

void AvSetPlayerAgent(uint32_t agentId) {
    Record("AvSetPlayerAgent", agentId);
    AV_FORWARD(setPlayerAgent, agentId);
}

void AvSetTarget(uint32_t agentId) {
    Record("AvSetTarget", agentId);
    AV_FORWARD(setTarget, agentId);
}

void AvSetObservedMarker(uint32_t markerIndex) {
    Record("AvSetObservedMarker", markerIndex);
    AV_FORWARD(observeMarker, markerIndex);
}

// A plain query that leaves no entry in the recorded calls, as with AvCharExists.
uint32_t AvGetCurrentTarget() {
    AV_FORWARD(getTarget);
    return 0;
}

// Unlike AvGetCurrentTarget, this query is recorded, so polling it adds an entry per call in test
// builds.
uint32_t AvIsCinematicRunning() {
    Record("AvIsCinematicRunning");
    AV_FORWARD(isCinematicRunning);
    return 0;
}

void AvCharSetAttackTiming(uint32_t agentId, uint32_t duration, uint32_t speed) {
    Record("AvCharSetAttackTiming", agentId, duration, speed);
    AV_FORWARD(charSetAttackTiming, agentId, duration, speed);
}

// The callback runs exactly once in the least form, before this function returns. It must not be
// null there, and a caller must be ready for it to run inside its own call.
void AvQueueCallback(void (*function)()) {
    // Only the fact of the call is kept; the function pointer is not part of the record.
    Record("AvQueueCallback");
    AV_FORWARD(queueCallback, function);
    // Least form: no action list, so the call is due at once.
    function();
}

#if VD_TEST_BUILD
namespace {
// Deferred callbacks held for a test, as effects being shown would hold them.
bool g_avDeferHeld = false;
// Filled by AvRunDeferred while g_avDeferHeld is set, and run in the order of arrival by
// AvHoldDeferredForTest.
CArray<void (*)()> &HeldDeferred() {
    static CArray<void (*)()> *held = new CArray<void (*)()>;  // never destroyed: no exit-order race
    return *held;
}
}  // namespace
#endif

// With an installed runDeferred the operation alone decides when the callback runs, and the test
// hold below has no effect. Otherwise it runs before this function returns, unless a test is
// holding callbacks.
void AvRunDeferred(void (*callback)()) {
    Record("AvRunDeferred");
    AV_FORWARD(runDeferred, callback);
    // Least form: no effects are ever shown, so the call is due at once.
#if VD_TEST_BUILD
    if (g_avDeferHeld) {
        ArrayPush(&HeldDeferred(), callback);
        return;
    }
#endif
    callback();
}

// Not recorded, so the assertions that call it add no entries to a test's list. The fallback looks
// in the least-form list, which an installed charCreate bypasses; a table that supplies the create
// operations therefore needs charExists too, or agents made through it are not found here.
uint32_t AvCharExists(uint32_t agentId) {
    AV_FORWARD(charExists, agentId);
    return AvatarIndex(agentId) < Avatars().count;
}

void AvSetCharProfessions(uint32_t agentId, uint32_t primary, uint32_t secondary) {
    ASSERTMSG(agentId != 0, "professions set for agent 0");
    Record("AvSetCharProfessions", agentId, primary, secondary);
    AV_FORWARD(setCharProfessions, agentId, primary, secondary);
}

void AvCharSetCharacterKey(uint32_t agentId, uint32_t characterKey) {
    // The check goes through AvCharExists, so it asks the installed module when there is one and
    // the least-form list otherwise.
    ASSERTMSG(AvCharExists(agentId), "character key set on an agent without avatar");
    Record("AvCharSetCharacterKey", agentId, characterKey);
    AV_FORWARD(charSetCharacterKey, agentId, characterKey);
}

void AvCharClearCharacterKey(uint32_t agentId) {
    ASSERTMSG(AvCharExists(agentId), "character key cleared on an agent without avatar");
    Record("AvCharClearCharacterKey", agentId);
    AV_FORWARD(charClearCharacterKey, agentId);
}

void AvCharEquip(uint32_t agentId, uint32_t avatarSlot, uint32_t itemId) {
    // One assertion covers two conditions: the same message also appears for a slot above 8 on an
    // agent that does have an avatar.
    ASSERTMSG(AvCharExists(agentId) && avatarSlot <= 8, "equipped an agent without avatar");
    Record("AvCharEquip", agentId, avatarSlot, itemId);
    AV_FORWARD(charEquip, agentId, avatarSlot, itemId);
}

void AvCharUnequip(uint32_t agentId, uint32_t avatarSlot) {
    ASSERTMSG(AvCharExists(agentId) && avatarSlot <= 8, "unequipped an agent without avatar");
    Record("AvCharUnequip", agentId, avatarSlot);
    AV_FORWARD(charUnequip, agentId, avatarSlot);
}

// The index is passed on as given; no range check happens at this level.
void AvSetMusicByCostume(uint32_t costume) {
    Record("AvSetMusicByCostume", costume);
    AV_FORWARD(setMusicByCostume, costume);
}

void AvCharRefreshLook(uint32_t agentId) {
    Record("AvCharRefreshLook", agentId);
    AV_FORWARD(charRefreshLook, agentId);
}

// The defaults for a, b and c stand in the header's declaration, so the operation receives all
// five arguments even when the caller gave two.
void AvCharQueueAction(uint32_t agentId, uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    Record("AvCharQueueAction", agentId, kind, a, b, c);
    AV_FORWARD(charQueueAction, agentId, kind, a, b, c);
}

void AvCharQueueEffect(uint32_t agentId, uint32_t kind, uint32_t a, uint32_t b) {
    Record("AvCharQueueEffect", agentId, kind, a, b);
    AV_FORWARD(charQueueEffect, agentId, kind, a, b);
}

void AvCharMarkNextAction(uint32_t agentId) {
    Record("AvCharMarkNextAction", agentId);
    AV_FORWARD(charMarkNextAction, agentId);
}

void AvCharSetAura(uint32_t agentId, uint32_t aura, uint32_t on) {
    Record("AvCharSetAura", agentId, aura, on);
    AV_FORWARD(charSetAura, agentId, aura, on);
}

void AvCharSetStateBit(uint32_t agentId, uint32_t byte) {
    Record("AvCharSetStateBit", agentId, byte);
    AV_FORWARD(charSetStateBit, agentId, byte);
}

void AvCharSetNpcEffect(uint32_t agentId, uint32_t value) {
    Record("AvCharSetNpcEffect", agentId, value);
    AV_FORWARD(charSetNpcEffect, agentId, value);
}

void AvWorldEffect(float x, float y, uint32_t plane, uint32_t value, uint32_t number, uint32_t byte1, uint32_t byte2) {
    // The two bytes share one recorded word: 0x12 and 0x34 become 0x1234. The masks affect the
    // record only, and the operation gets both values whole. The position and plane are not
    // recorded.
    Record("AvWorldEffect", value, number, (byte1 & 0xff) << 8 | (byte2 & 0xff));
    AV_FORWARD(worldEffect, x, y, plane, value, number, byte1, byte2);
}

// The three pointers stand for arrays of five words each, as the header declares them. They are
// handed on without being read here.
void AvMannequinSetLook(uint32_t index, uint32_t value1, uint32_t value2, const uint32_t *words,
                        const uint32_t *numbers, const uint32_t *bytes) {
    Record("AvMannequinSetLook", index, value1, value2);
    AV_FORWARD(mannequinSetLook, index, value1, value2, words, numbers, bytes);
}

void AvMannequinRemove(uint32_t index) {
    Record("AvMannequinRemove", index);
    AV_FORWARD(mannequinRemove, index);
}

void AvCharQueueActionAt(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                         uint32_t value3) {
    // A record has six words, so both coordinates are folded into one by exclusive or: x = 1.0f
    // and y = 2.0f give 0x3F800000 ^ 0x40000000 = 0x7F800000. Swapped coordinates give the same
    // word and equal ones give 0, so it does not identify a point by itself.
    Record("AvCharQueueActionAt", agentId, value1, value2, value3, AvFloatBits(x) ^ AvFloatBits(y), plane);
    AV_FORWARD(charQueueActionAt, agentId, x, y, plane, value1, value2, value3);
}

void AvGadgetActionAt(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                      uint32_t value3) {
    ASSERTMSG(agentId != 0, "gadget action for agent 0");
    // Same word order as AvCharQueueActionAt, with the folded coordinates fifth and the plane
    // sixth.
    Record("AvGadgetActionAt", agentId, value1, value2, value3, AvFloatBits(x) ^ AvFloatBits(y), plane);
    AV_FORWARD(gadgetActionAt, agentId, x, y, plane, value1, value2, value3);
}

void AvGadgetActionPair(uint32_t agentId, uint32_t value1, uint32_t value2) {
    ASSERTMSG(agentId != 0, "gadget action for agent 0");
    Record("AvGadgetActionPair", agentId, value1, value2);
    AV_FORWARD(gadgetActionPair, agentId, value1, value2);
}

void AvCharPlaySound(uint32_t agentId, const char16_t *name, uint32_t flags) {
    // FileIdFromName is an argument, so the name is looked up in builds without recording as well.
    // The operation still receives the name itself, not the id.
    Record("AvCharPlaySound", agentId, FileIdFromName(name), flags);
    AV_FORWARD(charPlaySound, agentId, name, flags);
}

// Position is three floats and facing two; neither goes into the record, so a test sees only which
// mannequin was placed.
void AvMannequinPlace(uint32_t index, const float *position, const float *facing) {
    Record("AvMannequinPlace", index);
    AV_FORWARD(mannequinPlace, index, position, facing);
}

void AvCharAttachNpcEffect(uint32_t agentId, uint32_t id) {
    Record("AvCharAttachNpcEffect", agentId, id);
    AV_FORWARD(charAttachNpcEffect, agentId, id);
}

void AvCharDetachNpcEffects(uint32_t agentId) {
    Record("AvCharDetachNpcEffects", agentId);
    AV_FORWARD(charDetachNpcEffects, agentId);
}

void AvCharSetGlow(uint32_t agentId, uint32_t glow) {
    Record("AvCharSetGlow", agentId, glow);
    AV_FORWARD(charSetGlow, agentId, glow);
}

void AvCharSetLookWord(uint32_t agentId, uint32_t value) {
    Record("AvCharSetLookWord", agentId, value);
    AV_FORWARD(charSetLookWord, agentId, value);
}

void AvCharSetLookShort(uint32_t agentId, uint32_t value) {
    Record("AvCharSetLookShort", agentId, value);
    AV_FORWARD(charSetLookShort, agentId, value);
}

void AvCharSetScale(uint32_t agentId, float scale) {
    Record("AvCharSetScale", agentId, AvFloatBits(scale));
    AV_FORWARD(charSetScale, agentId, scale);
}

void AvCharSetLevel(uint32_t agentId, uint32_t value) {
    Record("AvCharSetLevel", agentId, value);
    AV_FORWARD(charSetLevel, agentId, value);
}

void AvCharSetLevelNow(uint32_t agentId, uint32_t value) {
    Record("AvCharSetLevelNow", agentId, value);
    AV_FORWARD(charSetLevelNow, agentId, value);
}

void AvCharSetBars(uint32_t agentId, uint32_t bar, float fraction, float rateFraction) {
    // Both fractions are recorded as float bits, so a test must compare them with bit patterns:
    // 0.5f appears as 0x3F000000.
    Record("AvCharSetBars", agentId, bar, AvFloatBits(fraction), AvFloatBits(rateFraction));
    AV_FORWARD(charSetBars, agentId, bar, fraction, rateFraction);
}

void AvCharSetBarValue(uint32_t agentId, uint32_t bar, float value) {
    Record("AvCharSetBarValue", agentId, bar, AvFloatBits(value));
    AV_FORWARD(charSetBarValue, agentId, bar, value);
}

void AvCharSetBarRate(uint32_t agentId, uint32_t bar, float rate) {
    Record("AvCharSetBarRate", agentId, bar, AvFloatBits(rate));
    AV_FORWARD(charSetBarRate, agentId, bar, rate);
}

void AvCharSetBarLimit(uint32_t agentId, uint32_t bar, uint32_t value) {
    Record("AvCharSetBarLimit", agentId, bar, value);
    AV_FORWARD(charSetBarLimit, agentId, bar, value);
}

void AvCharSetVitalsFlags(uint32_t agentId, uint32_t flags) {
    Record("AvCharSetVitalsFlags", agentId, flags);
    AV_FORWARD(charSetVitalsFlags, agentId, flags);
}

void AvCharSetVitalsFlags2(uint32_t agentId, uint32_t flags) {
    Record("AvCharSetVitalsFlags2", agentId, flags);
    AV_FORWARD(charSetVitalsFlags2, agentId, flags);
}

void AvCharShowChange(uint32_t agentId, uint32_t other, float value, uint32_t stat10, uint32_t which) {
    Record("AvCharShowChange", agentId, other, AvFloatBits(value), stat10, which);
    AV_FORWARD(charShowChange, agentId, other, value, stat10, which);
}

void AvCharShowHit(uint32_t agentId, uint32_t other, uint32_t kind, float value, uint32_t stat10, uint32_t which) {
    // Fills all six words of a record, so another parameter would need a wider record or a packed
    // word.
    Record("AvCharShowHit", agentId, other, kind, AvFloatBits(value), stat10, which);
    AV_FORWARD(charShowHit, agentId, other, kind, value, stat10, which);
}

// The second parameter is recorded and forwarded as it comes; its value is not checked.
void AvCharStat62(uint32_t agentId, uint32_t zero, float value) {
    Record("AvCharStat62", agentId, zero, AvFloatBits(value));
    AV_FORWARD(charStat62, agentId, zero, value);
}

void AvCharStat65(uint32_t agentId, uint32_t value) {
    Record("AvCharStat65", agentId, value);
    AV_FORWARD(charStat65, agentId, value);
}

void AvCharStat66(uint32_t agentId, uint32_t value) {
    Record("AvCharStat66", agentId, value);
    AV_FORWARD(charStat66, agentId, value);
}

void AvItemAgentCreate(uint32_t agentId, uint32_t itemId) {
    // The item entries are recorded under shorter names without "Agent", here "AvItemCreate", and
    // a test has to look for that spelling. Their least forms keep no list, so AvCharExists does
    // not learn of item avatars from them.
    Record("AvItemCreate", agentId, itemId);
    AV_FORWARD(itemCreate, agentId, itemId);
}

void AvItemAgentSetOwner(uint32_t agentId, uint32_t owner) {
    Record("AvItemSetOwner", agentId, owner);
    AV_FORWARD(itemSetOwner, agentId, owner);
}

void AvItemAgentRebuild(uint32_t agentId) {
    Record("AvItemRebuild", agentId);
    AV_FORWARD(itemRebuild, agentId);
}

void AvItemAgentRemove(uint32_t agentId) {
    Record("AvItemRemove", agentId);
    AV_FORWARD(itemRemove, agentId);
}

void AvItemAgentCarry(uint32_t agentId, uint32_t carrier) {
    Record("AvItemCarry", agentId, carrier);
    AV_FORWARD(itemCarry, agentId, carrier);
}

void AvItemAgentPickUp(uint32_t itemAgent, uint32_t carrier) {
    Record("AvItemPickUp", itemAgent, carrier);
    AV_FORWARD(itemPickUp, itemAgent, carrier);
}

void AvGadgetAgentCreate(uint32_t agentId, uint32_t defIndex) {
    // Gadget entries likewise drop "Agent" from the recorded name, as in "AvGadgetCreate", and
    // keep no state of their own in the least form.
    Record("AvGadgetCreate", agentId, defIndex);
    AV_FORWARD(gadgetCreate, agentId, defIndex);
}

void AvGadgetAgentRemove(uint32_t agentId) {
    Record("AvGadgetRemove", agentId);
    AV_FORWARD(gadgetRemove, agentId);
}

void AvGadgetAgentLaunch(uint32_t agentId) {
    Record("AvGadgetLaunch", agentId);
    AV_FORWARD(gadgetLaunch, agentId);
}

void AvGadgetAgentSetTeam(uint32_t agentId, uint32_t team) {
    Record("AvGadgetSetTeam", agentId, team);
    AV_FORWARD(gadgetSetTeam, agentId, team);
}

void AvGadgetAgentSetFlags(uint32_t agentId, uint32_t missionTeamKey) {
    Record("AvGadgetSetFlags", agentId, missionTeamKey);
    AV_FORWARD(gadgetSetFlags, agentId, missionTeamKey);
}

void AvGadgetAgentPlayActivate(uint32_t agentId, uint32_t flags) {
    Record("AvGadgetPlayActivate", agentId, flags);
    AV_FORWARD(gadgetPlayActivate, agentId, flags);
}

void AvGadgetAgentPlayIdle(uint32_t agentId, uint32_t flags) {
    Record("AvGadgetPlayIdle", agentId, flags);
    AV_FORWARD(gadgetPlayIdle, agentId, flags);
}

void AvGadgetAgentSwitchOff(uint32_t agentId, uint32_t on) {
    Record("AvGadgetSwitchOff", agentId, on);
    AV_FORWARD(gadgetSwitchOff, agentId, on);
}

#if VD_TEST_BUILD
// Hands out the live list rather than a copy. Read it before making further avatar calls, since
// recording one changes the list and leaves the returned count behind.
const AvCallForTest *AvCallsForTest(uint32_t *count) {
    *count = Calls().count;
    return Calls().data;
}

// Clears the records only; the least-form avatars and any held callbacks stay.
void AvClearCallsForTest() {
    ArrayTruncate(&Calls(), 0);
}

// Empties the least-form list without recording removals. Avatars kept by an installed module are
// not affected.
void AvResetAvatarsForTest() {
    ArrayTruncate(&Avatars(), 0);
}

// Non-zero starts holding the callbacks given to AvRunDeferred; zero ends the hold and runs those
// waiting, first in, first out.
void AvHoldDeferredForTest(uint32_t hold) {
    // Set before the loop so that, on release, a callback that calls AvRunDeferred has its own
    // callback run at once instead of being added to the list being walked.
    g_avDeferHeld = hold != 0;
    // A callback may defer again; it is run in the same pass.
    for (uint32_t i = 0; !g_avDeferHeld && i < HeldDeferred().count; ++i)
        HeldDeferred().data[i]();
    // Emptied after the loop, not during it, so the indices stay valid while callbacks run and the
    // next release does not run them again.
    if (!g_avDeferHeld)
        ArrayTruncate(&HeldDeferred(), 0);
}
#endif

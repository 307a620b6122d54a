// The avatar module's side of the Client floor's avatar entries: the table
// AvInterfaceInit installs, mapping each of those entries onto the
// interface's own.
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvKind.h"
#include "Client/Av/AvApi.h"
#include "Engine/Services/MsParams.h"

namespace {

// The avatar pointer CharFromAgent finds is narrowed to 1 or 0, so no avatar pointer crosses the
// table.
uint32_t AvOpCharExists(uint32_t agentId) {
    return CharFromAgent(agentId) ? 1 : 0;
}

// The two-argument create entry shares AvIfaceCharCreate with charCreatePlayer and differs only in
// passing 0 as the player number.
void AvOpCharCreate(uint32_t agentId, uint32_t characterKey) {
    AvIfaceCharCreate(agentId, characterKey, 0);
}

// Taking an item off is an equip of item 0 in the same slot, so both table entries run through
// AvIfaceCharEquip.
void AvOpCharUnequip(uint32_t agentId, uint32_t slot) {
    AvIfaceCharEquip(agentId, slot, 0);
}

// The table passes a place as loose x, y and plane; they are packed into a MapPoint here, in that
// order, as in the two action-at adapters below.
void AvOpWorldEffect(float x, float y, uint32_t plane, uint32_t value, uint32_t number, uint32_t byte1,
                     uint32_t byte2) {
    AvPointEffect(MapPoint{x, y, plane}, value, number, byte1, byte2);
}

// Removal is expressed as showing with 0: the index goes to the same call that switches a
// mannequin on or off.
void AvOpMannequinRemove(uint32_t index) {
    AvMannequinShow(index, 0);
}

void AvOpCharActionAt(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                      uint32_t value3) {
    AvCharAction11(agentId, MapPoint{x, y, plane}, value1, value2, value3);
}

// The server's flight time arrives as the bits of a float, as the
// projectile record keeps it.
void AvOpGadgetActionAt(uint32_t agentId, float x, float y, uint32_t plane, uint32_t value1, uint32_t value2,
                        uint32_t value3) {
    // value1 must be reinterpreted, not converted: the bits 0x3FC00000 mean 1.5 seconds, while a
    // plain conversion to float would give 1069547520. The other two values stay integers.
    AvGadgetFire(agentId, MapPoint{x, y, plane}, AvFloatOfBits(value1), value2, value3);
}

void AvOpCharPlaySound(uint32_t agentId, const char16_t *name, uint32_t flags) {
    AvCharPlayVoice(agentId, name, flags);
}

void AvOpCharSetScale(uint32_t agentId, float scale) {
    AvCharEffect19(agentId, scale);
}

void AvOpCharShowChange(uint32_t agentId, uint32_t other, float value, uint32_t stat10, uint32_t which) {
    AvCharEffect2(agentId, other, value, stat10, which);
}

// Takes one argument more than AvOpCharShowChange: kind, which sits before value. Integers and
// floats convert silently into each other, so swapping the two would still compile and pass wrong
// numbers.
void AvOpCharShowHit(uint32_t agentId, uint32_t other, uint32_t kind, float value, uint32_t stat10,
                     uint32_t which) {
    AvCharVitalChange(agentId, other, kind, value, stat10, which);
}

void AvOpCharStat62(uint32_t agentId, uint32_t vital, float value) {
    AvCharEffect16(agentId, vital, value);
}

// The item client's agents: the avatar is made, the pointer stays with the
// manager.
void AvOpItemCreate(uint32_t agentId, uint32_t itemId) {
    AvItemCreate(agentId, itemId);
}

// The gadget client's agents. The manager may have refused an avatar (no
// map yet, an id beyond its table): the server's later messages about the
// gadget then change nothing.
void AvOpGadgetCreate(uint32_t agentId, uint32_t defIndex) {
    // The test is for an avatar of any kind under this id, not just a gadget. A repeated create
    // therefore keeps the first avatar, and its defIndex is ignored.
    if (!AvManagerGet(agentId))
        AvGadgetCreate(agentId, defIndex);
}
// Looks the id up as a gadget first, so an id whose create was refused passes through without
// effect.
void AvOpGadgetRemove(uint32_t agentId) {
    if (AvManagerGetGadget(agentId))
        AvGadgetRemove(agentId);
}
// AvGadgetLaunchBegin wants the gadget itself rather than its id, so the looked-up pointer is
// handed on, and null ends the call here.
void AvOpGadgetLaunch(uint32_t agentId) {
    if (IAgentView::CGadget *gadget = AvManagerGetGadget(agentId))
        AvGadgetLaunchBegin(gadget);
}
// One guard for the gadget entries that carry a single value. Op is a template argument, so each
// use in the table becomes its own plain function with the two-integer signature the entry needs,
// for example AvOpGadgetWith<AvGadgetSetTeam>. Op receives the id again, not the gadget found.
template <void (*Op)(uint32_t, uint32_t)>
void AvOpGadgetWith(uint32_t agentId, uint32_t value) {
    if (AvManagerGetGadget(agentId))
        Op(agentId, value);
}

// Functions whose signature already fits are entered directly; the AvOp adapters cover the rest.
// The initializers must follow the member order of AvOps, and a pointer member left out would be
// null. queueCallback and runDeferred share one function. The casts name the two-argument
// overloads: AvItemPickUp, for one, also has a form taking only the item's agent.
const AvOps kAvInterfaceOps = {
    .charCreate = AvOpCharCreate,
    .charCreatePlayer = AvIfaceCharCreate,
    .charRemove = AvIfaceCharRemove,
    .charDataReset = AvIfaceCharDataReset,
    .charEffect8 = AvIfaceCharEffect8,
    .setPlayerAgent = AvIfaceSetPlayerAgent,
    .setTarget = AvIfaceSetTarget,
    .isCinematicRunning = AvIfaceIsCinematicRunning,
    .charSetAttackTiming = AvIfaceCharSetAttackTiming,
    .queueCallback = AvIfaceQueueCallback,
    .runDeferred = AvIfaceQueueCallback,
    .charExists = AvOpCharExists,
    .setCharProfessions = AvCharSetProfessions,
    .charSetCharacterKey = AvCharTransform,
    .charClearCharacterKey = AvCharTransformEnd,
    .charEquip = AvIfaceCharEquip,
    .charUnequip = AvOpCharUnequip,
    .charSetStateBit = AvCharSetTeamColoring,
    .charSetNpcEffect = AvCharEffect3,
    .worldEffect = AvOpWorldEffect,
    .mannequinSetLook = AvMannequinSet,
    .mannequinRemove = AvOpMannequinRemove,
    .charQueueActionAt = AvOpCharActionAt,
    .gadgetActionAt = AvOpGadgetActionAt,
    .gadgetActionPair = AvGadgetTrigger,
    .charPlaySound = AvOpCharPlaySound,
    .mannequinPlace = MannequinPlace,
    .charRefreshLook = AvCharRebuildLook,
    .charQueueAction = AvIfaceCharQueueAction,
    .charQueueEffect = AvIfaceCharQueueEffect,
    .charMarkNextAction = AvCharSetPendingFlag,
    .charSetAura = AvCharEffect0,
    .charAttachNpcEffect = AvCharNpcModel,
    .charDetachNpcEffects = AvCharClearStateEffects,
    .charSetGlow = AvIfaceCharSetGlow,
    .charSetLookWord = AvCharSetGuild,
    // The costume table holds no music yet: the least form stays.
    .setMusicByCostume = nullptr,
    .charSetLookShort = AvCharSetGuildRefresh,
    .charSetScale = AvOpCharSetScale,
    .charSetLevel = AvIfaceCharSetLevel,
    .charSetLevelNow = AvIfaceCharSetLevelNow,
    .charSetBars = AvCharVitalSetCap,
    .charSetBarValue = AvCharVitalSetCurrent,
    .charSetBarRate = AvCharVitalSetRate,
    .charSetBarLimit = AvCharVitalSetMaximum,
    .charSetVitalsFlags = AvCharEffect17,
    .charSetVitalsFlags2 = AvCharEffect18,
    .charShowChange = AvOpCharShowChange,
    .charShowHit = AvOpCharShowHit,
    .charStat62 = AvOpCharStat62,
    .charStat65 = AvCharSetTeam,
    .charStat66 = AvCharSetSpecial,
    .itemCreate = AvOpItemCreate,
    .itemSetOwner = static_cast<void (*)(uint32_t, uint32_t)>(AvItemSetOwner),
    .itemRebuild = AvItemRebuild,
    .itemRemove = AvItemRemove,
    .itemCarry = AvItemCarry,
    .itemPickUp = static_cast<void (*)(uint32_t, uint32_t)>(AvItemPickUp),
    .observeMarker = AvObserveMarker,
    .getTarget = AvGetTarget,
    .gadgetCreate = AvOpGadgetCreate,
    .gadgetRemove = AvOpGadgetRemove,
    .gadgetLaunch = AvOpGadgetLaunch,
    .gadgetSetTeam = AvOpGadgetWith<AvGadgetSetTeam>,
    .gadgetSetFlags = AvOpGadgetWith<AvGadgetSetFlags>,
    .gadgetPlayActivate = AvOpGadgetWith<AvGadgetPlayActivate>,
    .gadgetPlayIdle = AvOpGadgetWith<AvGadgetPlayIdle>,
    .gadgetSwitchOff = AvOpGadgetWith<static_cast<void (*)(uint32_t, uint32_t)>(AvGadgetSwitchOff)>,
};

}  // namespace

// Hands over the address of a constant table with static storage, so the pointer stays good for
// the whole run and a repeated call passes the same one.
void AvInterfaceInit() {
    AvInterfaceInstall(&kAvInterfaceOps);
}

// Gadget avatars: objects of the world (doors, catapults, chests) that play
// idle, activation and launch sequences, hold items until they open, launch
// queued projectiles and take team colours.
#include <cmath>

#include "Avatar/AvKind.h"
#include "Base/files/File.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"

namespace {

// Runs a gadget's timed behaviour through triggers that fire on its avatar. The begin and activate
// calls play a sequence and create a trigger delayed to that sequence's event 1; CGadget::Event
// then launches a projectile, reports a cast done or releases held items. Queued action records
// sit on the gadget's pending list and on a trigger's attached list at once, newest at the front,
// so the last one is the oldest. AvGadgetLaunchBegin has to precede AvGadgetQueueProjectile for
// the projectile to wait for the animation.
constexpr float kAvNoEvent = __builtin_huge_valf();

struct AvGadgetItem {
    AgentId item;
    AgentId gadget;
};
// Pairs of a held item and its gadget, shared by all gadgets and in no fixed order, since a
// release moves the last pair into the gap.
CArray<AvGadgetItem> g_avGadgetItems(32);

// Adds two independent parts: 4 unless bit 0x8 is set, and 3 unless loopBit is set. With loopBit
// 0x2, flags 0 give 7, 0x2 gives 4, 0x8 gives 3 and 0xa gives 0.
uint32_t AvPlayFlags(uint32_t flags, uint32_t loopBit) {
    return ((flags & 0x8) ? 0u : 4u) + ((flags & loopBit) ? 0u : 3u);
}

IAgentView::CTrigger *AvGadgetFindTrigger(IAgentView::CGadget *gadget, uint32_t kind) {
    for (IAgentView::CTrigger *t = ListFirst(&gadget->triggers); t; t = ListNext(&gadget->triggers, t))
        if (t->kind == kind)
            return t;
    return nullptr;
}

// Puts the new trigger on the gadget's own list, which is what lets Refresh and the destructor
// find it.
IAgentView::CTrigger *AvGadgetNewTrigger(IAgentView::CGadget *gadget, uint32_t kind, float delay) {
    IAgentView::CTrigger *t = AvTriggerCreate(kind, gadget->agentId, delay, 0, 0);
    ListPushBack(&gadget->triggers, t);
    return t;
}

// Joins the first trigger of the kind that is still waiting, so a record shares its delay; without
// one, the new trigger has no delay.
IAgentView::CTrigger *AvGadgetTriggerOfKind(IAgentView::CGadget *gadget, uint32_t kind) {
    IAgentView::CTrigger *t = AvGadgetFindTrigger(gadget, kind);
    return t ? t : AvGadgetNewTrigger(gadget, kind, 0.0f);
}

// Infinity stands for a sequence without the event; turned into 0, the trigger fires without
// waiting instead of never coming due.
float AvEventDelay(float time) {
    return time == kAvNoEvent ? 0.0f : time;
}

// A referenced texture of a model slot, null when the instance has none.
HGrTexture AvModelTexture(HModel model, uint32_t slot) {
    HGrTexture texture{};
    ModelGetTexture(model, slot, &texture, nullptr);
    return texture;
}

// Team 0 and a team without a colour record leave the texture unchanged.
void AvAdjustTeamColor(HGrTexture texture, uint32_t team) {
    if (!team)
        return;
    const ColorShift *shift = ConstTeamGetColorRecord(team);
    if (shift)
        GrTextureAdjustColors(texture, shift->brightness, shift->contrast, shift->hue, shift->saturation,
                              shift->value);
}

// The launch trigger fired: the oldest queued projectile flies.
void AvGadgetLaunch(IAgentView::CGadget *gadget, IAgentView::CTrigger *trigger) {
    // Records are pushed at the front, so the last is the oldest; one firing uses up one record.
    IAgentView::ActionChar *record = ListLast(&trigger->attached);
    if (!record)
        return;
    // Reads the layout AvGadgetQueueProjectile wrote: word 1 the flight time, 2 the effect, 3 and
    // 4 the target's x and y, 5 its plane. The floats are copied bit for bit, not converted.
    const uint32_t effect = record->words[2];
    float flightTime;
    __builtin_memcpy(&flightTime, &record->words[1], sizeof flightTime);
    float target[2];
    __builtin_memcpy(target, &record->words[3], sizeof target);
    const uint32_t plane = record->words[5];
    if (effect < kConstEffectCount) {
        const EffectDef *def = ConstGetEffect(effect);
        if (def && def->modelFile && def->modelFile <= kFileMaxId) {
            Vec3 from;
            AvAgentGetLinkPoint(gadget, kAvLinkGadgetLaunch, &from);
            float altitude = 0.0f;
            if (!g_avWorld.queryAltitude(MapPoint{target[0], target[1], plane}, &altitude, 5.0f, nullptr))
                altitude = 0.0f;
            AvProjLaunch(FileIdName(def->modelFile).name, from, Vec3{target[0], target[1], altitude}, flightTime, 0);
        }
    } else {
        LogPrintf(2, "AvGadgetLaunch: effect %u out of range", effect);
    }
    // Runs even when no projectile could be made, so the effect still completes after the flight
    // time. AvGadgetQueueEffect finds this trigger by its kind and attaches its record to it.
    AvGadgetNewTrigger(gadget, 14, flightTime);
    AvActionCharFree(record);
}

}  // namespace

namespace IAgentView {

// Each list is told which link to use, because a record on pending is also attached to a trigger
// through another link.
CGadget::CGadget(AgentId agentId, uint32_t gadgetKind)
    : CAgent(agentId, kAvCategoryGadget), kind(gadgetKind) {
    ListInitOffset(&pending, offsetof(ActionChar, queueLink));
    ListInitOffset(&triggers, offsetof(CTrigger, ownerLink));
}

// Both loops end only because freeing a record and cancelling a trigger take it off its list.
CGadget::~CGadget() {
    while (ActionChar *action = ListFirst(&pending))
        AvActionCharFree(action);
    while (CTrigger *trigger = ListFirst(&triggers))
        AvTriggerCancel(trigger);
}

// Selection changes only the top byte, from 0x60 to 0xff; the green stays the same.
void CGadget::MarkerColor(uint32_t selected, uint32_t out[2]) {
    out[0] = selected ? 0xff00ff00u : 0x6000ff00u;
    out[1] = 1;
}

void CGadget::NamePlate(NamePlateRecord *name, NamePlateRecord *title) {
    *name = {g_avWorld.gadgetName(agentId), 0, 0xffffff00u, 0xc0ffff00u, 0};
    *title = {};
}

void CGadget::Refresh() {
    // Flush: the triggers present now fire or go by their kind; the pending
    // records go; triggers made meanwhile are cancelled.
    CTrigger *last = ListLast(&triggers);
    // The walk stops at the trigger that was last on entry. If a kind 15 trigger fires here, its
    // launch appends a kind 14 one behind that mark, which the final loop cancels. The next
    // pointer is read first because firing or cancelling takes the current trigger away, and the
    // records are freed only afterwards because a firing trigger still reads them.
    CTrigger *trigger = ListFirst(&triggers);
    while (trigger) {
        CTrigger *next = trigger == last ? nullptr : ListNext(&triggers, trigger);
        if (AvTriggerFiresOnFlush(trigger->kind))
            AvTriggerFireNow(trigger);
        else
            AvTriggerCancel(trigger);
        trigger = next;
    }
    while (ActionChar *action = ListFirst(&pending))
        AvActionCharFree(action);
    while (CTrigger *left = ListFirst(&triggers))
        AvTriggerCancel(left);
}

// Returns 1 only when the model was updated. The distance fade runs before the alpha test, so a
// gadget with alpha 0 is skipped in the same step.
uint32_t CGadget::AnimStep(uint32_t culled, float elapsed, CArray<HGrModel> *models) {
    if (culled)
        return 0;
    AvAgentDistanceFade(this);
    if (alpha == 0 || !model)
        return 0;
    ModelUpdate(model, models, elapsed, 0);
    flags |= kAvFlagDrawn;
    return 1;
}

// Passes a gadget when its category is asked for, at least one of the definition bits 0x2 and 0x4
// is set, and it is not switched off.
uint32_t CGadget::Filter(uint32_t filter, uint32_t *weight) {
    *weight = 0;
    return (category & filter) && (defFlags & 0x6) && !(flags & kAvFlagSwitchedOff);
}

// Kind 0 opens the gadget, kind 15 launches, and kind 14 ends the oldest effect attached to it. A
// kind 14 trigger that no effect joined does nothing.
void CGadget::Event(CTrigger *trigger) {
    switch (trigger->kind) {
    case 0:
        if (trigger->key == kAvSeqGadgetActivate)
            AvGadgetReleaseItems(agentId);
        break;
    case 15:
        AvGadgetLaunch(this, trigger);
        break;
    case 14:
        if (ActionChar *record = ListLast(&trigger->attached)) {
            CharTemplateCastDone(record->words[0]);
            AvActionCharFree(record);
        }
        break;
    default:
        break;
    }
}

}  // namespace IAgentView

// Returns null for an id beyond the table or when the manager refuses the avatar. An unknown kind
// or a model that can't be created still gives a gadget, only without a model, so the other
// functions test for one.
IAgentView::CGadget *AvGadgetCreate(AgentId agentId, uint32_t gadgetKind) {
    if (agentId > kAgMaxAgentId) {
        LogPrintf(2, "AvGadgetCreate: agent id %u is beyond the agent table", agentId);
        return nullptr;
    }
    ASSERTMSG(!AvManagerGet(agentId), "AvApi: a gadget avatar for an agent that has an avatar");
    auto *gadget = new IAgentView::CGadget(agentId, gadgetKind);
    AvGadgetDef def{};
    if (g_avWorld.gadgetDef(gadgetKind, &def)) {
        gadget->defFlags = def.flags;
        if (HModel model = AvModelCreateFromFileId(def.modelFile, gadget->position, 2)) {
            AvAgentSetModel(gadget, model);
            // The creating handle is closed once the avatar has the model; from here on the code
            // goes through gadget->model.
            HandleClose(HandleOf(model));
            ModelSetLayer(gadget->model, 3);
            // The definition's scale is in percent: 150 becomes 1.5, and 100 needs no call.
            if (def.scale != 100)
                AvAgentSetScale(gadget, static_cast<float>(def.scale) * 0.01f, 1);
            ModelPlaySequenceById(gadget->model, kAvSeqGadgetIdle, 7);
        }
    }
    if (!AvManagerAdd(gadget)) {
        delete gadget;
        return nullptr;
    }
    return gadget;
}

// Without a model or an activation sequence the delay stays 0, so held items are still released.
void AvGadgetActivate(IAgentView::CGadget *gadget, uint32_t flags) {
    float delay = 0.0f;
    if (gadget->model) {
        const int32_t sequence = AvSeqPick(gadget->model, kAvSeqGadgetActivate, 0);
        if (sequence >= 0) {
            ModelPlaySequence(gadget->model, static_cast<uint32_t>(sequence), AvPlayFlags(flags, 0x2));
            delay = AvEventDelay(AvSeqGetEventTime(gadget->model, sequence, 1));
        }
    }
    // The key tells Event that this kind 0 trigger belongs to the activation. It is not pushed
    // onto gadget->triggers here.
    AvTriggerCreate(0, gadget->agentId, delay, kAvSeqGadgetActivate, 0);
    gadget->flags |= kAvFlagActive;
}

// A model without the idle sequence plays its sequence 0, whereas AvGadgetActivate plays nothing
// when its sequence is missing.
void AvGadgetIdle(IAgentView::CGadget *gadget, uint32_t flags) {
    if (gadget->model) {
        int32_t sequence = AvSeqPick(gadget->model, kAvSeqGadgetIdle, 0);
        if (sequence < 0)
            sequence = 0;
        ModelPlaySequence(gadget->model, static_cast<uint32_t>(sequence), AvPlayFlags(flags, 0x4));
    }
    gadget->flags &= ~kAvFlagActive;
}

// Adds a kind 15 trigger in every case; a missing model, sequence or event only shortens the wait,
// to 0 where no event time is known.
void AvGadgetLaunchBegin(IAgentView::CGadget *gadget) {
    float delay = 0.0f;
    if (gadget->model) {
        int32_t sequence = AvSeqPick(gadget->model, kAvSeqGadgetLaunch, 0);
        if (sequence < 0) {
            LogPrintf(2, "Gadget lacks launch animation");
            sequence = 0;
        }
        ModelPlaySequence(gadget->model, static_cast<uint32_t>(sequence), 4);
        const float time = AvSeqGetEventTime(gadget->model, sequence, 1);
        if (time == kAvNoEvent)
            LogPrintf(2, "Gadget launch animation lacks execute trigger");
        delay = AvEventDelay(time);
    }
    AvGadgetNewTrigger(gadget, 15, delay);
}

// The record is owned by the pending list from here on; callers fill its words and attach it to a
// trigger as well.
IAgentView::ActionChar *AvGadgetQueueActionRecord(IAgentView::CGadget *gadget, uint32_t code) {
    IAgentView::ActionChar *record = AvActionCharAlloc();
    record->code = code;
    record->agent = gadget->agentId;
    record->time = AvClockGet();
    ListPushFront(&gadget->pending, record);
    return record;
}

// Joins the trigger of AvGadgetLaunchBegin when one waits, else launches without delay. The word
// layout must match what AvGadgetLaunch reads.
void AvGadgetQueueProjectile(IAgentView::CGadget *gadget, const MapPoint &target, float flightTime, uint32_t effect,
                             uint32_t c) {
    IAgentView::CTrigger *trigger = AvGadgetTriggerOfKind(gadget, 15);
    IAgentView::ActionChar *record = AvGadgetQueueActionRecord(gadget, 11);
    record->words[0] = c;
    __builtin_memcpy(&record->words[1], &flightTime, sizeof flightTime);
    record->words[2] = effect;
    __builtin_memcpy(&record->words[3], &target.x, sizeof target.x);
    __builtin_memcpy(&record->words[4], &target.y, sizeof target.y);
    record->words[5] = target.plane;
    ListPushFront(&trigger->attached, record);
}

// Attaches to a projectile in flight if its kind 14 trigger exists, so the cast is reported done
// on arrival; otherwise it is done without delay.
void AvGadgetQueueEffect(IAgentView::CGadget *gadget, uint32_t a, uint32_t b) {
    IAgentView::CTrigger *trigger = AvGadgetTriggerOfKind(gadget, 14);
    IAgentView::ActionChar *record = AvGadgetQueueActionRecord(gadget, 12);
    record->words[0] = a;
    ListPushFront(&trigger->attached, record);
    CharQueueTemplateCast(12, a, b);
}

// Prefers texture slot 2 and falls back to slot 1; a model with neither is left alone.
void AvGadgetSetTeamColor(IAgentView::CGadget *gadget, uint32_t team) {
    if (!gadget->model)
        return;
    uint32_t slot = 2;
    HGrTexture texture = AvModelTexture(gadget->model, slot);
    if (!texture) {
        slot = 1;
        texture = AvModelTexture(gadget->model, slot);
    }
    if (!texture)
        return;
    // The reset comes before the colour shift, so team 0, which has no shift, just leaves the slot
    // reset.
    ModelResetTexture(gadget->model, slot);
    AvAdjustTeamColor(texture, team);
    HandleClose(HandleOf(texture));
}

void AvGadgetApplyMission(IAgentView::CGadget *gadget, uint32_t key) {
    uint32_t color = 0;
    const CpsEmblem *emblem = nullptr;
    // The key comes with a server message: a team the client does not hold
    // leaves the gadget as it is.
    if (!g_avWorld.missionTeam(key, &color, &emblem)) {
        LogPrintf(2, "AvGadgetApplyMission: no mission team %u", key);
        return;
    }
    // Only slot 2 can take an emblem. Without that texture the gadget gets the plain team colour,
    // which may then land in slot 1.
    HGrTexture texture = gadget->model ? AvModelTexture(gadget->model, 2) : HGrTexture{};
    if (!texture) {
        AvGadgetSetTeamColor(gadget, color);
        return;
    }
    ModelResetTexture(gadget->model, 2);
    if (emblem)
        CpsDrawEmblem(texture, 0, emblem, color);
    else
        AvAdjustTeamColor(texture, color);
    HandleClose(HandleOf(texture));
}

// Switching off hides the gadget from Filter and clears both markers; switching on again clears
// the flag but does not restore the markers.
void AvGadgetSwitchOff(IAgentView::CGadget *gadget, uint32_t on) {
    if (on) {
        gadget->flags |= kAvFlagSwitchedOff;
        AvAgentSetPrimaryMarker(gadget, 0);
        AvAgentSetSecondaryMarker(gadget, 0);
    } else {
        gadget->flags &= ~kAvFlagSwitchedOff;
    }
}

void AvGadgetHoldItem(AgentId item, AgentId gadget) {
    ArrayPush(&g_avGadgetItems, AvGadgetItem{item, gadget});
}

// The index stays put after a removal because the pair moved in from the end is still untested.
// With A and C held by gadget 1 and B by gadget 2, releasing 1 takes A, then C from A's place, and
// keeps B.
void AvGadgetReleaseItems(AgentId gadget) {
    for (uint32_t i = 0; i < g_avGadgetItems.count;) {
        if (g_avGadgetItems[i].gadget != gadget) {
            ++i;
            continue;
        }
        const AgentId item = g_avGadgetItems[i].item;
        // The pair is removed before the item appears, and is dropped even when the item has no
        // avatar.
        g_avGadgetItems[i] = g_avGadgetItems[g_avGadgetItems.count - 1];
        --g_avGadgetItems.count;
        if (IAgentView::CItem *avatar = AvManagerGetItem(item))
            AvItemAppear(avatar, 1);
    }
}

// Forgets the pairs without making the items appear.
void AvGadgetItemListClear() {
    ArrayDestroy(&g_avGadgetItems);
}

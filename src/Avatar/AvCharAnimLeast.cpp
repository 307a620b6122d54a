// Least forms of the character animation, queues and interface entries
// until their files land: no animation set, no sequence, every queued
// record shown at once and dropped. Whoever builds one of these removes it
// here.
#include "Avatar/AvAnimInt.h"

IAgentView::CAnimSet *CAnimSetGet(HModel, uint32_t) {
    return nullptr;
}

void CAnimSetRelease(IAgentView::CAnimSet *) {}

uint32_t CAnimSetFind(IAgentView::CAnimSet *, uint32_t, uint32_t, uint32_t *sequenceId, int32_t *sequenceIndex) {
    *sequenceId = 0;
    *sequenceIndex = -1;
    return 0;
}

void CharStartAction(AvChar *c, uint32_t action, uint32_t sequenceId, int32_t sequenceIndex, float) {
    c->currentAction = action;
    c->seqId = sequenceId;
    c->seqIndex = sequenceIndex;
}

uint32_t CharStartNatural(AvChar *c, uint32_t action) {
    CharStartAction(c, action, 0, -1, __builtin_huge_valf());
    return 0;
}

uint32_t CharActionPriority(uint32_t) {
    return 0;
}

uint32_t CharChooseMovementAction(AvChar *c) {
    return c->velocity.x != 0.0f || c->velocity.y != 0.0f ? 17 : 63;
}

uint32_t CharChooseIdleAction(AvChar *c) {
    return c->charFlags & kCharFlagDead ? 61 : 2;
}

void CharScheduleIdleVariant(AvChar *) {}

void CharPlaySpecialIdle(AvChar *c) {
    c->charFlags |= kCharFlagSpecialIdle;
}

void CharVoiceUpdate(AvChar *) {}

void CharStopVoiceSound(AvChar *) {}

uint32_t CharAnimStep(AvChar *c, uint32_t culled, float elapsed, CArray<HGrModel> *models) {
    if (culled)
        return 0;
    AvAgentDistanceFade(c);
    if (c->alpha == 0 || !c->model)
        return 0;
    ModelUpdate(c->model, models, elapsed, 0);
    c->flags |= kAvFlagDrawn;
    return 1;
}

void CharRunTimerEvent(AvChar *, IAgentView::CTrigger *) {}

void CharRunReadyEffects(AvChar *) {}

void CharStepActions(AvChar *c, float) {
    while (IAgentView::ActionChar *action = ListFirst(&c->actions))
        AvActionCharFree(action);
}

void CharRunAllEffects(AvChar *c) {
    while (IAgentView::EffectChar *effect = ListFirst(&c->effects))
        AvEffectCharFree(effect);
}

void CharFlushQueues(AvChar *c) {
    CharStepActions(c, 0.0f);
}

void CharLeaveCombat(AvChar *c) {
    c->charFlags &= ~kCharFlagCombat;
}

uint32_t CharModuleQueueCongested() {
    return 0;
}

void CharModuleFlushQueues() {}

void CharStopScriptSequence(AgentId) {}

void CharAnimSetsClear() {}

void CharQueueTemplateCast(uint32_t, uint32_t, uint32_t) {}

void CharTemplateCastDone(uint32_t) {}

void AvCharRefreshEquipment(AgentId, uint32_t) {}

void CharAnimRelease(AvChar *c) {
    while (IAgentView::EffectChar *effect = ListFirst(&c->effects))
        AvEffectCharFree(effect);
    while (IAgentView::ActionChar *action = ListFirst(&c->held))
        AvActionCharFree(action);
    while (IAgentView::ActionChar *action = ListFirst(&c->actions))
        AvActionCharFree(action);
    while (IAgentView::CTrigger *trigger = ListFirst(&c->timedEvents))
        AvTriggerCancel(trigger);
}

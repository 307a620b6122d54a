// Agent notifications: events are queued where they arise and delivered
// together, so the agent objects are consistent while handlers run and the
// delivery of a removal is the moment both copies of the agent go.
#include "Engine/Agent/AgInt.h"

namespace {

AgNotify *Notify() {
    return &AgGetContext()->notify;
}

AgRegistration RegistrationOf(const AgNotify *notify, uint32_t agentId) {
    if (agentId >= notify->registrations.count)
        return {nullptr, 0};
    return notify->registrations[agentId];
}

// The server copy of the agent, or null when it is gone or marked removed.
CAgent *LiveServerAgent(AgContext *context, uint32_t agentId) {
    CAgent *agent = AgSetGetAgent(&context->sets[kAgSetServer], agentId);
    return agent && !(agent->flags & kAgFlagRemoved) ? agent : nullptr;
}

void DeleteBothCopies(AgContext *context, uint32_t agentId) {
    for (AgentSet &set : context->sets) {
        CAgent *agent = AgSetGetAgent(&set, agentId);
        ASSERTMSG(agent, "removed agent without both copies");
        set.agents[agentId] = nullptr;
        delete agent;
        AgTrackRemoveAgent(agentId);
    }
    AgNotifyUnregister(agentId);
}

void Deliver(AgContext *context, CArray<AgEvent> *list) {
    // Handlers post to the other list only, so this one stays in place.
    for (uint32_t i = 0; i < list->count; ++i) {
        const AgEvent event = (*list)[i];
        event.handler(&event.fields);
        if (event.fields.kind == kAgEventRemoved)
            DeleteBothCopies(context, event.fields.agentId);
    }
    ArrayTruncate(list, 0);
}

}  // namespace

void AgNotifyRegister(uint32_t agentId, AgEventHandler handler, uint32_t data) {
    ASSERTMSG(agentId != 0 && handler, "agent notification registered without agent or handler");
    AgNotify *notify = Notify();
    if (agentId >= notify->registrations.count)
        ArraySetCount(&notify->registrations, agentId + 1, 1);
    notify->registrations[agentId] = {handler, data};
}

void AgNotifyUnregister(uint32_t agentId) {
    ASSERTMSG(agentId != 0, "agent notification unregistered without agent");
    AgNotify *notify = Notify();
    if (agentId < notify->registrations.count)
        notify->registrations[agentId] = {nullptr, 0};
}

void AgNotifyPost(uint32_t kind, uint32_t agentId, uint32_t otherId, uint32_t value) {
    ASSERTMSG(agentId != 0, "agent notification without agent");
    AgContext *context = AgGetContext();
    const CAgent *agent = LiveServerAgent(context, agentId);
    const CAgent *other = otherId ? LiveServerAgent(context, otherId) : nullptr;
    if (!agent || (otherId && !other))
        return;
    AgNotify *notify = &context->notify;
    const AgRegistration own = RegistrationOf(notify, agentId);
    ASSERTMSG(own.handler, "agent notification for an agent without handler");
    const AgRegistration theirs = RegistrationOf(notify, otherId);
    AgEvent event{own.handler,
                  {kind, agentId, agent->type, own.data, otherId, other ? other->type : 0, theirs.data, value}};
    ArrayPush(&notify->lists[notify->receiving], event);
}

uint32_t AgNotifyIsIdle() {
    const AgNotify *notify = Notify();
    return notify->lists[0].count == 0 && notify->lists[1].count == 0;
}

void AgNotifyDispatch() {
    AgContext *context = AgGetContext();
    AgNotify *notify = &context->notify;
    // A handler's own dispatch would hand out the list being delivered a
    // second time; the outer delivery reaches its events instead.
    if (notify->delivering)
        return;
    notify->delivering = 1;
    uint32_t delivered = 0;
    for (;;) {
        CArray<AgEvent> *list = &notify->lists[notify->receiving ^ 1];
        if (list->count) {
            Deliver(context, list);
            ++delivered;
        }
        // Events posted during the second list wait for the next dispatch.
        if (delivered == 2 || notify->lists[notify->receiving].count == 0)
            break;
        notify->receiving ^= 1;
    }
    notify->delivering = 0;
}

// The agent context in slot 2 of every CPropContext, the type registry, the
// per-frame tick and the removal of every agent.
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgInt.h"

namespace {

constexpr float kAgTypeContactGap = 56.0f;

void *AgContextCreate() {
    // Both sets start with empty maps and clocks at 0; no type is registered
    // until the owning modules' slots are made.
    return new AgContext;
}

void AgContextDestroy(void *value) {
    auto *context = static_cast<AgContext *>(value);
    // Agents still present (a context ended without AgRemoveAll) leave their
    // clocks' queues and the tracking before those go; display set first.
    for (uint32_t s = kAgSetCount; s-- > 0;) {
        AgentSet &set = context->sets[s];
        for (CAgent *&agent : set.agents) {
            delete agent;
            agent = nullptr;
        }
    }
    AgTrackDestroy(&context->track);
    delete context;
}

}  // namespace

void AgModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    PropRegisterCreate(kAgPropSlot, AgContextCreate);
    PropRegisterDestroy(kAgPropSlot, AgContextDestroy);
}

AgContext *AgGetContext() {
    auto *context = static_cast<AgContext *>(PropGet(kAgPropSlot));
    ASSERTMSG(context, "agent module used without its context");
    return context;
}

CAgent *AgSetGetAgent(AgentSet *set, uint32_t agentId) {
    return agentId < set->agents.count ? set->agents[agentId] : nullptr;
}

void AgSetStoreAgent(CAgent *agent) {
    AgentSet *set = &AgGetContext()->sets[agent->setIndex];
    const uint32_t id = agent->Id();
    ASSERTMSG(id != 0 && !AgSetGetAgent(set, id), "agent stored in an occupied slot");
    if (id >= set->agents.count)
        ArraySetCount(&set->agents, id + 1, 1);
    set->agents[id] = agent;
}

void AgRegisterType(uint32_t type, AgTypeCreateFn create) {
    ASSERTMSG(type >= kAgTypeFirst && type <= kAgTypeLast, "agent type outside 1..8");
    ASSERTMSG(create, "agent type registered without a create callback");
    AgGetContext()->types[type] = {create, kAgTypeContactGap};
}

void AgSetStallConnection(MsgConn *conn) {
    // The listener runs on the game context's thread; a context without the
    // agent slot (a tool, the tests of the connection alone) has nothing to
    // tell.
    if (auto *context = static_cast<AgContext *>(PropGet(kAgPropSlot)))
        context->track.stallConn = conn;
}

void AgSuppressSyncWarnings() {
    AgGetContext()->syncWarningsOff = 1;
}

void AgTick(int32_t elapsedMs) {
    ASSERTMSG(elapsedMs >= 0, "negative frame time");
    // A context made without the agent slot (a tool's) has nothing to step.
    auto *context = static_cast<AgContext *>(PropGet(kAgPropSlot));
    if (!context)
        return;
    AgClockScale(&elapsedMs);
    AgTrackReconcile();
    AgClockAdvance(&context->sets[kAgSetDisplay].clock, elapsedMs);
}

void AgRemoveAll(uint32_t dispatch) {
    // The quit path runs whether or not a context with agents ever existed.
    auto *context = static_cast<AgContext *>(PropGet(kAgPropSlot));
    if (!context)
        return;
    if (dispatch)
        AgTick(0);
    ++context->removeDepth;
    for (AgentSet &set : context->sets) {
        for (uint32_t id = set.agents.count; id-- > 1;) {
            CAgent *agent = set.agents[id];
            if (agent && !(agent->flags & kAgFlagRemoved))
                CAgentRemove(agent);
        }
    }
    --context->removeDepth;
    if (dispatch)
        AgTick(0);
}

// The agent module's end at quit.
#include "Engine/Agent/AgApi.h"

void AgShutdown(uint32_t) {
    // No agent, character or pending record exists before the agent module
    // does; there is nothing to end yet.
}

namespace {
MsgConn *g_gameConn = nullptr;
}  // namespace

void AgentSetGameConn(MsgConn *conn) {
    // Nothing of the agent module sends yet; it keeps the connection for
    // the senders that come with it.
    g_gameConn = conn;
}

MsgConn *AgentGetGameConn() {
    return g_gameConn;
}

// ---------------------------------------------------------------------------
// The per-context state and the least agent object.
// ---------------------------------------------------------------------------
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgInt.h"

namespace {

void *AgContextCreate() {
    return new AgContext;
}

void AgContextDestroy(void *value) {
    auto *context = static_cast<AgContext *>(value);
    // Agents leave their clocks' queues before the clocks go.
    for (AgentSet &set : context->sets) {
        for (CAgent *&agent : set.agents) {
            delete agent;
            agent = nullptr;
        }
    }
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

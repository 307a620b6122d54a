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

// Agents of type 5: the cinematic's own agent. The client keeps the id of
// the one the agent client made last; nothing else hangs on it.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Cinematic/CiCliInt.h"

namespace {

void CiAgentOnEvent(const AgEventFields *event) {
    CiCliContext *context = CiCliFindContext();
    if (!context)
        return;
    if (event->kind == kAgEventCreated)
        context->cinematicAgent = event->agentId;
    else if (event->kind == kAgEventRemoved)
        context->cinematicAgent = 0;
}

}  // namespace

AgEventHandler CiCliAgentCreate(uint32_t agentId, uint32_t flag, uint32_t *data) {
    // The flag comes with the server's spawn: one the client does not know
    // is noted, and the agent is kept all the same.
    if (flag != 0)
        LogRateLimited(2, __FILE__, __LINE__, "CiCliAgent.cpp: cinematic agent %u with flag %u", agentId, flag);
    if (CiCliContext *context = CiCliFindContext())
        context->cinematicAgent = agentId;
    *data = 0;
    return CiAgentOnEvent;
}

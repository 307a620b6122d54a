// The agent module's end at quit.
#include "Engine/Agent/AgApi.h"

namespace {

uint32_t g_shutdowns = 0;

}  // namespace

void AgShutdown(uint32_t) {
    // No agent, character or pending record exists before the agent
    // subsystem; only the end itself is counted.
    ++g_shutdowns;
}

uint32_t AgShutdownCount() {
    return g_shutdowns;
}

// The agent module's end at quit.
#include "Engine/Agent/AgApi.h"

void AgShutdown(uint32_t) {
    // No agent, character or pending record exists before the agent module
    // does; there is nothing to end yet.
}

// What the game scene logs of a character avatar beside the interface's
// queries.
#include "Avatar/AvCharInt.h"
#include "Avatar/AvatarApi.h"

int32_t AvCharGetCurrentAction(uint32_t agentId) {
    const AvChar *c = CharFromAgent(agentId);
    return c ? int32_t(c->currentAction) : -1;
}

// The character module's steps in the avatar module's frame: the shared
// records' regeneration and the controlled character.
#include "Avatar/AvCharInt.h"

void CharModuleFrameStep(float elapsed) {
    CharDataRegenAll(elapsed);
    CharStatusBarAdvance(elapsed);
}

void CharModulePreDraw() {}

void CharControlledLeave(AgentId agent) {
    if (AvChar *c = CharFromAgent(agent))
        c->charFlags &= ~kCharFlagControlled;
}

void CharControlledEnter(AgentId agent) {
    if (AvChar *c = CharFromAgent(agent))
        c->charFlags |= kCharFlagControlled;
}

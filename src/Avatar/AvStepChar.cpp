// The character module's steps in the avatar module's map entry, frame and
// leave: empty until the character avatars are built.
#include "Avatar/AvCharInt.h"

void CharModuleInit() {}

void CharModuleShutdown() {}

void CharRunPendingSpawns() {}

void CharModuleFrameStep(float) {}

uint32_t CharModuleQueueCongested() {
    return 0;
}

void CharModuleFlushQueues() {}

void CharModulePreDraw() {}

void CharControlledLeave(AgentId) {}

void CharControlledEnter(AgentId) {}

void CharStopScriptSequence(AgentId) {}

void AvCharRefreshEquipment(AgentId, uint32_t) {}

void CharQueueTemplateCast(uint32_t, uint32_t, uint32_t) {}

void CharTemplateCastDone(uint32_t) {}


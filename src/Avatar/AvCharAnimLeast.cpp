// Least forms of the character animation, queues and interface entries
// until their files land: no animation set, no sequence, every queued
// record shown at once and dropped. Whoever builds one of these removes it
// here.
#include "Avatar/AvAnimInt.h"

void AvCharRefreshEquipment(AgentId, uint32_t) {}

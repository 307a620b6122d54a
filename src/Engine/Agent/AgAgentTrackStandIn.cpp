// Stands for the tracking module's hooks until it joins this branch.
#include "Engine/Agent/AgInt.h"

void AgTrackAddAgent(uint32_t) {}
void AgTrackRemoveAgent(uint32_t) {}
void AgTrackOnMove(CAgent *) {}

// The ghosts' steps: empty until the ghosts are built.
#include "Avatar/AvInt.h"

void AvGhostShutdown() {}

void AvGhostUpdateAll(CArray<HGrModel> *, float) {}


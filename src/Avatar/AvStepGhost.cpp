// The ghosts' steps: empty until the ghosts are built.
#include "Avatar/AvIfaceInt.h"

void AvGhostShutdown() {}

void AvGhostUpdateAll(CArray<HGrModel> *, float) {}


AvGhost *AvGhostCreateFromFile(uint32_t, uint32_t, float, const Vec3 &, uint32_t, AvGhostEnd) {
    return nullptr;
}

void AvGhostKill(AvGhost *) {}

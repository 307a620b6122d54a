// The decals' steps: empty until the decals are built.
#include "Avatar/AvInt.h"

void AvDecalInit() {}

void AvDecalShutdown() {}

void AvDecalTick(float) {}


// The footprints' steps: empty until the footprints are built.
#include "Avatar/AvInt.h"

void AvFootprintInit() {}

void AvFootprintShutdown() {}

void AvFootprintCollect(CArray<HGrModel> *, float) {}


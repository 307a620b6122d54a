// The mannequins' steps: empty until the mannequins are built.
#include "Avatar/AvInt.h"

void MannequinShutdown() {}

void MannequinCollect(CArray<HGrModel> *, float) {}


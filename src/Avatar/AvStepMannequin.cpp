// The mannequins' steps: empty until the mannequins are built.
#include "Avatar/AvIfaceInt.h"

void MannequinShutdown() {}

void MannequinCollect(CArray<HGrModel> *, float) {}

void MannequinSetLook(uint32_t, uint32_t, uint32_t, const uint32_t *, const uint32_t *, const uint32_t *) {}

void MannequinShow(uint32_t, uint32_t) {}

void MannequinPlace(uint32_t, const float *, const float *) {}

// The projectiles' and link positions' steps: empty until they are built
// (no link position is known, so link points fall back to the avatar's).
#include "Avatar/AvInt.h"

void AvProjClearAll() {}

void AvProjDrawAll(CArray<HGrModel> *, float) {}

void AvProjLaunch(const char16_t *, const Vec3 &, const Vec3 &, float, uint32_t) {}

void AvLinkScratchClear() {}

uint32_t AvUtilGetLinkPosition(HModel, uint32_t, Vec3 *) {
    return 0;
}


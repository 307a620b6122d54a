// The shadows' steps: empty until the shadows are built (level 0 kept).
#include "Avatar/AvInt.h"

namespace {
uint32_t g_avShadowLevel = 0;
}  // namespace

void AvShadowMapEnter() {}

void AvShadowMapLeave() {}

void AvShadowTick(float) {}

void AvShadowRestoreTarget() {}

void AvShadowAssignAround(const Vec3 &) {}

uint32_t AvShadowGetLevel() {
    return g_avShadowLevel;
}

void AvShadowSetLevel(uint32_t level) {
    g_avShadowLevel = level;
}


// Streaks: fading ribbons behind moving model parts.
#include "Avatar/AvInt.h"

HStreak AvStreakCreate(uint32_t kind, HModel source, float duration, uint32_t flags) {
    (void)kind;
    (void)source;
    (void)duration;
    (void)flags;
    return nullptr;
}

void AvStreakClose(HStreak) {}

void AvStreakShutdown() {}

void AvStreakUpdateAll(CArray<HGrModel> *, float) {}

// The streaks' steps: empty until the streaks are built.
#include "Avatar/AvInt.h"

void AvStreakShutdown() {}

void AvStreakUpdateAll(CArray<HGrModel> *, float) {}


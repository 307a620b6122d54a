// The progress reporter of map loading and expansion.
#include "Engine/Services/MsProgress.h"

#include "Base/rtl/ExeBase.h"

void MsProgressInit(MsProgress *progress, MsProgressProc callback, uint32_t user) {
    progress->callback = callback;
    progress->user = user;
    progress->current = progress->base = progress->lastReported = 0;
    ArrayTruncate(&progress->ranges, 0);
    ArrayPush(&progress->ranges, MsProgressRange{0.0f, 1.0f});
}

void MsProgressPush(MsProgress *progress, float fraction) {
    ASSERT(fraction <= 1.0f);
    const MsProgressRange top = ArrayBack(&progress->ranges);
    const float base = progress->base;
    ArrayPush(&progress->ranges, MsProgressRange{base, base + fraction * (top.high - top.low)});
}

void MsProgressPop(MsProgress *progress) {
    ASSERT(progress->ranges.count >= 2);
    const MsProgressRange top = ArrayPop(&progress->ranges);
    progress->current = progress->base = top.high;
    MsProgressReport(progress, 0);
}

void MsProgressReport(MsProgress *progress, int reserved) {
    if (!progress->callback)
        return;
    progress->lastReported = progress->current;
    progress->callback(reserved, progress->user, progress->current);
}

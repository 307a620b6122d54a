// The progress reporter of map loading and expansion, shared with the
// terrain and path modules: a callback and a stack of {low, high} ranges.
// A step pushes its share of the current range, its own steps push shares
// of that, and popping a range moves progress to its high end and reports.
//
// Thread rules: none; a reporter belongs to the load that made it.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// reserved is always 0; progress runs from 0 to 1.
using MsProgressProc = void (*)(int reserved, uint32_t user, float progress);

struct MsProgressRange {
    float low;
    float high;
};

struct MsProgress {
    MsProgressProc callback = nullptr;
    uint32_t user = 0;
    float current = 0;
    float base = 0;
    float lastReported = 0;
    CArray<MsProgressRange> ranges{32};
};

// A reporter at 0 with the single range (0, 1).
void MsProgressInit(MsProgress *progress, MsProgressProc callback, uint32_t user);
// Pushes the share fraction of the top range, starting at the base.
// REQUIRES: fraction <= 1 and a range on the stack.
void MsProgressPush(MsProgress *progress, float fraction);
// Moves the current value and the base to the top range's high end, drops
// it and reports. REQUIRES: at least two ranges.
void MsProgressPop(MsProgress *progress);
// Hands the current value to the callback, when there is one.
void MsProgressReport(MsProgress *progress, int reserved);

// The frame tree alone for the benchmarks: a root and nothing else (no
// device, no event context), from construction to destruction.
#pragma once

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"

struct BenchFrames {
    BenchFrames() {
        FrResetForTest();
        FrCreateRoot();
    }
    ~BenchFrames() {
        FrDestroyRecord(FrRoot());
        FrResetForTest();
    }
};

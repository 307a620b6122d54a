// The avatars' frame as the game view runs it, once a pass: AvTick, then
// AvCollectDrawList. The run fails when fewer than `visible` models were
// drawn, so a scene that lost its avatars cannot pass for a fast one.
#pragma once

#include <benchmark/benchmark.h>

#include "Avatar/AvatarApi.h"

inline void AvBenchFrames(benchmark::State &state, uint32_t visible, const char *shortfall) {
    CArray<HGrModel> list;
    uint32_t drawn = 0;
    for (auto _ : state) {
        AvTick(0.016f);
        uint32_t first = 0, count = 0;
        AvCollectDrawList(&list, &first, 0.016f, &count);
        drawn = count;
        list.count = 0;
    }
    if (drawn < visible)
        state.SkipWithError(shortfall);
    state.counters["drawn"] = drawn;
}

// The score displays' inner records: what a test reads of the graph's state.
#pragma once

#include <cstdint>

#include "Engine/Frame/FrApi.h"

struct ScoreHistoryState {
    uint32_t offset, kind, teams, dirty;
    uint32_t shown[8];  // of the first eight teams
    // The time labels of the next draw, the second value of the first one,
    // and the labels made so far (each second value once).
    uint32_t labels, firstLabelSecond, cachedLabels;
};
// All zero for a frame that is no graph.
ScoreHistoryState ScoreHistoryGetState(HFrame frame);

#if VD_TEST_BUILD
// The chart's remembered kind back to its first value.
void ScoreChartResetKindForTest();
#endif

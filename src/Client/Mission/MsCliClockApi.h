// The mission clock (a countdown, or a clock that counts up, with its text)
// and up to 32 progress bars with two texts each that fill or drain at a
// rate of their own between server updates. The HUD's mission status and
// progress panels read them here and hear of changes through the UI
// messages below.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "App/UiMsgApi.h"

inline constexpr uint32_t kMsCliProgressBars = 32;

// What a countdown change shows; valid for the post only.
struct MsCliCountdownShown {
    uint32_t flag0;  // the server's flag bit 0
    uint32_t flag1;  // the server's flag bit 1
    const char16_t *text;
};

struct MsCliProgressInfo {
    uint32_t index;
    const char16_t *text1;  // null when none; valid until the bar changes
    const char16_t *text2;
    int32_t value;
    float rate;
    float level;  // 0..1
    uint32_t word1;
    uint32_t word2;
};

// 0 with *ms = 0 when there is no clock. Else 1 and *ms = the milliseconds
// left (0 once the limit is reached) or, for a clock that counts up, the
// milliseconds elapsed.
uint32_t MsCliGetCountdown(uint32_t *ms);
// Every bar's level moves by its rate times delta and stays within 0..1 (a
// level that is not a number becomes 0).
void MsCliProgressTick(float delta);
// 1 and the bar at index; 0 and a zero-filled record when there is none.
uint32_t MsCliProgressGet(uint32_t index, MsCliProgressInfo *out);

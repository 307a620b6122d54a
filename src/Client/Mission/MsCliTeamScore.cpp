// The score boxes of a team instance: counters and timers the server sets,
// removes, starts and stops by a byte index. A timer keeps the TimeGetMs
// value at which it stood at 0 while it runs, and its elapsed milliseconds
// while it is stopped. Messages for a missing box change nothing.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

struct MsCliScore {
    MsCliScoreShown shown;  // as the server gave it; the texts owned
    uint32_t running;       // kMsCliScoreRunning while the timer runs
    uint32_t timer;
};

namespace {

// The server's index is a byte.
constexpr uint32_t kScoreIndexLimit = 0x100;

void ScoreFree(MsCliScore *score) {
    MemFree(const_cast<char16_t *>(score->shown.text1));
    MemFree(const_cast<char16_t *>(score->shown.text2));
    delete score;
}

MsCliScore *ScoreAt(const MsCliContext *context, uint32_t index) {
    return index < context->scores.count ? context->scores[index] : nullptr;
}

// The timer box at index, or null.
MsCliScore *ScoreTimerAt(const MsCliContext *context, uint32_t index) {
    MsCliScore *score = ScoreAt(context, index);
    return score && (score->shown.flags & kMsCliScoreTimer) ? score : nullptr;
}

uint32_t ScoreElapsed(const MsCliScore &score) {
    return score.running ? TimeGetMs() - score.timer : score.timer;
}

}  // namespace

void MsCliScoreReset(MsCliContext *context) {
    for (MsCliScore *score : context->scores)
        if (score)
            ScoreFree(score);
    ArrayDestroy(&context->scores);
}

uint32_t MsCliScoreGetTimer(uint32_t index) {
    const MsCliScore *score = ScoreTimerAt(MsCliGetContext(), index);
    if (!score)
        return 0;
    const uint32_t elapsed = ScoreElapsed(*score);
    const uint32_t limit = score->shown.limit;
    if (!limit)
        return elapsed;
    return elapsed < limit ? limit - elapsed : 0;
}

// 0x1a8: a box is set (a new one replaces the old).
void MsCliOnMsg1a8(uint32_t index, uint32_t flags, uint32_t limit, const char16_t *text1, uint32_t value,
                   const char16_t *text2, uint32_t value3, uint32_t value4, uint32_t value5) {
    MsCliContext *context = MsCliGetContext();
    if (index >= kScoreIndexLimit) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg1a8: score index %u out of range: dropped", index);
        return;
    }
    if (index >= context->scores.count)
        ArraySetCount(&context->scores, index + 1, 1);
    if (MsCliScore *old = context->scores[index])
        ScoreFree(old);
    auto *score = new MsCliScore{};
    score->shown = MsCliScoreShown{flags, limit, StrDupW(text1), value, StrDupW(text2), {value3, value4, value5}};
    if (flags & kMsCliScoreTimer) {
        score->running = kMsCliScoreRunning;
        score->timer = TimeGetMs();
    }
    context->scores[index] = score;
    const MsCliScoreSetMsg msg{index, &score->shown};
    context->world->postUi(UI_MSG_SCORE_BOX_SET, UiWord<UI_MSG_SCORE_BOX_SET>(&msg));
}

// 0x1a9: the box goes.
void MsCliOnMsg1a9(uint32_t index) {
    MsCliContext *context = MsCliGetContext();
    MsCliScore *score = ScoreAt(context, index);
    if (!score)
        return;
    ScoreFree(score);
    context->scores[index] = nullptr;
    const uint32_t payload[1] = {index};
    context->world->postUi(UI_MSG_SCORE_REMOVED, UiWord<UI_MSG_SCORE_REMOVED>(payload));
}

// 0x1aa: a stopped timer runs on from where it stopped; the second field
// is not used.
void MsCliOnMsg1aa(uint32_t index, uint32_t) {
    MsCliScore *score = ScoreTimerAt(MsCliGetContext(), index);
    if (!score || score->running)
        return;
    score->timer = TimeGetMs() - score->timer;
    score->running = kMsCliScoreRunning;
}

// 0x1ab: a running timer stops at the server's elapsed milliseconds.
void MsCliOnMsg1ab(uint32_t index, uint32_t elapsed) {
    MsCliScore *score = ScoreTimerAt(MsCliGetContext(), index);
    if (!score || !score->running)
        return;
    score->timer = elapsed;
    score->running = 0;
}

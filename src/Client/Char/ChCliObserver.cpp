// The observer's ranking of player groups by their distance to what is
// watched, refreshed every five seconds on an agent timer and at once when
// the watched agent or marker changes.
#include <algorithm>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliObserver.h"
#include "Engine/Frame/FrApi.h"

namespace {

// Characters whose agents count towards their group's score.
constexpr uint32_t kObsScoredFlags = kChCharNpcFlag10 | kChCharNpcFlag20 | kChCharListed;

void ObsRealTimerFired(void *owner, uint32_t due) {
    ChCliObserverFire(static_cast<ChCliObserver *>(owner), due);
}

void ObsRealTimerSchedule(ChCliObserver *observer, uint32_t mask, uint32_t count, const uint32_t *times) {
    if (!observer->timer) {
        if (!mask)
            return;
        observer->timer = AgClientTimerCreate(ObsRealTimerFired, observer);
    }
    AgTimerSchedule(observer->timer, mask, count, times);
}

void ObsRealTimerRelease(ChCliObserver *observer) {
    AgClientTimerDestroy(observer->timer);
    observer->timer = nullptr;
}

const ChCliObserverSeam kObsRealSeam = {
    .getTime = AgGetTime,
    .getAdvanceEnd = AgGetAdvanceEnd,
    .agentActive = AgAgentTestFlag,
    .getPosition = AgGetAgentState,
    .getGroup = AgGetAgentGroup,
    .getTarget = AvGetCurrentTarget,
    .setPlayerAgent = AvSetPlayerAgent,
    .observeMarker = AvSetObservedMarker,
    .timerSchedule = ObsRealTimerSchedule,
    .timerRelease = ObsRealTimerRelease,
    .postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); },
};

// The entry of a key in the key-sorted ranking, or where it belongs.
uint32_t ObsLowerBound(const CArray<ChCliObserverRank> &ranking, uint32_t key) {
    const ChCliObserverRank *first = ranking.data;
    return uint32_t(std::lower_bound(first, first + ranking.count, key,
                                     [](const ChCliObserverRank &r, uint32_t k) { return r.groupKey < k; }) -
                    first);
}

ChCliObserverRank *ObsFind(CArray<ChCliObserverRank> &ranking, uint32_t key) {
    const uint32_t at = ObsLowerBound(ranking, key);
    return at < ranking.count && ranking.data[at].groupKey == key ? &ranking.data[at] : nullptr;
}

void ObsInsertKey(CArray<ChCliObserverRank> *ranking, uint32_t key) {
    const uint32_t at = ObsLowerBound(*ranking, key);
    if (at < ranking->count && ranking->data[at].groupKey == key)
        return;
    ArrayPush(ranking, ChCliObserverRank{0.0f, key});
    std::rotate(ranking->data + at, ranking->data + ranking->count - 1, ranking->data + ranking->count);
}

// The focus point: the watched agent while it is active, else the watched
// marker; false when neither (or the marker is not in the table).
bool ObsFocus(const ChCliObserver &observer, float *x, float *y) {
    if (observer.observedAgent && observer.seam->agentActive(observer.observedAgent)) {
        AgentPosition p{};
        observer.seam->getPosition(&p, observer.observedAgent);
        *x = p.x, *y = p.y;
        return true;
    }
    if (!observer.observedMarker)
        return false;
    ChCliMapMarkerInfo marker{};
    if (!ChCliGetMapMarker(observer.observedMarker, &marker)) {
        // The index came from the server; a marker the table lacks ranks
        // nothing.
        LogRateLimited(2, __FILE__, __LINE__, "ChCliObserverRefresh: no map marker %u, nothing ranked",
                       observer.observedMarker);
        return false;
    }
    *x = marker.x, *y = marker.y;
    return true;
}

float ObsScore(const ChCliObserver &observer, AgentId agentId, AgentId target, float fx, float fy) {
    if (agentId == observer.observedAgent || agentId == target)
        return kChCliObserverWatchedScore;
    AgentPosition p{};
    observer.seam->getPosition(&p, agentId);
    const float dx = p.x - fx, dy = p.y - fy;
    const float sq = dx * dx + dy * dy;
    return sq <= kChCliObserverNearSq ? 1.0f : sq <= kChCliObserverMidSq ? 0.5f : 0.25f;
}

}  // namespace

const ChCliObserverSeam &ChCliObserverRealSeam() {
    return kObsRealSeam;
}

void ChCliObserverReset(ChCliContext *context) {
    ChCliObserver &observer = context->observer;
    observer.seam->timerSchedule(&observer, 0, 0, nullptr);
    ArrayDestroy(&observer.ranking);
    observer.mask = 0;
    observer.refreshTime = 0;
    observer.observedAgent = 0;
    observer.observedMarker = 0;
}

void ChCliObserverRelease(ChCliContext *context) {
    ChCliObserverReset(context);
    context->observer.seam->timerRelease(&context->observer);
}

void ChCliObserverWatchAgent(AgentId agentId) {
    ChCliObserver &observer = ChCliGetContext()->observer;
    observer.observedAgent = agentId;
    observer.observedMarker = 0;
    observer.seam->setPlayerAgent(agentId);
    ChCliObserverRefresh();
}

void ChCliObserverWatchMarker(uint32_t markerIndex) {
    ChCliObserver &observer = ChCliGetContext()->observer;
    observer.observedAgent = 0;
    observer.observedMarker = markerIndex;
    observer.seam->observeMarker(markerIndex);
    ChCliObserverRefresh();
}

void ChCliObserverFire(ChCliObserver *observer, uint32_t due) {
    // A server that sets its clock forward moves the timer's due time with
    // it, past the refresh time: that refresh is due now, not re-armed in
    // the clock's past.
    if ((observer->mask & kChCliObserverRefreshDue) && int32_t(due - observer->refreshTime) >= 0) {
        observer->mask &= ~kChCliObserverRefreshDue;
        ChCliObserverRefresh();
    }
    observer->seam->timerSchedule(observer, observer->mask, 1, &observer->refreshTime);
}

void ChCliObserverRefresh() {
    ChCliContext *context = ChCliGetContext();
    ChCliObserver &observer = context->observer;
    const ChCliObserverSeam &seam = *observer.seam;
    ArrayTruncate(&observer.ranking, 0);

    // Blank records (agent 0) count nothing: pages never made are passed by.
    context->players.ForEachMade([&](uint32_t, const PlayerRecord &player) {
        if (player.agentId && seam.agentActive(player.agentId))
            ObsInsertKey(&observer.ranking, seam.getGroup(player.agentId));
    });

    float fx = 0, fy = 0;
    if (!ObsFocus(observer, &fx, &fy))
        return;
    for (uint32_t i = 0; i < observer.ranking.count; ++i)
        observer.ranking.data[i].score = 0.0f;

    const AgentId target = seam.getTarget();
    for (ChCliCharacter *c = ListFirst(&context->characters); c; c = ListNext(&context->characters, c)) {
        const bool scored = (c->flags & kObsScoredFlags) || (c->characterKey >> 28) == (kCharKeyPlayer >> 28);
        if (!scored || !c->agentId || !seam.agentActive(c->agentId))
            continue;
        if (ChCliObserverRank *rank = ObsFind(observer.ranking, seam.getGroup(c->agentId)))
            rank->score += ObsScore(observer, c->agentId, target, fx, fy);
    }

    ChCliObserverRank *begin = observer.ranking.data, *end = begin + observer.ranking.count;
    std::stable_sort(begin, end, [](const ChCliObserverRank &a, const ChCliObserverRank &b) {
        return a.score > b.score;
    });
    CArray<uint32_t> keys(observer.ranking.count ? observer.ranking.count : 1);
    for (const ChCliObserverRank *r = begin; r != end; ++r)
        ArrayPush(&keys, r->groupKey);
    const ChCliObserverRankingMsg msg{keys.count, keys.data};
    seam.postUi(UI_MSG_OBSERVER_RANKING, UiWord<UI_MSG_OBSERVER_RANKING>(&msg));
    std::sort(begin, end, [](const ChCliObserverRank &a, const ChCliObserverRank &b) {
        return a.groupKey < b.groupKey;
    });

    observer.mask |= kChCliObserverRefreshDue;
    // A server step that passes several refresh periods at once (its clock
    // may jump by days) refreshes once more, at the step's end, instead of
    // once for every period it passed.
    const uint32_t now = seam.getTime();
    const uint32_t stepEnd = seam.getAdvanceEnd ? seam.getAdvanceEnd() : now;
    observer.refreshTime = now + kChCliObserverRefreshMs;
    if (int32_t(stepEnd - observer.refreshTime) > int32_t(kChCliObserverRefreshMs))
        observer.refreshTime = stepEnd;
    seam.timerSchedule(&observer, observer.mask, 1, &observer.refreshTime);
}

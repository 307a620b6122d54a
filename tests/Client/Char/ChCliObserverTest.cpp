// The observer's group ranking against a numpy model of the distance rule
// (tests/Client/Char/observer_rank_model.py), its timer, watching a marker,
// and the player link lists.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliMapKnow.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Stands in for the game behind the observer's seam. A test sets the clock, positions, groups and
// target, then reads back what was called, posted and scheduled. now changes only when a test
// assigns it.
struct ObsFake {
    uint32_t now = 1000;
    uint32_t end = 0;  // the advance's end, 0 when none runs
    std::map<AgentId, AgentPosition> positions;
    std::map<AgentId, uint32_t> groups;
    std::map<AgentId, bool> active;
    AgentId target = 0;
    std::vector<std::string> calls;
    std::vector<std::vector<uint32_t>> rankings;  // the posted keys, in order
    uint32_t timerMask = 0;
    uint32_t timerDue = 0;
};
ObsFake *g_obsFake = nullptr;

// The functions capture nothing, so they find the running test's state through g_obsFake. An agent
// that was never added counts as inactive, because active is read with [], while getPosition and
// getGroup use at() and throw for it. With no advance running, getAdvanceEnd answers now.
const ChCliObserverSeam kObsFakeSeam = {
    .getTime = [] { return g_obsFake->now; },
    .getAdvanceEnd = [] { return g_obsFake->end ? g_obsFake->end : g_obsFake->now; },
    .agentActive = [](AgentId id) { return uint32_t(g_obsFake->active[id]); },
    .getPosition = [](AgentPosition *out, AgentId id) { *out = g_obsFake->positions.at(id); },
    .getGroup = [](AgentId id) { return g_obsFake->groups.at(id); },
    .getTarget = [] { return g_obsFake->target; },
    .setPlayerAgent = [](AgentId id) { g_obsFake->calls.push_back("player " + std::to_string(id)); },
    .observeMarker = [](uint32_t index) { g_obsFake->calls.push_back("marker " + std::to_string(index)); },
    .timerSchedule =
        [](ChCliObserver *, uint32_t mask, uint32_t count, const uint32_t *times) {
            // ObserverScope clears the pointer before its base class is torn down, so a schedule
            // call that comes that late is ignored.
            if (!g_obsFake)
                return;
            g_obsFake->timerMask = mask;
            // Only the first time is kept, and with a mask or count of 0 the times are not read at
            // all.
            g_obsFake->timerDue = mask && count ? times[0] : 0;
        },
    .timerRelease = [](ChCliObserver *) {},
    .postUi =
        [](uint32_t code, uintptr_t data) {
            ASSERT_EQ(code, UI_MSG_OBSERVER_RANKING);
            const auto *msg = reinterpret_cast<const ChCliObserverRankingMsg *>(data);
            g_obsFake->rankings.emplace_back(msg->groupKeys, msg->groupKeys + msg->count);
        },
};

class ObserverScope : public ChCliScope {
public:
    ObserverScope() {
        g_obsFake = &obs;
        context->observer.seam = &kObsFakeSeam;
    }
    ~ObserverScope() {
        // The release comes first, while g_obsFake still points at obs, because it may call back
        // through the seam.
        ChCliObserverRelease(context);
        g_obsFake = nullptr;
    }
    // A player agent: a character with a player key and a player record.
    void AddPlayer(AgentId id, float x, float y, uint32_t key, bool active = true) {
        // The id serves as both agent id and player number: agent 4 gets the character key
        // kCharKeyPlayer + 4 and player record 4. key is the group the player is ranked under.
        Spawn(id, kCharKeyPlayer + id);
        ChCliIndexedTouch(&context->players, id);
        context->players[id].agentId = id;
        obs.positions[id] = AgentPosition{x, y, 0, 0};
        obs.groups[id] = key;
        obs.active[id] = active;
    }
    // Gathers the scores by group key, which loses their order; the order is checked on the posted
    // keys instead.
    std::map<uint32_t, float> Ranking() const {
        std::map<uint32_t, float> out;
        for (uint32_t i = 0; i < context->observer.ranking.count; ++i)
            out[context->observer.ranking.data[i].groupKey] = context->observer.ranking.data[i].score;
        return out;
    }
    ObsFake obs;
};

// Reads a float from the hex digits of its bits, so the model's coordinates arrive without decimal
// rounding: "3f800000" gives 1.0f.
float ObsBits(const std::string &hex) {
    const uint32_t bits = uint32_t(std::stoul(hex, nullptr, 16));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

TEST(ChCliObserver, GroupScoresOfRandomLayoutsMatchTheModel) {
    // The model prints a stream of words. Each case is a header that starts with "case", then n
    // players with x, y, group key and active flag, then a count m and m pairs of group key and
    // score. The loop reads in exactly that order, so the two sides have to change together.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Char/observer_rank_model.py") + " 108 40");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    std::string word;
    uint32_t cases = 0;
    while (in >> word) {
        ASSERT_EQ(word, "case");
        uint32_t n, watched, target;
        std::string fx, fy;
        in >> n >> fx >> fy >> watched >> target;
        SCOPED_TRACE(testing::Message() << "case " << cases << " watched " << watched << " target " << target);
        ObserverScope scope;
        for (AgentId id = 1; id <= n; ++id) {
            std::string x, y;
            uint32_t key, active;
            in >> word >> x >> y >> key >> active;
            scope.AddPlayer(id, ObsBits(x), ObsBits(y), key, active != 0);
        }
        uint32_t m;
        in >> word >> m;
        std::map<uint32_t, float> expected;
        for (uint32_t i = 0; i < m; ++i) {
            uint32_t key;
            float score;
            in >> key >> score;
            // The scores are compared for equality further down, so the model has to print enough
            // digits for the text to read back as the same float.
            expected[key] = score;
        }
        scope.obs.target = target;
        // A watched id of 0 means that the case watches nobody.
        if (watched) {
            ChCliObserverWatchAgent(watched);
            EXPECT_EQ(scope.obs.calls, std::vector<std::string>({"player " + std::to_string(watched)}));
            ASSERT_EQ(scope.obs.rankings.size(), 1u);
            EXPECT_EQ(scope.Ranking(), expected);
            // Best first; ties in any order.
            const std::vector<uint32_t> &posted = scope.obs.rankings[0];
            ASSERT_EQ(posted.size(), expected.size());
            for (size_t i = 1; i < posted.size(); ++i)
                EXPECT_GE(expected.at(posted[i - 1]), expected.at(posted[i])) << "place " << i;
            EXPECT_EQ(scope.obs.timerMask, kChCliObserverRefreshDue);
            EXPECT_EQ(scope.obs.timerDue, scope.obs.now + kChCliObserverRefreshMs);
        } else {
            // Nothing watched: the groups get their entries, nothing is
            // posted or scheduled.
            ChCliObserverRefresh();
            EXPECT_TRUE(scope.obs.rankings.empty());
            EXPECT_EQ(scope.obs.timerMask, 0u);
            ASSERT_EQ(scope.Ranking().size(), expected.size());
            for (const auto &[key, score] : expected)
                EXPECT_EQ(scope.Ranking().count(key), 1u) << key;
        }
        ++cases;
    }
    // Catches a model that printed nothing or stopped early, which would end the loop without a
    // failed check.
    EXPECT_EQ(cases, 40u);
}

TEST(ChCliObserver, TheTimerRefreshesEveryFiveSecondsUntilTheReset) {
    ObserverScope scope;
    scope.AddPlayer(1, 0, 0, 30);
    scope.AddPlayer(2, 100, 0, 40);
    ChCliObserverWatchAgent(1);
    ASSERT_EQ(scope.obs.timerDue, 6000u);

    // A firing at another time than the refresh's only re-arms.
    ChCliObserverFire(&scope.context->observer, 3000);
    EXPECT_EQ(scope.obs.rankings.size(), 1u);
    EXPECT_EQ(scope.obs.timerDue, 6000u);

    scope.obs.now = 6000;
    scope.obs.positions[2] = AgentPosition{5000, 0, 0, 0};
    ChCliObserverFire(&scope.context->observer, 6000);
    ASSERT_EQ(scope.obs.rankings.size(), 2u);
    EXPECT_EQ(scope.Ranking(), (std::map<uint32_t, float>{{30, 100.0f}, {40, 0.25f}}));
    EXPECT_EQ(scope.obs.timerMask, kChCliObserverRefreshDue);
    EXPECT_EQ(scope.obs.timerDue, 11000u);

    // The server's clock set forward moved the timer's firing past the
    // refresh time: the refresh runs, and the next is armed from now.
    scope.obs.now = 20000;
    ChCliObserverFire(&scope.context->observer, 20000);
    EXPECT_EQ(scope.obs.rankings.size(), 3u);
    // Counted from the clock, 20000 + 5000. Counting from the missed time would give 11000 + 5000
    // = 16000, already past.
    EXPECT_EQ(scope.obs.timerDue, 25000u);
    // A step of a day refreshes once more at its end, not once every five
    // seconds of it; a step of a few periods keeps the period.
    scope.obs.now = 25000;
    // The advance runs to 86425000. A refresh at 30000 would fall inside it, so the timer is set
    // for its end.
    scope.obs.end = 25000 + 86400000;
    ChCliObserverFire(&scope.context->observer, 25000);
    EXPECT_EQ(scope.obs.timerDue, scope.obs.end);
    scope.obs.now = scope.obs.end;
    // 9000 ms is less than two periods, so the next refresh stays at now + 5000 although the
    // advance is still running then.
    scope.obs.end = scope.obs.now + 9000;
    ChCliObserverFire(&scope.context->observer, scope.obs.now);
    EXPECT_EQ(scope.obs.timerDue, scope.obs.now + 5000);
    scope.obs.end = 0;

    ChCliObserverReset(scope.context);
    EXPECT_EQ(scope.obs.timerMask, 0u);
    EXPECT_EQ(scope.context->observer.observedAgent, 0u);
    EXPECT_EQ(scope.context->observer.ranking.count, 0u);
}

TEST(ChCliObserver, AMarkerIsTheFocusOnlyWhileTheTableHoldsIt) {
    ObserverScope scope;
    scope.AddPlayer(1, 1000, 1000, 5);
    scope.AddPlayer(2, 2900, 1000, 6);
    LogCapture log;
    // The table has no marker 3 yet. The index still goes to observeMarker, but with no position
    // to measure from, nothing is ranked or scheduled and the miss is logged.
    ChCliObserverWatchMarker(3);
    EXPECT_EQ(scope.obs.calls, std::vector<std::string>({"marker 3"}));
    EXPECT_TRUE(scope.obs.rankings.empty());
    EXPECT_EQ(scope.obs.timerMask, 0u);
    EXPECT_NE(log.Take().find("no map marker 3"), std::string::npos);

    ChCliIndexedTouch(&scope.context->mapKnow.markers, 3);
    ChCliMapMarker &marker = scope.context->mapKnow.markers[3];
    marker.index = 3;
    // From (1000, 0), player 1 at (1000, 1000) is 1000 away. Player 2 at (2900, 1000) is 1900
    // across and 1000 up, so its distance is the root of 4610000.
    marker.x = 1000;
    marker.y = 0;
    ChCliObserverWatchMarker(3);
    ASSERT_EQ(scope.obs.rankings.size(), 1u);
    // 1000 units away scores 1; about 2147 units away 0.25.
    EXPECT_EQ(scope.obs.rankings[0], std::vector<uint32_t>({5, 6}));
    EXPECT_EQ(scope.Ranking(), (std::map<uint32_t, float>{{5, 1.0f}, {6, 0.25f}}));
}

TEST(ChCliObserver, MessagesWatchAnAgentOrAMarker) {
    ObserverScope scope;
    scope.AddPlayer(4, 0, 0, 9);
    AvClearCallsForTest();
    ChCliOnMsgad(4, 1);
    EXPECT_EQ(scope.context->observer.observedAgent, 4u);
    // Watching a marker takes the place of the watched agent, so observedAgent falls back to 0 and
    // the avatar target is set to 0 with it.
    ChCliOnMsgae(0, 0);
    EXPECT_EQ(scope.context->observer.observedAgent, 0u);
    EXPECT_EQ(scope.obs.calls, std::vector<std::string>({"player 4", "marker 0"}));
    uint32_t count = 0;
    const AvCallForTest *calls = AvCallsForTest(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(std::string(calls[0].op) + std::to_string(calls[0].args[0]), "AvSetTarget4");
    EXPECT_EQ(std::string(calls[1].op) + std::to_string(calls[1].args[0]), "AvSetTarget0");
}

TEST(ChCliObserver, RemovingALinkMovesTheLastPlayerIntoItsPlace) {
    // Each row holds a list, the value to remove and the expected result. The last entry is copied
    // over the removed one and the list shortened, so {3, 4, 5} without 3 becomes {5, 4}. In {3,
    // 4, 3} the last 3 lands on the first, which leaves {3, 4}. A value that is not there changes
    // nothing.
    const struct {
        std::vector<uint32_t> list;
        uint32_t remove;
        std::vector<uint32_t> after;
    } rows[] = {
        {{3, 4, 5}, 3, {5, 4}},
        {{3, 4, 5}, 4, {3, 5}},
        {{3, 4, 5}, 5, {3, 4}},
        {{3, 4, 3}, 3, {3, 4}},  // the first only
        {{3, 4, 5}, 9, {3, 4, 5}},
    };
    for (const auto &row : rows) {
        CArray<uint32_t> list(64);
        for (uint32_t n : row.list)
            ArrayPush(&list, n);
        ChCliPlayerLinkRemove(&list, row.remove);
        EXPECT_EQ(std::vector<uint32_t>(list.data, list.data + list.count), row.after) << row.remove;
    }
    // A null list is accepted; the check is that the call returns.
    ChCliPlayerLinkRemove(nullptr, 1);
}

}  // namespace

// Observer mode: the games arriving over the wire, their publication, the
// look-ups and the refresh gate on an injected clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/Mission/MsCliMsg.h"
#include "Client/Mission/MsnApi.h"
#include "GamePeerBoundary.h"
#include "GamePeerMsnTable.h"
#include "MsCliScope.h"
#include "TestSupport/TestSupport.h"

namespace {

struct ObsSeamRecord {
    uint32_t now = 0;
    std::vector<std::string> sent;
};
ObsSeamRecord *g_obsSeam = nullptr;

const MsCliObserveSeam kObsRecordingSeam{
    .nowMs = [] { return g_obsSeam->now; },
    .send148 = [](uint32_t id) { g_obsSeam->sent.push_back("148 " + std::to_string(id)); },
    .send150 = [] { g_obsSeam->sent.push_back("150"); },
};

struct ObsTeamRow {
    uint32_t flags, value, bytes[5], number, last;
    std::u16string name;
};

// A game over the wire as the server writes it.
int ObsDeliverGame(uint32_t id, const std::vector<ObsTeamRow> &teams, uint32_t v1 = 11, uint32_t v2 = 12) {
    GamePeerRecord r(0x19f);
    r.U32(id).U32(v1).U32(v2).U32(1).U32(2).U32(3).U32(uint32_t(teams.size()));
    for (const ObsTeamRow &t : teams) {
        r.U32(t.flags).U32(t.value);
        for (uint32_t b : t.bytes)
            r.U32(b);
        r.U32(t.number).U32(t.last).Wstr(t.name, 48);
    }
    return GamePeerDeliverRecord(GamePeerMsnLayout(false, 0x19f), r.bytes);
}

int ObsPublish() {
    return GamePeerDeliverRecord(GamePeerMsnLayout(false, 0x1a0), GamePeerRecord(0x1a0).bytes);
}

class MsCliObserve : public testing::Test {
protected:
    MsCliObserve() {
        MsnMsgRegisterChannel();
        g_obsSeam = &seam;
        MsCliObserveSetSeamForTest(&kObsRecordingSeam);
    }
    ~MsCliObserve() override { g_obsSeam = nullptr; }

    size_t ReadyPosts() {
        size_t n = 0;
        for (const MsCliUiMsg &m : scope.TakeUi())
            n += m.code == UI_MSG_OBSERVE_LIST_READY;
        return n;
    }

    MsCliScope scope;
    ObsSeamRecord seam;
};

TEST_F(MsCliObserve, GamesArriveWithTheirSidesAndPublishInArrivalOrder) {
    const std::u16string longName(47, u'q');  // the room's last character is the terminator
    ASSERT_EQ(ObsDeliverGame(70, {{0x3, 9, {21, 22, 23, 24, 25}, 0x1234, 31, u"Vendral"},
                                  {0x2, 8, {41, 42, 43, 44, 45}, 0x4321, 51, longName}}),
              1);
    ASSERT_EQ(ObsDeliverGame(71, {{0x1, 5, {1, 2, 3, 4, 5}, 6, 7, u"Tolvaric"}}), 1);
    ASSERT_EQ(ObsDeliverGame(72, {}), 1);

    // Pending games are neither counted nor found.
    EXPECT_EQ(MsCliObserveGetCount(), 0u);
    EXPECT_EQ(MsCliObserveFindGame(70), nullptr);
    EXPECT_EQ(ReadyPosts(), 0u);

    ASSERT_EQ(ObsPublish(), 1);
    EXPECT_EQ(ReadyPosts(), 1u);
    ASSERT_EQ(MsCliObserveGetCount(), 3u);
    const MsnObsGameView *first = MsCliObserveGetGame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 70u);
    EXPECT_EQ(first->values[0], 11u);
    EXPECT_EQ(first->bytes[2], 3u);
    ASSERT_EQ(first->teamCount, 2u);
    const MsnObsTeam &a = first->teams[0];
    EXPECT_EQ(std::vector<uint32_t>({a.value, a.flag0, a.flag1, a.bytes[0], a.bytes[4], a.number, a.lastByte}),
              std::vector<uint32_t>({9, 1, 1, 21, 25, 0x1234, 31}));
    EXPECT_EQ(std::u16string(a.name), u"Vendral");
    const MsnObsTeam &b = first->teams[1];
    EXPECT_EQ(std::vector<uint32_t>({b.flag0, b.flag1, b.bytes[0], b.lastByte}), std::vector<uint32_t>({0, 1, 41, 51}));
    EXPECT_EQ(std::u16string(b.name), longName);

    const MsnObsGameView *second = MsCliObserveGetGame(1);
    ASSERT_EQ(second->teamCount, 1u);
    EXPECT_EQ(std::u16string(second->teams[0].name), u"Tolvaric");
    EXPECT_EQ(second->teams[1].name, nullptr);
    EXPECT_EQ(second->teams[1].value, 0u);
    EXPECT_EQ(MsCliObserveGetGame(2)->teamCount, 0u);
    EXPECT_EQ(MsCliObserveGetGame(3), nullptr);
    EXPECT_EQ(MsCliObserveFindGame(71), second);
}

TEST_F(MsCliObserve, ThePublishedListIsReplacedAndTheFirstArrivalWins) {
    ObsDeliverGame(5, {}, 100);
    ObsDeliverGame(6, {});
    ObsDeliverGame(5, {}, 200);
    ObsPublish();
    ASSERT_EQ(MsCliObserveGetCount(), 3u);
    ASSERT_NE(MsCliObserveFindGame(5), nullptr);
    EXPECT_EQ(MsCliObserveFindGame(5)->values[0], 100u);
    EXPECT_EQ(MsCliObserveFindGame(5), MsCliObserveGetGame(0));

    // A game pending now is kept out until the next publication, which
    // replaces the list; a publication with nothing pending empties it.
    ObsDeliverGame(9, {});
    EXPECT_EQ(MsCliObserveFindGame(9), nullptr);
    ObsPublish();
    EXPECT_EQ(MsCliObserveGetCount(), 1u);
    EXPECT_EQ(MsCliObserveFindGame(5), nullptr);
    EXPECT_NE(MsCliObserveFindGame(9), nullptr);
    scope.TakeUi();
    ObsPublish();
    EXPECT_EQ(MsCliObserveGetCount(), 0u);
    EXPECT_EQ(ReadyPosts(), 1u);

    // The reset between maps frees published and pending games alike.
    ObsDeliverGame(3, {});
    ObsPublish();
    ObsDeliverGame(4, {});
    MsCliContextReset();
    ObsPublish();
    EXPECT_EQ(MsCliObserveGetCount(), 0u);
}

TEST_F(MsCliObserve, WatchingAGameAsksOnlyForAPublishedOne) {
    ObsDeliverGame(40, {});
    LogCapture log;
    MsCliObserveGame(40);  // pending only
    ObsPublish();
    MsCliObserveGame(40);
    MsCliObserveGame(41);
    EXPECT_EQ(seam.sent, std::vector<std::string>({"148 40"}));
    EXPECT_NE(log.Take().find("no published game 41"), std::string::npos);
}

TEST_F(MsCliObserve, RefreshesWithinTheGateOnlyRepostTheList) {
    constexpr uint32_t kStart = 0xFFFFF000u;  // just before the tick wraps
    const struct {
        uint32_t at;
        bool sends;  // else the ready message is posted
    } rows[] = {
        {kStart, true},               // the first refresh always asks
        {kStart + 10000, false},      // 10 s later, across the wrap
        {kStart + 14999, false},
        {kStart + 15000, true},
        {kStart + 25000, false},      // 10 s after the last request
        {kStart + 30000, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.at - kStart);
        seam.now = row.at;
        MsCliObserveRefresh();
        EXPECT_EQ(seam.sent, row.sends ? std::vector<std::string>({"150"}) : std::vector<std::string>());
        EXPECT_EQ(ReadyPosts(), row.sends ? 0u : 1u);
        seam.sent.clear();
    }

    // After the reset between maps the next refresh asks at once.
    MsCliContextReset();
    MsCliObserveRefresh();
    EXPECT_EQ(seam.sent, std::vector<std::string>({"150"}));
}

TEST_F(MsCliObserve, MoreSidesThanTwoAreDroppedWithoutHarm) {
    // The layout bounds the group on the wire; the handler checks it too.
    LogCapture log;
    const uint32_t rows[3 * 33] = {};
    const MsnMsgGroup three{3, 33, rows};
    MsCliOnMsg19f(8, 0, 0, 0, 0, 0, &three);
    log.ForgetRated();  // each case shows its line
    const MsnMsgGroup shortRows{1, 4, rows};
    MsCliOnMsg19f(9, 0, 0, 0, 0, 0, &shortRows);
    ObsPublish();
    EXPECT_EQ(MsCliObserveGetCount(), 0u);
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("3 sides of 33 words, game 8 dropped"), std::string::npos) << lines;
    EXPECT_NE(lines.find("1 sides of 4 words, game 9 dropped"), std::string::npos) << lines;
}

}  // namespace

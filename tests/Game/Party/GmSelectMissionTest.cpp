// The mission select window headless on the product skins: the random row
// and option drawn at Accept from seeded draws always land in the offered
// lists, a chosen row and option come back as they are, Cancel reports
// nothing and a double click on a row accepts it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Base/rtl/Random.h"
#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Party/GmSelectMissionApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace {

// Runs the mission select window under an owner frame that records what it reports, using
// simulated mouse input. The fixture supplies rows for three maps and builds a request with them
// and two options; Open creates the window from that request, and Click works its rows and
// buttons. Results arrive through OwnerProc into the vector behind g_results. For random choices
// the tests seed the generator, work out the draws themselves and compare.
constexpr uint32_t kMaps[] = {31, 140, 512};
constexpr MissionSelectOption kOptions[] = {{7, 9001, 9101}, {11, 9002, 9102}};

std::vector<MissionSelectResult> *g_results = nullptr;
uint32_t g_notifications = 0;

uintptr_t OwnerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // 60 is the child id Open gives the window; codes below the first control code are not
        // counted.
        if (n && n->childId == 60 && n->code >= kFrNotifyFirstControl) {
            ++g_notifications;
            // The result is copied while the message is being handled, so the tests can read it
            // after the window has closed.
            if (n->code == kSelectMissionNotifyChosen && n->data && g_results)
                g_results->push_back(*reinterpret_cast<const MissionSelectResult *>(n->data));
        }
    }
    return FrDefProc(msg, value, out);
}

class GmSelectMissionTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        RandomRegister();
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (uint32_t map : kMaps) {
            MissionDef row{};
            // Each map gets ids of its own, for example 8031 and 8531 for map 31.
            row.nameId = 8000 + map;
            row.descriptionId = 8500 + map;
            row.parentMap = kConstMissionCount;
            ConstSupplyMissionForTest(map, row);
        }
        for (uint32_t map : kMaps)
            ArrayPush(&request.maps, map);
        for (const MissionSelectOption &o : kOptions)
            ArrayPush(&request.options, o);
        g_results = &results;
        g_notifications = 0;
        owner = MakeParent();
        FrPushProc(owner, OwnerProc, 0);
    }
    void TearDown() override {
        // The owner goes first, with a frame run after it, while the recorder and the mission rows
        // still exist. It is 0 when SetUp stopped early.
        if (owner)
            FrDestroy(owner);
        Frame();
        g_results = nullptr;
        ConstClearTestRowsForTest();
        UiSkinTextFixture::TearDown();
    }
    void Open() {
        // The window's argument is the address of a pointer to the request, one level more than
        // the request itself. That pointer lives only until Open returns, whereas the request
        // lives as long as the fixture.
        const MissionSelectRequest *pointer = &request;
        window = FrCreate(owner, 0x20, 60, SelectMissionProc, reinterpret_cast<uintptr_t>(&pointer), u"SelectMission");
        const FrPoint at{100, 50};
        const FrSize size{480, 600};
        FrSetRect(window, &at, &size);
        Frame();
        Frame();
    }
    HFrame Rows() const { return SelectMissionGetRows(window); }
    HFrame Row(uint32_t id) const { return FrGetChild(Rows(), int32_t(id)); }
    HFrame Options() const { return FrGetChild(FrGetChild(window, kSelectMissionOptions), kSelectMissionOptionList); }
    // Presses at the middle of the frame's rectangle, which therefore has to be laid out. A double
    // click is a full click, then the double-click message in place of a second press, then a
    // release. The frame run at the end lets a closing window go before the test looks.
    void Click(HFrame f, bool twice = false) {
        ASSERT_TRUE(f && FrIsValid(f));
        const float *r = FrLookup(f)->rect.frame;
        ASSERT_GT(r[2], r[0]) << "laid out";
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        Press(x, y);
        Release(x, y);
        if (twice) {
            Mouse(kWmLButtonDblClk, 1, x, y);
            Release(x, y);
        }
        Frame();
    }

    MissionSelectRequest request;
    std::vector<MissionSelectResult> results;
    HFrame owner = 0, window = 0;
};

TEST_F(GmSelectMissionTest, TheRandomRowAndOptionAlwaysLandInTheOfferedLists) {
    const std::set<uint32_t> maps(std::begin(kMaps), std::end(kMaps)), values = {7, 11};
    std::set<uint32_t> seenMaps, seenValues;
    for (uint32_t n = 1; n <= 24; ++n) {
        // The products wrap in 32 bits, which gives each round its own repeatable seed.
        const uint32_t seed = n * 0x9E3779B9u;
        RandomSetSeeds(seed, seed * 7919);
        Open();
        uint32_t row = 99;
        ASSERT_TRUE(CtlFrameListGetSelection(Rows(), &row)) << "the random row starts selected";
        EXPECT_EQ(row, 0u);
        // The draws Accept makes, in its order: the map, then the option.
        RandomSetSeeds(seed, seed * 7919);
        // The remainders use the sizes of the two lists, and the map is drawn before the option.
        // The seeds are set again afterwards so that Accept starts from the same state as this
        // forecast.
        const uint32_t wantMap = kMaps[RandomGet() % 3], wantValue = kOptions[RandomGet() % 2].value;
        RandomSetSeeds(seed, seed * 7919);
        Click(FrGetChild(window, kSelectMissionAccept));
        ASSERT_EQ(results.size(), 1u) << seed;
        EXPECT_EQ(results[0].map, wantMap);
        EXPECT_EQ(results[0].option, wantValue);
        EXPECT_TRUE(maps.count(results[0].map) && values.count(results[0].option));
        seenMaps.insert(results[0].map);
        seenValues.insert(results[0].option);
        EXPECT_FALSE(FrIsValid(window)) << "Accept closes the window";
        // Emptied so that the next round again expects exactly one result.
        results.clear();
    }
    // Being in range is not enough: over the 24 seeds each map and each option must turn up at
    // least once.
    EXPECT_EQ(seenMaps, maps) << "every offered map drawn at some seed";
    EXPECT_EQ(seenValues, values);
}

TEST_F(GmSelectMissionTest, AChosenRowAndOptionComeBackAsTheyAre) {
    Open();
    // A row's id is its map id, and the random row has id 0, so 140 names a real map.
    Click(Row(140));
    uint32_t row = 0;
    ASSERT_TRUE(CtlFrameListGetSelection(Rows(), &row));
    EXPECT_EQ(row, 140u);
    FrSendMsg(Options(), 81, 2, nullptr);  // the second option
    Click(FrGetChild(window, kSelectMissionAccept));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].map, 140u);
    EXPECT_EQ(results[0].option, 11u);
}

TEST_F(GmSelectMissionTest, CancelReportsNothingAndADoubleClickAccepts) {
    Open();
    Click(FrGetChild(window, kSelectMissionCancel));
    EXPECT_FALSE(FrIsValid(window));
    EXPECT_TRUE(results.empty());
    // The counter takes any control code, not just a chosen result, so Cancel must have sent none
    // at all.
    EXPECT_EQ(g_notifications, 0u) << "nothing reaches the party window";

    Open();
    // The first click selects the row and the double click accepts it. No option was chosen, so
    // only the map is compared.
    Click(Row(512), true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].map, 512u);
    EXPECT_FALSE(FrIsValid(window));
}

}  // namespace

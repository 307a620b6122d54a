// The promotion panel in a test window over the landed account tables,
// with the account's feature counts and region given: the compositions by
// mode and feature as a table written from the tables' text ids, the
// countdown's refresh down to 0, the link's three outcomes and a region row
// the tables lack.
#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmPromotionApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_promotion_test {

// How many of each feature the account holds, by account feature id; an id that is absent counts
// as 0. These globals feed the services below or record what the panel did, and SetUp resets them
// because they outlive a test.
std::map<uint16_t, uint32_t> g_counts;
uint32_t g_accountRegion = kGmPromotionNoRegion;
std::vector<std::string> g_opened;
std::vector<uint32_t> g_prompts;
std::string g_pages[2];

// Takes the prompt in place of the game's root. It gets the message because SetUp registers its
// frame for it.
uintptr_t RecorderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_RETURN_PROMPT)
        g_prompts.push_back(UiArg<UI_MSG_RETURN_PROMPT>(value));
    return FrDefProc(msg, value, out);
}

// Stands in for the account and the browser. Asking for a count looks before it reads, so a query
// adds no entry to the map. A page is returned as a pointer into g_pages, good until that string
// changes, and opening one just notes the address.
const GmPromotionServices kServices = {
    .featureCount = [](uint16_t id) { return g_counts.count(id) ? g_counts[id] : 0u; },
    .accountRegion = [] { return g_accountRegion; },
    .retailerPage = [](uint32_t r) { return g_pages[r].c_str(); },
    .openPage = [](const char *address) { g_opened.push_back(address); },
};

class GmPromotion : public UiSkinFixture {
protected:
    void SetUp() override {
        TimeRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_counts.clear();
        g_accountRegion = kGmPromotionNoRegion;
        g_opened.clear();
        g_prompts.clear();
        g_pages[0] = "https://first.example/vendral";
        g_pages[1] = "https://second.example/vendral";
        // Installed before a test opens a panel, and in TearDown removed after the panels are gone
        // and a frame has run.
        GmPromotionSetServices(&kServices);
        parent = MakeParent();
        const HFrame recorder = FrCreate(parent, 0, 2, RecorderProc, 0, nullptr);
        FrRegisterMsg(recorder, UI_MSG_RETURN_PROMPT);
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        GmPromotionSetServices(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The account holds feature code c (account feature id c - 11).
    static void Holds(uint32_t code) { g_counts[uint16_t(code - 11)] = 1; }
    HFrame Open(uint32_t mode, std::vector<uint32_t> data) {
        // The words move into a member, so the pointer given to the panel holds until the next
        // Open. The param itself is a local and is gone once this returns.
        words = std::move(data);
        const GmPromotionParam param{mode, words.data()};
        panel = FrCreate(parent, 0, kGmPromotionChild, GmPromotionProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        return panel;
    }
    // Reads the text in its encoded form, which is why the expected strings are built with the
    // same encoding calls. An empty text may have no data, and the array is freed after the copy.
    std::u16string Shown() const {
        CArray<char16_t> text;
        CtlTextMlGetRawText(FrGetChild(panel, kGmPromotionText), &text);
        std::u16string out(text.data ? text.data : u"");
        ArrayDestroy(&text);
        return out;
    }
    // Sends code 7 in the text's name, which the panel takes as a press on its link.
    void Link() { FrNotifyParent(FrGetChild(panel, kGmPromotionText), 7, 0, nullptr); }

    static std::u16string Id(uint32_t id) { return TextEncodeId(id); }
    // Takes hours and minutes already split: 3700 s is expected as 1 and 1, with the odd 40 s
    // dropped, and 120 s as 0 and 2.
    static std::u16string HoursMinutes(uint32_t h, uint32_t m) {
        return TextEncodeIdParams(59835, {{1, h}, {10, TextEncodeId(1638)}, {2, m}, {11, TextEncodeId(1637)}});
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, panel = 0;
    std::vector<uint32_t> words;
};

TEST_F(GmPromotion, TheTextIsComposedByModeFeatureAndRegion) {
    // Region rows used: 0 {91, 164429, 73491}, 1 {92, 164431}, 2 {51763,
    // 205456}, 7 {57877, 326477}.
    const uint32_t expiry = 800000000;
    const std::u16string date = ConstTimeFormatLongDate(TimeSecondsToFileTime(expiry));
    struct Case {
        const char *what;
        uint32_t feature;  // 0: the account holds none
        // Counts when the third data word is 1: region 7 then replaces row 1 from the data, while
        // 10 means unknown and leaves row 2 in place.
        uint32_t accountRegion;
        uint32_t mode;
        // The region row, then the seconds left, then whether the account's region is asked for,
        // then the expiry time. An offer (mode 0) needs the first word, a countdown (mode 2)
        // three, an expiry (mode 1) all four.
        std::vector<uint32_t> data;
        std::u16string want;
    } cases[] = {
        {"no feature held: offer", 0, 10, 0, {2},
         TextEncodeIdParams(81955, {{1, 205456}, {10, TextEncodeId(51763)}, {11, TextEncodeId(73491)}})},
        {"no feature held: expiry, with the tail 82765", 0, 10, 1, {0, 3700, 0, expiry},
         TextAppendId(TextAppendIdParams(TextEncodeIdParams(81953, {{1, 164429},
                                                                    {10, TextEncodeId(91)},
                                                                    {11, date.c_str()},
                                                                    {12, HoursMinutes(1, 1).c_str()}}),
                                         82406, {{10, TextEncodeId(73491)}}),
                      82765)},
        {"no feature held: countdown of an hour", 0, 10, 2, {1, 3600, 0},
         TextAppendId(TextAppendIdParams(TextEncodeIdParams(81954, {{1, 164431},
                                                                    {10, TextEncodeId(92)},
                                                                    {11, HoursMinutes(1, 0).c_str()}}),
                                         82406, {{10, TextEncodeId(73491)}}),
                      82765)},
        {"feature 79: offer", 79, 10, 0, {1},
         TextAppendIdParams(
             TextEncodeIdParams(82405, {{1, 164431}, {10, TextEncodeId(82764)}, {11, TextEncodeId(82766)}}), 82767,
             {{1, 345011}})},
        {"feature 81: countdown", 81, 10, 2, {0, 120, 0},
         TextAppendIdParams(TextAppendIdParams(TextEncodeIdParams(81954, {{1, 164429},
                                                                          {10, TextEncodeId(91)},
                                                                          {11, HoursMinutes(0, 2).c_str()}}),
                                               82406, {{10, TextEncodeId(88083)}}),
                            91505, {{1, 359267}})},
        {"feature 78: expiry without a tail", 78, 10, 1, {0, 60, 0, expiry},
         TextEncodeIdParams(82799, {{1, 164429}, {10, TextEncodeId(91)}, {11, date.c_str()},
                                    {12, HoursMinutes(0, 1).c_str()}})},
        {"the account's region for a countdown that asks", 83, 7, 2, {1, 30, 1},
         TextEncodeIdParams(83571, {{1, 326477}, {10, TextEncodeId(57877)}, {11, TextEncodeId(73491)}})},
        {"the promotion's region while the account's is unknown", 83, 10, 2, {2, 30, 1},
         TextEncodeIdParams(83571, {{1, 205456}, {10, TextEncodeId(51763)}, {11, TextEncodeId(73491)}})},
    };
    for (const Case &c : cases) {
        g_counts.clear();
        if (c.feature) {
            Holds(c.feature);
            Holds(95);  // a later code held too: the first one counts
        }
        g_accountRegion = c.accountRegion;
        ASSERT_TRUE(Open(c.mode, c.data)) << c.what;
        EXPECT_EQ(Shown(), c.want) << c.what;
        // Destroyed before the next case opens, because each panel uses the same child id.
        FrDestroy(panel);
    }
}

TEST_F(GmPromotion, TheCountdownRefreshesEachSecondDownToZero) {
    Open(2, {0, 60, 0});
    const std::u16string atSixty = Shown();
    EXPECT_NE(atSixty.find(HoursMinutes(0, 1)), std::u16string::npos) << "60 s: hours and minutes";
    // A foreign timer that fires within the 200 ms below, well before the panel's own second is
    // up, so a refresh caused by it would show.
    FrSetTimer(panel, 1, 0.1f);
    Frame(200);
    EXPECT_EQ(Shown(), atSixty) << "a timer other than 0 changes nothing";
    // With the 200 ms above this makes 1.4 s, so one second has been counted and not two: 59 is
    // left, the first value below a minute.
    Frame(600);
    Frame(600);
    const TimeDuration unit59{kTimeUnitSeconds, 59};
    EXPECT_NE(Shown().find(ConstTimeFormatUnitCount(&unit59)), std::u16string::npos)
        << "under a minute: the unit text of the nearest second";
    FrDestroy(panel);

    Open(2, {0, 3, 0});
    // Twenty frames of 250 ms are 5 s for a countdown of 3, so the text must also stop at 0 and
    // not run below it.
    for (int i = 0; i < 20; ++i)
        Frame(250);
    const TimeDuration zero{kTimeUnitSeconds, 0};
    EXPECT_NE(Shown().find(ConstTimeFormatUnitCount(&zero)), std::u16string::npos)
        << "the panel's own timer ran the countdown to 0";
    EXPECT_TRUE(FrIsValid(panel)) << "the panel stays";
}

TEST_F(GmPromotion, TheLinkOpensARetailerOrAsksForTheConfirmation) {
    Holds(79);
    Open(0, {1});
    Link();
    // The whole list is compared, so a second page opened as well would fail.
    EXPECT_EQ(g_opened, std::vector<std::string>{g_pages[0]}) << "feature 79: the first retailer's page only";
    EXPECT_TRUE(FrIsValid(panel));
    FrDestroy(panel);

    g_counts.clear();
    g_opened.clear();
    Holds(81);
    Open(1, {0, 100, 0, 800000000});
    Link();
    EXPECT_EQ(g_opened, std::vector<std::string>{g_pages[1]}) << "feature 81: the second retailer's page";
    EXPECT_TRUE(g_prompts.empty());
    FrDestroy(panel);

    g_opened.clear();
    // Feature 81 is still held, so the link still leads to the second retailer, whose address is
    // now empty.
    g_pages[1].clear();
    {
        LogCapture log;
        Open(1, {0, 100, 0, 800000000});
        Link();
        EXPECT_TRUE(g_opened.empty()) << "no page configured: nothing opens";
        EXPECT_NE(log.Take().find("no page is configured"), std::string::npos);
        FrDestroy(panel);
    }

    g_counts.clear();
    Holds(84);
    Open(0, {0});
    FrNotifyParent(FrGetChild(panel, kGmPromotionText), 6, 0, nullptr);
    EXPECT_TRUE(g_prompts.empty()) << "only code 7 is the link";
    Link();
    EXPECT_EQ(g_prompts, std::vector<uint32_t>{1}) << "any other feature asks the root for its confirmation";
    // The panel does not have to be gone when the link call returns, so frames are run until it
    // is.
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(panel); })) << "and closes the panel";
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(GmPromotion, APromotionForARegionRowTheTablesLackIsNotShown) {
    LogCapture log;
    // Row 12 comes from the promotion itself and has nothing to fall back on, so the panel closes
    // and the log names the row.
    Open(1, {12, 100, 0, 800000000});
    EXPECT_TRUE(FramesUntil([&] { return !FrIsValid(panel); }));
    EXPECT_NE(log.Take().find("region row 12"), std::string::npos);
    // Here the missing row is the account's. The third word asks for it, but row 3 from the data
    // is there to use, so the panel stays.
    g_accountRegion = 11;
    Open(2, {3, 100, 1});
    EXPECT_TRUE(FrIsValid(panel)) << "an account region the tables lack is not taken";
}

}  // namespace gm_promotion_test

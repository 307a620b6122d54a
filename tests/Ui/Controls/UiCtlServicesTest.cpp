// The product floor's services: the default travel district and the skill
// icons over injected world queries and test rows, web addresses and the
// screen-state query through frames registered for their UI messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/Url.h"
#include "Const/ConstTestRows.h"
#include "Engine/Frame/FrFixture.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiCtlApi.h"

namespace {

// Runs the services under two fixtures that share no state. UiCtlWorldTest puts its answers in a
// global struct, which the installed hooks read at the moment of the call, and sets the remembered
// region and language as preferences. UiCtlFramesTest has one frame that records addresses and can
// answer the state query, but only for messages a test has registered it for. The installed hooks
// are global pointers, so tear-down has to take them out again.
constexpr PrefSaveHooks kServicesNoSaves = {
    [] { return 0u; },
    [](uint32_t, float) {},
    [](uint32_t) {},
};

// The world the queries answer from.
struct World {
    // -1 stands for no region in both fields. The case rows fill this struct by position, so the
    // order login region, current region, language must stay: {0, 2, 9} is login region 0, current
    // region 2, language 9.
    int32_t loginRegion = -1, region = -1;
    uint32_t districtLanguage = 18;
};
// The hooks are lambdas without captures, kept as plain function pointers, so they can't reach a
// fixture member and the state has to be global.
World g_world;
// The hooks fetch the values on each call, so a test changes the world by assigning g_world and
// need not install anything again.
constexpr UiCtlWorldQueries kWorld = {
    [] { return g_world.loginRegion; },
    [] { return g_world.region; },
    [] { return g_world.districtLanguage; },
};

class UiCtlWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrefResetForTest();
        // The stub hooks go in before PrefLoad, so they are already in place while the preferences
        // load.
        PrefSetSaveHooksForTest(&kServicesNoSaves);
        PrefLoad();
        // g_world outlives the fixture object, so the values of the previous test are overwritten
        // here.
        g_world = World{};
        UiCtlSetWorldQueries(&kWorld);
    }
    void TearDown() override {
        UiCtlSetWorldQueries(nullptr);
        // Rows supplied inside a test body are dropped here, because tear-down also runs when a
        // body ends early.
        ConstClearTestRowsForTest();
        PrefSetSaveHooksForTest(nullptr);
        PrefResetForTest();
    }
};

constexpr uint32_t kPlainMap = 100, kInternationalMap = 101;
// Both values lie just outside what a case can choose and mean that nothing is remembered.
constexpr uint32_t kRegionUnset = 7, kLanguageUnset = 18;

}  // namespace

// The region is the first valid one of the last, the current and the login region. The language is
// the first one that region offers of the last language and the current district's, else 0. With
// region 2, last language 6 and district language 9, 6 is not offered and 9 is taken; with 6 in
// both places the result is 0.
TEST_F(UiCtlWorldTest, TravelDistrictReplacesWhatIsNotValidInTurn) {
    MissionDef plain{}, international{};
    international.type = 19;
    ConstSupplyMissionForTest(kPlainMap, plain);
    ConstSupplyMissionForTest(kInternationalMap, international);
    struct Case {
        const char *what;
        uint32_t map, lastRegion, lastLanguage;
        World world;
        int32_t region, language;
    };
    // Region 2 offers the languages 0, 2, 3, 4, 5, 9 and 10; the others
    // offer 0 alone; -2 is the international region.
    const Case cases[] = {
        {"the last visited district", kPlainMap, 2, 3, {0, 1, 18}, 2, 3},
        {"no last region: the current one", kPlainMap, kRegionUnset, 0, {0, 1, 18}, 1, 0},
        {"-1 is no region either", kPlainMap, 0xFFFFFFFFu, 0, {4, 3, 18}, 3, 0},
        {"no current region: the login region", kPlainMap, kRegionUnset, 0, {4, -1, 18}, 4, 0},
        {"the international region is one", kPlainMap, uint32_t(-2), 0, {0, 1, 18}, -2, 0},
        {"a language the region lacks: the current district's", kPlainMap, 2, 6, {0, 2, 9}, 2, 9},
        {"neither offered: the region's own", kPlainMap, 2, 6, {0, 2, 6}, 2, 0},
        {"no last language, a region of one language", kPlainMap, 3, kLanguageUnset, {0, 3, 18}, 3, 0},
        {"above 10 is never chosen", kPlainMap, 2, 11, {0, 2, 18}, 2, 0},
        {"type 19 takes a group-0 login region international", kInternationalMap, 2, 3, {0, 2, 18}, -2, 0},
        {"type 19 leaves a login region of its own group", kInternationalMap, 5, 0, {5, 5, 18}, 5, 0},
        {"type 19 without a login region", kInternationalMap, 2, 3, {-1, 2, 18}, 2, 3},
    };
    for (const Case &c : cases) {
        // The preference is unsigned while the result is signed: -2 is stored as uint32_t(-2) and
        // must come back as -2.
        PrefSetEnumForTest(kPrefEnumDistrictRegion, c.lastRegion);
        PrefSetEnumForTest(kPrefEnumDistrictLanguage, c.lastLanguage);
        g_world = c.world;
        // No case expects 99, so an output that is never written fails the comparison.
        int32_t region = 99, language = 99;
        UiGetTravelDistrict(c.map, &region, &language);
        EXPECT_EQ(region, c.region) << c.what;
        EXPECT_EQ(language, c.language) << c.what;
    }
    int32_t region = 0, language = 0;
    EXPECT_ASSERTS(UiGetTravelDistrict(877, &region, &language)) << "no map";
    EXPECT_ASSERTS(UiGetTravelDistrict(kPlainMap, nullptr, &language));
}

// Login regions 5 and 6 pick the alternate icon, the others and -1 the main one. Regions 5 and 6
// also share one name, while -1 and 7 have none.
TEST_F(UiCtlWorldTest, SkillIconsAndRegionNamesFollowTheLoginRegion) {
    SkillDef both{}, one{};
    both.icon = 1001;
    both.iconAlternate = 2001;
    // Its iconAlternate stays unset, so in login region 6 skill 11 must fall back to 1002.
    one.icon = 1002;
    ConstSupplySkillForTest(10, both);
    ConstSupplySkillForTest(11, one);
    const struct {
        int32_t loginRegion;
        uint32_t skill, icon;
    } icons[] = {{0, 10, 1001}, {4, 10, 1001}, {5, 10, 2001}, {6, 10, 2001}, {6, 11, 1002}, {-1, 10, 1001}};
    for (const auto &c : icons) {
        g_world.loginRegion = c.loginRegion;
        EXPECT_EQ(UiSkillIconFileId(c.skill), c.icon) << c.loginRegion << " " << c.skill;
    }
    const struct {
        int32_t region;
        uint32_t text;
    } names[] = {{0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579}, {5, 2577},
                 {6, 2577}, {-2, 2575}, {-1, kUiTextNone}, {7, kUiTextNone}};
    for (const auto &c : names)
        EXPECT_EQ(UiGetRegionNameText(c.region), c.text) << c.region;
}

namespace {

// A frame that hears the web addresses and answers the screen-state query.
class UiCtlFramesTest : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        frame = FrCreate(0, 0, 1, kA, 0, nullptr);
        // The lambda reads the members through this, so a test can change answer between two
        // queries.
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            if (msg->id == UI_MSG_OPEN_URL)
                urls.push_back(UiArg<UI_MSG_OPEN_URL>(value));
            // With answer at 0 the output is left untouched, which plays a frame that hears the
            // query and stays silent.
            if (msg->id == UI_MSG_SCREEN_STATE_QUERY && answer)
                *static_cast<uint32_t *>(out) = answer;
            return std::nullopt;
        };
    }
    HFrame frame = 0;
    std::vector<std::string> urls;
    uint32_t answer = 0;
};

}  // namespace

TEST_F(UiCtlFramesTest, WebAddressesReachTheFramesAndEmptyOnesFromDataAreRefused) {
    FrRegisterMsg(frame, UI_MSG_OPEN_URL);
    LogCapture log;
    UiOpenUrl("https://wiki.example/Page");
    UiOpenUrlWide(u"https://example/\u00e9t\u00e9");
    UiOpenUrlById(kUrlLinkWiki);
    char wiki[256];
    // The expected address comes from the same link id, so the test holds no copy of the link
    // table.
    UrlBuild(kUrlLinkWiki, sizeof wiki, wiki);
    EXPECT_EQ(urls, (std::vector<std::string>{"https://wiki.example/Page", "https://example/\xc3\xa9t\xc3\xa9", wiki}));
    urls.clear();
    // Link targets read from downloaded texts may be empty: refused with a
    // log line, never broadcast, never an assertion.
    UiOpenUrl("");
    UiOpenUrl(nullptr);
    UiOpenUrlWide(u"");
    UiOpenUrlWide(nullptr);
    EXPECT_TRUE(urls.empty());
    const std::string lines = log.Take();
    size_t refusals = 0;
    // Each search starts one past the last hit, so every refusal is counted; the four calls above
    // must give four lines.
    for (size_t at = lines.find("empty web address"); at != std::string::npos;
         at = lines.find("empty web address", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 4u) << lines;
    // Ids come from code: outside 1..51 is a programming error.
    EXPECT_ASSERTS(UiOpenUrlById(0));
    EXPECT_ASSERTS(UiOpenUrlById(52));
    EXPECT_EQ(UiIsWikiUrl(wiki), 1u);
    EXPECT_EQ(UiIsWikiUrl("https://example/wiki/"), 0u) << "\"wiki.\" with its dot";
    EXPECT_EQ(UiIsWikiUrl(nullptr), 0u);
}

TEST_F(UiCtlFramesTest, TheScreenStateIsTheAnswerOfAScreenElseNone) {
    EXPECT_EQ(UiGetScreenState(), uint32_t(kUiScreenNone)) << "nobody registered";
    FrRegisterMsg(frame, UI_MSG_SCREEN_STATE_QUERY);
    EXPECT_EQ(UiGetScreenState(), uint32_t(kUiScreenNone)) << "a frame that does not answer";
    answer = kUiScreenGame;
    EXPECT_EQ(UiGetScreenState(), uint32_t(kUiScreenGame));
}

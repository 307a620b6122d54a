// The interface language slots: acceptance against an independent python
// model over every combination of screen, territory, login region, instance
// flag, slot and language; what a choice tells (once) and what a preview
// never tells; the language key's toggle.
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/rtl/Url.h"
#include "Engine/Frame/FrFixture.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/TestPaths.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlInt.h"

namespace ui_language_test {

// What the slots read and told above the floor, and what the frames heard.
struct World {
    int32_t loginRegion = -1;
    uint32_t flagC = 0;
    uint32_t screen = kUiScreenNone;  // answered by the screen frame when not none
    std::vector<std::string> told;
};
World *g_world = nullptr;

const UiLanguageNeighbours kRecording = {
    [] { return g_world->flagC; },
    [](uint32_t l) { g_world->told.push_back("mission " + std::to_string(l)); },
    [](uint32_t l) { g_world->told.push_back("mission audio " + std::to_string(l)); },
    [](uint32_t l) { g_world->told.push_back("account " + std::to_string(l)); },
};

// The login region reaches the slots the services' way.
const UiCtlWorldQueries kWorldQueries = {
    [] { return g_world->loginRegion; },
    [] { return int32_t(-1); },
    [] { return uint32_t(18); },
};

// A screen: answers the screen-state query with the world's state and
// records the frame system's language broadcasts.
struct Screen : CUiCtl {
    void OnCreate(uintptr_t) override {
        FrRegisterMsg(frame, UI_MSG_SCREEN_STATE_QUERY);
        FrRegisterMsg(frame, kFrMsgLanguage);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id != UI_MSG_SCREEN_STATE_QUERY || g_world->screen == kUiScreenNone)
            return false;
        *static_cast<uint32_t *>(out) = g_world->screen;
        return true;
    }
    void OnLanguage(const FrLanguageMsg &m) override {
        g_world->told.push_back("frames " + std::to_string(m.language) + (m.flag ? " preview" : ""));
    }
};

const PrefSaveHooks kNoPrefSaves = {[] { return uint32_t(0); }, [](uint32_t, float) {}, [](uint32_t) {}};

class UiLanguageTest : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        context.emplace();
        g_world = &world;
        setenv("LC_ALL", "de_DE.UTF-8", 1);  // the user's language: German, 3
        // An installation that recorded no territory.
        InResetForTest();
        const char *texts[kInStringCount];
        for (const char *&t : texts)
            t = "Vendral";
        const uint8_t guid[kInGuidBytes] = {1};
        InInit(texts, guid);
        PrefResetForTest();
        PrefSetSaveHooksForTest(&kNoPrefSaves);
        PrefLoad();
        UiLanguageResetForTest();
        UiLanguageSetNeighbours(&kRecording);
        UiCtlSetWorldQueries(&kWorldQueries);
        screen = Create(0, UiCtlInstance<Screen>::Proc);
    }
    void TearDown() override {
        FrDestroy(screen);
        UiCtlSetWorldQueries(nullptr);
        UiLanguageSetNeighbours(nullptr);
        UiLanguageResetForTest();
        PrefSetSaveHooksForTest(nullptr);
        PrefResetForTest();
        unsetenv("LC_ALL");
        InResetForTest();
        g_world = nullptr;
        context.reset();
        FrFixture::TearDown();
    }
    // What was told since the last call.
    std::vector<std::string> Told() {
        std::vector<std::string> t;
        t.swap(world.told);
        return t;
    }

    TempDir home;
    EnvScope config{"XDG_CONFIG_HOME", home.Path()};  // no registry of the machine's
    std::optional<PlainContextScope> context;  // the text system's state, once the device is made
    World world;
    HFrame screen = 0;
};

TEST_F(UiLanguageTest, AcceptanceAgreesWithTheModelOverEveryCombination) {
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Ui/Controls/ui_language_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    uint32_t screenState = 0, flag = 0, slot = 0, accepted = 0, reason = 0;
    int32_t territory = 0, region = 0, language = 0;
    size_t rows = 0;
    uint32_t byReason[5] = {};
    while (lines >> screenState >> territory >> region >> flag >> slot >> language >> accepted >> reason) {
        ++rows;
        const UiLanguageFacts facts{screenState, territory, region, flag};
        uint32_t ours = 99;
        const uint32_t ok = UiLanguageAcceptRule(facts, language, slot, &ours);
        ASSERT_EQ(ok, accepted) << "screen " << screenState << " territory " << territory << " region " << region
                                << " flag " << flag << " slot " << slot << " language " << language;
        ASSERT_EQ(ours, reason) << "screen " << screenState << " territory " << territory << " region " << region
                                << " flag " << flag << " slot " << slot << " language " << language;
        ASSERT_EQ(UiLanguageAcceptRule(facts, language, slot, nullptr), ok) << "no reason asked";
        if (!ok && reason < 5)
            ++byReason[reason];
    }
    EXPECT_EQ(rows, 4u * 4 * 9 * 2 * 3 * 18);
    for (uint32_t r = 0; r < 5; ++r)
        EXPECT_GT(byReason[r], 0u) << "refusals with reason " << r << " occur in the grid";
}

TEST_F(UiLanguageTest, AcceptanceReadsTheScreenTheLoginRegionAndTheInstance) {
    struct Case {
        uint32_t screen;
        int32_t region;
        uint32_t flagC;
        int32_t language;
        uint32_t slot;
        uint32_t accepted, reason;
    };
    const Case cases[] = {
        {kUiScreenNone, 5, 0, 3, 0, 1, 0},   // no screen answers: the territory (none here) decides
        {kUiScreenGame, 5, 0, 3, 0, 0, 4},   // a game screen: the login region does
        {kUiScreenGame, 5, 0, 7, 1, 1, 0},
        {kUiScreenGame, 1, 0, 7, 1, 0, 1},
        {kUiScreenGame, 5, 1, 3, 0, 1, 0},   // the instance's flag C lets everything through
        {kUiScreenStore, 0, 0, 6, 0, 0, 3},
        {kUiScreenGame, 0, 0, 6, 0, 1, 0},
        {kUiScreenGame, 0, 0, 7, 0, 0, 2},
    };
    for (const Case &c : cases) {
        world.screen = c.screen;
        world.loginRegion = c.region;
        world.flagC = c.flagC;
        uint32_t reason = 99;
        EXPECT_EQ(UiLanguageAccept(c.language, c.slot, &reason), c.accepted)
            << "screen " << c.screen << " region " << c.region << " language " << c.language << " slot " << c.slot;
        EXPECT_EQ(reason, c.reason) << "screen " << c.screen << " region " << c.region << " language " << c.language;
    }
}

TEST_F(UiLanguageTest, AChoiceIsToldOnceEverywhereAndARepeatTellsNothing) {
    EXPECT_EQ(UiLanguageGet(0), -1);
    EXPECT_EQ(UiLanguageGet(1), -1);
    UiLanguageSelect(3, 0);
    EXPECT_EQ(Told(), (std::vector<std::string>{"account 3", "mission 3", "frames 3"}));
    EXPECT_EQ(PrefGetEnum(kPrefEnumLanguage), 3u);
    EXPECT_EQ(TextGetLanguage(), 3u);
    EXPECT_STREQ(UrlGetLocaleCode(), "de");
    UiLanguageSelect(1, 1);
    EXPECT_EQ(Told(), std::vector<std::string>{"mission audio 1"});
    EXPECT_EQ(PrefGetEnum(kPrefEnumLanguageAudio), 1u);

    UiLanguageSelect(3, 0);
    UiLanguageSelect(1, 1);
    EXPECT_TRUE(Told().empty()) << "the selected languages again: nothing sent";
    EXPECT_EQ(UiLanguageGet(0), 3);
    EXPECT_EQ(UiLanguageGet(1), 1);

    // A refused choice changes nothing and says why.
    world.screen = kUiScreenGame;
    world.loginRegion = 5;
    uint32_t reason = 0;
    EXPECT_EQ(UiLanguageTrySelect(2, 0, &reason), 0u);
    EXPECT_EQ(reason, 4u);
    EXPECT_TRUE(Told().empty());
    EXPECT_EQ(UiLanguageGet(0), 3);
    world.loginRegion = 0;
    EXPECT_EQ(UiLanguageTrySelect(2, 0, &reason), 1u);
    EXPECT_EQ(UiLanguageGet(0), 2);
    EXPECT_EQ(Told(), (std::vector<std::string>{"account 2", "mission 2", "frames 2"}));
}

TEST_F(UiLanguageTest, TheLanguageKeyTogglesAPreviewThatNeverReachesPreferencesOrServers) {
    UiLanguageReset();
    EXPECT_EQ(UiLanguageGet(0), 3) << "the user's language";
    EXPECT_EQ(UiLanguageGet(1), 3) << "German has voices";
    Told();

    UiLanguageKeyDown();
    EXPECT_EQ(UiLanguageGetEffective(0), 0);
    EXPECT_EQ(TextGetLanguage(), 0u);
    UiLanguageKeyDown();  // still held, pressed again
    EXPECT_EQ(UiLanguageGetEffective(0), 3);
    UiLanguageKeyDown();
    EXPECT_EQ(UiLanguageGetEffective(0), 0);
    UiLanguageKeyUp();
    EXPECT_EQ(UiLanguageGetEffective(0), 3);
    EXPECT_EQ(TextGetLanguage(), 3u);
    EXPECT_EQ(Told(), (std::vector<std::string>{"frames 0 preview", "frames 3 preview", "frames 0 preview",
                                                 "frames 3 preview"}))
        << "the frames only, each as a preview";
    EXPECT_EQ(PrefGetEnum(kPrefEnumLanguage), 3u);
    EXPECT_EQ(UiLanguageGet(0), 3);

    // A language the slot refuses shows nothing.
    EXPECT_EQ(UiLanguagePreview(7, 7, 0), 0);
    EXPECT_EQ(UiLanguageGetEffective(0), 3);
    EXPECT_TRUE(Told().empty());

    // While the selected language is no longer accepted the preview stays.
    UiLanguagePreviewUserDefault();
    EXPECT_EQ(UiLanguageGetEffective(0), 3) << "the user's language already shows: nothing changes";
    UiLanguageKeyDown();
    world.screen = kUiScreenGame;
    world.loginRegion = 5;
    UiLanguageKeyUp();
    EXPECT_EQ(UiLanguageGetEffective(0), 0);
    world.loginRegion = 0;
    UiLanguageKeyUp();
    EXPECT_EQ(UiLanguageGetEffective(0), 3);
}

TEST_F(UiLanguageTest, TheUserDefaultIsTheUsersLanguageOrTheFirstAccepted) {
    struct Case {
        const char *locale;
        uint32_t screen;
        int32_t region;
        int32_t expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", kUiScreenNone, -1, 3},
        {"zh_CN.UTF-8", kUiScreenNone, -1, 0},   // Simplified Chinese has no text: the first accepted
        {"zh_TW.UTF-8", kUiScreenStore, 0, 0},   // not in the store
        {"zh_TW.UTF-8", kUiScreenGame, 0, 6},
        {"de_DE.UTF-8", kUiScreenGame, 5, 3},    // slot 0 accepts nothing there: the user's
    };
    for (const Case &c : cases) {
        setenv("LC_ALL", c.locale, 1);
        world.screen = c.screen;
        world.loginRegion = c.region;
        EXPECT_EQ(UiLanguageUserDefault(), c.expected) << c.locale << " screen " << c.screen;
    }
    // The audio slot follows the interface language when it has voices,
    // else the user's when that has, else English.
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    world.screen = kUiScreenNone;
    UiLanguageReset();
    EXPECT_EQ(UiLanguageGet(0), 9);
    EXPECT_EQ(UiLanguageGet(1), 0);
}

TEST_F(UiLanguageTest, MisuseAsserts) {
    EXPECT_ASSERTS(UiLanguageSelect(18, 0));
    EXPECT_ASSERTS(UiLanguageSelect(0, 2));
    EXPECT_ASSERTS(UiLanguageGet(2));
    EXPECT_ASSERTS(UiLanguageGetEffective(2));
    EXPECT_ASSERTS(UiLanguagePreview(0, 18, 0));
}

}  // namespace ui_language_test

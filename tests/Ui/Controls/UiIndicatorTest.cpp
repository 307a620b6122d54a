// The connection indicator and the clock on the headless screen and the
// loop's clock, with the downloader, latency and server time scripted: the
// level and its icon, the tip's parts, the shared background download
// display and the permission word the load screen turns off, and the clock
// following its preference.
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Frame/FrPriv.h"
#include "Ui/Controls/UiIndicatorApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"

namespace ui_indicator_test {

struct Script {
    uint32_t current = 0, average = 0;
    uint32_t amount = 0;
    uint32_t work = 0;
    std::vector<std::string> tracking;
    uint64_t serverTime = 0;
};
Script *g_script = nullptr;

const UiIndicatorServices kScripted = {
    .amount = [] { return g_script->amount; },
    .backgroundWork = [] { return g_script->work; },
    .trackBegin = [] { g_script->tracking.push_back("begin"); },
    .trackEnd = [] { g_script->tracking.push_back("end"); },
    .latency =
        [](uint32_t *current, uint32_t *average) {
            *current = g_script->current;
            *average = g_script->average;
        },
    .serverAddress = nullptr,
    .serverTime = [] { return g_script->serverTime; },
};

class UiIndicator : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_script = &script;
        UiIndicatorSetServices(&kScripted);
        UiIndicatorSetDownloadAllowed(1);
        parent = MakeParent();
    }
    void TearDown() override {
        FrDestroy(parent);
        Frame();
        UiIndicatorSetDownloadAllowed(1);
        UiIndicatorSetServices(nullptr);
        g_script = nullptr;
        UiSkinTextFixture::TearDown();
    }
    HFrame Indicator() {
        const HFrame f = FrCreate(parent, 0, 3, UiIndicatorProc, 0, u"DnStat");
        return Place(f, {100, 100}, {16, 16});
    }
    static std::string Tip(HFrame f) {
        const auto *tip = static_cast<const FrTipRecord *>(FrLookup(f)->toolTip);
        if (!tip || !tip->data)
            return "none";
        return UiTextRead(static_cast<const char16_t *>(tip->data));
    }
    static bool ImageShown(HFrame f) { return FrIsVisible(FrGetChild(f, 0)) != 0; }

    Script script;
    HFrame parent = 0;
};

TEST(UiIndicatorLevels, ByTheCurrentLatency) {
    struct Case {
        uint32_t current, average, level;
    };
    for (const Case &c : {Case{0, 0, 3}, Case{1, 0, 0}, Case{249, 900, 0}, Case{250, 0, 1}, Case{749, 0, 1},
                          Case{750, 0, 2}, Case{5000, 10, 2}, Case{0, 300, 0}})
        EXPECT_EQ(UiIndicatorLevel(c.current, c.average), c.level) << c.current << " " << c.average;
}

TEST_F(UiIndicator, LevelIconAndTipFollowTheLatencyEverySecond) {
    const HFrame f = Indicator();
    FrSize size{};
    const FrSize room{500, 500};
    FrMeasure(&size, f, &room);
    EXPECT_EQ(size.w, 16.0f);
    EXPECT_EQ(size.h, 16.0f);
    // No latency known: no icon, and the tip has the frame rate alone.
    EXPECT_EQ(UiIndicatorGetLevel(f), 3u);
    EXPECT_TRUE(Models(f, 0).empty());
    EXPECT_EQ(Tip(f).rfind("47357(", 0), 0u) << Tip(f);
    EXPECT_EQ(Tip(f).find("47339"), std::string::npos);
    struct Case {
        uint32_t current, level;
    };
    for (const Case &c : {Case{250, 1}, Case{750, 2}, Case{20, 0}}) {
        script.current = c.current;
        script.average = 100;
        Frame(1000);
        Frame();
        EXPECT_EQ(UiIndicatorGetLevel(f), c.level) << c.current;
        EXPECT_EQ(Models(f, 0).size(), 1u) << "the level's cell";
        EXPECT_NE(Tip(f).find("2 2 47339(" + std::to_string(c.current) + ",100)"), std::string::npos) << Tip(f);
    }
    script.current = script.average = 0;
    Frame(1000);
    Frame();
    EXPECT_EQ(UiIndicatorGetLevel(f), 3u);
    EXPECT_TRUE(Models(f, 0).empty()) << "nothing drawn without a latency";
}

TEST_F(UiIndicator, BackgroundDownloadShowsTheImageUntilThreeSecondsAfterTheWork) {
    const HFrame f = Indicator();
    EXPECT_FALSE(ImageShown(f));
    script.work = 1;
    Frame();
    EXPECT_TRUE(UiIndicatorDisplayRunning());
    EXPECT_TRUE(ImageShown(f));
    EXPECT_EQ(script.tracking, (std::vector<std::string>{"begin"}));
    // The amount shows in the tip: kilobytes, then megabytes and tenths.
    script.amount = 4096;
    Frame();
    EXPECT_NE(Tip(f).find("2 2 8([47336(4)])"), std::string::npos) << Tip(f);
    script.amount = 1024 * 1250;
    Frame();
    EXPECT_NE(Tip(f).find("8([47337(1,2)])"), std::string::npos) << Tip(f);
    // The work ends: the image stays three seconds after the last change.
    script.work = 0;
    Frame(2000);
    EXPECT_TRUE(ImageShown(f));
    Frame(1100);
    EXPECT_FALSE(ImageShown(f));
    EXPECT_FALSE(UiIndicatorDisplayRunning());
    EXPECT_EQ(script.tracking, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(UiIndicator, NoImageWhileTheLoadScreenForbidsIt) {
    const HFrame f = Indicator();
    script.work = 1;
    Frame();
    ASSERT_TRUE(ImageShown(f));
    // The load screen goes up: the running display ends at once.
    UiIndicatorSetDownloadAllowed(0);
    EXPECT_FALSE(UiIndicatorDisplayRunning());
    EXPECT_EQ(script.tracking, (std::vector<std::string>{"begin", "end"}));
    Frame();
    EXPECT_FALSE(ImageShown(f));
    // Work remaining starts nothing while forbidden.
    script.amount = 5000;
    Frame(500);
    EXPECT_FALSE(ImageShown(f));
    EXPECT_EQ(script.tracking.size(), 2u);
    // Allowed again (the agent reported), it starts anew.
    UiIndicatorSetDownloadAllowed(1);
    Frame();
    EXPECT_TRUE(ImageShown(f));
    EXPECT_EQ(script.tracking.back(), "begin");
}

TEST_F(UiIndicator, ClockFollowsItsPreferenceAtOnce) {
    const HFrame clock = FrCreate(parent, 0, 7, UiClockProc, 0, u"StClock");
    Place(clock, {100, 300}, {200, 30});
    FrSize size{};
    const FrSize room{321, 123};
    FrMeasure(&size, clock, &room);
    EXPECT_EQ(size.w, 321.0f) << "takes all";
    EXPECT_EQ(size.h, 123.0f);
    const HFrame text = FrGetChild(clock, 0);
    ASSERT_TRUE(text);
    auto shown = [&] {
        CArray<char16_t> raw;
        CtlTextGetRawText(text, &raw);
        return FrIsVisible(text) && raw.count > 1;
    };
    PrefSetEnum(40, 0);
    Frame(1000);
    EXPECT_FALSE(FrIsVisible(text)) << "mode 0 hides the time";
    // Mode 1 shows it without waiting for the second's timer.
    PrefSetEnum(40, 1);
    Frame(1);
    EXPECT_TRUE(shown());
    // Mode 2 the server's time.
    script.serverTime = 133000000000000000ull;
    PrefSetEnum(40, 2);
    Frame(1);
    EXPECT_TRUE(shown());
    PrefSetEnum(40, 0);
    Frame(1);
    EXPECT_FALSE(FrIsVisible(text));
}

}  // namespace ui_indicator_test

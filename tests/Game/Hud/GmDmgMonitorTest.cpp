// The damage monitor on the software device, headless: repeated hits of one
// skill on one row, a fourth skill in a panel for three taking the row hit
// longest ago, no fading while the own character is dead, rows dropped when
// the panel shrinks, and a panel too low for one row that shows nothing.
#include <vector>

#include "Const/ConstApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Hud/GmDmgMonitorApi.h"
#include "Game/Hud/GmEffectFloaterApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_dmg_monitor_test {

// Feeds health changes to the damage monitor and examines the rows it keeps. Hit sends a change
// and runs a frame, Tick moves the rows' timers by any amount, and Rows, Record and Age question
// the list and its rows through messages. The services reach the two globals here: g_dead stops
// the fading, and g_noted collects the skills passed to the help guide. Panel heights are given in
// multiples of rowHeight, so each test decides how many rows fit.
uint32_t g_dead = 0;
std::vector<uint32_t> g_noted;

class GmDmgMonitor : public UiSkinFixture {
protected:
    void SetUp() override {
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        // Skills 1 to 4 get definitions of their own, enough for three rows and one skill too
        // many.
        for (uint32_t s = 1; s <= 4; ++s) {
            SkillDef d{};
            d.id = s;
            d.nameId = 100 + s;
            d.icon = 134712;  // a fixture texture
            ConstSupplySkillForTest(s, d);
        }
        g_dead = 0;
        g_noted.clear();
        static constexpr GmDmgMonitorServices kServices = {[](uint32_t skill) { g_noted.push_back(skill); },
                                                           [] { return g_dead; }, nullptr};
        GmDmgMonitorSetServices(&kServices);
        parent = MakeParent();
        // The height is worked out from the font in use, so the tests do not depend on a fixed
        // pixel size.
        rowHeight = GmDmgRowHeight(FrFontGetHeight(7));
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        GmDmgMonitorSetServices(nullptr);
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    HFrame Monitor(float height) {
        monitor = FrCreate(parent, 0, 14, GmDmgMonitorProc, 0, nullptr);
        return Place(monitor, {600, 100}, {300, height});
    }
    void Hit(uint32_t skill, uint32_t damage = 10) {
        // The fourth word is the damage as a negative change stored unsigned: 10 becomes
        // 0xFFFFFFF6.
        const uint32_t words[5] = {damage, skill, 480, uint32_t(-int32_t(damage)), 0};
        FrSendUiMsg(UI_MSG_CHAR_HEALTH_CHANGE, reinterpret_cast<uintptr_t>(words), nullptr);
        Frame();
    }
    // Broadcasts one tick of the chosen length, so seconds of row age pass without running that
    // many frames. Alpha fades are waited for with frames instead.
    static void Tick(float dt) {
        const FrTickMsg t{dt, dt};
        FrBroadcast(kFrMsgTick, reinterpret_cast<uintptr_t>(&t), nullptr);
    }
    std::vector<HFrame> Rows() const {
        std::vector<HFrame> out;
        const HFrame list = FrGetChild(monitor, kGmDmgChildList);
        HFrame row = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        // Next starts at 0 for each step, so the walk ends when the list has no further row to put
        // there.
        while (row) {
            out.push_back(row);
            HFrame next = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &next, &id);
            row = next;
        }
        return out;
    }
    // The row fills in the record as its answer to the message. Skill 0 in it means that the row
    // is free.
    static GmDmgRecord Record(HFrame row) {
        GmDmgRecord r{};
        FrSendMsg(row, kGmDmgRowRecord, 0, &r);
        return r;
    }
    static float Age(HFrame row) {
        float a = -1;
        FrSendMsg(row, kGmDmgRowAge, 0, &a);
        return a;
    }

    CPropContext *context = nullptr;
    HFrame parent = 0, monitor = 0;
    float rowHeight = 0;
};

TEST_F(GmDmgMonitor, TwoHitsOfOneSkillKeepOneRowCountedTwiceWithItsFadeRestarted) {
    Monitor(rowHeight * 4);
    Hit(1, 30);
    ASSERT_EQ(Rows().size(), 1u);
    const HFrame row = Rows()[0];
    EXPECT_FALSE(FrIsVisible(FrGetChild(row, kGmDmgRowCounter))) << "one hit shows no counter";
    const GmEffectFloater *icon = GmEffectFloaterOf(FrGetChild(row, kGmDmgRowIcon));
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->duration, 2.25f) << "the position's ten keys end last";
    Tick(0.15f);
    EXPECT_FLOAT_EQ(icon->scale, 32) << "the icon settles at 32 after 0.15 s";
    Tick(4.0f);
    Hit(1, 12);
    ASSERT_EQ(Rows().size(), 1u);
    // The second hit adds to the first, 30 + 12 = 42, in the same row.
    EXPECT_EQ(Record(row).damage, 42u);
    EXPECT_EQ(Record(row).skill, 1u);
    EXPECT_LT(Age(row), 0.1f) << "the fade timer restarts (one frame ran since)";
    EXPECT_TRUE(FrIsVisible(FrGetChild(row, kGmDmgRowCounter)));
    // The icon is looked up again after the second hit, so the checks do not rely on the earlier
    // pointer still being current.
    icon = GmEffectFloaterOf(FrGetChild(row, kGmDmgRowIcon));
    ASSERT_NE(icon, nullptr);
    EXPECT_LT(icon->elapsed, 0.1f) << "the icon pops again";
    EXPECT_LT(icon->scale, 32.0f);
    // Had the second hit not restarted the timer, the row would be over 8 s old here and already
    // fading. One more second takes it past the limit.
    Tick(4.0f);
    Frame();
    EXPECT_FLOAT_EQ(FrGetAlpha(row), 1.0f) << "8 s after the first hit, 4 s after the last";
    Tick(1.0f);
    EXPECT_TRUE(FramesUntil([&] { return FrGetAlpha(row) < 0.05f; }));
    // The row is freed on a tick after its alpha has run out, so a very short one is enough.
    Tick(0.01f);
    EXPECT_EQ(Record(row).skill, 0u) << "a faded row is free";
    Hit(2);
    ASSERT_EQ(Rows().size(), 1u) << "the free row is filled first";
    EXPECT_EQ(Record(row).skill, 2u);
    EXPECT_FLOAT_EQ(FrGetAlpha(row), 1.0f);
    EXPECT_FALSE(FrIsVisible(FrGetChild(row, kGmDmgRowCounter)));
    EXPECT_EQ(g_noted, (std::vector<uint32_t>{1, 1, 2})) << "the help guide notes every hit";
}

TEST_F(GmDmgMonitor, AFourthSkillInAPanelForThreeTakesTheRowHitLongestAgo) {
    // Three rows fit and the spare pixel is no room for a fourth. The ticks between hits give the
    // rows different ages.
    Monitor(rowHeight * 3 + 1);
    for (uint32_t s = 1; s <= 3; ++s) {
        Hit(s);
        Tick(1.0f);
    }
    const std::vector<HFrame> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    Hit(1);  // skill 1's row is now the newest; skill 2's the oldest
    Hit(4);
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Record(rows[0]).skill, 1u);
    // Skill 4 takes over the second row in place, so the positions of the other two do not change.
    EXPECT_EQ(Record(rows[1]).skill, 4u);
    EXPECT_EQ(Record(rows[2]).skill, 3u);

    // One and a half rows leave room for one. Rows are dropped by position and not by age, so the
    // first row, skill 1, remains.
    const FrSize low{300, rowHeight * 1.5f};
    FrSetSize(monitor, &low);
    Frame();
    Frame();
    ASSERT_EQ(Rows().size(), 1u) << "rows that no longer fit go, from the end";
    EXPECT_EQ(Record(Rows()[0]).skill, 1u);
}

TEST_F(GmDmgMonitor, RowsNeverFadeWhileTheOwnCharacterIsDead) {
    Monitor(rowHeight * 2);
    Hit(3);
    const HFrame row = Rows().at(0);
    g_dead = 1;
    // Six seconds are past the point where a living character's row would fade, and the frames
    // after it would show a fade if one had begun.
    Tick(6.0f);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FLOAT_EQ(FrGetAlpha(row), 1.0f);
    EXPECT_EQ(Record(row).skill, 3u);
    g_dead = 0;
    // A hundredth of a second could not bring a fresh row to its limit. The fade starts because
    // the 6 s spent dead were counted.
    Tick(0.01f);
    EXPECT_TRUE(FramesUntil([&] { return FrGetAlpha(row) < 0.05f; })) << "the age kept counting";
}

TEST_F(GmDmgMonitor, APanelTooLowForOneRowShowsNoHitAndKeepsRunning) {
    // Half a row's height leaves room for none, so there is no row to fill or to take over.
    Monitor(rowHeight / 2);
    Hit(1);
    Hit(2);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(g_noted, (std::vector<uint32_t>{1, 2})) << "the help guide still notes the skills";
    // Skill 0 reaches neither the rows nor the help guide, so the noted count stays at 2.
    Hit(0);
    EXPECT_EQ(g_noted.size(), 2u) << "damage without a skill is ignored";
}

}  // namespace gm_dmg_monitor_test

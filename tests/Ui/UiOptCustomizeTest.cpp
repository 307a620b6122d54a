// The customisation tab over a fake game view of three windows (one that
// cannot be hidden), driven with real mouse input through the window seam:
// the buttons' states from the records, a window dragged by its placement
// control, restore and undo, the shown boxes both ways, the end.
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/View/GmViewApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/UiOptionsInt.h"

namespace {

constexpr GmHudElement kRows[] = {{20, 0, 10}, {21, 0, 11}, {22, kGmHudAlwaysShown, 12}};
constexpr uint32_t kFirstFree = 135;
HFrame g_view = 0;

// The game view's part: its windows and its answer to the window query.
uintptr_t FakeViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_HUD_LAYOUT_QUERY)
        if (GmHudTableDesc *d = UiArg<UI_MSG_HUD_LAYOUT_QUERY>(value))
            *d = {msg->frame, 3, kRows, kFirstFree};
    return FrDefProc(msg, value, out);
}

class UiOptCustomize : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        g_view = FrCreate(parent, 0, 1, FakeViewProc, 0, nullptr);
        const FrPoint origin{0, 0};
        const FrSize left{600, 700};
        FrSetRect(g_view, &origin, &left);
        FrRegisterMsg(g_view, UI_MSG_HUD_LAYOUT_QUERY);
        float y = 500;
        for (const GmHudElement &row : kRows) {
            const HFrame w = FrCreate(g_view, 0, row.childId, CtlDefGroupProc, 0, nullptr);
            const FrPoint at{100, y};
            const FrSize size{200, 100};
            FrSetRect(w, &at, &size);
            y -= 200;
        }
        Frame();
        tab = FrCreate(parent, 0, 50, DlgCustomizeProc, 0, nullptr);
        Place(tab, {600, 0}, {400, 700});
        FrPostUi<UI_MSG_CUSTOMIZE_MODE>(1);
        Frame();
    }
    void TearDown() override {
        FrDestroy(parent);
        Frame();
        g_view = 0;
        UiSkinTextFixture::TearDown();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(tab, int32_t(id)); }
    HFrame Box(uint32_t slot) const { return FrGetChild(CtlViewGetContent(Child(5)), int32_t(slot)); }
    void Click(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    static PrefWindowRecord Stored(uint32_t slot) {
        PrefWindowRecord r{};
        PrefGetWindow(slot, &r);
        return r;
    }

    HFrame parent = 0, tab = 0;
};

TEST_F(UiOptCustomize, TheTabFollowsTheRecordsThroughDragRestoreAndUndo) {
    // Every window at its default: nothing to restore or undo.
    for (const GmHudElement &row : kRows)
        ASSERT_TRUE(PrefIsWindowDefault(row.slot)) << row.slot;
    EXPECT_FALSE(FrIsEnabled(Child(0)));
    EXPECT_FALSE(FrIsEnabled(Child(1)));
    // A box for each window that may be hidden, a control over each.
    EXPECT_NE(Box(10), 0u);
    EXPECT_NE(Box(11), 0u);
    EXPECT_EQ(Box(12), 0u) << "the window that is always shown has no box";
    for (uint32_t i = 0; i < 3; ++i) {
        const HFrame control = FrGetChild(g_view, int32_t(kFirstFree + i));
        ASSERT_NE(control, 0u) << i;
        EXPECT_TRUE(FrIsVisible(control)) << "shown while the tab is";
    }
    const PrefWindowRecord built = Stored(10);

    // The first window dragged by its control's move area.
    const HFrame window = FrGetChild(g_view, 20);
    Drag({200, 550}, {260, 520});
    ExpectRect(window, {160, 470, 360, 570});
    EXPECT_FALSE(PrefIsWindowDefault(10));
    FrPlacement p{};
    FrGetPlacement(window, &p);
    PrefWindowRecord want{};
    PrefWindowFromPlacement(10, &p, &want);
    const PrefWindowRecord moved = Stored(10);
    EXPECT_EQ(moved.flags, want.flags);
    EXPECT_FLOAT_EQ(moved.c1, want.c1);
    EXPECT_FLOAT_EQ(moved.c4, want.c4);
    EXPECT_TRUE(FrIsEnabled(Child(0)));
    EXPECT_TRUE(FrIsEnabled(Child(1)));

    // Restore defaults, then nothing: the records differ from the ones the
    // tab was built with only if that build was not at the defaults.
    Click(Child(0));
    EXPECT_TRUE(PrefIsWindowDefault(10));
    EXPECT_FALSE(FrIsEnabled(Child(0)));
    EXPECT_FALSE(FrIsEnabled(Child(1))) << "built at the defaults: back as built";

    // Moved again, then undone: the record as built, undo disabled.
    Drag({200, 550}, {200, 600});
    EXPECT_TRUE(FrIsEnabled(Child(1)));
    Click(Child(1));
    const PrefWindowRecord undone = Stored(10);
    EXPECT_EQ(undone.flags, built.flags);
    EXPECT_FLOAT_EQ(undone.c1, built.c1);
    EXPECT_FLOAT_EQ(undone.c2, built.c2);
    EXPECT_FALSE(FrIsEnabled(Child(1)));
}

TEST_F(UiOptCustomize, RestoringATabBuiltAwayFromTheDefaultsLeavesUndo) {
    FrDestroy(tab);
    PrefWindowRecord away = Stored(11);
    away.flags = (away.flags & 1u) | 0x12;
    away.c1 += 40;
    PrefSetWindow(11, &away);
    tab = FrCreate(parent, 0, 50, DlgCustomizeProc, 0, nullptr);
    Place(tab, {600, 0}, {400, 700});
    EXPECT_TRUE(FrIsEnabled(Child(0)));
    EXPECT_FALSE(FrIsEnabled(Child(1)));
    Click(Child(0));
    EXPECT_TRUE(PrefIsWindowDefault(11));
    EXPECT_FALSE(FrIsEnabled(Child(0)));
    EXPECT_TRUE(FrIsEnabled(Child(1))) << "the records differ from the ones the tab was built with";
    Click(Child(1));
    EXPECT_FLOAT_EQ(Stored(11).c1, away.c1);
    EXPECT_TRUE(FrIsEnabled(Child(0)));
    EXPECT_FALSE(FrIsEnabled(Child(1)));
}

TEST_F(UiOptCustomize, ShownBoxesFollowTheRecordsBothWays) {
    // The boxes stand from the top of the list in the windows' order, each
    // across the whole list.
    const float *first = FrLookup(Box(10))->rect.frame, *second = FrLookup(Box(11))->rect.frame;
    EXPECT_GT(first[3] - first[1], 0.0f);
    EXPECT_FLOAT_EQ(second[3], first[1]);
    EXPECT_FLOAT_EQ(first[0], second[0]);
    EXPECT_FLOAT_EQ(first[2], second[2]);
    const uint32_t shown = PrefGetWindowShown(11);
    EXPECT_EQ(UiOptChecked(Box(11)), shown);
    PrefSetWindowShown(11, shown ? 0 : 1);  // changed elsewhere
    EXPECT_EQ(UiOptChecked(Box(11)), shown ? 0u : 1u);
    const uint32_t before = PrefGetWindowShown(10);
    Click(Box(10));
    EXPECT_EQ(PrefGetWindowShown(10), before ? 0u : 1u);
    EXPECT_EQ(UiOptChecked(Box(10)), before ? 0u : 1u);
}

TEST_F(UiOptCustomize, TheControlsGoWithTheTab) {
    FrPostUi<UI_MSG_CUSTOMIZE_MODE>(0);
    EXPECT_FALSE(FrIsVisible(FrGetChild(g_view, int32_t(kFirstFree))));
    FrDestroy(tab);
    Frame();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(FrGetChild(g_view, int32_t(kFirstFree + i)), 0u) << i;
}

TEST_F(UiOptCustomize, AWindowListOfRecordsPastTheTableIsDropped) {
    static constexpr GmHudElement kBad[] = {{20, 0, kPrefWindowCount}, {21, 0, 11}};
    struct Local {
        static uintptr_t Proc(const FrameMsg *msg, uintptr_t value, void *out) {
            if (msg->id == UI_MSG_HUD_LAYOUT_QUERY)
                if (GmHudTableDesc *d = UiArg<UI_MSG_HUD_LAYOUT_QUERY>(value))
                    *d = {g_view, 2, kBad, 200};
            return FrDefProc(msg, value, out);
        }
    };
    FrUnregisterMsg(g_view, UI_MSG_HUD_LAYOUT_QUERY);
    const HFrame answer = FrCreate(0, 0, 77, Local::Proc, 0, nullptr);
    FrRegisterMsg(answer, UI_MSG_HUD_LAYOUT_QUERY);
    const HFrame other = FrCreate(parent, 0, 51, DlgCustomizeProc, 0, nullptr);
    Place(other, {600, 0}, {400, 700});
    EXPECT_NE(FrGetChild(g_view, 200), 0u) << "the row with a record keeps its control";
    EXPECT_EQ(FrGetChild(g_view, 201), 0u) << "the row without one has none";
    FrDestroy(other);
    FrDestroy(answer);
}

}  // namespace

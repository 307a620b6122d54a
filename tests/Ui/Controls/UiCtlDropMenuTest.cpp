// The drop menu, the group header and the separator driven as a user drives
// them on a headless screen: clicks through the window's mouse messages, the
// owner filling the list when it opens, the chat's completion list placed
// by where its edit sits.
#include <string>
#include <utility>
#include <vector>

#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

namespace {
namespace uictl_dropmenu_test {

// The owner: hears the menu's codes and fills the list on 6.
struct Owner {
    // Code and data of each notification, in order of arrival. OwnerProc drops codes below
    // kFrNotifyFirstControl, so the tests can compare the whole vector.
    std::vector<std::pair<uint32_t, uintptr_t>> heard;
    std::vector<UiDropMenuEntry> entries;
    // Runs parallel to entries: OwnerProc reads both at the same index, so an entry pushed without
    // its flag would be read out of bounds.
    std::vector<bool> disabled;
};
// A frame proc is a plain function without access to the fixture, so it reaches the owner through
// this pointer. While it is null, OwnerProc only forwards.
Owner *g_owner = nullptr;

uintptr_t OwnerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_owner) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl) {
            g_owner->heard.emplace_back(n->code, n->data);
            // The child id matters because the group headers, ids 30 and 31, report to this same
            // proc. Without the check a click on one of them would send menu rows to a header.
            if (n->code == kCtlNotifyClicked && n->childId == 5) {
                for (size_t i = 0; i < g_owner->entries.size(); ++i) {
                    const uint32_t id = g_owner->disabled[i] ? kUiDropMenuMsgAddDisabled : kUiDropMenuMsgAdd;
                    // The rows are added from inside the notification, so the list is already full
                    // when the menu gets control back. The address points into entries, which no
                    // test changes after SetUp.
                    FrSendMsg(n->sender, id, reinterpret_cast<uintptr_t>(&g_owner->entries[i]), nullptr);
                }
            }
        }
    }
    return FrDefProc(msg, value, out);
}

class UiDropMenu : public UiSkinEntryFixture {
protected:
    void SetUp() override {
        UiSkinEntryFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this return the
        // code below would go on with a fixture that is half built.
        if (HasFatalFailure())
            return;
        // The proc goes on the parent because a control's notifications arrive at its parent. It
        // is in place before the menu exists.
        FrPushProc(parent, OwnerProc, 0);
        g_owner = &owner;
        // Three rows, of which only 102 is disabled. The tests therefore use rows[1] as the dead
        // row and rows[2], value 103, as the one to choose.
        for (uint32_t v : {101u, 102u, 103u}) {
            owner.entries.push_back(UiDropMenuEntry{v, {nullptr, nullptr, 0, nullptr}});
            owner.disabled.push_back(v == 102);
        }
        // Id 5 is the one OwnerProc checks for. The creation record is a fixture member, so its
        // address stays valid for the whole test.
        menu = FrCreate(parent, 0, 5, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&create), nullptr);
        Place(menu, {100, 400}, {24, 24});
    }
    void TearDown() override {
        // Cleared before the frames go, so that a notification sent during the base teardown is
        // not recorded.
        g_owner = nullptr;
        UiSkinEntryFixture::TearDown();
    }
    // The list is the menu's child 1 and exists only while the menu is open, so a zero handle is
    // how the tests recognise a closed menu.
    HFrame List() const { return FrGetChild(menu, 1); }
    HFrame Button() const {
        HFrame b = 0;
        FrSendMsg(menu, kUiDropMenuMsgButton, 0, &b);
        return b;
    }
    // A complete click: the move comes first so that the press lands on a frame already under the
    // mouse, and the closing frame lets the result take effect before the caller looks.
    void ClickAt(float x, float y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
        Frame();
    }
    // The centre of the menu, which SetUp places at (100, 400) with a size of 24 by 24.
    void ClickButton() { ClickAt(112, 412); }
    // The list's rows, in order.
    std::vector<HFrame> Rows() const {
        std::vector<HFrame> rows;
        const HFrame list = List();
        // With the menu closed the walk starts at 0 and the result is empty, so the callers need
        // no check of their own.
        for (HFrame r = list ? FrGetRelative(list, kFrRelSiblingFirst, 0) : 0; r;
             r = FrGetRelative(list, kFrRelSiblingNext, r))
            rows.push_back(r);
        return rows;
    }
    // Takes half the row's size as a point in the row's own coordinates and maps it to the screen,
    // so the click follows the rows wherever the list is placed.
    void ClickRow(HFrame row) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(row, nullptr, &size, nullptr, nullptr);
        const FrPoint mid{size.w / 2, size.h / 2};
        FrMapPoint(&at, row, &mid, 0);
        ClickAt(at.x, at.y);
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const auto &h : owner.heard)
            codes.push_back(h.first);
        return codes;
    }

    Owner owner;
    UiDropMenuCreate create{UiCtlToggleBtnProc, 0};
    HFrame menu = 0;
};

TEST_F(UiDropMenu, AClickOpensTheListTheOwnerFillsAndARowTellsItsValueAndCloses) {
    ClickButton();
    ASSERT_TRUE(List()) << "the press opens the list";
    // Exactly one code: adding the three rows tells the owner nothing further.
    ASSERT_EQ(Codes(), (std::vector<uint32_t>{6}));
    const std::vector<HFrame> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // A row keeps its entry's value as user data, and choosing it sends that value back as the
    // data of code 7.
    EXPECT_EQ(FrGetUserData(rows[2]), 103u);
    EXPECT_FALSE(FrIsEnabled(rows[1])) << "message 71 adds a disabled row";

    ClickRow(rows[2]);
    EXPECT_FALSE(List()) << "choosing a row closes the list";
    ASSERT_EQ(owner.heard.size(), 2u);
    EXPECT_EQ(owner.heard[1], (std::pair<uint32_t, uintptr_t>{7, 103}));
}

TEST_F(UiDropMenu, TheButtonPressedAgainClosesWithoutOpeningAnewAndDisabledRowsCannotBeChosen) {
    ClickButton();
    ASSERT_TRUE(List());
    const std::vector<HFrame> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    ClickRow(rows[1]);
    EXPECT_TRUE(List()) << "a disabled row is never chosen";
    // Still the single 6 from opening: the dead row sent neither a 7 nor a second request to fill.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6}));

    // The list is still open here, so this press lands on the button of an open menu. Were the
    // press to close and reopen, a second 6 would show in the codes.
    ClickButton();
    EXPECT_FALSE(List()) << "the same press that closed the list does not open it again";
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6}));
    Frame();
    ClickButton();
    EXPECT_TRUE(List()) << "the next press opens it";
}

TEST_F(UiDropMenu, DisablingClosesAndRefillOnAClosedMenuDoesNothing) {
    // With no list to fill, the refill must not ask the owner for rows either, hence the empty
    // record.
    FrSendMsg(menu, kUiDropMenuMsgRefill, 0, nullptr);
    EXPECT_TRUE(owner.heard.empty());
    // Disabled and enabled again while closed: nothing to close.
    FrEnable(menu, 0);
    // Only the menu was disabled; its button is asked to show that the state is passed down to it.
    EXPECT_FALSE(FrIsEnabled(Button()));
    FrEnable(menu, 1);
    EXPECT_TRUE(FrIsEnabled(Button()));
    ClickButton();
    ASSERT_TRUE(List());
    FrSendMsg(menu, kUiDropMenuMsgRefill, 0, nullptr);
    // Three rows and not six: the old ones are gone before the owner adds its own again. The
    // second 6 below is the refill's request.
    EXPECT_EQ(Rows().size(), 3u) << "74 empties the list and the owner fills it again";
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{6, 6}));
    FrEnable(menu, 0);
    Frame();
    EXPECT_FALSE(List());
    EXPECT_FALSE(FrIsEnabled(Button()));
}

TEST_F(UiDropMenu, ASeparatorRowAndTheToggleButtonsMeasure) {
    ClickButton();
    ASSERT_TRUE(List());
    // Sent by the test and not by OwnerProc, so the separator comes after the owner's three rows,
    // as rows[3].
    FrSendMsg(menu, kUiDropMenuMsgAddSeparator, 0, nullptr);
    const std::vector<HFrame> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(FrGetChildId(rows[3]), 1);
    EXPECT_TRUE(FrHasProc(rows[3], UiCtlSeparatorProc));

    // The button is a square of 24, cut down to the smaller available side: 10 by 100 gives 10,
    // and 100 by 16 gives 16.
    struct Case {
        FrSize available;
        float side;
    } cases[] = {{{100, 100}, 24}, {{10, 100}, 10}, {{100, 16}, 16}};
    for (const Case &c : cases) {
        FrSize got{};
        FrMeasure(&got, Button(), &c.available);
        EXPECT_EQ(got.w, c.side);
        EXPECT_EQ(got.h, c.side);
    }
}

// ---------------------------------------------------------------------------
// The chat's completion list
// ---------------------------------------------------------------------------
TEST_F(UiDropMenu, TheCompletionListOpensUpwardsInTheLowerHalf) {
    // Heights count upwards from the bottom of the screen, so an edit at 100 lies in the lower
    // half and one at 550 in the upper half.
    struct Case {
        float y;
        bool up;
    } cases[] = {{100, true}, {550, false}};
    for (const Case &c : cases) {
        const HFrame edit = Place(FrCreate(parent, kCtlStyleFocusable | kCtlEditDropOnFocus, 20,
                                           UiCtlAutoCompleteProc, 0, nullptr),
                                  {300, c.y}, {200, 24});
        EXPECT_EQ(UiCtlIsInLowerHalf(edit), c.up ? 1u : 0u);
        static const char16_t kCandidates[] = u"alpha\0beta\0";
        // The length counts both terminators: alpha and its zero are 6, beta and its zero are 5,
        // together 11.
        const CtlEditCandidates list{kCandidates, 0, 11};
        FrSendMsg(edit, 82, reinterpret_cast<uintptr_t>(&list), nullptr);
        // The middle of the edit, 300 + 100 across and half of 24 up. The edit has the
        // drop-on-focus style, so this first click both focuses it and opens the list.
        ClickAt(400, c.y + 12);
        const HFrame drop = FrGetChild(edit, 0);
        ASSERT_TRUE(drop) << c.y;
        EXPECT_TRUE(FrHasProc(drop, UiCtlAutoCompletePopupProc));
        // The drop-down's frame from its client origin, its insets and size.
        FrPoint low{};
        FrSize size{};
        FrGetRects(drop, nullptr, &size, nullptr, nullptr);
        const FrInsets dropInsets = FrGetInsets(drop);
        // Client coordinates start inside the insets, so stepping back by the left and bottom
        // inset gives the outer lower left corner. Mapped to the screen it is low, and the outer
        // height added to it gives the upper edge.
        const FrPoint origin{-dropInsets.left, -dropInsets.bottom};
        FrMapPoint(&low, drop, &origin, 0);
        const FrPoint high{low.x, low.y + size.h};
        // The edit's drop-down stands on its client area's edge.
        const FrInsets editInsets = FrGetInsets(edit);
        // Opening upwards, the list's lower edge must not be under the edit's top, y + 24. Opening
        // downwards, its upper edge must not be over the lower edge of the edit's client area. The
        // 0.01 absorbs rounding.
        if (c.up)
            EXPECT_GE(low.y + 0.01f, c.y + 24) << "above the edit";
        else
            EXPECT_LE(high.y - 0.01f, c.y + editInsets.bottom) << "below the edit";
        const FrInsets in = FrGetInsets(drop);
        // The insets turn over with the direction: the side facing the edit has 2 and the far side
        // 4.
        EXPECT_EQ(in.bottom, c.up ? 2.0f : 4.0f);
        EXPECT_EQ(in.top, c.up ? 4.0f : 2.0f);
        // The next case creates its edit under the same id 20, so this one goes first.
        FrDestroy(edit);
        Frame();
    }
}

// ---------------------------------------------------------------------------
// Group header and separator
// ---------------------------------------------------------------------------
TEST_F(UiDropMenu, AGroupHeadersNameTogglesItAndTheFixedStyleHasNoButton) {
    g_owner = &owner;
    const HFrame header =
        Place(FrCreate(parent, 0, 30, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(TextEncodeId(12)), nullptr),
              {100, 200}, {300, 24});
    // Child 0 is the button that opens and closes the group, child 1 the clickable name.
    const HFrame button = FrGetChild(header, 0), name = FrGetChild(header, 1);
    ASSERT_TRUE(button && name);
    FrSendMsg(header, kUiGroupHeaderMsgSetOpen, 1, nullptr);
    uint32_t open = 0;
    FrSendMsg(header, kUiGroupHeaderMsgIsOpen, 0, &open);
    EXPECT_EQ(open, 1u);
    EXPECT_TRUE(owner.heard.empty()) << "72 sets the state silently";

    // A click on the name of the open group closes it.
    FrPoint at{};
    FrSize size{};
    FrGetRects(name, nullptr, &size, nullptr, nullptr);
    const FrPoint mid{size.w / 2, size.h / 2};
    FrMapPoint(&at, name, &mid, 0);
    ClickAt(at.x, at.y);
    FrSendMsg(header, kUiGroupHeaderMsgIsOpen, 0, &open);
    EXPECT_EQ(open, 0u);
    ASSERT_FALSE(owner.heard.empty());
    // The silent set left the record empty, so this notification can only come from the click. Its
    // data is 0, the same as the closed state read above.
    EXPECT_EQ(owner.heard.back(), (std::pair<uint32_t, uintptr_t>{6, 0}));

    const HFrame fixed =
        Place(FrCreate(parent, kUiGroupHeaderFixed, 31, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(TextEncodeId(12)), nullptr),
              {100, 250}, {300, 24});
    // The fixed style still creates the button but hides it, and disables the name.
    EXPECT_FALSE(FrIsVisible(FrGetChild(fixed, 0)));
    EXPECT_FALSE(FrIsEnabled(FrGetChild(fixed, 1)));
    // The first header's notification is already recorded, so the check compares counts and does
    // not expect an empty record.
    const size_t heard = owner.heard.size();
    FrGetRects(FrGetChild(fixed, 1), nullptr, &size, nullptr, nullptr);
    FrMapPoint(&at, FrGetChild(fixed, 1), &mid, 0);
    ClickAt(at.x, at.y);
    EXPECT_EQ(owner.heard.size(), heard) << "its name is dead";
}

TEST_F(UiDropMenu, SeparatorsMeasureTheirThicknessAndDrawTheirArt) {
    // Thickness is fixed in screen pixels, so the expected sizes are multiples of one pixel's size
    // in interface units: 12 for the wide style, 1 for the others.
    const float px = FrGetPixelSize();
    struct Case {
        uint32_t style;
        // A side of -1 is not checked. The vertical style fixes the width, the horizontal one the
        // height.
        float w, h;  // the measured size's changed side
        uint32_t art;
    } cases[] = {
        {kUiSeparatorVertical | kUiSeparatorWide, 12 * px, -1, 294789},
        {kUiSeparatorVertical, 1 * px, -1, 143760},
        {0, -1, 1 * px, 143760},
        {kUiSeparatorAlt, -1, 1 * px, 329728},
        {kUiSeparatorWide, -1, 12 * px, 294789},
    };
    for (const Case &c : cases) {
        const HFrame s = Place(FrCreate(parent, c.style, 40, UiCtlSeparatorProc, 0, nullptr), {600, 300}, {40, 40});
        const FrSize available{200, 200};
        // Starting from -1 means a side the separator should set but leaves unwritten fails the
        // comparison.
        FrSize got{-1, -1};
        const FrMeasureRecord m{available.w, available.h, &got};
        FrSendInternal(&FrLookup(s)->msg, kFrMsgMeasure, reinterpret_cast<uintptr_t>(&m), nullptr);
        if (c.w >= 0) {
            EXPECT_NEAR(got.w, c.w, 1e-4f) << c.style;
        }
        if (c.h >= 0) {
            EXPECT_NEAR(got.h, c.h, 1e-4f) << c.style;
        }
        const std::vector<UiSkinModel> models = Models(s, 0);
        ASSERT_EQ(models.size(), 1u) << c.style;
        EXPECT_EQ(models[0].texture, c.art) << c.style;
        FrDestroy(s);
        Frame();
    }
}

}  // namespace uictl_dropmenu_test
}  // namespace

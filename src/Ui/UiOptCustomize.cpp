// The options window's customisation tab (in the game only): the game
// view's customisable windows with a shown box each, restore-defaults and
// undo for their placements, and, while the tab lives, one placement
// control over each window. The window records are the truth: every change,
// from the tab, a control or elsewhere, comes back as the preferences'
// broadcast and sets the boxes and buttons from the records.
#include <algorithm>
#include <cstring>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiOptionsInt.h"

namespace ui_opt_customize {

enum : uint32_t { kRestore = 0, kUndo = 1, kText2 = 2, kText3 = 3, kHeader = 4, kList = 5 };
constexpr uint32_t kButtonStyle = 0x20100, kTextStyle = 0x100, kCheckStyle = 0x8300, kViewStyle = 0x20000;
constexpr uint32_t kTextRestore = 41930, kTextUndo = 41982, kTextOne = 758, kTextTwo = 760, kTextHeader = 38704;
constexpr uint32_t kTextLabel = 8;  // the window's caption as its one argument
constexpr uint32_t kHeaderFont = 8;
constexpr uint32_t kControlStyle = kFrStyleHidden;  // shown while the tab is
constexpr uint32_t kNotifyClicked = 6;
constexpr float kButtonWidth = 140.0f;
// More rows than any window table has: a larger count is a broken answer.
constexpr uint32_t kMaxWindows = kPrefWindowCount;

// Undo is enabled by this comparison, so a record field left out of it could change without the
// button noticing.
bool SameRecord(const PrefWindowRecord &a, const PrefWindowRecord &b) {
    return a.flags == b.flags && a.c1 == b.c1 && a.c2 == b.c2 && a.c3 == b.c3 && a.c4 == b.c4;
}

PrefWindowRecord Stored(uint32_t slot) {
    PrefWindowRecord r{};
    PrefGetWindow(slot, &r);
    return r;
}

// The rows of the game view's answer that name a window record; a row past
// the records is dropped with a line in the log.
std::vector<GmHudElement> UsableRows(const GmHudTableDesc &desc) {
    std::vector<GmHudElement> rows;
    // A missing table, or one with more than kMaxWindows rows, is refused whole, while a bad slot
    // costs only its own row. An empty table gives no rows and no log line. The list and the tab
    // both filter through here, so they work from the same rows in the same order.
    if (!desc.rows || desc.count > kMaxWindows) {
        if (desc.count)
            LogRateLimited(1, __FILE__, __LINE__, "Options: a window list of %u rows dropped", desc.count);
        return rows;
    }
    for (uint32_t i = 0; i < desc.count; ++i) {
        if (desc.rows[i].slot >= kPrefWindowCount) {
            LogRateLimited(1, __FILE__, __LINE__, "Options: window %u names record %u", desc.rows[i].childId,
                           desc.rows[i].slot);
            continue;
        }
        rows.push_back(desc.rows[i]);
    }
    return rows;
}

// The check list: one box per listed window that exists and may be hidden.
class CustomizeList : public CUiCtl {
public:
    static constexpr const char *kProcName = "DlgCustomizeList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The word points to a creation parameter whose first word is the address Customize put in its
    // content record, hence the two steps. When either is null, desc stays null and OnInitialize
    // builds nothing.
    void OnCreate(uintptr_t word) override {
        const auto *param = reinterpret_cast<const uintptr_t *>(word);
        desc = param ? reinterpret_cast<const GmHudTableDesc *>(*param) : nullptr;
        ASSERTMSG(desc, "DlgCustomizeList: no window list");
    }

    void OnInitialize() {
        if (!desc)
            return;
        for (const GmHudElement &row : UsableRows(*desc)) {
            const HFrame window = FrGetChild(desc->view, int32_t(row.childId));
            if (!window || (row.flags & kGmHudAlwaysShown))
                continue;
            // The slot becomes the box's id, so a second row with the same slot would collide.
            // With two rows on slot 3, the first gets the box and the second is logged and
            // skipped.
            if (FrGetChild(frame, int32_t(row.slot))) {
                LogRateLimited(1, __FILE__, __LINE__, "Options: record %u listed twice, one box", row.slot);
                continue;
            }
            const char16_t *caption = FrGetNonclientText(window);
            const TextString label =
                caption && *caption ? TextEncodeIdParams(kTextLabel, {{7, caption}}) : TextString(nullptr);
            const HFrame box =
                FrCreate(frame, kCheckStyle, row.slot, UiCtlBtnProc, reinterpret_cast<uintptr_t>(label), nullptr);
            UiOptSetCheck(box, PrefGetWindowShown(row.slot));
        }
        desc = nullptr;  // the record lives for the tab's build only
        FrRegisterMsg(frame, UI_MSG_PREF_WINDOW);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // The box's id is the record slot, so it goes straight to the preferences. The range test
        // keeps out an id that belongs to no record.
        if ((n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked) && n.childId < kPrefWindowCount)
            PrefSetWindowShown(n.childId, n.code == kCtlNotifyChecked ? 1 : 0);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_PREF_WINDOW)
            return false;
        const PrefWindowMsg *m = UiArg<UI_MSG_PREF_WINDOW>(value);
        // Bit 0 of the flags is the shown state. A change without a record, or for a window with
        // no box here, leaves the boxes alone but still counts as handled.
        if (m && m->record)
            if (const HFrame box = FrGetChild(frame, int32_t(m->window)))
                UiOptSetCheck(box, m->record->flags & 1u);
        return true;
    }

    void OnArranged(const FrArrangedMsg &a) override {
        // Heights run upwards, so stacking starts from the client height to put the first box at
        // the top. With height 100 and boxes 20 high, they land at 80, 60 and 40.
        float top = a.clientHeight;
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            FrSize size{};
            const FrSize available{a.clientWidth, 0};
            FrMeasure(&size, c, &available);
            const FrPoint at{0, top - size.h};
            const FrSize line{a.clientWidth, size.h};
            FrSetRect(c, &at, &line);
            top -= size.h;
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Adds up the same children that OnArranged stacks, so at the same width the sum is the
        // height used there: three boxes of 20 ask for 60.
        FrSize whole{0, 0};
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c)) {
            FrSize size{};
            const FrSize available{m.width, 0};
            FrMeasure(&size, c, &available);
            whole.w = std::max(whole.w, size.w);
            whole.h += size.h;
        }
        *m.desired = whole;
    }

private:
    const GmHudTableDesc *desc = nullptr;
};

class Customize : public CUiOptTab {
public:
    static constexpr const char *kProcName = "DlgCustomize";

    void OnInitialize() {
        // 1. The game view's windows.
        GmHudTableDesc desc{};
        // desc is read right after this call, so the game view has to answer before it returns. An
        // empty answer leaves the tab with no items and both buttons disabled.
        FrPostUi<UI_MSG_HUD_LAYOUT_QUERY>(&desc);  // UI_MSG_CUSTOMIZE_QUERY elsewhere; docs/windows.md
        // 2. The buttons, the texts and the check list.
        UiOptButton(frame, kRestore, kButtonStyle, kTextRestore, nullptr);
        UiOptButton(frame, kUndo, kButtonStyle, kTextUndo, nullptr);
        FrEnable(Child(kUndo), 0);
        UiOptLabel(frame, kText2, kTextOne, kTextStyle, nullptr);
        UiOptLabel(frame, kText3, kTextTwo, kTextStyle, nullptr);
        FrSetFont(UiOptLabel(frame, kHeader, kTextHeader, kTextStyle, nullptr), kHeaderFont);
        // The content record and desc are locals, so the list has to take what it needs from them
        // during the build; it drops its pointer at the end of its own OnInitialize.
        const CtlViewChildDesc content{0, DlgCustomizeListProc, reinterpret_cast<uintptr_t>(&desc)};
        const HFrame view =
            FrCreate(frame, kViewStyle, kList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrPushProc(view, UiCtlPanelProc, 0);
        // 3. The items and their copies for undo.
        const std::vector<GmHudElement> rows = UsableRows(desc);
        firstControlId = int32_t(desc.firstFreeId);
        for (const GmHudElement &row : rows)
            items.push_back({row.childId, row.slot, Stored(row.slot)});
        // 4. A placement control over each window.
        for (size_t i = 0; i < items.size(); ++i) {
            // The controls are children of the game view, not of the tab, and are numbered on from
            // its first free id: from 100, three items get 100, 101 and 102. init lives for one
            // pass of the loop.
            const UiCtlPlaceInit init{items[i].childId, items[i].slot};
            FrCreate(desc.view, kControlStyle, desc.firstFreeId + uint32_t(i), UiCtlPlaceProc,
                     reinterpret_cast<uintptr_t>(&init), nullptr);
        }
        // 5. The buttons' states.
        FrEnable(Child(kRestore), AllDefault() ? 0 : 1);
        FrRegisterMsg(frame, UI_MSG_PREF_WINDOW);
    }

    // The placement controls are not under this tab's frame, so the end of the tab has to be
    // announced to the UI.
    void OnDestroy() override { FrPostUi<UI_MSG_CUSTOMIZE_END>(); }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kNotifyClicked)
            return;
        // Restore leaves the copies alone, so Undo afterwards brings back the placements from when
        // the tab was built, not those from just before the restore.
        if (n.childId == kRestore) {
            for (size_t i = items.size(); i-- > 0;)
                PrefResetWindow(items[i].slot);
            FrEnable(Child(kRestore), 0);
        } else if (n.childId == kUndo) {
            for (const Item &item : items)
                PrefSetWindow(item.slot, &item.copy);
            FrEnable(Child(kUndo), 0);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_PREF_WINDOW)
            return false;
        const PrefWindowMsg *m = UiArg<UI_MSG_PREF_WINDOW>(value);
        // Records outside the items cannot affect either button. Both states are worked out afresh
        // rather than just switched on, so moving a window and then putting it back exactly as its
        // copy has it disables Undo again.
        if (m && std::any_of(items.begin(), items.end(), [m](const Item &i) { return i.slot == m->window; })) {
            FrEnable(Child(kRestore), AllDefault() ? 0 : 1);
            FrEnable(Child(kUndo), AllAsBuilt() ? 0 : 1);
        }
        return true;
    }

protected:
    void Layout(float width, float height, FrSize *desired) override {
        UiColumn c(width, height, desired != nullptr);
        const float gap = FrGetFontHeight(frame) / 2.0f;
        UiOptLine(c, Child(kHeader), gap);
        UiOptLine(c, Child(kText2), 0.0f);
        UiOptLine(c, Child(kText3), gap);
        // The two buttons side by side, 140 units each.
        FrRectPlacement left{1, kButtonWidth, 0, 0, 0, 0, 0}, right{1, kButtonWidth, 0, 0, 0, 0, 0};
        // The buttons consume width from a copy of the column's rectangle, so the column keeps its
        // full width. It is moved down afterwards by the taller button plus the gap.
        FrRectF row = c.rect;
        FrSize grown{0, 0};
        for (auto [id, how] : {std::pair{kRestore, &left}, std::pair{kUndo, &right}}) {
            if (const HFrame b = Child(id)) {
                if (desired)
                    FrRectPlaceGrow(b, kFrPlaceConsumeWidth | kFrPlaceLeft | kFrPlaceTop, &row, &grown, how);
                else
                    FrRectPlace(b, kFrPlaceConsumeWidth | kFrPlaceLeft | kFrPlaceTop, &row, how);
            }
        }
        const float buttons = std::max(left.outHeight, right.outHeight);
        // The buttons grew a local size and not the column's, so their width is brought in here:
        // two at 140 ask for at least 280.
        if (desired)
            c.grown.w = std::max(c.grown.w, 2 * kButtonWidth);
        c.Inset(kFrPlaceTop, buttons + gap);
        // The list fills the height that remains, so it has to be placed last.
        if (const HFrame list = Child(kList))
            c.Place(list, kFrPlaceFillWidth | kFrPlaceFillHeight | kFrPlaceTop);
        if (desired)
            *desired = c.Size();
    }

private:
    struct Item {
        uint32_t childId, slot;
        PrefWindowRecord copy;  // as it was when the tab was built
    };

    // With no items this is true, as is AllAsBuilt, so an empty tab keeps both buttons disabled.
    bool AllDefault() const {
        return std::all_of(items.begin(), items.end(), [](const Item &i) { return PrefIsWindowDefault(i.slot) != 0; });
    }
    bool AllAsBuilt() const {
        return std::all_of(items.begin(), items.end(),
                           [](const Item &i) { return SameRecord(Stored(i.slot), i.copy); });
    }

    int32_t firstControlId = -1;
    std::vector<Item> items;
};

}  // namespace ui_opt_customize

uintptr_t DlgCustomizeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_opt_customize::Customize>::Proc(msg, value, out);
}

uintptr_t DlgCustomizeListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_opt_customize::CustomizeList>::Proc(msg, value, out);
}

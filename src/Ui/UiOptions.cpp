// The options window: a movable, resizable dialog (the root's child 0) with
// a header line and five tabbed pages - general, graphics, sound, key
// bindings and interface customisation. It remembers the last tab for the
// run and its placement in a window preference record, one for the game
// and one for the screens before it. Also the small steps its tabs share.
#include <algorithm>

#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiOptionsInt.h"

namespace ui_options {

constexpr uint32_t kTextHeader = 1346;
constexpr uint32_t kHeaderFormat = 16;  // the text control's text flags
constexpr uint32_t kPagesStyle = 0x20000;
constexpr uint32_t kScrolledPageStyle = 0x20000;
// The placement records: in the game, and before it.
constexpr uint32_t kSlotGame = 69, kSlotOutside = 70;
constexpr uint32_t kRecordFlags = 12;
constexpr uint32_t kAnchorsLeftTop = kFrAnchorLeft | kFrAnchorTop;  // 18
// Centred (no anchors): half the width and height each side of the middle.
constexpr FrPlacement kDefaultPlacement{0, 350.0f, 280.0f, 350.0f, 280.0f};

// The page control's messages and its notification of the user's choice.
enum : uint32_t { kPageDisable = 71, kPageCurrent = 73, kPageEnabled = 76, kPageShow = 77 };
constexpr uint32_t kPageChosen = 6;

struct Tab {
    uint32_t text;
    FrProc proc;  // null: the tab is disabled
    bool scrolled;
};
// Key bindings and interface customisation exist in the game only (outside
// it their tabs are disabled); each has its own scrolled list.
constexpr Tab kTabs[kUiOptPageCount] = {
    {38697, DlgOptGeneralProc, true}, {38700, DlgOptGrProc, true}, {38701, DlgOptSoundProc, true},
    {38699, DlgKeyProc, false},       {38698, DlgCustomizeProc, false},
};

// The program-wide last tab: the window in the game and before it share it.
int32_t g_lastTab = kUiOptPageGeneral;

void BroadcastMode(int32_t page) {
    FrPostUi<UI_MSG_CUSTOMIZE_MODE>(page == kUiOptPageCustomize ? 1u : 0u);
}

class Options : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiOptions";

    void OnInitialize() {
        // 1. The header and the pages.
        const TextString header =
            TextEncodeIdParams(kTextHeader, {{1, GcGetBuildNumber()}, {7, static_cast<const char16_t *>(u"Vendral")}});
        const HFrame text = FrCreate(frame, 0, kUiOptChildHeader, CtlTextProc, reinterpret_cast<uintptr_t>(header), nullptr);
        FrSendMsg(text, 75, kHeaderFormat, nullptr);
        pages = FrCreate(frame, kPagesStyle, kUiOptChildPages, UiCtlPageProc, 0, nullptr);
        const bool outside = FrTestStyle(frame, kUiOptOutsideGame);
        for (int32_t id = 0; id < kUiOptPageCount; ++id)
            AddPage(id, outside && id >= kUiOptPageKeys ? nullptr : kTabs[id].proc);
        // 2. The first page.
        if (FrTestStyle(frame, kUiOptCustomize)) {
            FrSendMsg(pages, kPageShow, uintptr_t(kUiOptPageCustomize), nullptr);
            BroadcastMode(kUiOptPageCustomize);
        } else {
            uint32_t enabled = 0;
            FrSendMsg(pages, kPageEnabled, uintptr_t(g_lastTab), &enabled);
            if (enabled) {
                FrSendMsg(pages, kPageShow, uintptr_t(g_lastTab), nullptr);
                BroadcastMode(g_lastTab);
            }
        }
        // 3. The stored placement; any other record leaves the form's.
        PrefWindowRecord record{};
        PrefGetWindow(Slot(), &record);
        if ((record.flags & ~1u) == kRecordFlags) {
            // The record measures up from the parent's bottom; anchored to
            // the top, the window keeps its distance from the top edge.
            FrSize parent{};
            FrGetRects(frame, nullptr, nullptr, &parent, nullptr);
            const FrPlacement placement{kAnchorsLeftTop, record.c1, parent.h - record.c2, record.c3,
                                        parent.h - record.c4};
            FrSetPlacement(frame, &placement);
        } else {
            // Neither a record nor a place of its own yet (a frame of no
            // size): centred at its default size, until the root's form
            // places it.
            FrPlacement current{};
            FrGetPlacement(frame, &current);
            if (current.x1 == 0.0f && current.x2 == 0.0f && current.y1 == 0.0f && current.y2 == 0.0f)
                FrSetPlacement(frame, &kDefaultPlacement);
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kUiOptChildPages || n.code != kPageChosen)
            return;
        if (!FrTestStyle(frame, kUiOptCustomize)) {
            int32_t current = -1;
            FrSendMsg(pages, kPageCurrent, 0, &current);
            if (current >= 0)
                g_lastTab = current;
        }
        BroadcastMode(int32_t(n.data));
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth == 0.0f || a.clientHeight == 0.0f)
            return;
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        if (const HFrame header = FrGetChild(frame, kUiOptChildHeader))
            FrRectPlace(header, kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceFillWidth, &rect, nullptr);
        FrRectPlacement rest{8, 0.0f, rect.top - rect.bottom, 0, 0, 0, 0};
        if (pages)
            FrRectPlace(pages, kFrPlaceConsumeHeight | kFrPlaceBottom | kFrPlaceFillWidth, &rect, &rest);
    }

    // A move or resize ended: the placement, measured up from the parent's
    // bottom edge.
    void SavePlacement() {
        FrPoint pos{};
        FrSize size{}, parent{};
        FrGetRects(frame, &pos, &size, &parent, nullptr);
        const float y = parent.h - (pos.y + size.h);  // from the parent's top, downward
        const uint32_t slot = Slot();
        const PrefWindowRecord record{kRecordFlags | (PrefGetWindowShown(slot) ? 1u : 0u), pos.x,
                                      parent.h - (y + size.h), pos.x + size.w, parent.h - y};
        PrefSetWindow(slot, &record);
    }

private:
    uint32_t Slot() const { return FrTestStyle(frame, kUiOptOutsideGame) ? kSlotOutside : kSlotGame; }

    void AddPage(int32_t id, FrProc proc) {
        const Tab &tab = kTabs[id];
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const bool scrolled = tab.scrolled && proc;
        const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(tab.text)), scrolled ? kScrolledPageStyle : 0u,
                             id, scrolled ? UiCtlViewProc : proc,
                             scrolled ? reinterpret_cast<uintptr_t>(&content) : 0u};
        const HFrame page = CtlPageAddPage(pages, &add);
        if (scrolled)
            CtlFrameListAddRow(CtlViewGetContent(page), 0, 0, proc, 0);
        if (!proc)
            FrSendMsg(pages, kPageDisable, uintptr_t(id), nullptr);
    }

    HFrame pages = 0;
};

}  // namespace ui_options

uintptr_t UiOptionsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace ui_options;
    if (msg->id == kFrMsgMoveEnd || msg->id == kFrMsgResizeEnd) {
        if (Options *self = CtlInstanceOf<Options>(msg->frame))
            self->SavePlacement();
        return 0;
    }
    return UiCtlInstance<Options>::Proc(msg, value, out);
}

int32_t UiOptionsLastTab() {
    return ui_options::g_lastTab;
}

#if VD_TEST_BUILD
void UiOptionsSetLastTabForTest(int32_t tab) {
    ui_options::g_lastTab = tab;
}
#endif

// ---------------------------------------------------------------------------
// The tabs' shared steps
// ---------------------------------------------------------------------------
namespace ui_options {

enum : uint32_t { kDropClear = 72, kDropSelect = 81, kCheckSet = 71, kCheckGet = 72 };

}  // namespace ui_options

HFrame UiOptLabel(HFrame parent, uint32_t id, uint32_t textId, uint32_t style, const char16_t *name) {
    return FrCreate(parent, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
}

HFrame UiOptDrop(HFrame parent, uint32_t id, const char16_t *name) {
    return FrCreate(parent, 0, id, UiCtlDropListProc, 0, name);
}

HFrame UiOptCheck(HFrame parent, uint32_t id, uint32_t textId, const char16_t *name) {
    return UiOptButton(parent, id, kCtlBtnCheck, textId, name);
}

HFrame UiOptButton(HFrame parent, uint32_t id, uint32_t style, uint32_t textId, const char16_t *name) {
    return FrCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
}

HFrame UiOptSlider(HFrame parent, uint32_t id, int32_t minimum, int32_t maximum, const char16_t *name) {
    const CtlSliderRange range{minimum, maximum};
    return FrCreate(parent, 0, id, UiCtlSliderSkinProc, reinterpret_cast<uintptr_t>(&range), name);
}

int32_t UiOptDropSelected(HFrame drop) {
    return int32_t(CtlMsg76Get(drop));
}

void UiOptDropSelect(HFrame drop, int32_t index) {
    FrSendMsg(drop, ui_options::kDropSelect, uintptr_t(uint32_t(index)), nullptr);
}

void UiOptDropAdd(HFrame drop, const char16_t *encoded, uint32_t value) {
    CtlDropListAddItem(drop, encoded, value);
}

uint32_t UiOptDropValue(HFrame drop, uint32_t index) {
    return CtlDropListGetItemValue(drop, index);
}

uint32_t UiOptDropCount(HFrame drop) {
    return CtlMsg74Get(drop);
}

void UiOptDropClear(HFrame drop) {
    FrSendMsg(drop, ui_options::kDropClear, 0, nullptr);
}

int32_t UiOptDropFind(HFrame drop, uint32_t value) {
    const uint32_t count = UiOptDropCount(drop);
    for (uint32_t i = 0; i < count; ++i)
        if (UiOptDropValue(drop, i) == value)
            return int32_t(i);
    return -1;
}

uint32_t UiOptChecked(HFrame check) {
    uint32_t on = 0;
    FrSendMsg(check, ui_options::kCheckGet, 0, &on);
    return on;
}

void UiOptSetCheck(HFrame check, uint32_t on) {
    FrSendMsg(check, ui_options::kCheckSet, on ? 1 : 0, nullptr);
}

int32_t UiOptSliderValue(HFrame slider) {
    return CtlSliderGetValue(slider);
}

void UiOptSetSlider(HFrame slider, int32_t value) {
    CtlSliderSetValue(slider, value);
}

void UiOptRow(UiColumn &column, HFrame label, HFrame control, float labelWidth, float gap) {
    FrRectF row = column.rect;
    FrSize grown{0.0f, 0.0f};
    FrRectPlacement left{1, labelWidth, 0, 0, 0, 0, 0}, right{};
    const auto place = [&](HFrame child, uint32_t flags, FrRectPlacement *how) {
        if (!child)
            return;
        if (column.measuring)
            FrRectPlaceGrow(child, flags, &row, &grown, how);
        else
            FrRectPlace(child, flags, &row, how);
    };
    place(label, kFrPlaceConsumeWidth | kFrPlaceLeft | kFrPlaceTop, &left);
    if (!label)
        FrRectInset(kFrPlaceLeft, &row, labelWidth);
    place(control, kFrPlaceFillWidth | kFrPlaceTop, &right);
    const float height = std::max(label ? left.outHeight : 0.0f, control ? right.outHeight : 0.0f);
    if (column.measuring)
        column.grown.w = std::max(column.grown.w, labelWidth + (control ? right.outWidth : 0.0f));
    column.Inset(kFrPlaceTop, height + gap);
}

void UiOptLine(UiColumn &column, HFrame child, float gap, float indent) {
    if (!child)
        return;
    if (indent > 0.0f) {
        UiOptRow(column, 0, child, indent, gap);
        return;
    }
    column.Place(child, kUiColumnLine);
    column.Inset(kFrPlaceTop, gap);
}

float UiOptWidest(HFrame parent, const uint32_t *ids, uint32_t count) {
    float widest = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (const HFrame child = FrGetChild(parent, int32_t(ids[i]))) {
            FrSize size{};
            FrMeasureUnbounded(&size, child);
            widest = std::max(widest, size.w);
        }
    }
    return widest;
}

void UiOptSetBothSets(uint32_t param, uint32_t value) {
    GrDeviceSetModeParam(nullptr, kGrModeWindowed, param, value);
    GrDeviceSetModeParam(nullptr, kGrModeFullScreen, param, value);
}

void UiOptSetShadows(uint32_t level) {
    // The shadow system releases its targets at 1 or less and makes them
    // above; the same level changes nothing.
    AvShadowSetLevel(level);
}

void UiOptSetPostProcess(uint32_t on) {
    if (on && !PostProcIsReady())
        PostProcInit();
    else if (!on && PostProcIsReady())
        PostProcShutdown();
}

uint32_t UiOptPostProcessOn() {
    return PostProcIsReady();
}

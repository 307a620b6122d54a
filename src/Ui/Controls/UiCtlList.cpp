// The product's lists: the multi-column list with its bar, margins, row
// colours and the selected row's border; the selectable text row; the
// drop-down list and its open list.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The messages of the list, the selectable row and the drop list that
// carry a record.
enum UiListSkinMsg : uint32_t {
    kUiListSkinMsgSelectable = 89,    // a selectable row's text
    kUiListSkinMsgUnselectable = 90,  // a row that cannot be selected
    kUiListSkinMsgSelected = 91,      // the selected row's text
};
// The three row messages carry the same record type, which is what lets SkinListProc read them all
// in one shared case.
VD_UI_PAYLOAD(kUiListSkinMsgSelectable, const FrTextParams *)
VD_UI_PAYLOAD(kUiListSkinMsgUnselectable, const FrTextParams *)
VD_UI_PAYLOAD(kUiListSkinMsgSelected, const FrTextParams *)
enum UiSelectableSkinMsg : uint32_t {
    kUiSelectableSkinMsgText = 80,
    kUiSelectableSkinMsgNumber = 81,
    kUiSelectableSkinMsgBackground = 82,
};
VD_UI_PAYLOAD(kUiSelectableSkinMsgText, const FrTextParams *)
VD_UI_PAYLOAD(kUiSelectableSkinMsgNumber, const FrTextParams *)
VD_UI_PAYLOAD(kUiSelectableSkinMsgBackground, const FrDrawParams *)
enum UiDropListSkinMsg : uint32_t { kUiDropListSkinMsgText = 84 };
VD_UI_PAYLOAD(kUiDropListSkinMsgText, const FrTextParams *)

namespace {
namespace uictl_list {

constexpr uint32_t kTextLayer = 6;
constexpr uint32_t kRowTextFlags = 0x10;
constexpr uint32_t kWhite = 0xFFFFFFFF, kLight = 0xFFF0F0F0, kGrey = 0xFFA0A0A0, kGold = 0xFFFFEAB8;

// The list: its bar's skin, the margins around the rows and the gaps.
constexpr CtlListMetrics kListMetrics{UiCtlScrollProc, 4, 2, 4, 2, 2, 2};
// The page control's skin answers 78 too, with a different record, so the number has a meaning
// only together with the proc that receives it.
constexpr uint32_t kMsgListMetrics = 78;
// The selected row's part: a border around the row grown by 3 left, 1
// below, 5 right and 1 above.
constexpr uint32_t kPartSelectedRow = 1;
constexpr FrInsets kSelectedGrowth{3, 1, 5, 1};

// The selectable row.
constexpr FrInsets kRowInsets{1, 0, 1, 2};
constexpr uint32_t kRowBorderLayer = 5;
// The row's text is bold while it is selected.
constexpr uint32_t kRowTextBold = 0x1;

// The drop list: its background (128 x 32) by state, the highlight inset
// by 3, the open list's proc and its place beside the drop list.
constexpr uint32_t kDropOpen = 134715, kDropEnabled = 134713, kDropDisabled = 300838;
constexpr uint32_t kDropWidth = 128, kDropHeight = 32;
constexpr float kDropHighlightInset = 3.0f;
constexpr FrInsets kDropInsets{14, 9, 36, 11};
constexpr uint32_t kMsgDropOpenList = 75;
constexpr uint32_t kDropOpenList = 134714, kDropOpenListSide = 32;
constexpr FrInsets kDropOpenListInsets{4, 4, 4, 2};

// Takes the rectangle as left, bottom, right, top with y pointing up, so growing subtracts at the
// left and bottom and adds at the right and top. With kSelectedGrowth, a row at 10, 20, 110, 40
// becomes 7, 19, 115, 41.
FrRectF Grown(const float *r, const FrInsets &by) {
    return {r[0] - by.left, r[1] - by.bottom, r[2] + by.right, r[3] + by.top};
}

// The message id alone picks the colour; the frame's own state is not asked. Whatever is not one
// of the two named ids comes out gold, so a further row message sent through here needs its own
// branch.
uint32_t ListRowColor(uint32_t id) {
    return id == kUiListSkinMsgSelectable ? kLight : id == kUiListSkinMsgUnselectable ? kGrey : kGold;
}

// Being disabled outranks being selected for the colour but not for the weight: a selected row in
// a disabled frame is grey and still bold, with flags 0x10 | 0x1 = 0x11.
void DrawRowText(HFrame frame, const FrTextParams *t, uint32_t rowFlags) {
    const bool selected = CtlMsg74GetOut(frame) != 0;
    const uint32_t color = !FrIsEnabled(frame) ? kGrey : selected ? kGold : kLight;
    UiSkinText(frame, t, color, kFrAlignMiddle, rowFlags | (selected ? kRowTextBold : 0), kTextLayer);
}

// The border of the row while it is selected, or while the pointer is over
// a row that can be selected.
void DrawRowBorder(HFrame frame, const FrDrawParams *p) {
    // The request holds one bit for each layer, so layer 5 is bit 0x20. Without this test the
    // border would also be added on requests for other layers.
    if (!(p->layers & (1u << kRowBorderLayer)))
        return;
    const uint32_t selected = CtlMsg74GetOut(frame) != 0;
    const uint32_t over = FrIsMouseOver(frame) && CtlMsg73Get(frame);
    // A single call serves both reasons. A selected row under the pointer passes 1 for both, while
    // a selected row that refuses selection keeps its border but gets no pointer mark.
    if (selected || over)
        UiArtDrawBorder(frame, UiSkinOuter(frame, p), kRowBorderLayer, selected, over ? 1 : 0, nullptr);
}

void DrawDropBackground(HFrame frame, const FrElementParams *e) {
    // Open is tested first, so an open list keeps the open art whatever its enabled state; the
    // disabled art needs a list that is both closed and disabled.
    const uint32_t art = CtlDropListIsOpen(frame) ? kDropOpen : FrIsEnabled(frame) ? kDropEnabled : kDropDisabled;
    const FrRectF r = UiSkinElementOuter(frame, e);
    UiSkinNineGrid(frame, r, art, kDropWidth, kDropHeight, 7, e->layer, static_cast<HGrModel *>(e->out));
    // Drawn after the background and on the same layer, so the order of the two calls matters. The
    // inset of 3 on each side turns a 128 x 32 face into a 122 x 26 highlight.
    if (FrIsMouseOver(frame))
        UiSkinHighlight(frame,
                        {r.left + kDropHighlightInset, r.bottom + kDropHighlightInset, r.right - kDropHighlightInset,
                         r.top - kDropHighlightInset},
                        e->layer);
}

// The skin procs here share one pattern: a case that returns 0 has answered the message in full,
// and a case that breaks hands it on to FrDefProc. Changing a break to a return therefore hides
// that message from whatever comes after the skin.
uintptr_t SkinListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlListProc;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        // Other parts are not this skin's to draw and go on to FrDefProc.
        if (e->kind != kPartSelectedRow)
            break;
        UiArtDrawBorder(frame, Grown(e->rect, kSelectedGrowth), e->layer, 1, 0, static_cast<HGrModel *>(e->out));
        return 0;
    }
    case kMsgListMetrics:
        // Without a record to fill there is nothing to answer, and the request goes on to
        // FrDefProc.
        if (auto *m = static_cast<CtlListMetrics *>(out)) {
            *m = kListMetrics;
            return 0;
        }
        break;
    case kUiListSkinMsgSelectable:
    case kUiListSkinMsgUnselectable:
    case kUiListSkinMsgSelected:
        // Reading through the Selected id is valid for all three messages because their payload
        // types are equal. If one of them gets another record, it must move to a case of its own.
        UiSkinText(frame, UiArg<kUiListSkinMsgSelected>(value), ListRowColor(msg->id), 0, kRowTextFlags, kTextLayer);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t SkinSelectableProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlTextSelectableProc;
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kRowInsets);
        return 0;
    case kUiSelectableSkinMsgText:
        DrawRowText(frame, UiArg<kUiSelectableSkinMsgText>(value), kRowTextFlags);
        return 0;
    case kUiSelectableSkinMsgNumber:
        DrawRowText(frame, UiArg<kUiSelectableSkinMsgNumber>(value), kRowTextFlags);
        return 0;
    // The row's background is just the border, if any: returning 0 keeps the message from
    // FrDefProc even when DrawRowBorder draws nothing.
    case kUiSelectableSkinMsgBackground:
        DrawRowBorder(frame, UiArg<kUiSelectableSkinMsgBackground>(value));
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t SkinDropListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDropListProc;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind != 0)
            break;
        DrawDropBackground(frame, e);
        return 0;
    }
    // The art, the highlight and the text colour are chosen from these states while drawing, so a
    // change has to ask for a repaint. The break lets FrDefProc see the change as well.
    case kFrMsgEnableChanged:
    case kFrMsgHover:
        FrInvalidate(frame);
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kDropInsets);
        return 0;
    case kMsgDropOpenList:
        // Names the skin for the list that opens, which is how SkinDropOpenListProc comes into
        // use.
        if (auto *o = static_cast<CtlDropListOpen *>(out)) {
            *o = {UiCtlDropOpenListProc, 4, -4, 5, -5};
            return 0;
        }
        break;
    case kUiDropListSkinMsgText:
        UiSkinText(frame, UiArg<kUiDropListSkinMsgText>(value), FrIsEnabled(frame) ? kWhite : kGrey, kFrAlignMiddle,
                   kRowTextFlags, kTextLayer);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// Stacked on the product's list rather than on CtlListProc: it names UiCtlListProc as its base,
// which in turn names CtlListProc. It adds a background and insets of its own and leaves row
// colours and metrics to the layers below.
uintptr_t SkinDropOpenListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlListProc;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        // Kind 0 is the background. The selected row's part, kind 1, must pass through here so
        // that the list's skin can draw its border.
        if (e->kind != 0)
            break;
        UiSkinNineGrid(frame, UiSkinElementOuter(frame, e), kDropOpenList, kDropOpenListSide, kDropOpenListSide, 7,
                       e->layer, static_cast<HGrModel *>(e->out));
        return 0;
    }
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, kDropOpenListInsets);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace uictl_list
}  // namespace

// Also the base of the drop list's open list, so a change to the list's skin shows there too.
uintptr_t UiCtlListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_list::SkinListProc(msg, value, out);
}

uintptr_t UiCtlSelectableProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_list::SkinSelectableProc(msg, value, out);
}

uintptr_t UiCtlDropListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_list::SkinDropListProc(msg, value, out);
}

uintptr_t UiCtlDropOpenListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_list::SkinDropOpenListProc(msg, value, out);
}

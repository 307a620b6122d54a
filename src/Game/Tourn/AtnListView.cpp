// The tournament window's list page: a header, the tournament list with its
// detail, and the open and close buttons.
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace atn_list_view {

// Lays out the list page and reduces what happens in it to two notifications for the parent: open,
// with the selected id, and close. Refresh and marker messages are handed down to the list. The
// selection comes back up from the list and decides whether the open button is enabled. The button
// and a double click in the list both end in Open.
constexpr uint32_t kHeaderStyle = 0x100, kHeaderText = 59773, kOpenStyle = 0x20100, kOpenText = 59774;
constexpr uint32_t kCloseText = 40;
constexpr uint32_t kPlaceHeader = 304, kPlaceClose = 137, kPlaceOpen = 265, kPlaceList = 96;
constexpr float kButtonMinWidth = 120.0f;

class CAtnListView : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnListView";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // Set from the list's notifications alone; 0 means nothing is selected.
    uint32_t selected = 0;

    void OnInitialize() {
        if (const HFrame header = FrCreate(frame, kHeaderStyle, kAtnPageHeader, CtlTextProc, 0, nullptr))
            CtlTextSetText(header, TextEncodeId(kHeaderText));
        FrCreate(frame, 0, kAtnPageList, AtnTournamentListProc, 0, nullptr);
        AtnButton(frame, kOpenStyle, kAtnPageOpen, kOpenText);
        AtnButton(frame, 0, kAtnPageClose, kCloseText);
        // Nothing is selected yet, so the open button starts disabled.
        Enable();
    }
    void Enable() {
        if (const HFrame open = FrGetChild(frame, kAtnPageOpen))
            FrEnable(open, selected ? 1 : 0);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        const HFrame list = FrGetChild(frame, kAtnPageList);
        if (msg->id == kAtnPageRefresh) {
            FrSendMsg(list, kAtnListRefresh, 0, nullptr);
            return true;
        }
        if (msg->id == kAtnPageMarkers) {
            FrSendMsg(list, kAtnListMarkers, 0, nullptr);
            return true;
        }
        return false;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kAtnPageList:
            // A cleared selection arrives here too, with id 0, and disables the button.
            if (n.code == kAtnListNotifySelected) {
                selected = uint32_t(n.data);
                Enable();
            } else if (n.code == kAtnListNotifyOpen) {
                Open();
            }
            break;
        case kAtnPageOpen:
            if (n.code == kCtlNotifyClicked)
                Open();
            break;
        case kAtnPageClose:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kAtnPageNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }
    // Only with a selection, as the button's enabled state says.
    void Open() {
        // The disabled button can't cover the double click, which comes here without it, so the
        // selection is tested again.
        if (selected)
            FrNotifyParent(frame, kAtnPageNotifyOpen, selected, nullptr);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        const float gap = FrGetFontHeight(frame);
        FrRectPlacement place{};
        // The order of placement matters, as all children share one rectangle: the header and the
        // buttons are placed first, and the list comes last to fill what is left.
        if (const HFrame header = FrGetChild(frame, kAtnPageHeader)) {
            FrRectPlace(header, kPlaceHeader, &rect, &place);
            FrRectInset(kFrPlaceTop, &rect, gap);
        }
        FrRectPlacement button{4, kButtonMinWidth, 0, 0, 0, 0, 0};
        if (const HFrame close = FrGetChild(frame, kAtnPageClose))
            FrRectPlace(close, kPlaceClose, &rect, &button);
        // Filled afresh for the second button, because the first FrRectPlace was given the address
        // of this record and may have changed it.
        button = {4, kButtonMinWidth, 0, 0, 0, 0, 0};
        if (const HFrame open = FrGetChild(frame, kAtnPageOpen))
            FrRectPlace(open, kPlaceOpen, &rect, &button);
        // Keeps a font height free between the buttons and the list, like the one below the
        // header.
        FrRectInset(kFrPlaceBottom, &rect, gap);
        if (const HFrame list = FrGetChild(frame, kAtnPageList))
            FrRectPlace(list, kPlaceList, &rect, &place);
    }
};

}  // namespace atn_list_view

// Creates a button with its encoded caption handed over as the creation parameter. It has external
// linkage, so it isn't tied to this page. The result is 0 if the frame could not be created, and
// the proc flags are then left alone.
HFrame AtnButton(HFrame parent, uint32_t style, uint32_t id, uint32_t text) {
    const HFrame b = FrCreate(parent, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    if (b)
        FrSetProcFlags(b, UiCtlBtnProc, 1, 0);
    return b;
}

uintptr_t AtnListViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_list_view::CAtnListView, AtnListViewProc>(msg, value, out);
}

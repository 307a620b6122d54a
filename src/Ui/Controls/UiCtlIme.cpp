// The input method's reading and candidate windows on the product's panel,
// and the candidate window's parts: flat page buttons, single-line rows, the
// product's scroll bar and the page label.
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The candidate row's number request.
enum UiImeSkinMsg : uint32_t { kUiImeSkinMsgRowNumber = 81 };
// Ties the message number to its record type, which UiArg and UiWord in RowProc rely on to convert
// the data word.
VD_UI_PAYLOAD(kUiImeSkinMsgRowNumber, const FrTextParams *)

namespace {
namespace uictl_ime {

// Both windows stand on the product's panel.
constexpr uint32_t kPanelLook = kUiPanelB;
// The candidate window asks for its parts and metrics.
constexpr uint32_t kMsgCandParts = 71;
// The values are positional and must follow the member order of ImeCandParts. The five procs share
// one signature, so two of them swapped would still compile.
constexpr ImeCandParts kCandParts{UiCtlImeCandNextProc,
                                  UiCtlImeCandPrevProc,
                                  UiCtlImeCandRowProc,
                                  UiCtlScrollProc,
                                  UiCtlImeCandIndexProc,
                                  2,
                                  3,
                                  6,
                                  16,
                                  60,
                                  24};
// The page buttons' insets, and how they move while a button is held.
constexpr FrInsets kPageButtonInsets{4, 4, 4, 4}, kPageButtonShift{2, -2, -2, 2};
// The page label's text format.
constexpr uint32_t kIndexFormat = 17;

// A held button gets left 4 + 2 = 6, bottom 4 - 2 = 2, right 2 and top 6. The content moves right
// and down by 2 while its size stays the same, because each pair of opposite insets still adds up
// to 8.
FrInsets PageButtonInsets(HFrame frame) {
    if (!CtlMsg73Get(frame))
        return kPageButtonInsets;
    return {kPageButtonInsets.left + kPageButtonShift.left, kPageButtonInsets.bottom + kPageButtonShift.bottom,
            kPageButtonInsets.right + kPageButtonShift.right, kPageButtonInsets.top + kPageButtonShift.top};
}

// Both page buttons run through here and differ only in the label. The insets case returns at
// once, so the base proc does not get to answer the same record; the other cases add their part
// and let the message go on.
uintptr_t PageButton(const FrameMsg *msg, uintptr_t value, void *out, const char16_t *label) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlBtnFlatProc;
        break;
    case kFrMsgAttached:
        CtlBtnSetPlainText(msg->frame, label);
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, PageButtonInsets(msg->frame));
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t ReadingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlImeReadingProc;
        break;
    case kFrMsgAttached:
        FrPushProc(msg->frame, UiCtlPanelProc, kPanelLook);
        break;
    // Only element kind 0 is dropped; the other elements still reach the engine's reading window
    // and are drawn by it.
    case kFrMsgDrawElement:
        if (UiArg<kFrMsgDrawElement>(value)->kind == 0)
            return 0;  // the panel is the background
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t CandProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlImeCandProc;
        break;
    case kFrMsgAttached:
        FrPushProc(msg->frame, UiCtlPanelProc, kPanelLook);
        break;
    // Unlike the reading window, which loses a single element, this one keeps the whole draw
    // message from the engine's proc.
    case kFrMsgDraw:
        return 0;  // the panel is the background
    // The number 71 has this meaning for the candidate window only; a check button takes the same
    // number as its set-check message. The caller's record is overwritten as a whole, and a null
    // out leaves nothing written.
    case kMsgCandParts: {
        ASSERTMSG(out, "UiCtlImeCand: no record for the candidate window's parts");
        if (auto *parts = static_cast<ImeCandParts *>(out))
            *parts = kCandParts;
        return 0;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t RowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlSelectableProc;
        break;
    case kUiImeSkinMsgRowNumber:
        if (const FrTextParams *t = UiArg<kUiImeSkinMsgRowNumber>(value)) {
            // The sender's record is const, so the alignment is changed in a copy. The copy lives
            // on this stack frame and is valid only until FrDefProc returns. A null record skips
            // this and goes on unchanged.
            FrTextParams line = *t;
            line.align = kFrAlignSingleLine;
            return FrDefProc(msg, UiWord<kUiImeSkinMsgRowNumber>(&line), out);
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t IndexProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlTextProc;
        break;
    case kFrMsgAttached:
        // The format is set once per frame, before the text control below sees the attach message.
        CtlMsg75Set(msg->frame, kIndexFormat);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace uictl_ime
}  // namespace

uintptr_t UiCtlImeReadingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_ime::ReadingProc(msg, value, out);
}

uintptr_t UiCtlImeCandProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_ime::CandProc(msg, value, out);
}

// This wrapper and the next one are what kCandParts hands to the candidate window; the label
// literal is all that tells them apart.
uintptr_t UiCtlImeCandNextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_ime::PageButton(msg, value, out, u">");
}

uintptr_t UiCtlImeCandPrevProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_ime::PageButton(msg, value, out, u"<");
}

uintptr_t UiCtlImeCandRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_ime::RowProc(msg, value, out);
}

// The page label is reached through kCandParts as well, so its place in that list has to stay in
// step with this proc.
uintptr_t UiCtlImeCandIndexProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return uictl_ime::IndexProc(msg, value, out);
}

// The message dialog and the result-code dialogs: a frame that holds the
// product's message box (or the re-authentication dialog) as child 0,
// turns its buttons into the codes its parent hears and then goes.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace {

// The modal and wide bits carry the caller's choice into UiMsgDlgProc, which reads them back from
// msg->style to pick the box's style. A new variant therefore needs a bit here and a test there.
constexpr uint32_t kStyle = 0xA0, kStyleModal = 0x1000, kStyleWide = 0x2000;
// The modal value replaces kBoxStyle (it lacks the 0x80000 bit), while the wide value is added to
// whichever of the two was picked.
constexpr uint32_t kBoxStyle = 0x188000, kBoxStyleModal = 0x108000, kBoxStyleWide = 0x400000;
constexpr uint32_t kConfirmBoxStyle = 0x49000;
constexpr uint32_t kAuthStyle = 48;
constexpr uint32_t kCodeDlgStyle = 128;
constexpr uint32_t kTextOk = 23, kTextCancel = 24, kTextCodeWrap = 1240;

// The box's reports: a followed link, button 2, button 5.
constexpr uint32_t kBoxLink = 6, kBoxButton2 = 7, kBoxButton5 = 10;
// What the parent hears. The numbers coincide with kBoxLink and kBoxButton2 but mean something
// else, so a report of the box has to be translated and never passed on as it stands.
constexpr uint32_t kDone = 6, kDeclined = 7;

// Links 1..9 of a message's text open these web pages.
constexpr uint32_t kLinkPages[] = {17, 8, 37, 13, 14, 16, 18, 11, 12};

// Read when a re-authentication frame gets its child, so a change reaches only frames attached
// later. Null selects EmptyAuthProc.
FrProc g_authProc = nullptr;

// The attach message carries a pointer to the creation word, and for these dialogs that word is
// the text pointer given to FrCreate. Use it only in procedures whose frames are created with a
// text.
const char16_t *CreationText(uintptr_t value) {
    return reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value));
}

// Child 0 of a dialog: the product's message box with its frame.
HFrame MakeBox(HFrame frame, uint32_t style, const char16_t *text) {
    return UiMsgBoxCreate(frame, 0, style, text);
}

// Tells the parent and goes (unless the parent took it already).
void Finish(HFrame frame, uint32_t code) {
    // The parent is told while the frame still exists, and its handler may destroy the frame,
    // hence the test before destroying. Callers must return at once afterwards and not hand the
    // message to FrDefProc, because the frame may be gone.
    FrNotifyParent(frame, code, 0, nullptr);
    if (FrIsValid(frame))
        FrDestroy(frame);
}

// Null covers both an absent record and a report from any child other than 0, so callers need a
// single test.
const FrNotifyRecord *FromBox(uintptr_t value) {
    const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
    return n && n->childId == 0 ? n : nullptr;
}

// Child 0's code a becomes the parent's toA, b becomes toB; then the
// dialog goes. True when it went.
bool Translate(HFrame frame, uintptr_t value, uint32_t a, uint32_t toA, uint32_t b, uint32_t toB) {
    const FrNotifyRecord *n = FromBox(value);
    if (!n || (n->code != a && n->code != b))
        return false;
    // The outgoing code is chosen before Finish runs, so the record is not read once the frame may
    // be gone. Only the incoming code is compared, so a swap such as 6 to 7 and 7 to 6 cannot
    // chain.
    Finish(frame, n->code == a ? toA : toB);
    return true;
}

// The re-authentication dialog until the log-in screens install theirs: an
// empty dialog whose closing declines.
uintptr_t EmptyAuthProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
    // The result is written before the parent is told, because the parent is the
    // UiErrorAuthDlgProc frame: it turns this 7 into 6 for its own parent and then destroys
    // itself. Nothing here touches the frame after the notification.
    if (msg->id == kFrMsgCloseQuery) {
        if (uint32_t *veto = static_cast<uint32_t *>(out))
            *veto = 1;
        FrNotifyParent(msg->frame, kDeclined, 0, nullptr);
        return 0;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace

// The text pointer travels as the creation word. The dialog procedure is pushed only onto a box
// that was created; a failed creation returns null to the caller.
HFrame UiMsgBoxCreate(HFrame parent, uint32_t childId, uint32_t style, const char16_t *text) {
    const HFrame box = FrCreate(parent, style, childId, UiCtlMsgBoxProc, reinterpret_cast<uintptr_t>(text), nullptr);
    if (box)
        FrPushProc(box, UiCtlDlgProc, 0);
    return box;
}

// Each button has its own message with its own payload type, which is why the id is chosen by a
// switch and not computed. A number other than 2, 4, 5 or 6 asserts and sends nothing.
void UiMsgBoxSetLabel(HFrame box, uint32_t button, uint32_t textId) {
    const char16_t *label = TextEncodeId(textId);
    switch (button) {
    case 2:
        FrSendMsg(box, kUiMsgBoxButton2Label, UiWord<kUiMsgBoxButton2Label>(label), nullptr);
        break;
    case 4:
        FrSendMsg(box, kUiMsgBoxButton4Label, UiWord<kUiMsgBoxButton4Label>(label), nullptr);
        break;
    case 5:
        FrSendMsg(box, kUiMsgBoxButton5Label, UiWord<kUiMsgBoxButton5Label>(label), nullptr);
        break;
    case 6:
        FrSendMsg(box, kUiMsgBoxButton6Label, UiWord<kUiMsgBoxButton6Label>(label), nullptr);
        break;
    default:
        ASSERTMSG(false, "UiMsgBox: no such button");
        break;
    }
}

void UiMsgBoxSetCheck(HFrame box, uint32_t checked, uint32_t labelTextId) {
    FrSendMsg(box, kUiMsgBoxCheckSet, UiWord<kUiMsgBoxCheckSet>(checked), nullptr);
    FrSendMsg(box, kUiMsgBoxCheckLabel, UiWord<kUiMsgBoxCheckLabel>(TextEncodeId(labelTextId)), nullptr);
}

uint32_t UiMsgBoxChecked(HFrame box) {
    // Starts at 0 so that a box that writes no answer counts as not ticked.
    uint32_t checked = 0;
    FrSendMsg(box, kUiMsgBoxCheckState, UiWord<kUiMsgBoxCheckState>(), &checked);
    return checked;
}

uintptr_t UiMsgDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached: {
        // Example: dialog style 0x20A0 gives 0x188000 | 0x400000 = 0x588000, and 0x30A0 gives
        // 0x108000 | 0x400000 = 0x508000.
        uint32_t style = (msg->style & kStyleModal) ? kBoxStyleModal : kBoxStyle;
        if (msg->style & kStyleWide)
            style |= kBoxStyleWide;
        if (const HFrame box = MakeBox(frame, style, CreationText(value)))
            FrSendMsg(box, kUiMsgBoxButton5Label, UiWord<kUiMsgBoxButton5Label>(TextEncodeId(kTextOk)), nullptr);
        break;
    }
    // A nonzero value passes the activation on to the box; the message still reaches FrDefProc
    // afterwards.
    case kFrMsgLayerActive:
        if (value)
            if (const HFrame box = FrGetChild(frame, 0))
                FrActivate(box);
        break;
    case kFrMsgNotifyChild:
        if (const FrNotifyRecord *n = FromBox(value)) {
            // Only this report ends the dialog. It returns here because Finish may have destroyed
            // the frame.
            if (n->code == kBoxButton5) {
                Finish(frame, kDone);
                return 0;
            }
            // Link numbers start at 1, so link 3 opens page 37. The lower bound keeps data 0 from
            // wrapping in the subtraction, and 10 or more is ignored. The dialog stays open.
            if (n->code == kBoxLink && n->data >= 1 && n->data <= std::size(kLinkPages))
                UiCtlOpenPage(kLinkPages[n->data - 1]);
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiErrorConfirmDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached:
        if (const HFrame box = MakeBox(frame, kConfirmBoxStyle, CreationText(value))) {
            FrSendMsg(box, kUiMsgBoxButton5Label, UiWord<kUiMsgBoxButton5Label>(TextEncodeId(kTextOk)), nullptr);
            FrSendMsg(box, kUiMsgBoxButton2Label, UiWord<kUiMsgBoxButton2Label>(TextEncodeId(kTextCancel)), nullptr);
        }
        break;
    case kFrMsgNotifyChild:
        // Box codes go in and parent codes come out: 10 becomes 7, and 7 becomes 6. Other reports,
        // such as a followed link (6), fall through to FrDefProc and leave the dialog open.
        if (Translate(frame, value, kBoxButton5, kDeclined, kBoxButton2, kDone))
            return 0;
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiErrorAuthDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached:
        if (const HFrame dlg = FrCreate(frame, kAuthStyle, 0, g_authProc ? g_authProc : EmptyAuthProc, 0, nullptr))
            FrPushProc(dlg, UiCtlDlgProc, 0);
        break;
    case kFrMsgNotifyChild:
        // Child 0 is a dialog here and not the message box, so its codes are compared with kDone
        // and kDeclined and not with the box's report codes.
        if (Translate(frame, value, kDone, kDeclined, kDeclined, kDone))
            return 0;
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

void UiErrorSetAuthDialogProc(FrProc proc) {
    g_authProc = proc;
}

// Any nonzero flag counts as set; both together give style 0x30A0.
HFrame UiMsgDlgCreate(HFrame parent, uint32_t childId, const char16_t *text, uint32_t modal, uint32_t second) {
    uint32_t style = kStyle;
    if (modal)
        style |= kStyleModal;
    if (second)
        style |= kStyleWide;
    return FrCreate(parent, style, childId, UiMsgDlgProc, reinterpret_cast<uintptr_t>(text), nullptr);
}

HFrame UiErrorAuthDlgCreate(HFrame parent, uint32_t childId) {
    return FrCreate(parent, kCodeDlgStyle, childId, UiErrorAuthDlgProc, 0, nullptr);
}

namespace {

// Text 1240: the message with its code. "%03u" of any 32-bit code fits.
const char16_t *WrapWithCode(const char16_t *message, uint32_t code) {
    // The longest code, 4294967295, takes 10 digits and a terminator, 11 of the 12 places. Code 7
    // is shown as 007.
    char16_t shown[12];
    StrPrintfW(shown, 12, u"%03u", code);
    return TextEncodeIdParams(kTextCodeWrap, {{10, message}, {8, shown}});
}

}  // namespace

HFrame UiErrorDlgShow(HFrame parent, uint32_t childId, const char16_t *message, uint32_t shownCode) {
    // Tested first because this dialog takes no text: the message is dropped unread.
    if (shownCode == 14)
        return UiErrorAuthDlgCreate(parent, childId);
    const FrProc proc = shownCode == 104 ? UiErrorConfirmDlgProc : UiMsgDlgProc;
    ASSERTMSG(proc, "UiError: no dialog procedure");
    // Wrapping goes with the plain box, so the two-button box for 104 shows its message without
    // the code.
    if (proc == UiMsgDlgProc)
        message = WrapWithCode(message, shownCode);
    const uint32_t style = shownCode == 227 ? kStyle | kStyleWide : kStyle;
    return FrCreate(parent, style, childId, proc, reinterpret_cast<uintptr_t>(message), nullptr);
}

HFrame UiErrorDlgCreate(HFrame parent, uint32_t childId, uint32_t kind, const UiResultRecord *record) {
    // Filled by UiErrorText. This code, and not the record's own result, picks the dialog and is
    // the number shown in it.
    uint32_t shown = 0;
    const char16_t *message = UiErrorText(kind, record, &shown);
    return UiErrorDlgShow(parent, childId, message, shown);
}

HFrame UiErrorDlgShowCode(HFrame parent, uint32_t childId, uint32_t code) {
    return UiErrorDlgShow(parent, childId, UiResultCodeText(code, nullptr), code);
}

HFrame UiErrorCodeDlgCreate(HFrame parent, uint32_t childId, uint32_t code, const char16_t *name) {
    const char16_t *message = nullptr;
    if (code == 25 || code == 29 || code == 31) {
        // The name is literal 7 of these texts, and a null name is passed as an empty string. Code
        // 29, for example, uses text 1274.
        const uint32_t id = code == 25 ? 1273 : code == 29 ? 1274 : 1275;
        message = TextEncodeIdParams(id, {{7, name ? name : u""}});
    } else {
        message = UiResultCodeText(code, nullptr);
    }
    // Unlike UiErrorDlgShow, this wraps the message for 104 too, and 14 gets the plain box. Style
    // 128 has neither the modal nor the wide bit, so UiMsgDlgProc uses 0x188000 for the box.
    message = WrapWithCode(message, code);
    const FrProc proc = code == 104 ? UiErrorConfirmDlgProc : UiMsgDlgProc;
    return FrCreate(parent, kCodeDlgStyle, childId, proc, reinterpret_cast<uintptr_t>(message), nullptr);
}

// The name entry row's two procedures: the edit that gives up the keyboard
// when its line is done, and the "+" button beside it.
#include "Engine/Controls/CtlApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace {

// The edit the name entry stands on: the product's edit box, whose
// controls' edit underneath raises the Enter, Escape and Tab notifications.
constexpr FrProc kGmEditBoxBaseProc = UiCtlEditProc;

// Text 8 shows its literal parameter as it is.
constexpr uint32_t kLiteralText = 8;
constexpr float kPlusExtraWidth = 16.0f;

}  // namespace

uintptr_t GmEditBoxProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = kGmEditBoxBaseProc;
        break;
    case kFrMsgNotifyOwn: {
        const uint32_t code = UiArg<kFrMsgNotifyOwn>(value)->code;
        if (code >= kCtlEditNotifyEnter && code <= kCtlEditNotifyTab &&
            !(msg->flags & (1u << (code - kCtlEditNotifyEnter))))
            FrSetFocus(0);
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t GmPlusBtnProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase: {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        *q->style |= kCtlBtnNoBox;
        q->baseProc = UiCtlBtnProc;
        q->baseFlags |= kUiBtnAlternate;
        q->baseParam = reinterpret_cast<uintptr_t>(
            TextEncodeIdParams(kLiteralText, {{kTextParamFirstLiteral, u"+"}}));
        break;
    }
    case kFrMsgMeasure: {
        const uintptr_t r = FrDefProc(msg, value, out);
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (m->desired)
            m->desired->w += kPlusExtraWidth;
        return r;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

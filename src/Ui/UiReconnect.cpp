// The reconnect dialog: after a lost game, or after login while a reconnect
// record is kept, it offers to go back. It decides nothing: "Yes" and "No"
// reach the screen state machine, which reconnects or gives up and
// destroys the dialog. One of its uses holds "Yes" back for three seconds
// behind a countdown, so that a reflex click does not reconnect.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"

namespace ui_reconnect {

enum : uint32_t { kChildIcon = 0, kChildMessage = 1, kChildTimer = 2, kChildYes = 3, kChildNo = 4 };
constexpr uint32_t kStyleMessage = 0x20000, kStyleTimer = 0x28000;
constexpr uint32_t kStyleYes = 0x224000, kStyleNo = 0x222000;
constexpr uint32_t kTextYes = 25, kTextNo = 26, kTextCountdown = 1130;
constexpr float kCountdownFrom = -3.0f;
constexpr uint32_t kIconFile = 144535, kIconCell = 1;
constexpr uint32_t kPressed = 6, kToldYes = 6, kToldNo = 7;

// The icons every reconnect dialog shares, from the first one to the last.
HFrameImageList g_icons = nullptr;

uintptr_t IconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw && g_icons) {
        const FrDrawParams *d = UiArg<kFrMsgDraw>(value);
        const FrQuadRect rect{0, 0, d->width, d->height};
        FrAddImgListImage(msg->frame, &rect, g_icons, kIconCell, 0, nullptr);
    }
    return FrDefProc(msg, value, out);
}

// "mm:ss" of the seconds still to wait.
const char16_t *CountdownText(float timer) {
    const int32_t left = std::abs(int32_t(std::floor(timer)));
    char16_t minutes[8], seconds[8];
    StrPrintfW(minutes, 8, u"%02i", left / 60);
    StrPrintfW(seconds, 8, u"%02i", left % 60);
    return TextEncodeIdParams(kTextCountdown, {{7, minutes}, {8, seconds}});
}

class ReconnectDialog : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiReconnect";

    void OnCreate(uintptr_t word) override {
        const auto *param = reinterpret_cast<const ReconnectDlgParam *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(param, "UiReconnect: no parameter");
        if (param) {
            m_countdown = param->countdown != 0;
            m_message = param->message;
        }
    }

    void OnInitialize() {
        FrPushProc(frame, UiCtlDlgProc, 0);
        const HFrame yes = FrCreate(frame, kStyleYes, kChildYes, UiCtlBtnProc, 0, u"BtnYes");
        CtlBtnSetText(yes, TextEncodeId(kTextYes));
        const HFrame no = FrCreate(frame, kStyleNo, kChildNo, UiCtlBtnProc, 0, u"BtnNo");
        CtlBtnSetText(no, TextEncodeId(kTextNo));
        if (const HFrame view = FrCreate(frame, kStyleMessage, kChildMessage, UiCtlViewProc, 0, u"TxtMessage")) {
            if (const HFrame text = FrCreate(view, 0, 0, CtlTextMlProc, 0, nullptr))
                CtlTextMlSetText(text, m_message);
        }
        FrCreate(frame, 0, kChildIcon, IconProc, 0, u"ImgIcon");
        if (m_countdown) {
            m_timer = kCountdownFrom;
            FrEnable(yes, 0);
            if (const HFrame timer = FrCreate(frame, kStyleTimer, kChildTimer, CtlTextMlProc, 0, u"TxtTimer"))
                CtlTextMlSetText(timer, CountdownText(m_timer));
            FrRegisterMsg(frame, kFrMsgTick);
        }
        m_message = nullptr;  // the creator's text lives for the creation only
        FrSetForm(frame, u"DlgReconnect");
    }

    void OnTick(const FrTickMsg &tick) override {
        if (!m_countdown)
            return;
        const float before = std::floor(m_timer);
        m_timer += tick.raw;
        const float now = std::floor(m_timer);
        if (now >= 0.0f) {
            if (const HFrame timer = FrGetChild(frame, kChildTimer))
                FrDestroy(timer);
            if (const HFrame yes = FrGetChild(frame, kChildYes))
                FrEnable(yes, 1);
            FrUnregisterMsg(frame, kFrMsgTick);
            m_countdown = false;
        } else if (now != before) {
            if (const HFrame timer = FrGetChild(frame, kChildTimer))
                CtlTextMlSetText(timer, CountdownText(m_timer));
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kPressed)
            return;
        if (n.childId == kChildYes && FrIsEnabled(n.sender))
            FrNotifyParent(frame, kToldYes, 0, nullptr);
        else if (n.childId == kChildNo)
            FrNotifyParent(frame, kToldNo, 0, nullptr);
    }

private:
    bool m_countdown = false;
    float m_timer = 0.0f;
    const char16_t *m_message = nullptr;
};

uintptr_t ReconnectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    UiClassImageList(
        msg, &g_icons,
        UiClassImageListArt{kIconFile, {64, 64}, {256, 64}, 3, 4, "UiReconnect: the icons exist already"});
    switch (msg->id) {
    case kFrMsgQueryBase:
        // The dialog is modal whatever style its creator gave.
        if (uint32_t *style = UiArg<kFrMsgQueryBase>(value)->style)
            *style |= kFrStyleModal;
        break;
    default:
        break;
    }
    return UiCtlInstance<ReconnectDialog>::Proc(msg, value, out);
}

}  // namespace ui_reconnect

const FrProc UiReconnectProc = ui_reconnect::ReconnectProc;

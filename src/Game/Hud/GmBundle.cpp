// The bundle slot follows the controlled character's bundle from the
// character client's take and drop messages; its button fades in and out
// with it and asks the server to drop it.
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmBundleApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_bundle {

// Keeps one button's opacity and enabled state in step with a single stored item value. Both the
// start-up query and the later messages go through Set, which starts a fade only when that value
// turns from zero to non-zero or back. A click sends the drop request and changes nothing here, so
// the button stays until the dropped message arrives.
constexpr uint32_t kButtonStyle = 0x20380;
constexpr uint32_t kTextDrop = 762;

class CGmBundle : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmBundle";

    uint32_t bundle = 0;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        if (const HFrame button = FrCreate(frame, kButtonStyle, kGmBundleButton, UiCtlBtnProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(kTextDrop)), nullptr)) {
            // Starts disabled and transparent because Set does nothing visible when both the
            // stored and the new item are zero.
            FrEnable(button, 0);
            FrSetAlpha(button, 0);
        }
        Set(ChCliAgentGetBundle(ChCliGetControlledAgentId()));
        FrRegisterMsg(frame, UI_MSG_BUNDLE_TAKEN);
        FrRegisterMsg(frame, UI_MSG_BUNDLE_DROPPED);
    }

    void OnNotifyChild(FrNotifyRecord &r) override {
        if (r.childId == kGmBundleButton && r.code == kCtlNotifyClicked)
            ChCliSendDropBundle();
    }

    // Takes the offered width but never less than the button's: 120 offered with a button of 80
    // gives 120, while 60 offered gives 80.
    void OnMeasure(const FrMeasureRecord &m) override {
        const HFrame button = FrGetChild(frame, kGmBundleButton);
        if (!m.desired || !button)
            return;
        FrSize size{};
        FrMeasureUnbounded(&size, button);
        *m.desired = {m.width > size.w ? m.width : size.w, size.h};
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame button = FrGetChild(frame, kGmBundleButton)) {
            const FrPoint at{0, 0};
            const FrSize size{a.right - a.left, a.top - a.bottom};
            FrSetRect(button, &at, &size);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        const uint32_t controlled = ChCliGetControlledAgentId();
        if (msg->id == UI_MSG_BUNDLE_TAKEN) {
            // The test for a non-zero controlled id keeps a message for agent 0 from matching
            // while no character is controlled.
            if (const uint32_t *w = UiArg<UI_MSG_BUNDLE_TAKEN>(value); w && controlled && w[0] == controlled)
                Set(w[1]);
        } else if (msg->id == UI_MSG_BUNDLE_DROPPED) {
            if (const uint32_t *w = UiArg<UI_MSG_BUNDLE_DROPPED>(value); w && controlled && w[0] == controlled)
                Set(0);
        }
        return false;
    }

private:
    // Swapping one bundle for another, say 5 for 7, only stores the new value. The old value must
    // stay until both comparisons are done.
    void Set(uint32_t item) {
        const HFrame button = FrGetChild(frame, kGmBundleButton);
        if (button && !bundle && item) {
            FrEnable(button, 1);
            FrFadeAlpha(button, 0, 0, 1, kGmBundleFadeSeconds);
        } else if (button && bundle && !item) {
            FrEnable(button, 0);
            FrFadeAlpha(button, 0, 1, 0, kGmBundleFadeSeconds);
        }
        bundle = item;
    }
};

}  // namespace gm_bundle

uintptr_t GmBundleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_bundle::CGmBundle, GmBundleProc>(msg, value, out);
}

// The hide-UI check button, which hides the whole interface after a while
// without input, and the hover fade, which makes a panel translucent while
// the mouse is elsewhere. Both are window classes bound to their frames.
//
// Hide-UI states: idle (unchecked); armed (checked, timer 1 running);
// counting (the tick heard, the label counting down); hidden (interface and
// cursor hidden until input). Input returns counting or hidden to armed;
// unchecking returns to idle; the frame's end shows the interface again.
#include <cmath>

#include "App/EvtApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

constexpr uint32_t kLabelText = 50513;     // the button's label
constexpr uint32_t kRemainingText = 1130;  // minutes and seconds left
constexpr uint32_t kArmTimer = 1;
constexpr float kArmSeconds = 1.0f, kCountdownSeconds = 10.0f;
// The input that wakes the interface: key presses, mouse buttons and moves.
constexpr uint32_t kInputEvents[] = {kEvtKeyDown, kEvtMouseDown, kEvtMouseMove};
// Before the frame system's own handlers, which may end a dispatch.
constexpr int32_t kInputPriority = 100;

constexpr float kFadeOut = 0.7f, kFadeIn = 1.0f, kFadeSeconds = 0.2f;
constexpr uint32_t kFadeFromStart = 4;

constexpr UiCtlEvtOps kEventSystem = {EvtRegister, EvtUnregister};
const UiCtlEvtOps *g_evt = &kEventSystem;

class CUiCtlHideUi;
// The one live hide-UI button: a new one takes the previous one's place.
CUiCtlHideUi *g_hideUi = nullptr;

void OnInput(EvtInfo *, const void *);

class CUiCtlHideUi : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlHideUi";
    static constexpr FrProc kBaseProc = UiCtlBtnProc;

    void OnCreate(uintptr_t) override {
        if (g_hideUi)
            FrDestroy(g_hideUi->frame);
        ASSERTMSG(!g_hideUi, "UiCtlHideUi: the previous button outlived its frame");
        g_hideUi = this;
        SetLabel(-1);
    }
    void OnDestroy() override {
        Show();
        Listen(false);
        ASSERTMSG(g_hideUi == this, "UiCtlHideUi: the live button is another one");
        if (g_hideUi == this)
            g_hideUi = nullptr;
    }
    void OnNotify(FrNotifyRecord &record, uintptr_t *) override {
        if (record.code == kCtlNotifyChecked)
            Arm();
        else if (record.code == kCtlNotifyUnchecked)
            Disarm();
    }
    // Message 71 sets the check without a notification: acted on here too.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kCtlMsgSetCheck) {
            if (value)
                Arm();
            else
                Disarm();
        }
        return false;
    }
    void OnTimer(const FrTimerMsg &t) override {
        ASSERTMSG(t.id == kArmTimer, "UiCtlHideUi: a timer it never set");
        if (t.id != kArmTimer || !CtlMsg72Get(frame))
            return;
        countdown = -kCountdownSeconds;
        shownSeconds = int32_t(std::floor(countdown));
        SetLabel(-shownSeconds);
        if (!counting) {
            counting = true;
            FrRegisterMsg(frame, kFrMsgTick);
        }
    }
    void OnTick(const FrTickMsg &t) override {
        if (!counting)
            return;
        countdown += t.raw;
        const int32_t whole = int32_t(std::floor(countdown));
        if (whole >= 0) {
            StopCountdown();
            Hide();
        } else if (whole != shownSeconds) {
            shownSeconds = whole;
            SetLabel(-whole);
        }
    }

    // Any of the input events: the interface comes back and the wait starts
    // again.
    void Wake() {
        StopCountdown();
        Show();
        FrKillTimer(frame, kArmTimer);
        FrSetTimer(frame, kArmTimer, kArmSeconds);
    }

private:
    void Arm() {
        Listen(true);
        FrKillTimer(frame, kArmTimer);
        FrSetTimer(frame, kArmTimer, kArmSeconds);
    }
    void Disarm() {
        StopCountdown();
        Listen(false);
        FrKillTimer(frame, kArmTimer);
    }
    void Listen(bool on) {
        if (on == listening)
            return;
        listening = on;
        for (const uint32_t type : kInputEvents) {
            if (on)
                g_evt->registerHandler(type, OnInput, kInputPriority);
            else
                g_evt->unregisterHandler(type, OnInput);
        }
    }
    void StopCountdown() {
        if (!counting)
            return;
        counting = false;
        FrUnregisterMsg(frame, kFrMsgTick);
        SetLabel(-1);
    }
    // The interface and the cursor switches nest: the button takes back
    // only the level it took.
    void Hide() {
        if (!visible)
            return;
        visible = false;
        FrShowInterface(0);
        FrShowCursor(0);
    }
    void Show() {
        if (visible)
            return;
        visible = true;
        FrShowInterface(1);
        FrShowCursor(1);
    }
    // The label alone, or with the time left ("mm", "ss") when seconds >= 0.
    void SetLabel(int32_t seconds) {
        TextWords words;
        TextArrayEncodeId(&words, kLabelText);
        if (seconds >= 0) {
            char16_t mm[8], ss[8];
            StrPrintfW(mm, 8, u"%02i", seconds / 60);
            StrPrintfW(ss, 8, u"%02i", seconds % 60);
            TextArrayAppendLiteral(&words, u" ");
            TextArrayAppendIdParams(&words, kRemainingText, {{7, mm}, {8, ss}});
        }
        CtlBtnSetText(frame, words.data);
    }

    static constexpr uint32_t kCtlMsgSetCheck = 71;

    float countdown = 0.0f;  // seconds, negative while counting
    int32_t shownSeconds = 0;
    bool counting = false;
    bool listening = false;
    bool visible = true;
};

void OnInput(EvtInfo *, const void *) {
    ASSERTMSG(g_hideUi, "UiCtlHideUi: input heard without a button");
    if (g_hideUi)
        g_hideUi->Wake();
}

class CUiCtlHoverFade : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiCtlHoverFade";

    void OnCreate(uintptr_t) override {
        FrSetAlpha(frame, kFadeOut);
        FrRegisterMsg(frame, kFrMsgHoverFrame);
    }
    void OnHoverFrame(const FrHoverMsg &m) {
        const bool now = Holds(m.hover), before = Holds(m.previous);
        if (now == before)
            return;
        if (now)
            FrFadeAlpha(frame, kFadeFromStart, kFadeOut, kFadeIn, kFadeSeconds);
        else
            FrFadeAlpha(frame, kFadeFromStart, kFadeIn, kFadeOut, kFadeSeconds);
    }
    void OnArranged(const FrArrangedMsg &a) override { UiLayoutArrange(this, a); }
    void OnMeasure(const FrMeasureRecord &m) override { UiLayoutMeasure(this, m); }

private:
    // The old hover frame may be gone by now.
    bool Holds(HFrame f) const { return f && FrIsValid(f) && FrIsAncestor(frame, f); }
};

}  // namespace

uintptr_t UiCtlHideUiProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase)
        *UiArg<kFrMsgQueryBase>(value)->style |= kCtlBtnCheck;
    else if (msg->id == kFrMsgClassInit)
        FrNameProc(UiCtlHideUiProc, CUiCtlHideUi::kProcName);
    return UiCtlInstance<CUiCtlHideUi>::Proc(msg, value, out);
}

uintptr_t UiCtlHoverFadeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        FrNameProc(UiCtlHoverFadeProc, CUiCtlHoverFade::kProcName);
    return UiCtlInstance<CUiCtlHoverFade>::Proc(msg, value, out);
}

const UiCtlEvtOps *UiCtlEvents() {
    return g_evt;
}

#if VD_TEST_BUILD
void UiCtlSetEvtOpsForTest(const UiCtlEvtOps *ops) {
    g_evt = ops ? ops : &kEventSystem;
}
#endif

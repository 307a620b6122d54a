// The observe-auto panel (game-view child 86): while observing, the
// player's camera option and the hide-interface toggle, faded until the
// mouse is over it.
#include "App/PrefApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Observe/ObApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace ob_panel {

// Builds a two-row panel of check boxes and carries each change to the preferences. The camera box
// also reaches the game view and the character client through function pointers in g_services,
// which the program should hand in before the panel is created, since the box's first state is
// read from them. Measuring and arranging stack the same two children in the same order.
constexpr uint32_t kTextCamera = 828, kCameraRequest = 8, kPrefCamera = 24, kPrefHideUi = 25;
constexpr uint32_t kBorderData = 4, kPlace = kFrPlaceTop | kFrPlaceLeft | kFrPlaceConsumeHeight;  // 276
constexpr float kWidth = 130.0f;

// All pointers are null until ObSetAutoPanelServices runs, so each one is tested before it is
// called.
ObAutoPanelServices g_services{};

class CObObserveAutoPanel : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrPushProc(frame, UiCtlPanelProc, kBorderData);
        FrPushProc(frame, UiCtlHoverFadeProc, 0);
        // The box starts checked only when the view's camera request and the saved preference are
        // both on.
        const bool camera = g_services.cameraRequest && g_services.cameraRequest(kCameraRequest) &&
                            PrefGetFlag(kPrefCamera);
        if (const HFrame check = FrCreate(frame, 0x8300, kObPanelCamera, UiCtlBtnProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kTextCamera)), nullptr))
            FrSendMsg(check, 71, camera ? 1 : 0, nullptr);
        if (const HFrame hide = FrCreate(frame, 0x300, kObPanelHideUi, UiCtlHideUiProc, 0, nullptr))
            FrSendMsg(hide, 71, PrefGetFlag(kPrefHideUi) ? 1 : 0, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyChecked && n.code != kCtlNotifyUnchecked)
            return;
        const uint32_t on = n.code == kCtlNotifyChecked ? 1 : 0;
        if (n.childId == kObPanelCamera) {
            if (g_services.sendCamera)
                g_services.sendCamera(on);
            if (g_services.setCameraRequest)
                g_services.setCameraRequest(kCameraRequest, on);
            // Saved even when no service is set, so the choice is kept for the next panel.
            PrefSetFlag(kPrefCamera, on);
        } else if (n.childId == kObPanelHideUi) {
            PrefSetFlag(kPrefHideUi, on);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        for (uint32_t c : {kObPanelCamera, kObPanelHideUi})
            if (const HFrame f = FrGetChild(frame, int32_t(c)))
                FrRectPlace(f, kPlace, &r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Each FrRectPlaceGrow uses up part of r, so the second box is measured below the first:
        // heights of 20 and 22 give 42. The width is fixed.
        FrRectF r{0, 0, m.width, m.height};
        float height = 0;
        for (uint32_t c : {kObPanelCamera, kObPanelHideUi})
            if (const HFrame f = FrGetChild(frame, int32_t(c))) {
                FrSize size{0, 0};
                FrRectPlaceGrow(f, kPlace, &r, &size, nullptr);
                height += size.h;
            }
        *m.desired = FrSize{kWidth, height};
    }
};

}  // namespace ob_panel

void ObSetAutoPanelServices(const ObAutoPanelServices &services) {
    ob_panel::g_services = services;
}

uintptr_t ObObserveAutoProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ob_panel::CObObserveAutoPanel>::Proc(msg, value, out);
}

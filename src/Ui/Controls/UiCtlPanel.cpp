// The product's title banner over a static text, and the panel background
// of lists, input-method windows and similar panels.
#include <iterator>

#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrModel.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

constexpr uint32_t kTitleBanner = 164469;
constexpr uint32_t kTitleBannerWidth = 512, kTitleBannerHeight = 32;
constexpr uint32_t kTitleLayer = 2;
constexpr uint32_t kTitleColor = 0xFFFFFFFF;
constexpr uint32_t kTitleTextFlags = 16;
constexpr uint32_t kTitleFont = 8;
constexpr FrInsets kTitleInsets{12, 8, 12, 8};

// The panel's looks, the first row whose flag is set (the last row: none).
struct PanelLook {
    uint32_t flag;
    uint32_t drawMask;  // the request's layer bit it draws on
    uint32_t file;      // a 32 x 32 nine-grid
    uint32_t mode;
    uint32_t layer;
    bool ownInsets;  // else the control's
    FrInsets insets;
};
// The order is the priority. Flags holding both kUiPanelOverlay and kUiPanelA give the overlay
// look, because its row comes first.
constexpr PanelLook kPanelLooks[] = {
    {kUiPanelOverlay, 0x200, 144524, 7, 9, false, {}},  {kUiPanelInset, 0x1, 156340, 4, 0, true, {4, 9, 4, 10}},
    {kUiPanelA, 0x1, 134696, 7, 0, true, {6, 4, 6, 4}}, {kUiPanelB, 0x1, 134697, 7, 0, true, {6, 4, 6, 4}},
    {kUiPanelC, 0x1, 191395, 7, 0, true, {6, 4, 6, 4}}, {0, 0x1, 134698, 7, 0, true, {6, 4, 6, 4}},
};
constexpr uint32_t kPanelSide = 32;
constexpr uint32_t kPanelFadedColor = 0x80FFFFFF;  // white at alpha 128

const PanelLook &PanelLookOf(uint32_t flags) {
    for (const PanelLook &look : kPanelLooks) {
        if (flags & look.flag)
            return look;
    }
    // The last row's flag is 0, which no flags can match in the loop, so it is reached here by
    // position. New looks must go in above it.
    return kPanelLooks[std::size(kPanelLooks) - 1];
}

}  // namespace

uintptr_t UiCtlTitleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlTextProc;
        break;
    case kFrMsgAttached: {
        // The text beneath is attached already: it takes the banner's look.
        UiSkinSetTextColour(frame, kTitleColor);
        CtlMsg75Set(frame, kTitleTextFlags);
        FrSetFont(frame, kTitleFont);
        break;
    }
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        if (p->layers & (1u << kTitleLayer))
            UiSkinNineGrid(frame, UiSkinOuter(frame, p), kTitleBanner, kTitleBannerWidth, kTitleBannerHeight, 7,
                           kTitleLayer, nullptr);
        break;
    }
    case kFrMsgInsets:
        // A null record is skipped, yet the message still counts as answered.
        if (auto *in = static_cast<FrInsets *>(out))
            *in = kTitleInsets;
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlPanelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    // Looked up anew for each message from the frame's flags. The reference points into the
    // constant table, so nothing has to be kept or released.
    const PanelLook &look = PanelLookOf(UiSkinFlags(msg));
    switch (msg->id) {
    case kFrMsgDraw: {
        const FrDrawParams *p = UiArg<kFrMsgDraw>(value);
        if (!(p->layers & look.drawMask))
            break;
        // Stays null unless the panel is faded, since the model is asked for just in that case.
        // The test below thus covers both a plain panel and a draw that gave back no model.
        HGrModel model = nullptr;
        const bool faded = UiSkinFlags(msg) & kUiPanelFaded;
        UiSkinNineGrid(frame, UiSkinOuter(frame, p), look.file, kPanelSide, kPanelSide, look.mode, look.layer,
                       faded ? &model : nullptr);
        if (model) {
            // The colour must be set before the handle is closed, as the model is not to be used
            // through it afterwards.
            GrModelSetColor(model, &kPanelFadedColor);
            HandleClose(HandleOf(model));
        }
        break;
    }
    case kFrMsgInsets:
        // The overlay brings no insets, so its request goes on to FrDefProc instead of being
        // answered with the zeros in its row.
        if (!look.ownInsets)
            break;
        if (auto *in = static_cast<FrInsets *>(out))
            *in = look.insets;
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

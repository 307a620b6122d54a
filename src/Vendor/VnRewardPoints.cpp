// The reward points display: the account's reward points, or the price of
// an unlock in them, or that a free unlock of the account pays it; red in
// its colour mode when the player cannot pay.
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliPoints.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Vendor/VendorInt.h"

namespace vn_reward {

// Shows a single text child whose content and colour follow from the frame's style, the amount and
// the kind of unlock. In balance mode the amount is the reward points counter itself, read at the
// start and on every change of it; otherwise amount and kind come from the page by message.
// Affordable decides for a price whether it is free or covered, and ShowText, ShowColour and the
// page's query all build on it. VnRewardFeature links a kind to the account feature that can pay
// for it.
constexpr uint32_t kTextStyle = 0x380;
constexpr uint32_t kBalanceText = 1070, kNoneText = 3;
constexpr uint32_t kFreeText = 1074, kFreeUpgradeText = 1080;
constexpr uint32_t kCostText = 1075, kCostUpgradeText = 1081;
constexpr uint32_t kFeatureNone = 5;

class VnRewardPointsCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnRewardPoints";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnInitialize() {
        // The child has to exist before ShowText and ShowColour run, as both address it by its id
        // 0.
        FrCreate(frame, kTextStyle, 0, CtlTextProc, 0, nullptr);
        if (Balance())
            amount = ChCliGetPoints(kVnRewardPointsCounter);
        ShowText();
        ShowColour();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize available{m.width, m.height};
        // The display asks for the size its text needs within the space offered; OnArranged then
        // gives the text the whole client area.
        FrMeasure(m.desired, FrGetChild(frame, 0), &available);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        FrSetRect(FrGetChild(frame, 0), &at, &size);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnRewardMsgAffordable:
            ASSERTMSG(out, "VnRewardPoints: no answer word");
            ASSERTMSG(!Balance(), "VnRewardPoints: a balance has no price to pay");
            // In balance mode the amount is what the player holds and not a price, so the answer
            // is 0 without a comparison.
            if (out)
                *static_cast<uint32_t *>(out) = Balance() ? 0 : Affordable(nullptr);
            return true;
        case kVnRewardMsgPrice:
        case kVnRewardMsgKind: {
            ASSERTMSG(!Balance(), "VnRewardPoints: a balance has no price or kind");
            const uint32_t v =
                msg->id == kVnRewardMsgPrice ? UiArg<kVnRewardMsgPrice>(value) : UiArg<kVnRewardMsgKind>(value);
            // One path serves both messages: the reference picks the member to compare and store.
            // An unchanged value ends the work before the text is built again.
            uint32_t &field = msg->id == kVnRewardMsgPrice ? amount : kind;
            if (Balance() || field == v)
                return true;
            field = v;
            ShowText();
            if (Colour())
                ShowColour();
            return true;
        }
        case UI_MSG_POINTS_CHANGED:
            if (UiArg<UI_MSG_POINTS_CHANGED>(value) != kVnRewardPointsCounter)
                return false;
            // A price keeps its text when the balance moves, since its amount comes from the page.
            // Only its colour can change, because that depends on what the player holds.
            if (Balance()) {
                amount = ChCliGetPoints(kVnRewardPointsCounter);
                ShowText();
            }
            if (Colour())
                ShowColour();
            return false;
        default:
            return false;
        }
    }

    uint32_t amount = 0;
    uint32_t kind = kVnRewardKindNone;

private:
    bool Balance() const { return FrTestStyle(frame, kVnRewardBalance) != 0; }
    bool Colour() const { return FrTestStyle(frame, kVnRewardColour) != 0; }

    // Answers whether the unlock can be paid and, if asked, whether a feature covers it. A free
    // unlock is affordable whatever the balance: with 0 points and a price of 100 the result is
    // still 1. Without a kind both answers are 0.
    uint32_t Affordable(uint32_t *free) const {
        uint32_t isFree = 0, ok = 0;
        if (kind < kVnRewardKindNone) {
            isFree = VnRewardFeatureCount(VnRewardFeature(kind)) ? 1 : 0;
            ok = isFree || ChCliGetPoints(kVnRewardPointsCounter) >= amount ? 1 : 0;
        }
        if (free)
            *free = isFree;
        return ok;
    }

    void ShowText() {
        TextWords words;
        if (Balance()) {
            TextArrayEncodeIdParams(&words, kBalanceText, {{1, amount}});
        } else if (kind >= kVnRewardKindNone) {
            TextArrayEncodeId(&words, kNoneText);
        } else {
            uint32_t free = 0;
            Affordable(&free);
            // Kinds 2 and 3 use the upgrade wording, 0 and 1 the plain one, for the free text as
            // well as for the cost text.
            const bool upgrade = kind >= 2;
            if (free) {
                // A feature the account holds without a name in the tables
                // is still free; it is named as "none".
                const uint32_t name = UiAccountFeatureGetName(VnRewardFeature(kind));
                const uint32_t shown = name && name < kTextIdCount ? name : kNoneText;
                TextArrayEncodeIdParams(&words, upgrade ? kFreeUpgradeText : kFreeText,
                                        {{1, 1}, {10, TextEncodeId(shown)}});
            } else {
                TextArrayEncodeIdParams(&words, upgrade ? kCostUpgradeText : kCostText, {{1, amount}});
            }
        }
        CtlTextSetText(FrGetChild(frame, 0), words.data);
    }

    void ShowColour() {
        // A balance is red only at 0, a price whenever Affordable says no, which includes a
        // display without a kind. Outside the colour mode the light colour is used.
        const bool red = Colour() && (Balance() ? amount == 0 : !Affordable(nullptr));
        const uint32_t argb = red ? kVnRewardRed : kVnRewardLight;
        FrSendMsg(FrGetChild(frame, 0), 74, reinterpret_cast<uintptr_t>(&argb), nullptr);
    }
};

}  // namespace vn_reward

uint32_t VnRewardFeature(uint32_t kind) {
    // Kinds 0 and 1 fall back on a second feature; 2 and 3 have their own,
    // 4 (none) none.
    static constexpr uint32_t kOwn[] = {1, 1, 3, 4, vn_reward::kFeatureNone};
    ASSERTMSG(kind <= kVnRewardKindNone, "VnRewardFeature: no such unlock kind");
    // Feature 1 is the shared fallback. Kind 0 uses feature 0 if the account holds any and kind 1
    // uses feature 2 if it holds any; otherwise both give 1, whether or not that one is held.
    // VnRewardFeatureCount has to be asked for that.
    if (kind == 0)
        return UiAccountFeatureGetCount(0) == 0 ? 1 : 0;
    if (kind == 1)
        return UiAccountFeatureGetCount(2) != 0 ? 2 : 1;
    // Kinds 0 and 1 have returned by now, so the table serves 2, 3 and 4, which give 3, 4 and 5.
    // Larger kinds also give 5.
    return kind < sizeof kOwn / sizeof kOwn[0] ? kOwn[kind] : vn_reward::kFeatureNone;
}

uint32_t VnRewardFeatureCount(uint32_t feature) {
    // A feature number outside the account's range counts as 0, so a kind without a feature can go
    // through the same call.
    return feature < kUiAccountFeatureKinds ? UiAccountFeatureGetCount(feature) : 0;
}

uintptr_t VnRewardPoints(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_reward::VnRewardPointsCtl>::Proc(msg, value, out);
}

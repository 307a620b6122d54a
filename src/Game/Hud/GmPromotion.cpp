// The promotion panel: the feature is the first account feature the
// account holds, the region row comes with the promotion (or, for a
// countdown that asks for it, from the account), and the text is composed
// again on every one-second timer while time is left.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmPromotionApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace gm_promotion {

// Shows one account promotion as markup text whose link the player can use. Creation copies what
// it needs out of the promotion record and picks the feature. Initialization makes the text child
// and runs the first refresh, and each refresh takes off the elapsed time, composes the whole text
// again and sets the timer for the next one. The composition starts from a heading chosen by mode,
// to which closing sentences are added by feature. The service table is shared by all panels, and
// a null table or member falls back to a default.
constexpr uint32_t kModeOffer = 0, kModeExpiry = 1, kModeCountdown = 2, kModeNone = 3;
// Feature codes lie 11 above the account's own ids, so codes 78 to 97 ask the account for ids 67
// to 86.
constexpr uint32_t kFirstFeature = 78, kLastFeature = 97, kFeatureIdOffset = 11;
constexpr uint32_t kFeatureFirstRetailer = 79, kFeatureSecondRetailer = 81, kFeaturePlain = 78;
constexpr uint32_t kTextStyle = 640;
constexpr uint32_t kTimerRefresh = 0;
constexpr float kRefreshSeconds = 1.0f;
constexpr uint32_t kLinkUsed = 7;
constexpr uint32_t kRegionRows = 10;
constexpr uint32_t kTextFirstRetailerTail = 82767, kTextSecondRetailerTail = 91505, kTextAccountCountdown = 83571;
constexpr uint32_t kTextLinkTail = 82406, kTextOtherTail = 82765;
// These are the parameter slots of the encoded texts: slot 1 takes a number, 10 to 12 take
// strings.
constexpr uint32_t kNum = 1, kStr1 = 10, kStr2 = 11, kStr3 = 12;
constexpr uint32_t kSecondsPerMinute = 60;

const GmPromotionServices *g_services = nullptr;

uint32_t FeatureCount(uint16_t feature) {
    return g_services && g_services->featureCount ? g_services->featureCount(feature) : GcAccountListGetCount(feature);
}
// The fallback, 10, is one past the last table row, so OnCreate's range test rejects it and the
// promotion's own row stands.
uint32_t AccountRegion() {
    return g_services && g_services->accountRegion ? g_services->accountRegion() : kGmPromotionNoRegion;
}

// Mode, feature and region are settled in OnCreate and stay fixed afterwards; the refreshes change
// nothing but secondsLeft.
class CGmPromotion : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmPromotion";

    uint32_t expiry = 0;
    uint32_t feature = kGmPromotionNoFeature;
    uint32_t region = kGmPromotionNoRegion;
    float secondsLeft = 0;
    uint32_t mode = kModeNone;
    uint32_t regionFromAccount = 0;

    // GmPromotionCreate.
    void OnCreate(uintptr_t value) override {
        // The value leads to a word that holds the address of the parameter record, so both the
        // word and its content are checked before the cast.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        ASSERTMSG(word && *word, "GmPromotion: a panel without its promotion");
        const GmPromotionParam &p = *reinterpret_cast<const GmPromotionParam *>(*word);
        ASSERT(p.data);
        mode = p.mode;
        // The lowest code with a nonzero count wins. An account holding ids 68 and 70 gets 79, not
        // 81; one holding none of the range keeps kGmPromotionNoFeature.
        for (uint32_t code = kFirstFeature; code <= kLastFeature; ++code) {
            if (FeatureCount(uint16_t(code - kFeatureIdOffset))) {
                feature = code;
                break;
            }
        }
        switch (mode) {
        case kModeOffer:
            region = p.data[0];
            break;
        case kModeExpiry:
            // An expiry takes its end date from data[3]; data[2] is read for a countdown alone.
            region = p.data[0];
            secondsLeft = float(p.data[1]);
            expiry = p.data[3];
            break;
        case kModeCountdown:
            region = p.data[0];
            secondsLeft = float(p.data[1]);
            regionFromAccount = p.data[2];
            // The account's region counts only as a row of the tables.
            if (regionFromAccount) {
                // With row 4 from the account, 4 replaces data[0]; with 10 or more, the row from
                // data[0] is kept.
                if (const uint32_t own = AccountRegion(); own < kRegionRows)
                    region = own;
            }
            break;
        default:
            ASSERTMSG(false, "GmPromotion: a mode other than 0, 1 and 2");
        }
    }

    void OnInitialize() {
        // The region row is the server's: the account tables hold ten rows
        // and assert any other, so a promotion for another row shows nothing.
        if (region >= kRegionRows) {
            LogPrintf(2, "GmPromotion: a promotion for region row %u, which the account tables lack; not shown",
                      region);
            // Leaving before the text child exists also keeps Compose from asking the tables for a
            // row they do not have.
            FrDestroy(frame);
            return;
        }
        FrCreate(frame, kTextStyle, kGmPromotionText, CtlTextMlProc, 0, nullptr);
        // An elapsed time of 0 composes the first text without using up any of the time, and
        // starts the timer if time is left.
        Update({kTimerRefresh, 0});
    }

    void OnTimer(const FrTimerMsg &t) override { Update(t); }

    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame text = FrGetChild(frame, kGmPromotionText)) {
            const FrPoint at{0, 0};
            // Heights run upwards here, so the height is top minus bottom. The text fills the
            // whole panel from its lower-left corner.
            const FrSize size{a.right - a.left, a.top - a.bottom};
            FrSetRect(text, &at, &size);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        const HFrame text = FrGetChild(frame, kGmPromotionText);
        if (!m.desired || !text)
            return;
        // The width is fixed at 400 and the height is practically unlimited, so the text wraps and
        // its wrapped height becomes the panel's.
        const FrSize avail{kGmPromotionWidth, 100000.0f};
        FrMeasure(m.desired, text, &avail);
    }

    // GmPromotionLink.
    void OnNotifyChild(FrNotifyRecord &r) override {
        if (r.childId != kGmPromotionText || r.code != kLinkUsed)
            return;
        // The two retailer features leave the panel open after the link is used; every other
        // feature posts the prompt and closes it.
        if (feature == kFeatureFirstRetailer) {
            OpenRetailer(0);
        } else if (feature == kFeatureSecondRetailer) {
            OpenRetailer(1);
        } else {
            FrPostUi<UI_MSG_RETURN_PROMPT>(1);
            FrDestroy(frame);
        }
    }

private:
    // GmPromotionUpdate.
    void Update(const FrTimerMsg &t) {
        if (t.id != kTimerRefresh)
            return;
        // The clamp keeps the later conversion to an unsigned count from seeing a negative number:
        // 0.4 s left less 1.0 s elapsed gives 0.
        secondsLeft = std::fmax(0.0f, secondsLeft - t.elapsed);
        const HFrame text = FrGetChild(frame, kGmPromotionText);
        if (!text)
            return;
        const char16_t *composed = Compose();
        ASSERTMSG(composed && *composed, "GmPromotion: a composition without text");
        CtlTextMlSetText(text, composed);
        // Refreshing ends simply by not setting the timer again. The text composed at 0 seconds is
        // therefore the last one, and an offer is composed just once.
        if (mode != kModeOffer && secondsLeft > 0)
            FrSetTimer(frame, kTimerRefresh, kRefreshSeconds);
    }

    const char16_t *RegionText() const { return TextEncodeId(ConstPromotionGetRowName(region, feature)); }
    const char16_t *LinkText() const { return TextEncodeId(ConstPromotionGetRowText(region, feature)); }
    uint32_t RegionNumber() const { return ConstPromotionGetNumber(region); }
    // Rounds to the nearest second, so 44.6 shows as 45.
    uint32_t WholeSeconds() const { return uint32_t(std::lround(secondsLeft)); }

    // OnCreate asserts modes other than 0, 1 and 2, so the default branch serves the countdown.
    const char16_t *Compose() const {
        const uint32_t extra = ConstPromotionGetExtraNumber(feature);
        switch (mode) {
        case kModeOffer: {
            // An offer already carries the link in its heading, so it adds the retailer sentence
            // itself and does not go through Tail, which would append a second link.
            const char16_t *base = TextEncodeIdParams(ConstPromotionGetHeadingId(feature),
                                                      {{kNum, RegionNumber()}, {kStr1, RegionText()}, {kStr2, LinkText()}});
            if (feature == kFeatureFirstRetailer)
                return TextAppendIdParams(base, kTextFirstRetailerTail, {{kNum, extra}});
            if (feature == kFeatureSecondRetailer)
                return TextAppendIdParams(base, kTextSecondRetailerTail, {{kNum, extra}});
            return base;
        }
        case kModeExpiry: {
            const char16_t *time = ConstTimeFormatHoursMinutes(WholeSeconds());
            const char16_t *date = ConstTimeFormatLongDate(TimeSecondsToFileTime(expiry));
            return Tail(TextEncodeIdParams(
                ConstPromotionGetSecondHeadingId(feature),
                {{kNum, RegionNumber()}, {kStr1, RegionText()}, {kStr2, date}, {kStr3, time}}));
        }
        default: {
            // A row taken from the account selects a text that receives the link but no time, so
            // it needs neither the time formatting nor Tail.
            if (regionFromAccount)
                return TextEncodeIdParams(kTextAccountCountdown,
                                          {{kNum, RegionNumber()}, {kStr1, RegionText()}, {kStr2, LinkText()}});
            const char16_t *time = nullptr;
            // 90 s left is formatted as hours and minutes, 45 s as a count of 45 seconds. The test
            // uses the unrounded time, so 59.7 s takes the seconds form and reads 60.
            if (secondsLeft >= float(kSecondsPerMinute)) {
                time = ConstTimeFormatHoursMinutes(WholeSeconds());
            } else {
                const TimeDuration d{kTimeUnitSeconds, WholeSeconds()};
                time = ConstTimeFormatUnitCount(&d);
            }
            return Tail(TextEncodeIdParams(ConstPromotionGetThirdHeadingId(feature),
                                           {{kNum, RegionNumber()}, {kStr1, RegionText()}, {kStr2, time}}));
        }
        }
    }

    // Completes expiry and countdown texts. Feature 78 gets nothing more; the others get the link
    // sentence, followed by the retailer's sentence with its number for 79 and 81 or the common
    // closing sentence.
    const char16_t *Tail(const char16_t *base) const {
        if (feature == kFeaturePlain)
            return base;
        const char16_t *linked = TextAppendIdParams(base, kTextLinkTail, {{kStr1, LinkText()}});
        const uint32_t extra = ConstPromotionGetExtraNumber(feature);
        if (feature == kFeatureFirstRetailer)
            return TextAppendIdParams(linked, kTextFirstRetailerTail, {{kNum, extra}});
        if (feature == kFeatureSecondRetailer)
            return TextAppendIdParams(linked, kTextSecondRetailerTail, {{kNum, extra}});
        return TextAppendId(linked, kTextOtherTail);
    }

    // Feature 79 opens the first retailer's page only: the second belongs
    // to feature 81.
    static void OpenRetailer(uint32_t retailer) {
        const char *page = g_services && g_services->retailerPage ? g_services->retailerPage(retailer) : nullptr;
        // A missing page is an expected configuration, so it is logged, counting retailers from 1,
        // and the panel stays as it is.
        if (!page || !*page) {
            LogPrintf(2, "GmPromotion: no page is configured for retailer %u; nothing opened", retailer + 1);
            return;
        }
        if (g_services && g_services->openPage)
            g_services->openPage(page);
        else
            UrlShellOpen(page);
    }
};

}  // namespace gm_promotion

void GmPromotionSetServices(const GmPromotionServices *services) {
    // The pointer is kept and the table is not copied, so it must outlive every panel that may use
    // it. Passing null brings the defaults back.
    gm_promotion::g_services = services;
}

uintptr_t GmPromotionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_promotion::CGmPromotion, GmPromotionProc>(msg, value, out);
}

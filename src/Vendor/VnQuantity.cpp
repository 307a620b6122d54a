// The vendor quantity control (a label, a numeric edit and a spinner whose
// value stays a multiple of its step between the step and its maximum) and
// the cost texts the vendor pages print prices in gold and skill points
// with.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Vendor/VendorInt.h"

namespace {

// Holds a number that can be changed by typing, by the spinner or by messages from the page, and
// appends price texts to word arrays. Every change of the number goes through Set, which clamps
// it, drops it if nothing changed, and then shows it or notifies the parent as its flags say.
// Typing and spinning notify; messages from the page do not, so a page gets no echo of its own
// change. The cost functions return whether the player can pay, apart from the text they append.
constexpr uint32_t kLabelStyle = 0x28000;
constexpr uint32_t kLabelText = 1044;
constexpr uint32_t kEditStyle = kCtlEditDigits;
constexpr uint32_t kEditMaxLength = 10;
constexpr uint32_t kSpinnerStyle = kCtlScrollArrowsOnly;
constexpr uint32_t kTextChars = 11;  // "%u" of a 32-bit value and its terminator

// The edit's notifications the control answers.
constexpr uint32_t kEditChanged = 6;
constexpr uint32_t kEditFocusLost = 8;

// The spinner's requests: a step forward lowers the value, a step back
// raises it.
constexpr uint32_t kSpinDown = kCtlScrollStepForward;
constexpr uint32_t kSpinUp = kCtlScrollStepBack;

constexpr FrFormControlDef kQuantityForm[] = {
    {kVnQuantityLabel, 0, 0, 60, 24, 2 | 8, 0, 0},
    {kVnQuantityEdit, 64, 0, 60, 24, 2 | 8, 0, 0},
    {kVnQuantitySpinner, 128, 0, 16, 32, 2 | 8, 0, 0},
};

// The separator between the points and the gold part, and the warning
// colour's markup.
constexpr uint32_t kSeparatorText = 9;
constexpr uint32_t kLiteralText = 8;
constexpr uint32_t kPointsText = 2507;
constexpr uint32_t kSkillPoints = 13;

// The opening and closing markup depend on the same two arguments, so a caller must pass equal
// values to both for the tags to pair up.
void WarnOpen(TextWords *array, uint32_t affordable, uint32_t warn) {
    if (warn && !affordable)
        TextArrayAppendIdParams(array, kLiteralText, {{7, u"<c=@Warning>"}});
}
void WarnClose(TextWords *array, uint32_t affordable, uint32_t warn) {
    if (warn && !affordable)
        TextArrayAppendIdParams(array, kLiteralText, {{7, u"</c>"}});
}

}  // namespace

void VnQuantity::OnCreate(uintptr_t param) {
    const auto *word = reinterpret_cast<const uintptr_t *>(param);
    if (const auto *init = word ? reinterpret_cast<const VnQuantityInit *>(*word) : nullptr) {
        m_init = *init;
        m_hasInit = true;
    }
}

void VnQuantity::OnInitialize() {
    FrCreate(frame, kLabelStyle, kVnQuantityLabel, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kLabelText)),
             u"TxtLabel");
    const HFrame edit = FrCreate(frame, kEditStyle | kCtlStyleFocusable, kVnQuantityEdit, UiCtlEditProc, 0, u"Edit");
    CtlMsg74Set(edit, kEditMaxLength);
    const HFrame spinner = FrCreate(frame, kSpinnerStyle, kVnQuantitySpinner, UiCtlScrollProc, 0, u"Spinner");
    // The spinner's own position is not used. Its step notifications serve as requests, and the
    // number itself lives in the control's value.
    const CtlScrollRange range{0, 1};
    FrSendMsg(spinner, 79, reinterpret_cast<uintptr_t>(&range), nullptr);
    if (m_hasInit) {
        // A step of 0 would divide the clamp by nothing: it counts as 1.
        step = m_init.step ? m_init.step : 1;
        maximum = m_init.maximum;
        Set(m_init.value, true, false);
    }
    // Set returns before showing anything if the first value equals the one already held, and
    // without a creation record it is not called at all, so the edit is filled here in either
    // case.
    Show();
    VnBindTemplate(frame, u"VnQuantity", {144, 32}, 3, kQuantityForm);
}

// With step 5 and maximum 250, 300 becomes 250, 3 becomes 5, and 17 becomes 5 * (17 / 5) = 15. The
// step must not be 0, which the places that assign it ensure by using 1 instead.
uint32_t VnQuantity::Clamp(uint32_t v) const {
    if (v > maximum)
        return maximum;
    if (v < step)
        return step;
    return step * (v / step);
}

void VnQuantity::Set(uint32_t v, bool show, bool notify) {
    const uint32_t r = Clamp(v);
    if (r == value)
        return;
    value = r;
    if (show)
        Show();
    if (notify)
        FrNotifyParent(frame, kVnQuantityNotifyChanged, value, nullptr);
}

void VnQuantity::Show() {
    char16_t text[kTextChars];
    StrPrintfW(text, kTextChars, u"%u", value);
    if (const HFrame edit = FrGetChild(frame, kVnQuantityEdit))
        CtlEditSetText(edit, text);
}

void VnQuantity::Spin(int32_t direction) {
    // The arithmetic is unsigned and wraps round, which the comparisons detect. With value 3 and
    // step 5, a step down gives 4294967294; this is greater than 3, so n becomes 5. Left alone,
    // Set would take it for a huge number and jump to the maximum.
    uint32_t n = value + uint32_t(direction) * step;
    if (direction > 0 && n < value)
        n = maximum;
    else if (direction < 0 && n > value)
        n = step;
    Set(n, true, true);
}

void VnQuantity::OnNotifyChild(FrNotifyRecord &n) {
    if (n.childId == kVnQuantityEdit) {
        switch (n.code) {
        case kEditChanged: {
            char16_t text[kTextChars] = {};
            CtlEditGetText(n.sender, text, kTextChars);
            // The edit is not rewritten while the user types. With step 5, typing 17 sets the
            // value to 15 and leaves 17 on display until the focus is lost.
            Set(StrToUintW(text, nullptr, 10), false, true);
            break;
        }
        case kEditFocusLost:  // the clamped value shows again
            Show();
            break;
        // These keys end the editing by giving up the focus; the clamped text is restored by the
        // focus-lost case, not here.
        case kCtlEditNotifyEnter:
        case kCtlEditNotifyEscape:
        case kCtlEditNotifyTab:
            FrSetFocus(0);
            break;
        default:
            break;
        }
    } else if (n.childId == kVnQuantitySpinner) {
        if (n.code == kSpinDown)
            Spin(-1);
        else if (n.code == kSpinUp)
            Spin(+1);
    }
}

bool VnQuantity::OnMessage(const FrameMsg *msg, uintptr_t v, void *out) {
    switch (msg->id) {
    case kVnQuantityMsgGet:
        ASSERTMSG(out, "VnQuantity: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = value;
        return true;
    // A new step leaves the value alone until the next Set. A page that sends the step before the
    // maximum or the value has that later message clamp with it.
    case kVnQuantityMsgStep: {
        const uint32_t s = UiArg<kVnQuantityMsgStep>(v);
        step = s ? s : 1;
        return true;
    }
    case kVnQuantityMsgMaximum:
        maximum = UiArg<kVnQuantityMsgMaximum>(v);
        // Clamps the present value again, so that a lowered maximum takes effect at once.
        Set(value, true, false);
        return true;
    case kVnQuantityMsgValue:
        Set(UiArg<kVnQuantityMsgValue>(v), true, false);
        return true;
    default:
        return false;
    }
}

uint32_t VnQuantityGetValue(HFrame quantity) {
    uint32_t v = 0;
    FrSendMsg(quantity, kVnQuantityMsgGet, 0, &v);
    return v;
}

uint32_t VnAppendPointsCost(TextWords *array, uint32_t points, TextString separator, uint32_t warn) {
    // A price without points adds nothing, not even the separator, and counts as affordable.
    if (!points)
        return 1;
    const uint32_t affordable = ChCliGetPoints(kSkillPoints) >= points ? 1 : 0;
    WarnOpen(array, affordable, warn);
    TextArrayAppendIdParams(array, kPointsText, {{1, points}});
    WarnClose(array, affordable, warn);
    // Appended after the closing markup, so the separator stays out of the warning colour.
    if (separator)
        TextArrayConcat(array, separator);
    return affordable;
}

uint32_t VnAppendGoldCost(TextWords *array, uint32_t gold, uint32_t warn) {
    const uint32_t affordable = ItCliGetGoldCharacter() >= gold ? 1 : 0;
    WarnOpen(array, affordable, warn);
    TextArrayConcat(array, ItCliFormatMoney(gold, 1));
    WarnClose(array, affordable, warn);
    return affordable;
}

uint32_t VnAppendCostText(TextWords *array, uint32_t gold, uint32_t points, uint32_t warn) {
    // Both parts are appended before the results are combined. Joining the calls directly with &&
    // would leave out the gold whenever the points fall short.
    const uint32_t pointsOk = VnAppendPointsCost(array, points, TextEncodeId(kSeparatorText), warn);
    const uint32_t goldOk = VnAppendGoldCost(array, gold, warn);
    return pointsOk && goldOk ? 1 : 0;
}

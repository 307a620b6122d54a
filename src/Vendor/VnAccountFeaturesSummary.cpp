// The account features summary: one sentence naming every account feature
// that has free unlocks left, the feature that pays the unlock in view in
// the quest colour.
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Vendor/VendorInt.h"

namespace vn_summary {

constexpr uint32_t kTextStyle = 0x300;
constexpr uint32_t kNoneText = 3, kLiteralText = 8;
constexpr uint32_t kLineText = 1065, kWrapText = 1066, kPairText = 1067, kListText = 1068, kLastPairText = 1069;

// Appends to out, never clears it, so the opening tag, the sentence and the closing tag land in
// one array in that order. Both tags hang on the same test, so the colour is closed whenever it
// was opened.
void Line(TextWords *out, uint32_t feature, uint32_t highlighted) {
    const uint32_t name = UiAccountFeatureGetName(feature);
    // A feature whose name is 0 or lies past the text table shows kNoneText, which keeps the id
    // given to TextEncodeId in range.
    const uint32_t shown = name && name < kTextIdCount ? name : kNoneText;
    const bool mark = feature == highlighted;
    if (mark)
        TextArrayAppendIdParams(out, kLiteralText, {{7, u"<c=@Quest>"}});
    TextArrayAppendIdParams(out, kLineText, {{1, UiAccountFeatureGetCount(feature)}, {10, TextEncodeId(shown)}});
    if (mark)
        TextArrayAppendIdParams(out, kLiteralText, {{7, u"</c>"}});
}

// Runs from the highest kind down to 0, so the result is in descending order: counts at kinds 2
// and 5 give {5, 2}. The test reads n before lowering it, which lets the unsigned loop visit 0 and
// still end.
std::vector<uint32_t> Counted() {
    std::vector<uint32_t> list;
    for (uint32_t n = kUiAccountFeatureKinds; n-- > 0;)
        if (UiAccountFeatureGetCount(n))
            list.push_back(n);
    return list;
}

class VnSummaryCtl : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnAccountFeaturesSummary";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnInitialize() {
        ASSERTMSG(FrTestStyle(frame, kVnSummaryStyle), "VnAccountFeaturesSummary: made without its style");
        FrCreate(frame, kTextStyle, 0, CtlTextMlProc, 0, nullptr);
        // Needs the text child made just above, since Rebuild writes into child 0.
        Rebuild();
        FrRegisterMsg(frame, UI_MSG_ACCOUNT_FEATURE);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize available{m.width, m.height};
        FrMeasure(m.desired, FrGetChild(frame, 0), &available);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        FrSetRect(FrGetChild(frame, 0), &at, &size);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kVnSummaryMsgEmpty:
            ASSERTMSG(out, "VnAccountFeaturesSummary: no answer word");
            // Any feature with a count makes the answer 0, whatever kind is in view.
            if (out)
                *static_cast<uint32_t *>(out) = Counted().empty() ? 1 : 0;
            return true;
        case kVnSummaryMsgKind:
            if (UiArg<kVnSummaryMsgKind>(value) != kind) {
                kind = UiArg<kVnSummaryMsgKind>(value);
                Rebuild();
            }
            return true;
        case UI_MSG_ACCOUNT_FEATURE:
            Rebuild();
            // Reported as not handled although the text was rebuilt, unlike the two queries above,
            // which are this control's own.
            return false;
        default:
            return false;
        }
    }

    uint32_t kind = kVnRewardKindNone;

private:
    void Rebuild() {
        TextWords words;
        VnAccountFeaturesText(&words, kind);
        CtlTextMlSetText(FrGetChild(frame, 0), words.data);
    }
};

}  // namespace vn_summary

void VnAccountFeaturesText(TextWords *array, uint32_t kind) {
    using namespace vn_summary;
    const std::vector<uint32_t> list = Counted();
    // When this feature has no count it is not in the list, and the sentence then has no coloured
    // part.
    const uint32_t mark = VnRewardFeature(kind);
    const size_t m = list.size();
    TextWords body;
    if (m == 0) {
        TextArrayEncodeId(&body, kNoneText);
    } else if (m == 1) {
        Line(&body, list[0], mark);
    } else {
        TextWords a, b;
        Line(&a, list[m - 2], mark);
        Line(&b, list[m - 1], mark);
        // The sentence is built from its tail: the last two lines are joined first, with a
        // different joining text when more lines will go in front.
        TextArrayEncodeIdParams(&body, m == 2 ? kPairText : kLastPairText, {{10, a.data}, {11, b.data}});
        // Puts the remaining lines in front, nearest first. For {7, 5, 2} the pair (5, 2) is
        // joined above, then i is 0 and the body becomes 7 followed by that pair.
        for (size_t i = m - 2; m > 2 && i-- > 0;) {
            TextWords line, folded;
            Line(&line, list[i], mark);
            // Encoded into a separate array because body.data is an input here; body takes the
            // result only afterwards.
            TextArrayEncodeIdParams(&folded, kListText, {{10, line.data}, {11, body.data}});
            ArrayAssign(&body, &folded);
        }
    }
    TextArrayEncodeIdParams(array, kWrapText, {{10, body.data}});
}

uintptr_t VnAccountFeaturesSummary(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_summary::VnSummaryCtl>::Proc(msg, value, out);
}

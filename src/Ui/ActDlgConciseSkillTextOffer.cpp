// The one-time offer of concise or full skill descriptions after a login:
// one example skill in both wordings and a button for each. The answer is
// flag preference 50 (1 concise); clearing flag preference 37 marks the
// offer done, so it does not come back after later logins.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiAccountApi.h"

namespace act_offer {

// The value 6 travels in both directions: kPressed arrives from a child button, while
// kChoseConcise and kChoseFull go up to the parent.
constexpr uint32_t kPressed = 6, kChoseConcise = 6, kChoseFull = 7;
constexpr uint32_t kStyleDialog = 0x30, kStyleButton = 0x20300, kStyleText = 0x300;
constexpr uint32_t kTextConcise = 81865, kTextFull = 81866;
constexpr uint32_t kTextQuestion = 81867, kTextConciseExample = 81868, kTextFullExample = 81869;
constexpr uint32_t kParamSkillName = 10;
constexpr uint32_t kPlaceText = kFrPlaceConsumeHeight | kFrPlaceFillWidth | kFrPlaceTop;   // 304
constexpr uint32_t kPlaceButton = kFrPlaceConsumeHeight | kFrPlaceTop | kFrPlaceCentre;  // 274

// The children are created once in OnInitialize and afterwards found by their ids, so the dialog
// keeps no handles to them. OnMeasure and OnArranged must agree on the gaps between them, and
// OnNotifyChild ends the dialog at the first answer.
class Offer : public CUiCtl {
public:
    static constexpr const char *kProcName = "ActDlgConciseSkillTextOffer";

    void OnInitialize() {
        Button(kActOfferConcise, kTextConcise);
        Button(kActOfferFull, kTextFull);
        Text(kActOfferQuestion, TextEncodeId(kTextQuestion));
        // The examples name the skill and show it in each wording
        // (argument 11, where the program gave the view the skill texts).
        Text(kActOfferConciseExample, Example(kTextConciseExample, 1));
        Text(kActOfferFullExample, Example(kTextFullExample, 0));
        FrPushProc(frame, UiCtlDlgProc, 0);
    }

    // The text degrades in steps: without the skill record the bare text id, without a description
    // only the name as argument 10, otherwise the name as 10 and the description as 11.
    static const char16_t *Example(uint32_t id, uint32_t concise) {
        const SkillDef *skill = ConstGetSkill(kActOfferSkill);
        if (!skill)
            return TextEncodeId(id);
        const char16_t *name = TextEncodeId(skill->nameId);
        if (const char16_t *description = GmApiSkillDescription(kActOfferSkill, concise))
            return TextEncodeIdParams(id, {{kParamSkillName, name}, {kParamSkillName + 1, description}});
        return TextEncodeIdParams(id, {{kParamSkillName, name}});
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kPressed || m_chosen || (n.childId != kActOfferConcise && n.childId != kActOfferFull))
            return;
        // Set before the calls below, so a further press arriving while the parent is being told
        // is ignored.
        m_chosen = true;
        const bool concise = n.childId == kActOfferConcise;
        // Both preferences are written before the parent hears of the choice, so a parent that
        // reads them in its handler sees the new values.
        PrefSetFlag(kActPrefConciseSkills, concise ? 1 : 0);
        PrefSetFlag(kActPrefOfferPending, 0);
        // The parent may destroy this dialog while handling the notification. The handle is copied
        // to a local so that the check afterwards needs no member of a dialog that may be gone.
        const HFrame self = frame;
        FrNotifyParent(self, concise ? kChoseConcise : kChoseFull, 0, nullptr);
        if (FrIsValid(self) && !FrIsDestroying(self))
            FrDestroy(self);
    }

    // Both buttons at their own size; the texts at the wider button's width
    // or 400, whichever is more.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const float h = FrGetFontHeight(frame);
        const FrSize unbounded{0.0f, 0.0f};
        FrSize concise{}, full{};
        MeasureChild(kActOfferConcise, unbounded, &concise);
        MeasureChild(kActOfferFull, unbounded, &full);
        // With buttons 120 and 150 wide the texts get 400; a button 430 wide would give them 430.
        const FrSize textArea{std::max({concise.w, full.w, kActOfferTextWidth}), 0.0f};
        FrSize question{}, conciseExample{}, fullExample{};
        MeasureChild(kActOfferQuestion, textArea, &question);
        MeasureChild(kActOfferConciseExample, textArea, &conciseExample);
        MeasureChild(kActOfferFullExample, textArea, &fullExample);
        // The measured widths count here, not the width offered: if the widest text comes back as
        // 380 and the buttons are narrower, the dialog asks for 380.
        m.desired->w = std::max({concise.w, full.w, conciseExample.w, fullExample.w, question.w});
        // The six line heights are the sum of the gaps in OnArranged, 2 + 1 + 2 + 1, so a change
        // to one needs the other.
        m.desired->h = concise.h + full.h + question.h + conciseExample.h + fullExample.h + 6.0f * h;
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float h = FrGetFontHeight(frame);
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        const struct {
            uint32_t child, flags;
            float after;
        } steps[] = {
            {kActOfferQuestion, kPlaceText, 2.0f * h},   {kActOfferFullExample, kPlaceText, h},
            {kActOfferFull, kPlaceButton, 2.0f * h},     {kActOfferConciseExample, kPlaceText, h},
            {kActOfferConcise, kPlaceButton, 0.0f},
        };
        // The table order is the order from top to bottom, each child being placed in what the
        // earlier ones left of rect. A missing child takes no height, but its gap is still
        // applied.
        for (const auto &s : steps) {
            if (const HFrame child = FrGetChild(frame, int32_t(s.child))) {
                FrRectPlacement place{};
                FrRectPlace(child, s.flags, &rect, &place);
            }
            if (s.after > 0.0f)
                FrRectInset(kFrPlaceBottom, &rect, s.after);
        }
    }

private:
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kStyleButton, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    void Text(uint32_t id, const char16_t *encoded) {
        const HFrame t = FrCreate(frame, kStyleText, id, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetText(t, encoded);
    }
    // A missing child measures as zero, so the sums and maxima in OnMeasure hold without it.
    void MeasureChild(uint32_t id, const FrSize &avail, FrSize *size) const {
        *size = {0.0f, 0.0f};
        if (const HFrame child = FrGetChild(frame, int32_t(id)))
            FrMeasure(size, child, &avail);
    }

    bool m_chosen = false;
};

}  // namespace act_offer

uintptr_t ActDlgConciseSkillTextOffer(const FrameMsg *msg, uintptr_t value, void *out) {
    // The dialog's style bits are added to those already present, and the message still goes on to
    // the class procedure.
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value); q && q->style)
            *q->style |= act_offer::kStyleDialog;
    return UiCtlInstance<act_offer::Offer>::Proc(msg, value, out);
}

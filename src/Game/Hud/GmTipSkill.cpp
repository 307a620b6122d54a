// The skill tip: the skill's name, a row of its cost and time figures and
// its description, with an optional hint line naming the key of the hero
// toggle action; rewritten while shown when the agent's attribute, the
// skill's title track or the description preference changes.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliAttrib.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_tip_skill {

// Kept above 9, because the figures use their statistic's kind as child id and the measuring loop
// takes every child from 0 to 9 as a figure.
enum Child : int32_t { kChildDescription = 11, kChildName = 12 };
// Both lists hold the same seven ids in different orders. A new figure must be added to both and
// to HasFigure, with an id of at most 9 to be measured.
constexpr int32_t kFigureOrder[] = {1, 3, 4, 9, 6, 5, 7};    // created
constexpr int32_t kFigurePlacing[] = {6, 5, 1, 3, 9, 4, 7};  // placed
constexpr uint32_t kTextStyle = 0x300;
constexpr uint32_t kMsgTextColour = 77;
constexpr uint32_t kDescriptionColour = 0xFFF0F0F0, kNameColour = 0xFFFFEAB8;
constexpr uint32_t kPrefDescriptions = 50;
constexpr uint32_t kActionHeroToggle = 208;
constexpr uint32_t kTextSeparator = 7, kHintOne = 54515, kHintTwo = 56680;
constexpr uint32_t kRechargeNone = 0x7FFFFFFF;
constexpr uint32_t kTypeFigure7 = 0x20000;
constexpr float kFigureWidth = 35, kDescriptionWidth = 200;
constexpr uint32_t kPlaceTitle = 148, kPlaceFigure = 152, kPlaceDescription = 20;

// Decides which figures the skill gets; one that answers false is never created, so the layout
// code meets no child for it.
bool HasFigure(const SkillDef &d, int32_t child) {
    switch (child) {
    case 1:
        return d.adrenaline != 0;
    case 3:
        // The energy figure is stored as a code into a value table. The bound is tested first, so
        // the table is not asked for codes of 19 or more.
        return d.energyCode < 19 && *ConstSkillStatValue(d.energyCode) != 0;
    case 4:
        return d.sacrifice != 0;
    case 9:
        // A non-zero upkeep value is not enough; flag bit 1 must be set as well.
        return d.upkeepValue != 0 && (d.flags & 1);
    case 6:
        return d.recharge != 0 && d.recharge != kRechargeNone;
    case 5:
        return d.activation != 0;
    case 7:
        return d.type == kTypeFigure7;
    default:
        return false;
    }
}

// A positive width asks for the height at that width, with 100000 standing for unlimited height; 0
// asks for the natural size. A missing child counts as 0 x 0.
FrSize Measure(HFrame child, float width) {
    FrSize size{};
    if (!child)
        return size;
    if (width > 0) {
        const FrSize available{width, 100000};
        FrMeasure(&size, child, &available);
    } else {
        FrMeasureUnbounded(&size, child);
    }
    return size;
}

// The name and figures are written once at creation. The description can change while shown, so
// GmTipSkillText builds it apart, first at creation and again from OnMessage.
class CGmTipSkill : public CCtl {
public:
    static constexpr const char *kProcName = "GmTipSkill";
    // The product's tip box beneath, as every tip has.
    static constexpr FrProc kBaseProc = UiCtlTipProc;

    // A skill of 0 marks a tip that shows nothing: no children are made and messages are ignored.
    SkillTipRecord record{};

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *r = word ? reinterpret_cast<const SkillTipRecord *>(*word) : nullptr;
        // The upper bound matters beyond this point: later code dereferences ConstGetSkill's
        // result without a test of its own.
        if (!r || !r->skill || r->skill >= kConstSkillCount) {
            LogPrintf(1, "GmTipSkill: a tip without a skill shows nothing");
            return;
        }
        record = *r;
        if (record.mode > 2) {
            LogPrintf(1, "GmTipSkill: mode %u of skill %u read as the generic text", record.mode, record.skill);
            record.mode = 1;
        }
    }

    void OnInitialize() { GmTipSkillCreate(); }

    void GmTipSkillCreate() {
        if (!record.skill)
            return;
        const SkillDef &d = *ConstGetSkill(record.skill);
        for (int32_t id : kFigureOrder) {
            if (!HasFigure(d, id))
                continue;
            // Each figure is the skill windows' statistic control: its icon
            // and value, the child id the statistic's kind.
            const GmSkStatDesc stat{record.skill, uint32_t(id)};
            if (HFrame f = FrCreate(frame, kTextStyle, uint32_t(id), GmCtlSkStatProc,
                                    reinterpret_cast<uintptr_t>(&stat), nullptr))
                FrSetMouseFlags(f, 0, 0xFFFFFFFFu);
        }
        if (HFrame name = FrCreate(frame, kTextStyle, kChildName, CtlTextMlProc, 0, nullptr)) {
            FrSetMouseFlags(name, 0, 0xFFFFFFFFu);
            FrSendMsg(name, kMsgTextColour, reinterpret_cast<uintptr_t>(&kNameColour), nullptr);
            CtlTextMlSetText(name, TextEncodeId(d.nameId));
        }
        if (HFrame text = FrCreate(frame, kTextStyle, kChildDescription, CtlTextMlProc, 0, nullptr)) {
            FrSetMouseFlags(text, 0, 0xFFFFFFFFu);
            FrSendMsg(text, kMsgTextColour, reinterpret_cast<uintptr_t>(&kDescriptionColour), nullptr);
        }
        // Needs the description child made just above, which it finds by id.
        GmTipSkillText();
        // The agent's attribute and title bear on mode 0 only; the description preference applies
        // in every mode.
        if (record.mode == 0) {
            FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
            FrRegisterMsg(frame, UI_MSG_TITLE_CHANGED);
        }
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
    }

    void GmTipSkillText() {
        HFrame child = FrGetChild(frame, kChildDescription);
        if (!child)
            return;
        // Mode 0 at the agent's rank, 1 at the skill's usual rank, 2 at the
        // record's level.
        const char16_t *text = nullptr;
        // Mode 0 without an agent falls through to the usual-rank text, as mode 1 does.
        if (record.mode == 0 && record.agent)
            text = GmSkGetDescriptionAtRank(record.skill, GmSkGetRank(record.skill, record.agent));
        else if (record.mode == 2)
            text = GmSkGetDescriptionAtRank(record.skill, uint32_t(std::clamp(record.level, 0, 15)));
        else
            text = GmSkGetDescription(record.skill);
        if ((record.hintFlags & 1) && (record.hintFlags & 2))
            LogPrintf(1, "GmTipSkill: both hint flags on skill %u, the first taken", record.skill);
        const uint32_t hint = (record.hintFlags & 1) ? kHintOne : (record.hintFlags & 2) ? kHintTwo : 0;
        if (hint) {
            // key starts as the action's own number and keeps it if the search writes nothing. A
            // key without a name leaves an empty place in the hint.
            uint32_t at = 0, key = kActionHeroToggle;
            FrKeyFindNext(kActionHeroToggle, &at, &key);
            const char16_t *keyName = ConstKeyGetName(key);
            // The hint is appended to the fresh description each time, so a rewrite does not add
            // it twice.
            text = TextAppendId(text, kTextSeparator);
            text = TextAppendIdParams(text, hint, {{kTextParamFirstNested, keyName ? keyName : u""}});
        }
        CtlTextMlSetText(child, text);
    }

    void OnMeasure(const FrMeasureRecord &m) { GmTipSkillMeasure(m); }
    void OnArranged(const FrArrangedMsg &a) { GmTipSkillArrange(a); }

    // Title and figures share the top row, with the description below. A title of 90 and three
    // narrow figures give 90 + 3 * 35 + 2 = 197; being under 200, the tip may widen up to what the
    // description takes at 200. A title of 120 gives 227, and the description wraps at that.
    void GmTipSkillMeasure(const FrMeasureRecord &m) {
        const FrSize title = Measure(FrGetChild(frame, kChildName), 0);
        float sum = 0, tallest = 0;
        for (int32_t id = 0; id <= 9; ++id)
            if (HFrame f = FrGetChild(frame, id)) {
                const FrSize s = Measure(f, 0);
                sum += std::max(s.w, kFigureWidth);
                tallest = std::max(tallest, s.h);
            }
        // The figures' row reaches 4 above the tip's top when arranged, so 4 of their height takes
        // no room here.
        tallest = std::max(tallest - 4, 0.0f);
        const HFrame description = FrGetChild(frame, kChildDescription);
        float w = title.w + sum + 2;
        if (w < kDescriptionWidth)
            w = std::max(w, Measure(description, kDescriptionWidth).w);
        // The description is measured again at the final width, as its height depends on it. With
        // a title 14 high, figures of 20 and a description of 30, the tip is max(14, 16) + 30 + 5
        // = 51 high.
        const float h = std::max(title.h, tallest) + Measure(description, w).h + 5;
        if (m.desired)
            *m.desired = FrSize{w, h};
    }

    // Mirrors the sums of GmTipSkillMeasure, the 4 of overlap and the 5 of gap; change them
    // together or the description no longer fits.
    void GmTipSkillArrange(const FrArrangedMsg &a) {
        const float w = a.right - a.left, h = a.top - a.bottom;
        FrRectF r{0, 0, w, h};
        FrRectPlacement place{};
        float t = 0, m = 0;
        if (HFrame name = FrGetChild(frame, kChildName)) {
            FrRectPlace(name, kPlaceTitle, &r, &place);
            t = std::max(place.outHeight, 0.0f);
        }
        for (int32_t id : kFigurePlacing)
            if (HFrame f = FrGetChild(frame, id)) {
                // Taller than the tip by the 4 that the body's inset takes off again below.
                FrRectF row{0, 0, w, h + 4};
                FrRectPlacement p{};
                FrRectPlace(f, kPlaceFigure, &row, &p);
                m = std::max(m, p.outHeight);
            }
        FrRectF body{0, 0, w, h};
        // The body starts under the taller of title and figures; the 0 covers a tip with neither.
        FrRectInset(kFrPlaceTop, &body, std::max({m - 4, t, 0.0f}));
        FrRectInset(kFrPlaceTop, &body, 5);
        if (HFrame text = FrGetChild(frame, kChildDescription)) {
            FrRectPlacement p{};
            FrRectPlace(text, kPlaceDescription, &body, &p);
        }
    }

    // Each case rewrites the description only if the message concerns this skill, and answers
    // false even then.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (!record.skill)
            return false;
        const SkillDef &d = *ConstGetSkill(record.skill);
        switch (msg->id) {
        case UI_MSG_ATTRIBUTE_CHANGED:
            // The message must name both the tip's agent and the attribute the skill is tied to;
            // other changes leave the text as it is.
            if (const ChCliAttribChangedMsg *a = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value);
                a && a->agentId == record.agent && a->entry && a->entry->attributeId == d.attribute)
                GmTipSkillText();
            return false;
        case UI_MSG_TITLE_CHANGED:
            // Here the argument is compared directly with the skill's title, not read through a
            // pointer as in the other two cases.
            if (UiArg<UI_MSG_TITLE_CHANGED>(value) == d.title)
                GmTipSkillText();
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *p = UiArg<UI_MSG_PREF_FLAG>(value); p && p[0] == kPrefDescriptions)
                GmTipSkillText();
            return false;
        default:
            return false;
        }
    }
};

}  // namespace gm_tip_skill

uintptr_t GmTipSkillProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gm_tip_skill::CGmTipSkill>::Proc(msg, value, out);
}

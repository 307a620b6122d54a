// The tip of a maintained effect: three lines, the skill's name, who keeps
// it up and the fixed line, stacked from the top.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_upkeep {

// Builds and lays out a tip for one maintained effect. The attach message carries a pointer to the
// effect's record, from which Create makes up to three text children with ids 0 to 2. The measure
// and arrange messages then find those children by id and place them with the same placement
// flags, so the size asked for matches the layout given. Messages not answered here go on to
// FrDefProc.
constexpr uint32_t kTextStyle = 0x300, kBaseStyle = 0x20;
constexpr uint32_t kSkillColour = 0xFFFFFF80, kLineColour = 0xFFFFFFFF;
constexpr uint32_t kTextNoCaster = 704, kTextUpkeep = 1114;
constexpr uint32_t kPlace = 0x114;
constexpr uint32_t kFlagDead = 0x10;
constexpr uint32_t kCtlTextColour = 74;

void Create(HFrame tip, const GmUpkeepRecord *r) {
    // The skill id is checked before ConstGetSkill uses it; a refused record leaves the tip
    // without children, which the layout code tolerates.
    if (!r || r->skill >= kConstSkillCount) {
        LogPrintf(1, "GmUpkeepInfo: a tip without its effect shows nothing");
        return;
    }
    const char16_t *caster = nullptr;
    if (const GmAgentStatusServices *s = GmAgentStatusGetServices();
        s && s->isCharacter && r->caster && s->isCharacter(r->caster) &&
        !(s->characterFlags && (s->characterFlags(r->caster) & kFlagDead)))
        caster = ChCliAgentGetName(r->caster);
    const char16_t *texts[3] = {TextEncodeId(ConstGetSkill(r->skill)->nameId),
                                caster && *caster ? caster : TextEncodeId(kTextNoCaster), TextEncodeId(kTextUpkeep)};
    for (uint32_t i = 0; i < 3; ++i) {
        if (HFrame line = FrCreate(tip, kTextStyle, i, CtlTextProc, reinterpret_cast<uintptr_t>(texts[i]), nullptr)) {
            const uint32_t colour = i ? kLineColour : kSkillColour;
            FrSendMsg(line, kCtlTextColour, reinterpret_cast<uintptr_t>(&colour), nullptr);
        }
    }
}

}  // namespace gm_upkeep

uintptr_t GmUpkeepInfoProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_upkeep;
    switch (msg->id) {
    case kFrMsgQueryBase:
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value)) {
            q->baseProc = UiCtlTipProc;
            if (q->style)
                *q->style |= kBaseStyle;
        }
        break;
    case kFrMsgAttached:
        if (const uintptr_t *word = UiArg<kFrMsgAttached>(value))
            Create(msg->frame, reinterpret_cast<const GmUpkeepRecord *>(*word));
        break;
    case kFrMsgArranged:
        if (const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value)) {
            // Shifted to a local origin: an area from 10 to 110 across becomes 0 to 100.
            FrRectF r{0, 0, a->right - a->left, a->top - a->bottom};
            for (int32_t i = 0; i < 3; ++i)
                if (HFrame line = FrGetChild(msg->frame, i)) {
                    FrRectPlacement p{};
                    FrRectPlace(line, kPlace, &r, &p);
                }
        }
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            // Both r and grown live outside the loop, so the three calls work on one shared area
            // and one running size.
            FrRectF r{0, 0, m->width, m->height};
            FrSize grown{0, 0};
            for (int32_t i = 0; i < 3; ++i)
                if (HFrame line = FrGetChild(msg->frame, i)) {
                    FrRectPlacement p{};
                    FrRectPlaceGrow(line, kPlace, &r, &grown, &p);
                }
            *m->desired = grown;
        }
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// The skill list: skills of one agent grouped under collapsible headers by
// one of eight rules, a selection, the selected skill's card and the menus
// that choose the grouping and the row size.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Text/TextApi.h"

namespace {
namespace gmctl_sklist {

constexpr uint32_t kNoAttribute = 51, kNoTitle = 48, kNoRecharge = 0x7FFFFFFF;

uint32_t Strikes(uint32_t adrenaline) {
    return (adrenaline + 24) / 25;
}

int32_t EnergyCost(const SkillDef &d) {
    return d.energyCode < 19 ? *ConstSkillStatValue(d.energyCode) : 0;
}

}  // namespace gmctl_sklist
}  // namespace

GmSkGroupKey GmCtlSkListGroupKey(uint32_t method, uint32_t skill, uint32_t agent) {
    using namespace gmctl_sklist;
    const SkillDef &d = *ConstGetSkill(skill);
    const auto number = [](uint32_t id, uint32_t n) { return TextEncodeIdParams(id, {{1, n}}); };
    switch (method) {
    case kGmSkSortAttribute:
        // Product rows with both an attribute and a title go by the
        // attribute.
        if (d.attribute < kNoAttribute)
            return {d.attribute, 0, GmSkGetAttributeNameText(skill)};
        if (d.title < kNoTitle)
            return {d.title + 52u, 1, TextEncodeId(ConstTitleGet(d.title)->nameId)};
        return {kNoAttribute, 2, TextEncodeId(886)};
    case kGmSkSortCampaign:
        return {d.campaign, d.campaign,
                d.campaign == 0 || d.campaign >= kConstCampaignCount ? TextEncodeId(888)
                                                                     : TextEncodeId(ConstChapterGetNameId(d.campaign))};
    case kGmSkSortCost: {
        const int32_t e = EnergyCost(d);
        if (e != 0) {
            const uint32_t key = 0x20000u + uint32_t(e);
            return {key, key, number(58916, uint32_t(e))};
        }
        if (d.adrenaline != 0) {
            const uint32_t key = 0x10000u + Strikes(d.adrenaline);
            return {key, key, number(58915, Strikes(d.adrenaline))};
        }
        return {0, 0, TextEncodeId(892)};
    }
    case kGmSkSortElite: {
        const uint32_t key = (d.flags & kConstSkillFlagElite) ? 0 : 1;
        return {key, key, TextEncodeId(key ? 59870 : 59869)};
    }
    case kGmSkSortProfession: {
        const uint32_t p = d.profession;
        uint32_t order = 4;
        if (p == 0)
            order = 0;
        else if (agent && p == ChCliAgentGetPrimaryProfession(agent))
            order = 1;
        else if (agent && p == ChCliAgentGetSecondaryProfession(agent))
            order = 2;
        else if (agent)
            order = 3;
        static constexpr uint32_t kHeaders[5] = {57818, 57820, 57822, 57819, 57821};
        if (order == 0 || p >= kConstProfessionCount)
            return {p, order, TextEncodeId(kHeaders[order])};
        return {p, order, TextEncodeIdParams(kHeaders[order], {{10, TextEncodeId(ConstProfessionGetNameId(p))}})};
    }
    case kGmSkSortRecharge: {
        const uint32_t r = d.recharge;
        const uint32_t id = r == kNoRecharge ? 58918 : r == 0 ? 58917 : 58919;
        return {r, r, number(id, r == kNoRecharge ? 0 : r)};
    }
    case kGmSkSortType: {
        uint32_t t = d.type == 16 ? 10 : d.type, dd = 4, e = 0, c = 11;
        if (d.type == 6)
            e = (d.flags & kConstSkillFlagKeepsMovement) ? 1 : 0;
        if (d.type == 14) {
            e = d.attackBits;
            dd = d.attackKind;
        }
        if (d.type == 22)
            c = d.profession;
        return {(dd << 28) + (e << 16) + (t << 8) + c, 0, GmSkGetTypeText(skill)};
    }
    case kGmSkSortActivation: {
        const float x = std::max(GmSkGetSeconds(skill), 0.0f);
        const uint32_t key = uint32_t(std::lround(double(x) * 1000));
        return {key, key, x > 0 ? TextEncodeIdParams(58921, {{10, GmSkFormatSeconds(x)}}) : TextEncodeId(58920)};
    }
    default:
        ASSERTMSG(false, "GmCtlSkList: a sort method past 7");
        return {0, 0, TextEncodeId(3)};
    }
}

uint32_t GmCtlSkListGoesAfter(uint32_t orderX, const char16_t *textX, uint32_t orderY, const char16_t *textY) {
    if (orderX != orderY)
        return orderX > orderY ? 1 : 0;
    const std::u16string_view x = textX ? textX : u"", y = textY ? textY : u"";
    return x > y ? 1 : 0;
}

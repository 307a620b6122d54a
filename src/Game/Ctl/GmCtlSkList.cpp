// The skill list: skills of one agent grouped under collapsible headers by
// one of eight rules, a selection, the selected skill's card and the menus
// that choose the grouping and the row size.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmSkApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace {
namespace gmctl_sklist {

// Values from which a field stops naming anything: attributes are real below 51 and titles below
// 48. Recharge is compared for equality instead, so 0x7FFFFFFF gets its own header in the grouping
// and no recharge stat on the card.
constexpr uint32_t kNoAttribute = 51, kNoTitle = 48, kNoRecharge = 0x7FFFFFFF;

// Turns raw adrenaline points into whole strikes of 25, rounding up: 0 gives 0, 25 gives 1, 26
// gives 2 and 80 gives 4 (104 / 25).
uint32_t Strikes(uint32_t adrenaline) {
    return (adrenaline + 24) / 25;
}

// Codes from 19 up are not looked up and count as no energy cost. The grouping and the card both
// test this result rather than the raw code, so they agree on which skills cost energy.
int32_t EnergyCost(const SkillDef &d) {
    return d.energyCode < 19 ? *ConstSkillStatValue(d.energyCode) : 0;
}

}  // namespace gmctl_sklist
}  // namespace

// Works out the group of a skill under one rule. The key becomes the child id of the group's
// frame, so it must come out the same whenever the skill is looked up again; the order and then
// the header text only place the group among the others. The agent affects order and header under
// the profession rule but no key, so a group is still found after the agent changes. The skill
// must be inside the skill table, which callers check first.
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
        // Adding 52 keeps title keys clear of the attribute keys 0 to 50 and of 51, the key for
        // neither: title 0 becomes 52 and title 47 becomes 99. The orders 0, 1 and 2 put
        // attributes first, then titles, then the rest, and inside one order the header text
        // decides.
        if (d.title < kNoTitle)
            return {d.title + 52u, 1, TextEncodeId(ConstTitleGet(d.title)->nameId)};
        return {kNoAttribute, 2, TextEncodeId(886)};
    case kGmSkSortCampaign:
        // Campaign 0 and values past the known campaigns share header 888, but each keeps its own
        // key and so its own group. The range test also keeps the name lookup inside the
        // campaigns.
        return {d.campaign, d.campaign,
                d.campaign == 0 || d.campaign >= kConstCampaignCount ? TextEncodeId(888)
                                                                     : TextEncodeId(ConstChapterGetNameId(d.campaign))};
    case kGmSkSortCost: {
        const int32_t e = EnergyCost(d);
        if (e != 0) {
            // The bases split the keys into bands so that equal numbers of different costs never
            // meet: no cost is 0, 4 strikes is 0x10004 and 5 energy is 0x20005. Ascending order
            // then gives free skills, adrenaline skills and energy skills.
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
        // The elite group takes 0 so that it sorts ahead of the others.
        const uint32_t key = (d.flags & kConstSkillFlagElite) ? 0 : 1;
        return {key, key, TextEncodeId(key ? 59870 : 59869)};
    }
    case kGmSkSortProfession: {
        const uint32_t p = d.profession;
        // Order 4 is left standing only when there is no agent to compare with. All real
        // professions then share one order and sort by header text, whereas with an agent they go
        // none, primary, secondary, others.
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
        // These headers are used without a name parameter, since profession 0 has no name to
        // insert and a value past the table must not be looked up in it.
        if (order == 0 || p >= kConstProfessionCount)
            return {p, order, TextEncodeId(kHeaders[order])};
        return {p, order, TextEncodeIdParams(kHeaders[order], {{10, TextEncodeId(ConstProfessionGetNameId(p))}})};
    }
    case kGmSkSortRecharge: {
        const uint32_t r = d.recharge;
        // The value itself is the key, so instant recharge comes first and the 0x7FFFFFFF marker,
        // the largest of the ordinary positive values, comes last. The marker's header gets 0 as
        // its number, so the marker is not passed on as a count.
        const uint32_t id = r == kNoRecharge ? 58918 : r == 0 ? 58917 : 58919;
        return {r, r, number(id, r == kNoRecharge ? 0 : r)};
    }
    case kGmSkSortType: {
        // Packs what tells type groups apart into one key: attack kind from bit 28, a variant from
        // bit 16, the type from bit 8 and the profession in the low byte. Type 16 is folded into
        // 10, and both give 0x40000A0B with the defaults 4, 0 and 11. The fields stay apart only
        // while type and profession fit a byte and the variant fits 12 bits.
        uint32_t t = d.type == 16 ? 10 : d.type, dd = 4, e = 0, c = 11;
        if (d.type == 6)
            e = (d.flags & kConstSkillFlagKeepsMovement) ? 1 : 0;
        if (d.type == 14) {
            e = d.attackBits;
            dd = d.attackKind;
        }
        if (d.type == 22)
            c = d.profession;
        // Order is 0 for every type group, so the header text alone sorts them and the packed key
        // serves only as identity.
        return {(dd << 28) + (e << 16) + (t << 8) + c, 0, GmSkGetTypeText(skill)};
    }
    case kGmSkSortActivation: {
        // Negative times are clamped to zero and join the instant group. The key is in rounded
        // milliseconds, so 0.75 seconds gives 750 and fractions of a second still sort
        // numerically.
        const float x = std::max(GmSkGetSeconds(skill), 0.0f);
        const uint32_t key = uint32_t(std::lround(double(x) * 1000));
        return {key, key, x > 0 ? TextEncodeIdParams(58921, {{10, GmSkFormatSeconds(x)}}) : TextEncodeId(58920)};
    }
    default:
        ASSERTMSG(false, "GmCtlSkList: a sort method past 7");
        return {0, 0, TextEncodeId(3)};
    }
}

// Orders two groups by number first and by text only on a tie. Null text counts as empty, and
// equal pairs give 0 in both directions, so neither is said to follow the other. The text is
// compared by code unit, not by the rules of a language: order 1 with B goes after order 1 with A,
// but lower case a goes after both.
uint32_t GmCtlSkListGoesAfter(uint32_t orderX, const char16_t *textX, uint32_t orderY, const char16_t *textY) {
    if (orderX != orderY)
        return orderX > orderY ? 1 : 0;
    const std::u16string_view x = textX ? textX : u"", y = textY ? textY : u"";
    return x > y ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The drop menus, their icons, the card and the list
// ---------------------------------------------------------------------------
namespace {
namespace gmctl_sklist {

// One choice of a drop menu: an index into kIconCells, then the text ids for the menu entry and
// for the button's tip.
struct Descriptor {
    uint32_t icon, shortText, tipText;
};
// Icon 17 is one past the last entry of kIconCells, which the icon control takes as nothing to
// draw.
constexpr Descriptor kNoDescriptor{17, 100298, 100298};
// The choices of one menu. The position in values is the value's index, while menuOrder lists
// those same indices in the order the menu shows them, so entries can be reordered without
// changing what a stored preference means. notify is the code the parent gets after a pick.
struct Family {
    uint32_t count;
    Descriptor values[8];
    uint32_t menuOrder[8];
    uint32_t notify;
};
// Entry 0 is empty because family 0 means that none has been set. Families 4 and 5 share notify
// code 9, so the list tells them apart by child id. The third family's positions must match the
// sort methods and the fourth's the view modes, since the picked index is stored and used as such.
constexpr Family kFamilies[6] = {
    {},
    {3, {{0, 57738, 57739}, {1, 57740, 57741}, {2, 57742, 57743}}, {2, 1, 0}, 6},
    // Family 2's value is a flag: non-zero the first descriptor.
    {2, {{4, 57749, 57750}, {3, 57747, 57748}}, {0, 1}, 7},
    {8,
     {{5, 901, 57811},
      {6, 57812, 57813},
      {7, 57814, 57815},
      {2, 59867, 59868},
      {8, 57816, 57817},
      {9, 57823, 57824},
      {10, 57825, 57826},
      {11, 57827, 57828}},
     {0, 4, 6, 2, 7, 5, 3, 1},
     8},
    {3, {{12, 57753, 57754}, {13, 57755, 57756}, {14, 57751, 57752}}, {2, 1, 0}, 9},
    {2, {{16, 89072, 89073}, {15, 89070, 89071}}, {1, 0}, 9},
};

// The three icon sheets' archive images: product data, none known yet
// (nothing drawn until they are).
constexpr uint32_t kSheetFileA = 0, kSheetFileB = 0, kSheetFileC = 0;
// Shared by all icon frames: made when the icon class starts and closed when it ends. A sheet
// whose file is 0 stays null, and drawing skips a null sheet.
HFrameImageList g_sheets[3] = {};

// Cell for each icon index in the second sheet. The cell right after it holds the look for kind 4,
// so the largest entry, 34, reaches 35, the last of that sheet's 36 cells.
constexpr int32_t kIconCells[17] = {16, 14, 12, 9, 7, 18, 20, 22, 24, 26, 28, 30, 4, 2, 0, 34, 32};

// Draws one small picture chosen by a packed word, with the kind in the high 16 bits and the icon
// in the low 16. The menu control uses kind 5 for its button and kind 4 for its entries: 5 << 16 |
// 8 draws cell 24, and 4 << 16 | 8 draws cell 25.
class CIcon : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkListIcon";
    uint32_t kind = 4, icon = 17;

    void OnCreate(uintptr_t param) {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        // At creation the parameter is a pointer to the packed word, whereas the set message
        // carries the word itself. With a null pointer the defaults stay, and icon 17 draws
        // nothing.
        if (word)
            Set(uint32_t(*word));
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
    }
    void Set(uint32_t packed) {
        kind = packed >> 16;
        icon = packed & 0xFFFF;
        FrInvalidate(frame);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kGmSkListIconMsgSet) {
            Set(uint32_t(value));
            return true;
        }
        return false;
    }
    void OnEnableChanged(uintptr_t) { FrInvalidate(frame); }
    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = FrSize{23, 23};
    }
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & (1u << 4)))
            return;
        const bool enabled = FrIsEnabled(frame);
        const FrQuadRect rect{0, 0, p.width, p.height};
        int32_t cell = -1;
        HFrameImageList sheet = nullptr;
        // Kinds 1 to 3 ignore the icon number. Kinds 1 and 2 share the first sheet and fall back
        // to its cell 0 when disabled, and kind 3 looks the same either way.
        if (kind == 1 || kind == 2) {
            sheet = g_sheets[0];
            cell = enabled ? (kind == 1 ? 2 : 1) : 0;
        } else if (kind == 3) {
            sheet = g_sheets[2];
            cell = 0;
        } else if (icon < 17) {
            sheet = g_sheets[1];
            cell = kIconCells[icon] + (kind == 4 ? 1 : 0);
            if (!enabled) {
                ASSERTMSG(icon <= 4, "GmCtlSkListIcon: a disabled look only families 1 and 2 have");
                // Replaces the cell chosen above, so a disabled icon looks alike in the button and
                // in the menu. Icons 0 to 2 belong to family 1 and take cell 11; icons 3 and 4
                // belong to family 2 and take cell 6.
                cell = icon >= 3 ? 6 : 11;
            }
        }
        if (sheet && cell >= 0)
            FrAddImgListImage(frame, &rect, sheet, uint32_t(cell), 4, nullptr);
    }
};

// Runs once for the class, before instances need the sheets. The assertion guards the handles,
// since making a sheet again would overwrite one that has not been closed.
void IconClassStart() {
    static constexpr struct {
        uint32_t file, cellW, cellH, imageW, imageH, cells;
    } kSheets[3] = {{kSheetFileA, 24, 24, 64, 64, 3}, {kSheetFileB, 24, 24, 256, 128, 36}, {kSheetFileC, 32, 32, 32, 32, 1}};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERTMSG(!g_sheets[i], "GmCtlSkListIcon: a sheet made twice");
        if (!kSheets[i].file)
            continue;
        const FrCellSize cell{kSheets[i].cellW, kSheets[i].cellH}, image{kSheets[i].imageW, kSheets[i].imageH};
        g_sheets[i] = FrImgListCreateGrid(19, 7, 18, &cell, &image, FileIdName(kSheets[i].file).name, kSheets[i].cells);
    }
}

void IconClassEnd() {
    for (HFrameImageList &s : g_sheets)
        HandleCloseClear(&s);
}

// A button with a drop menu that can serve any of five choice families. It is idle until a family
// message arrives, which sets family and value together; before that it ignores its child's
// notifications. The parent hears only of picks the user makes, not of values set by message.
class CMenu : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkListMenu";
    uint32_t family = 0;
    uint32_t value = 0;
    Descriptor current = kNoDescriptor;

    void OnInitialize() {
        const UiDropMenuCreate create{GmCtlSkListIconProc, uintptr_t(5u << 16 | kNoDescriptor.icon)};
        FrCreate(frame, 0, 0, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&create), nullptr);
    }
    HFrame Menu() const { return FrGetChild(frame, 0); }
    // The button belongs to the drop menu, so it is asked for by message rather than found as a
    // child here. The result is 0 without a menu or an answer, and callers test for that.
    HFrame Button() const {
        HFrame button = 0;
        if (const HFrame m = Menu())
            FrSendMsg(m, kUiDropMenuMsgButton, 0, &button);
        return button;
    }
    static uint32_t Index(uint32_t family, uint32_t v) { return family == 2 ? (v ? 1 : 0) : v; }
    void Tip() {
        const HFrame button = Button();
        if (!button)
            return;
        uint32_t tip = current.tipText;
        // A disabled menu explains itself instead of its value, with one text for families up to 2
        // and another for the rest.
        if (!FrIsEnabled(frame))
            tip = family <= 2 ? 58762 : 3;
        const TextString text = TextEncodeId(tip);
        uint32_t n = 0;
        while (text[n])
            ++n;
        // The size is in bytes and includes the closing zero, which is why the length is counted
        // first: 10 units of encoded text make 22 bytes.
        FrSetTip(button, 0, UiTipProcText, text, (n + 1) * sizeof(char16_t));
    }
    void Select(uint32_t f, uint32_t v) {
        ASSERTMSG(f >= 1 && f <= 5, "GmCtlSkListMenu: no such family");
        ASSERTMSG(Index(f, v) < kFamilies[f].count, "GmCtlSkListMenu: a value outside its family");
        // Repeats the assertions as a plain test, so a bad family or value leaves the menu as it
        // was even where assertions do not stop the program.
        if (f < 1 || f > 5 || Index(f, v) >= kFamilies[f].count)
            return;
        // The entries depend on the family alone, so picking another value inside the same family
        // does not need the menu refilled.
        if (f != family && Menu())
            FrSendMsg(Menu(), kUiDropMenuMsgRefill, 0, nullptr);
        family = f;
        value = v;
        current = kFamilies[f].values[Index(f, v)];
        if (const HFrame button = Button())
            FrSendMsg(button, kGmSkListIconMsgSet, 5u << 16 | current.icon, nullptr);
        Tip();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t v, void *) {
        // Relies on the five family messages having consecutive ids: the third one minus the
        // first, plus 1, gives family 3.
        if (msg->id >= kGmSkMenuMsgFamily1 && msg->id <= kGmSkMenuMsgFamily5) {
            Select(msg->id - kGmSkMenuMsgFamily1 + 1, uint32_t(v));
            return true;
        }
        return false;
    }
    void OnEnableChanged(uintptr_t on) {
        if (const HFrame m = Menu())
            FrEnable(m, on ? 1 : 0);
        Tip();
    }
    void OnNotifyChild(FrNotifyRecord &n) {
        if (n.childId != 0 || !family)
            return;
        const Family &f = kFamilies[family];
        if (n.code == 6) {
            for (uint32_t i = 0; i < f.count; ++i) {
                // The entry id is the value's index and not its place in the menu, so the pick
                // comes back as a value. In family 3 the second entry shown has id 4.
                const uint32_t index = f.menuOrder[i];
                const Descriptor &d = f.values[index];
                const UiDropMenuEntry entry{index, {nullptr, GmCtlSkListIconProc, uintptr_t(4u << 16 | d.icon),
                                                    TextEncodeId(d.shortText)}};
                FrSendMsg(Menu(), kUiDropMenuMsgAdd, reinterpret_cast<uintptr_t>(&entry), nullptr);
            }
        } else if (n.code == 7) {
            const uint32_t picked = uint32_t(n.data);
            // The frame is kept in a local because the messages sent by Select may run code that
            // destroys it, and this object with it. After that call only locals and the constant
            // family table are used, and the parent is told only if the frame still exists.
            const HFrame self = frame;
            Select(family, picked);
            if (FrIsValid(self))
                FrNotifyParent(self, f.notify, picked, nullptr);
        }
    }
};

// ---------------------------------------------------------------------------
// The card
// ---------------------------------------------------------------------------
enum : uint32_t {
    // Child ids of the card. The four stat ids must stay consecutive, from kCardStat2 as the
    // lowest to kCardStat1 as the highest, because SetSkill removes the stats by looping over that
    // range.
    kCardIcon = 0,
    kCardStat2 = 1,
    kCardStat3 = 2,
    kCardStat4 = 3,
    kCardStat1 = 4,
    kCardDesc = 5,
    kCardTag = 6,
    kCardName = 7,
};

// Shows one skill in detail. Skill, flags and agent arrive in separate messages and in any order;
// each is stored, and Texts builds name, description and tag again from all three. Skill 0 is the
// empty card.
class CCard : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkCard";
    uint32_t skill = 0, flags = 0, agent = 0;

    void OnInitialize() {
        FrCreate(frame, 0, kCardIcon, GmCtlSkImageProc, 0, u"ImgIcon");
        const CtlViewChildDesc content{0, CtlTextMlProc, 0};
        FrCreate(frame, 0, kCardDesc, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"TxtDesc");
        if (const HFrame name = FrCreate(frame, 0, kCardName, CtlTextProc, 0, u"TxtName"))
            FrSetFont(name, 8);
        if (const HFrame tag = FrCreate(frame, 0x88000, kCardTag, CtlTextProc, 0, u"TxtTag")) {
            FrSetFont(tag, 2);
            // The tag starts hidden, matching the form without a tag that is set below; Texts
            // later switches both together.
            FrShow(tag, 0);
        }
        FrSetForm(frame, u"GmCtlSkList-Description-NoTag");
        FrSetMouseFlags(frame, kFrMouseLeft, 0);
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
        FrRegisterMsg(frame, UI_MSG_TITLE_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PREF_FLAG);
        Texts();
    }
    // A stat child receives its skill and kind when it is created, which is why a change of skill
    // destroys these children and makes new ones instead of updating them.
    void Stat(uint32_t id, const char16_t *name, uint32_t kind) {
        const GmSkStatDesc desc{skill, kind};
        FrCreate(frame, 256, id, GmCtlSkStatProc, reinterpret_cast<uintptr_t>(&desc), name);
    }
    void SetSkill(uint32_t s) {
        // An id past the skill table is ignored and the card keeps its old skill. Skill 0 is let
        // through and clears the card: the stats go, and name and description get text 1.
        if (s == skill || s >= kConstSkillCount)
            return;
        skill = s;
        if (const HFrame icon = FrGetChild(frame, kCardIcon)) {
            FrSendMsg(icon, kGmSkImageSkill, skill, nullptr);
            FrSendMsg(icon, kGmSkImageWash, GmSkIsAvailableHere(skill) ? 0 : 1, nullptr);
        }
        // Removes the old skill's stats before the new ones are made, because the same child ids
        // are used again and a skill need not have all four.
        for (int32_t id = kCardStat1; id >= int32_t(kCardStat2); --id)
            if (const HFrame c = FrGetChild(frame, id))
                FrDestroy(c);
        if (skill) {
            const SkillDef &d = *ConstGetSkill(skill);
            // Product rows with both an energy and an adrenaline cost show
            // the energy.
            if (EnergyCost(d) != 0)
                Stat(kCardStat2, u"SkillStat2", kGmSkStatEnergy);
            else if (d.adrenaline)
                Stat(kCardStat2, u"SkillStat2", kGmSkStatAdrenaline);
            if (d.activation != 0)
                Stat(kCardStat3, u"SkillStat3", kGmSkStatActivation);
            if (d.recharge != 0 && d.recharge != kNoRecharge)
                Stat(kCardStat4, u"SkillStat4", kGmSkStatRecharge);
            if (const uint32_t k = GmCtlSkListFourthStat(skill))
                Stat(kCardStat1, u"SkillStat1", k);
        }
        Texts();
        // A new skill starts at the top of its description. The other callers of Texts leave the
        // scroll position alone, so a rank change does not move the reader.
        if (const HFrame view = FrGetChild(frame, kCardDesc))
            CtlViewSetScrollPos(view, 0);
    }
    void Texts() {
        if (const HFrame name = FrGetChild(frame, kCardName))
            CtlTextSetText(name, skill ? TextEncodeId(ConstGetSkill(skill)->nameId) : TextEncodeId(1));
        TextString desc = TextEncodeId(1);
        // With an agent the description is written for that agent's rank in the skill; without one
        // the general description is used.
        if (skill)
            desc = agent ? GmSkGetDescriptionAtRank(skill, GmSkGetRank(skill, agent)) : GmSkGetDescription(skill);
        if (const HFrame view = FrGetChild(frame, kCardDesc))
            if (const HFrame text = CtlViewGetContent(view))
                CtlTextMlSetText(text, desc);
        // When both tag flags are set the first one wins. The form is chosen from the same value,
        // so the layout has room for a tag exactly when one is shown.
        const uint32_t tag = (flags & kGmSkItemTagA) ? 903 : (flags & kGmSkItemTagB) ? 904 : 0;
        if (const HFrame t = FrGetChild(frame, kCardTag)) {
            if (tag)
                CtlTextSetText(t, TextEncodeId(tag));
            FrShow(t, tag ? 1 : 0);
        }
        FrSetForm(frame, tag ? u"GmCtlSkList-Description-Tag" : u"GmCtlSkList-Description-NoTag");
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kGmSkCardMsgAgent:
            if (uint32_t(value) != agent) {
                agent = uint32_t(value);
                Texts();
            }
            return true;
        case kGmSkCardMsgFlags: {
            const uint32_t f = uint32_t(value);
            if (f == flags)
                return true;
            // The change in the dimmed bit must be taken before flags is overwritten. The icon is
            // then told only when that bit flips, while the tag is refreshed for any change.
            const bool grey = (f ^ flags) & kGmSkItemDimmed;
            flags = f;
            if (grey)
                if (const HFrame icon = FrGetChild(frame, kCardIcon))
                    FrSendMsg(icon, kGmSkImageGrey, flags & kGmSkItemDimmed, nullptr);
            Texts();
            return true;
        }
        case kGmSkCardMsgSkill:
            SetSkill(uint32_t(value));
            return true;
        case UI_MSG_ATTRIBUTE_CHANGED:
            // Text is rebuilt only when the change concerns this card's agent and the attribute of
            // the skill shown, since the rank in the description depends on both.
            if (const ChCliAttribChangedMsg *m = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value);
                m && m->entry && skill && m->agentId == agent && m->entry->attributeId == ConstGetSkill(skill)->attribute)
                Texts();
            return false;
        case UI_MSG_TITLE_CHANGED:
            if (skill && UiArg<UI_MSG_TITLE_CHANGED>(value) == ConstGetSkill(skill)->title)
                Texts();
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == 50)
                Texts();
            return false;
        default:
            return false;
        }
    }
    void OnMouseDown(const FrMouseMsg &m) {
        if (m.button != 0 || !skill)
            return;
        const HFrame self = frame;
        uint32_t may = 0;
        // Asks the parent for permission; may stays 0 unless someone answers, so the default is no
        // drag. The list passes codes 6 and 7 from its card on to its own parent, which decides.
        FrNotifyParent(self, 7, 0, &may);
        if (!FrIsValid(self) || !may)
            return;
        // The size starts at 56 by 56 and a parent may overwrite it. Each notification can run
        // code that destroys the card, so the frame is tested after both and before skill and
        // agent are read again.
        float size[2] = {56, 56};
        FrNotifyParent(self, 6, 0, size);
        if (!FrIsValid(self))
            return;
        GmCtlSkListStartDrag(self, skill, 0, agent, size);
    }
    void OnDragEnd(const FrDragMsg &) { FrCursorFrameDestroy(); }
};

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
enum : uint32_t {
    kListGroups = 0,
    kListSealedMenu = 1,
    kListSortMenu = 2,
    kListViewMenu = 3,
    kListCard = 4,
    kListCaption = kGmSkListChildCaption,
};
// Preference numbers for the grouping rule and the row size. The menus write them, and the list
// follows when the change is announced.
constexpr uint32_t kPrefSort = 17, kPrefView = 18;
constexpr float kCardHeight = 145, kCardGap = 3, kMinList = 60, kStripGap = 2, kCaptionTop = 4;

// Handed to the group list as its comparison. It asks both groups for order and header text by
// message, so it needs nothing but the two frames, and an empty text is passed on as null.
uint32_t CompareGroups(HFrame x, HFrame y) {
    uint32_t ox = 0, oy = 0;
    FrSendMsg(x, kGmSkGroupMsgOrder, 0, &ox);
    FrSendMsg(y, kGmSkGroupMsgOrder, 0, &oy);
    CArray<char16_t> tx, ty;
    FrSendMsg(x, kGmSkGroupMsgHeaderText, 0, &tx);
    FrSendMsg(y, kGmSkGroupMsgHeaderText, 0, &ty);
    return GmCtlSkListGoesAfter(ox, tx.count ? tx.data : nullptr, oy, ty.count ? ty.data : nullptr);
}

// Holds groups whose child ids are the keys of GmCtlSkListGroupKey, so a skill's group is found by
// computing its key again. A selected row travels from the group to the card through Show and to
// the parent through Report. Agent, kind, method and key together name the stored open or closed
// state of a group.
class CList : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkList";
    uint32_t agent = 0;
    uint32_t filter = 0xFFFFFFFFu;
    uint32_t kind = kGmSkListKindNone;
    uint32_t method = kGmSkSortNone;
    uint32_t view = kGmSkViewNone;
    SkillListItem shown{};

    // The compact style leaves out the card and is passed on to each group that is created.
    bool Compact() const { return FrTestStyle(frame, 0x1000) != 0; }
    HFrame Groups() const { return CtlViewGetContent(FrGetChild(frame, kListGroups)); }
    HFrame Card() const { return FrGetChild(frame, kListCard); }

    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
        if (const HFrame view = FrCreate(frame, 0, kListGroups, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr)) {
            CtlViewSetStep(view, 64);
            FrPushProc(view, UiCtlPanelProc, 0);
            if (const HFrame groups = CtlViewGetContent(view))
                FrSendMsg(groups, 84, reinterpret_cast<uintptr_t>(&CompareGroups), nullptr);
        }
        if (ConstIsSealedDeckMap(MsCliGetMapId()))
            if (const HFrame m = FrCreate(frame, 0, kListSealedMenu, GmCtlSkListMenuProc, 0, nullptr))
                FrSendMsg(m, kGmSkMenuMsgFamily5, 0, nullptr);
        FrCreate(frame, 0, kListSortMenu, GmCtlSkListMenuProc, 0, nullptr);
        FrCreate(frame, 0, kListViewMenu, GmCtlSkListMenuProc, 0, nullptr);
        if (!Compact())
            FrCreate(frame, 0, kListCard, GmCtlSkCardProc, 0, nullptr);
        if (const HFrame caption = FrCreate(frame, 0x80100, kListCaption, CtlTextProc, 0, nullptr))
            FrSetFont(caption, 8);
        FrRegisterMsg(frame, UI_MSG_PROFESSIONS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_PREF_ENUM);
        FrRegisterMsg(frame, UI_MSG_SKILL_LIST_GROUP_STATE);
        // Stored values past the lists' ranges count as the first.
        const uint32_t sort = PrefGetEnum(kPrefSort), mode = PrefGetEnum(kPrefView);
        // The menus must exist by now: these calls give them their family, without which they
        // would ignore every click. They also replace the initial method, which is not a valid
        // rule, before any skill is added.
        SetMethod(sort < kGmSkSortNone ? sort : 0);
        SetView(mode < kGmSkViewNone ? mode : 0);
    }

    template <class F>
    void EachGroup(F f) const {
        const HFrame groups = Groups();
        // The next sibling is read after the callback returns, so a callback must not remove the
        // group it is given.
        for (HFrame g = FrGetRelative(groups, kFrRelSiblingFirst, 0); g; g = FrGetRelative(groups, kFrRelSiblingNext, g))
            f(g);
    }
    // Only right while the groups on screen were built with the present method, which is why
    // SetMethod rebuilds as soon as it changes it. The range test comes first because the key
    // needs a valid skill.
    HFrame GroupOf(uint32_t skill) const {
        return skill && skill < kConstSkillCount
                   ? FrGetChild(Groups(), int32_t(GmCtlSkListGroupKey(method, skill, agent).key))
                   : 0;
    }

    void Add(const SkillListItem &item) {
        if (!item.skill || item.skill >= kConstSkillCount) {
            LogPrintf(2, "GmCtlSkList: skill %u is not in the skill table; not shown", item.skill);
            return;
        }
        const GmSkGroupKey g = GmCtlSkListGroupKey(method, item.skill, agent);
        HFrame group = FrGetChild(Groups(), int32_t(g.key));
        bool wasEmpty = false;
        if (!group) {
            // Noted before the group is created, since afterwards the list is no longer empty.
            // Only a list's first group is asked to select its first row, so later additions leave
            // the selection alone.
            wasEmpty = FrGetRelative(Groups(), kFrRelSiblingFirst, 0) == 0;
            // The first skill added supplies the header for the whole group; later skills with the
            // same key simply join it.
            const GmSkListGroupDesc desc{g.order, g.header, &GmCtlSkListCompareRows};
            group = CtlFrameListAddRow(Groups(), Compact() ? 0x1000 : 0, g.key, GmCtlSkListGroupProc,
                                       reinterpret_cast<uintptr_t>(&desc));
            if (!group)
                return;
            // A new group gets the list's agent, view and open state before its first row arrives.
            // Existing groups have these kept up to date by SetAgent, SetView and Reexpand.
            FrSendMsg(group, kGmSkGroupMsgAgent, agent, nullptr);
            FrSendMsg(group, kGmSkGroupMsgView, view, nullptr);
            FrSendMsg(group, kGmSkGroupMsgExpanded, Expanded(g.key), nullptr);
        }
        FrSendMsg(group, kGmSkGroupMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
        if (wasEmpty && FrIsValid(group)) {
            FrSendMsg(Groups(), 88, g.key, nullptr);
            FrSendMsg(group, kGmSkGroupMsgSelectFirst, 0, nullptr);
        }
    }
    uint32_t Expanded(uint32_t key) const {
        // Before a rule is chosen the method is past the valid range, so the first rule stands in
        // for the lookup.
        return GmCtlSkListCtxGetExpanded(agent, kind, method < kGmSkSortNone ? method : 0, key);
    }
    void Remove(uint32_t skill) {
        const HFrame group = GroupOf(skill);
        ASSERTMSG(group, "GmCtlSkList: removing a skill it has no group of");
        if (!group)
            return;
        FrSendMsg(group, kGmSkGroupMsgRemove, skill, nullptr);
        uint32_t empty = 0;
        FrSendMsg(group, kGmSkGroupMsgIsEmpty, 0, &empty);
        if (empty)
            FrSendMsg(Groups(), 72, uint32_t(FrGetChildId(group)), nullptr);
    }
    // Takes two steps: the list knows the selected group, and that group knows its selected row.
    // The item starts zeroed, so skill 0 means that nothing is selected.
    SkillListItem Selected() const {
        SkillListItem item{};
        uint32_t id = 0;
        if (CtlFrameListGetSelection(Groups(), &id))
            if (const HFrame group = FrGetChild(Groups(), int32_t(id)))
                FrSendMsg(group, kGmSkGroupMsgSelected, 0, &item);
        return item;
    }
    void Show(const SkillListItem &item) {
        shown = item;
        // Without a card, as in the compact style, only the stored item changes. A card hidden for
        // lack of room is still found and kept current. Of the flags, only the low three bits are
        // passed on.
        if (const HFrame card = Card()) {
            FrSendMsg(card, kGmSkCardMsgSkill, item.skill, nullptr);
            FrSendMsg(card, kGmSkCardMsgFlags, item.flags & 7, nullptr);
        }
    }
    void Report(const SkillListItem &item) {
        SkillListItem copy = item;
        FrNotifyParent(frame, kGmSkListNotifySelection, reinterpret_cast<uintptr_t>(&copy), nullptr);
    }
    void SelectSkill(uint32_t skill) {
        if (const HFrame group = GroupOf(skill))
            FrSendMsg(group, kGmSkGroupMsgSelectSkill, skill, nullptr);
        // Shows what is really selected after the request, so if the skill has no group the card
        // stays on the existing selection.
        Show(Selected());
    }
    // Regroups the same items under the present method and agent. Selection and items must be read
    // before the list is cleared, because the groups hold them.
    void Rebuild() {
        const SkillListItem selected = Selected();
        CArray<SkillListItem> items;
        ArrayGrow(&items, 100, 0);
        EachGroup([&](HFrame g) { FrSendMsg(g, kGmSkGroupMsgCollect, 0, &items); });
        FrSendMsg(Groups(), 70, 0, nullptr);
        for (uint32_t i = 0; i < items.count; ++i)
            Add(items.data[i]);
        // Adding to the emptied list selected a first row, so the old selection is put back here.
        // If there was none, that first row stays selected.
        if (selected.skill) {
            if (const HFrame group = GroupOf(selected.skill))
                FrSendMsg(group, kGmSkGroupMsgSelectSkill, selected.skill, nullptr);
            Show(selected);
        }
    }
    void SetMethod(uint32_t m) {
        ASSERTMSG(m < kGmSkSortNone, "GmCtlSkList: a sort method past 7");
        if (m >= kGmSkSortNone)
            return;
        // The menu is told even when the method is unchanged, so it always matches the list; the
        // return below then spares a rebuild.
        if (const HFrame menu = FrGetChild(frame, kListSortMenu))
            FrSendMsg(menu, kGmSkMenuMsgFamily3, m, nullptr);
        if (m == method)
            return;
        method = m;
        Rebuild();
    }
    void SetView(uint32_t v) {
        ASSERTMSG(v < kGmSkViewNone, "GmCtlSkList: a view mode past 2");
        if (v >= kGmSkViewNone)
            return;
        view = v;
        if (const HFrame menu = FrGetChild(frame, kListViewMenu))
            FrSendMsg(menu, kGmSkMenuMsgFamily4, v, nullptr);
        EachGroup([&](HFrame g) { FrSendMsg(g, kGmSkGroupMsgView, v, nullptr); });
    }
    void Reexpand() {
        EachGroup([&](HFrame g) {
            FrSendMsg(g, kGmSkGroupMsgExpanded, Expanded(uint32_t(FrGetChildId(g))), nullptr);
        });
    }
    void SetAgent(uint32_t a) {
        if (a == agent)
            return;
        agent = a;
        if (const HFrame card = Card())
            FrSendMsg(card, kGmSkCardMsgAgent, a, nullptr);
        EachGroup([&](HFrame g) { FrSendMsg(g, kGmSkGroupMsgAgent, a, nullptr); });
        // Only the profession rule reads the agent, for its order and headers, so the other
        // groupings stand as they are. Open states are kept per agent and are looked up again in
        // every case.
        if (method == kGmSkSortProfession)
            Rebuild();
        Reexpand();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmSkListMsgClear:
            FrSendMsg(Groups(), 70, 0, nullptr);
            return true;
        case kGmSkListMsgAdd:
            if (const SkillListItem *item = UiArg<kGmSkListMsgAdd>(value))
                Add(*item);
            return true;
        case kGmSkListMsgRemove:
            Remove(uint32_t(value));
            return true;
        case kGmSkListMsgIsEmpty:
            if (out)
                *static_cast<uint32_t *>(out) = FrGetRelative(Groups(), kFrRelSiblingFirst, 0) ? 0 : 1;
            return true;
        case kGmSkListMsgSelected:
            if (out)
                *static_cast<SkillListItem *>(out) = Selected();
            return true;
        case kGmSkListMsgCount:
            if (out) {
                uint32_t n = 0;
                // A skill without a group, including an id outside the table, counts as 0.
                if (const HFrame group = GroupOf(uint32_t(value)))
                    FrSendMsg(group, kGmSkGroupMsgCount, uint32_t(value), &n);
                *static_cast<uint32_t *>(out) = n;
            }
            return true;
        case kGmSkListMsgSelect:
            SelectSkill(uint32_t(value));
            return true;
        case kGmSkListMsgAgent:
            SetAgent(uint32_t(value));
            return true;
        case kGmSkListMsgFilter:
            filter = uint32_t(value);
            return true;
        case kGmSkListMsgKind:
            ASSERTMSG(value <= kGmSkListKindNone, "GmCtlSkList: a list kind past 5");
            // Clamped so that a value past the range acts as no kind. The stored open states
            // depend on the kind, so they are read again.
            kind = std::min<uint32_t>(uint32_t(value), kGmSkListKindNone);
            Reexpand();
            return true;
        case kGmSkListMsgCaption:
            if (const HFrame caption = FrGetChild(frame, kListCaption))
                CtlTextSetText(caption, UiArg<kGmSkListMsgCaption>(value));
            return true;
        case UI_MSG_PROFESSIONS_CHANGED:
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value);
                w && w[0] == agent && agent && method == kGmSkSortProfession)
                Rebuild();
            return false;
        case UI_MSG_PREF_ENUM:
            if (const uint32_t *w = UiArg<UI_MSG_PREF_ENUM>(value)) {
                // This is where a pick in the sort or view menu takes effect, as the menu handlers
                // only store the preference. Out of range values are ignored here, whereas at
                // start they count as the first.
                if (w[0] == kPrefSort && w[1] < kGmSkSortNone)
                    SetMethod(w[1]);
                else if (w[0] == kPrefView && w[1] < kGmSkViewNone)
                    SetView(w[1]);
            }
            return false;
        case UI_MSG_SKILL_LIST_GROUP_STATE:
            if (const uint32_t *w = UiArg<UI_MSG_SKILL_LIST_GROUP_STATE>(value);
                w && w[0] == agent && w[1] == kind && w[2] == method)
                if (const HFrame group = FrGetChild(Groups(), int32_t(w[3])))
                    FrSendMsg(group, kGmSkGroupMsgExpanded, w[4], nullptr);
            return false;
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        switch (n.childId) {
        case kListGroups: {
            if (n.code != kFrNotifyFirstControl)
                return;
            // Notifications from groups arrive wrapped in the list's own record, whose childId is
            // the key of the group that sent them.
            const auto *r = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (!r)
                return;
            switch (r->code) {
            case kGmSkGroupNotifyCleared:
                Show({});
                Report({});
                return;
            case kGmSkGroupNotifyDragSize:
                FrNotifyParent(frame, kGmSkListNotifyDragSize, r->data, r->out);
                return;
            case kGmSkGroupNotifyMayDrag:
                FrNotifyParent(frame, kGmSkListNotifyMayDrag, r->data, r->out);
                return;
            case kGmSkGroupNotifyHeaderClicked:
                // Changes only the stored state; the group opens or closes when
                // UI_MSG_SKILL_LIST_GROUP_STATE comes back.
                GmCtlSkListCtxToggle(agent, kind, method, r->childId);
                return;
            case kGmSkGroupNotifyHeaderDecoded:
                FrSendMsg(Groups(), 81, r->childId, nullptr);
                return;
            case kGmSkGroupNotifyRowSelected:
                if (const auto *item = reinterpret_cast<const SkillListItem *>(r->data)) {
                    // Copied first because the pointer leads into the sender's data, and both Show
                    // and Report run other code before the item is last used.
                    const SkillListItem copy = *item;
                    Show(copy);
                    Report(copy);
                }
                return;
            default:
                return;
            }
        }
        case kListSealedMenu:
            if (n.code == 9) {
                // Two enum preferences, five flags and, in the last place, the value just picked.
                // The pick is not stored as a preference here.
                const uint32_t record[8] = {PrefGetEnum(34), PrefGetEnum(35), PrefGetFlag(73), PrefGetFlag(74),
                                            PrefGetFlag(75), PrefGetFlag(76), PrefGetFlag(77), uint32_t(n.data)};
                FrPostUi<UI_MSG_SEALED_DECK_CHANGED>(record);
            }
            return;
        case kListSortMenu:
            if (n.code == 8)
                PrefSetEnum(kPrefSort, uint32_t(n.data));
            return;
        case kListViewMenu:
            if (n.code == 9)
                PrefSetEnum(kPrefView, uint32_t(n.data));
            return;
        case kListCard:
            if (n.code == 6 || n.code == 7)
                FrNotifyParent(frame, n.code, n.data, n.out);
            return;
        default:
            return;
        }
    }

    void OnArranged(const FrArrangedMsg &a) {
        const float w = a.clientWidth, h = a.clientHeight;
        // Written as a negated test so that a NaN size is refused along with zero and negative
        // ones.
        if (!(w > 0 && h > 0))
            return;
        float right = w, strip = 0;
        // Places the menus from the right edge leftwards, view first. An absent sealed menu takes
        // no width, and the strip is as tall as the tallest menu.
        for (const uint32_t id : {kListViewMenu, kListSortMenu, kListSealedMenu}) {
            const HFrame m = FrGetChild(frame, id);
            if (!m)
                continue;
            FrSize s{};
            FrMeasureUnbounded(&s, m);
            const FrPoint at{right - s.w, h - s.h};
            FrSetRect(m, &at, &s);
            right -= s.w;
            strip = std::max(strip, s.h);
        }
        if (const HFrame caption = FrGetChild(frame, kListCaption)) {
            FrSize s{};
            FrMeasureUnbounded(&s, caption);
            const FrPoint at{0, h - kCaptionTop - s.h};
            // The caption gets whatever width the menus left over, and none at all if they already
            // fill the row.
            const FrSize size{std::max(right, 0.0f), s.h};
            FrSetRect(caption, &at, &size);
        }
        const float rest = std::max(h - strip - kStripGap, 0.0f);
        float listBottom = 0;
        if (const HFrame card = Card()) {
            // The card is shown only if the list keeps at least 60. With height 400 and a strip of
            // 23, rest is 375, so the card fits and the list gets 227 starting at 148. With height
            // 200, rest is 175 and only 27 would remain, so the card is hidden and the list takes
            // all 175.
            const bool fits = rest - kCardHeight - kCardGap >= kMinList;
            FrShow(card, fits ? 1 : 0);
            if (fits) {
                const FrPoint at{0, 0};
                const FrSize size{w, kCardHeight};
                FrSetRect(card, &at, &size);
                listBottom = kCardHeight + kCardGap;
            }
        }
        if (const HFrame groups = FrGetChild(frame, kListGroups)) {
            const FrPoint at{0, listBottom};
            const FrSize size{w, std::max(rest - listBottom, 0.0f)};
            FrSetRect(groups, &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = FrSize{m.width, m.height};
    }
};

}  // namespace gmctl_sklist
}  // namespace

uintptr_t GmCtlSkListIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The sheets are tied to the class messages and not to single frames. Both messages still go
    // on to the instance handling below.
    if (msg->id == kFrMsgClassInit)
        gmctl_sklist::IconClassStart();
    else if (msg->id == kFrMsgClassShutdown)
        gmctl_sklist::IconClassEnd();
    return CtlInstance<gmctl_sklist::CIcon>::Proc(msg, value, out);
}

uintptr_t GmCtlSkListMenuProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_sklist::CMenu>::Proc(msg, value, out);
}

uintptr_t GmCtlSkCardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_sklist::CCard>::Proc(msg, value, out);
}

uintptr_t GmCtlSkListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_sklist::CList>::Proc(msg, value, out);
}

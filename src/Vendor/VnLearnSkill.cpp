// The trainer's page (page kind 10): the trainer's stock in the skill list,
// the gold and skill point the next skill costs, and the purchase of the
// selected skill as an NPC dialogue answer.
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Char/CharData.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace vn_learn {

constexpr uint32_t kBtnStyle = 0x220000;
constexpr uint32_t kAcceptText = 1039, kCancelText = 967, kCostText = 1047;
constexpr uint32_t kCaptionTwo = 58900, kCaptionOne = 58901;
constexpr uint32_t kCostColour = 0xFFF0F0F0;
constexpr uint32_t kPointsLeft = 13, kPointsEarned = 14;
// A skill the character knows is shown as known, unless its record says
// it may be learned again.
constexpr uint32_t kRelearnFlag = 0x10;
// These states are bit sets: known is bits 1 and 2, marked is bit 4, so an entry that is both
// carries 7. UpdateCost tests bit 1 alone, which blocks a known skill but not one that is merely
// marked.
constexpr uint32_t kKnownState = 3, kMarkedState = 4;
// The skill the server's learn notice names that is not looked up.
constexpr uint32_t kUnlistedSkill = 3;

// Each row is id, x, y, width, height in a 400 by 460 design. The right edges line up at 392 (8 +
// 384 for the list, 292 + 100 for the cancel button), leaving a margin of 8 on both sides. The ids
// must match those given to FrCreate in OnInitialize.
constexpr FrFormControlDef kPageForm[] = {
    {kVnLearnStock, 8, 8, 384, 360, 2 | 4 | 8 | 1, 0, 0},
    {kVnLearnCost, 8, 376, 384, 40, 2 | 4 | 1, 0, 0},
    {kVnLearnBtnAccept, 180, 424, 100, 28, 4 | 1, 0, 0},
    {kVnLearnBtnCancel, 292, 424, 100, 28, 4 | 1, 0, 0},
};

// One purchase runs at a time. Learn sends the answer and sets the pending pair; only Learned,
// with the same skill, or Refused clears it, and the accept button stays disabled in between. Rows
// hold shown ids, while the server exchange uses bought ids, so VnSkillShown and VnSkillBought sit
// on the two sides of that border.
class VnLearnSkill : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnLearnSkill";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter points to a word that holds the record's address, hence the double step. The
    // pairs are copied because OnInitialize reads them later. With a null record, another kind or
    // no pairs, the stock stays empty and the page opens with an empty list.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *head = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(head, "VnLearnSkill: no page record");
        ASSERTMSG(!head || head->kind == kVnPageLearnSkill, "VnLearnSkill: another page's record");
        const auto *record = VnPageStep<ChCliDialogPairStep>(head);
        if (!record || record->head.kind != kVnPageLearnSkill || !record->pairs)
            return;
        stock.assign(record->pairs, record->pairs + record->count);
    }

    void OnInitialize() {
        const uint32_t variant = VnSkillVariantMap();
        Button(kVnLearnBtnAccept, kAcceptText, u"BtnAccept");
        Button(kVnLearnBtnCancel, kCancelText, u"BtnCancel");
        const HFrame list = FrCreate(frame, 0, kVnLearnStock, GmCtlSkListProc, 0, u"ListStock");
        FrSendMsg(list, kGmSkListMsgFilter, UiWord<kGmSkListMsgFilter>(uint32_t(-3)), nullptr);
        FrSendMsg(list, kGmSkListMsgAgent, UiWord<kGmSkListMsgAgent>(ChCliGetControlledAgentId()), nullptr);
        FrSendMsg(list, kGmSkListMsgKind, UiWord<kGmSkListMsgKind>(kGmSkListKindLearn), nullptr);
        const HFrame cost = FrCreate(frame, 0, kVnLearnCost, CtlTextMlProc, 0, u"TxtCost");
        FrSendMsg(cost, 77, reinterpret_cast<uintptr_t>(&kCostColour), nullptr);
        VnBindTemplate(frame, u"VnLearnSkill", {400, 460}, uint32_t(sizeof kPageForm / sizeof kPageForm[0]), kPageForm);
        for (const ChCliDialogPair &entry : stock) {
            // The table asserts on ids it does not hold; the server's go
            // unlisted.
            if (entry.entry >= kConstSkillCount) {
                LogRateLimited(1, __FILE__, __LINE__, "Vendor: trainer skill %u is no skill, not listed", entry.entry);
                continue;
            }
            // The known test and the row both use the shown id. VnSkillShown returns either the
            // checked entry or a variant below kConstSkillCount, so the ConstGetSkill call below
            // stays in range.
            const uint32_t skill = VnSkillShown(entry.entry, variant);
            uint32_t state = entry.flag ? kMarkedState : 0;
            if (!(ConstGetSkill(skill)->flags & kRelearnFlag) && ChCliSkillIsKnown(skill))
                state |= kKnownState;
            const SkillListItem e{skill, state};
            FrSendMsg(list, kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&e), nullptr);
        }
        // From here on the list control is the only holder of the stock; later changes go through
        // its remove and add messages.
        stock.clear();
        // Runs after the list is filled, as it reads the list's selection to decide whether the
        // accept button starts enabled.
        UpdateCost();
        ShowProfessions();
        FrRegisterMsg(frame, UI_MSG_PROFESSIONS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_SKILL_LEARNED);
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_ITEM_GOLD_CHARACTER);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kVnLearnBtnAccept:
            if (n.code == kCtlNotifyClicked)
                Learn();
            break;
        case kVnLearnBtnCancel:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        case kVnLearnStock:
            if (n.code == kGmSkListNotifySelection)
                UpdateCost();
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_SKILL_LEARNED:
            if (const uint32_t *learned = UiArg<UI_MSG_SKILL_LEARNED>(value))
                Learned(learned[0]);
            return false;
        case UI_MSG_POINTS_CHANGED:
            if (UiArg<UI_MSG_POINTS_CHANGED>(value) == kPointsLeft)
                UpdateCost();
            return false;
        case UI_MSG_ITEM_GOLD_CHARACTER:
            UpdateCost();
            return false;
        // The caption is set once, in OnInitialize, so a profession change of the controlled agent
        // closes the page instead of updating it. Changes of other agents are ignored.
        case UI_MSG_PROFESSIONS_CHANGED: {
            const uint32_t *change = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value);
            if (change && change[0] == ChCliGetControlledAgentId())
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            // The first word is the page kind the refusal belongs to and the second the error
            // code; refusals for other page kinds are left alone.
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            if (error && error[0] == kVnPageLearnSkill)
                Refused(error[1]);
            return false;
        }
        default:
            return false;
        }
    }

    std::vector<ChCliDialogPair> stock;  // until the list has it
    uint32_t pending = 0;
    // Kept apart from the id, so that no id value has to mean "nothing pending".
    bool hasPending = false;

private:
    void Button(uint32_t id, uint32_t text, const char16_t *name) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    HFrame List() const { return FrGetChild(frame, kVnLearnStock); }

    // Sets both the cost text and the accept button, and so has to run after every change to the
    // selection, gold, points left or pending purchase. Accept needs a selected skill that is not
    // known, no purchase under way, gold of at least the cost (equal is enough) and a point left.
    void UpdateCost() {
        const SkillListItem selected = GmCtlSkListSelected(List());
        const uint32_t cost = VnLearnSkillCost();
        const bool enable = selected.skill && !hasPending && !(selected.flags & 1) && ItCliGetGoldCharacter() >= cost &&
                            ChCliGetPoints(kPointsLeft) != 0;
        FrEnable(FrGetChild(frame, kVnLearnBtnAccept), enable ? 1 : 0);
        // The cost is encoded first and then embedded as parameter 10 of the outer text, so
        // costText has to outlive the second encoding.
        TextWords costText, text;
        VnAppendCostText(&costText, cost, 1, 1);
        TextArrayEncodeIdParams(&text, kCostText, {{10, costText.data}});
        CtlTextMlSetText(FrGetChild(frame, kVnLearnCost), text.data);
    }

    void ShowProfessions() {
        const uint32_t agent = ChCliGetControlledAgentId();
        const uint32_t p = ChCliAgentGetPrimaryProfession(agent), s = ChCliAgentGetSecondaryProfession(agent);
        TextWords caption;
        // A secondary profession of 0 means there is none, and the caption then names the primary
        // alone.
        if (s)
            TextArrayEncodeIdParams(
                &caption, kCaptionTwo,
                {{10, TextEncodeId(VnProfessionNameText(p))}, {11, TextEncodeId(VnProfessionNameText(s))}});
        else
            TextArrayEncodeIdParams(&caption, kCaptionOne, {{10, TextEncodeId(VnProfessionNameText(p))}});
        FrSendMsg(List(), kGmSkListMsgCaption, UiWord<kGmSkListMsgCaption>(caption.data), nullptr);
    }

    void Learn() {
        const SkillListItem selected = GmCtlSkListSelected(List());
        ASSERTMSG(!hasPending && selected.skill, "VnLearnSkill: a purchase out of turn");
        if (hasPending || !selected.skill)
            return;
        // The row's id may be a variant, so it is turned into the id to buy before it is sent. The
        // pending id is that same converted id, because Learned compares it with the id in the
        // notice before any mapping.
        const uint32_t id = VnSkillBought(selected.skill);
        ChCliSendNpcDialog(kVnLearnAnswer | id);
        pending = id;
        hasPending = true;
        // Disabled directly, as the answer may take a while; the next UpdateCost keeps it so while
        // hasPending is set.
        FrEnable(FrGetChild(frame, kVnLearnBtnAccept), 0);
    }

    void Learned(uint32_t skill) {
        if (skill >= kConstSkillCount) {
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: learned skill %u is no skill", skill);
            return;
        }
        // The unlisted skill skips only the list update; if it was the pending one, the purchase
        // below still ends.
        if (skill != kUnlistedSkill) {
            const uint32_t shown = VnSkillShown(skill, VnSkillVariantMap());
            // The notice covers any learned skill, bought here or not. Without this test, a skill
            // the trainer does not offer would be added to the list.
            if (GmCtlSkListCount(List(), shown)) {
                // The row's state is changed by removing it and adding it again as known, which
                // also drops a mark.
                FrSendMsg(List(), kGmSkListMsgRemove, UiWord<kGmSkListMsgRemove>(shown), nullptr);
                const SkillListItem e{shown, kKnownState};
                FrSendMsg(List(), kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&e), nullptr);
            }
        }
        // A notice for a different skill leaves the purchase pending. The flag must be cleared
        // before UpdateCost, which would otherwise keep the button disabled.
        if (hasPending && skill == pending) {
            hasPending = false;
            pending = 0;
            if (kVnLearnSkillSoundFile)
                UiPlaySound(FileIdName(kVnLearnSkillSoundFile).name, 0);
            UpdateCost();
        }
    }

    // The refusal carries no skill id, so it ends whatever purchase is pending. The dialog appears
    // even when none is.
    void Refused(uint32_t code) {
        if (hasPending) {
            hasPending = false;
            pending = 0;
            UpdateCost();
        }
        // A second refusal reuses the same child id, so the earlier dialog has to go first.
        if (const HFrame old = FrGetChild(frame, kVnLearnDialog))
            FrDestroy(old);
        UiMsgDlgCreate(frame, kVnLearnDialog, TextEncodeId(VnErrorTextId(kVnPageLearnSkill, code)), 0, 0);
    }
};

}  // namespace vn_learn

uintptr_t VnLearnSkillProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_learn::VnLearnSkill>::Proc(msg, value, out);
}

uint32_t VnLearnSkillCost() {
    // The cost depends on the points already spent, not on the skill: with 12 earned and 3 left,
    // it is CharLearnCost(9).
    return CharLearnCost(ChCliGetPoints(vn_learn::kPointsEarned) - ChCliGetPoints(vn_learn::kPointsLeft));
}

namespace {
constexpr uint32_t kKeepFlag = 0x400000;
constexpr uint32_t kVariantMapFlag = 0x40000, kVariantMapType = 4;
}  // namespace

// Maps a skill to the one listed on a variant map. If skill 100 names variant 200 and lacks the
// keep flag, the result is 200 there and 100 elsewhere. A variant at or above kConstSkillCount
// counts as none, and ids out of range come back unchanged.
uint32_t VnSkillShown(uint32_t skill, uint32_t onVariantMap) {
    if (!onVariantMap || skill >= kConstSkillCount)
        return skill;
    const SkillDef *def = ConstGetSkill(skill);
    return def->variant < kConstSkillCount && !(def->flags & kKeepFlag) ? def->variant : skill;
}

// The opposite case to VnSkillShown: only a skill with the keep flag is replaced by its variant.
// If 200 has the flag and names 100, then 200 gives 100, while 100 without the flag stays 100. No
// map test is needed, since the skill's own flag decides.
uint32_t VnSkillBought(uint32_t skill) {
    if (skill >= kConstSkillCount)
        return skill;
    const SkillDef *def = ConstGetSkill(skill);
    return def->variant < kConstSkillCount && (def->flags & kKeepFlag) ? def->variant : skill;
}

uint32_t VnSkillVariantMap() {
    // Either the map flag or the map type is enough.
    return (MsCliGetMapFlags() & kVariantMapFlag) || MsCliGetMapType() == kVariantMapType ? 1 : 0;
}

uint32_t VnProfessionNameText(uint32_t profession) {
    // A profession out of range gets text 3 instead of a table lookup.
    return profession < kConstProfessionCount ? ConstProfessionGetNameId(profession) : 3;
}

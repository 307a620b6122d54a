// The skill unlock page (page kind 16): a row of profession buttons, the
// profession's skills the server lists (those the account holds and those
// it may unlock), the reward points owned and the price of the selected
// skill, and the unlock as an NPC dialogue answer. It lays itself out so
// that the list keeps its room before the account summary.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"

namespace vn_unlock_skill {

// Styles and text ids handed straight to FrCreate and TextEncodeId; each style belongs to one kind
// of child, and both page buttons share kBtnStyle.
constexpr uint32_t kBtnStyle = 0x20100, kUnlockText = 1078, kExitText = 967;
constexpr uint32_t kSummaryStyle = 0x1100, kSummaryBorder = 8;
constexpr uint32_t kListStyle = 0x100;
constexpr uint32_t kBalanceStyle = 0x2100, kCostStyle = 0x1100;
constexpr uint32_t kHelpStyle = 0x100, kHelpText = 1079;
constexpr uint32_t kFirstProfStyle = 0xc0100, kProfStyle = 0x40100;
constexpr uint32_t kCaptionText = 58902;
// Bit 0 of an item's flags marks a skill the account holds. 5 is binary 101, so ShowCost and
// UpdateUnlockButton treat it as not for sale, while the 0 given to unlockable skills passes.
constexpr uint32_t kHeldState = 5;
// kShowAnswer is or-ed in before a shift by 16, and 0x1000 << 16 equals kUnlockAnswer. The two
// answers therefore differ in their operand: a profession in bits 16 to 23, or a skill in the low
// 16 bits.
constexpr uint32_t kShowAnswer = 0x1000, kUnlockAnswer = 0x10000000;
constexpr uint32_t kDearFlag = 0x4, kDearCost = 3000, kCost = 1000, kDearKind = 3, kKind = 2;
// The profession word of the own player's record block.
constexpr uint32_t kProfessionWord = 5;
constexpr float kButtonMinWidth = 100.0f;

// Children 8..17.
constexpr uint32_t kProfessions[10] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9};

// Selection and price live in the child controls; the class itself keeps just the pending flag.
// Choosing a profession sends an answer, UI_MSG_OFFER_PAIRS refills the list, a selection sets the
// price, and the price child then decides whether Unlock is enabled.
class VnUnlockSkill : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnUnlockSkill";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The parameter points to a word that holds the record's address. A null parameter leaves
    // record null and fails the assertion, just like a record of another page kind.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(record && record->kind == kVnPageUnlockSkill, "VnUnlockSkill: not its page record");
    }

    // The children must exist before the closing calls: UpdateUnlockButton and ShowCaption find
    // the list, the price and the button by child id.
    void OnInitialize() {
        const HFrame summary =
            FrCreate(frame, kSummaryStyle, kVnUnlockSkillSummary, VnAccountFeaturesSummary, 0, nullptr);
        FrPushProc(summary, UiCtlPanelProc, kSummaryBorder);
        Button(kVnUnlockSkillBtnUnlock, kUnlockText);
        Button(kVnUnlockSkillBtnExit, kExitText);
        const HFrame list = FrCreate(frame, kListStyle, kVnUnlockSkillList, GmCtlSkListProc, 0, nullptr);
        FrSendMsg(list, kGmSkListMsgAgent, UiWord<kGmSkListMsgAgent>(ChCliGetControlledAgentId()), nullptr);
        FrSendMsg(list, kGmSkListMsgKind, UiWord<kGmSkListMsgKind>(kGmSkListKindUnlock), nullptr);
        FrCreate(frame, kBalanceStyle, kVnUnlockSkillBalance, VnRewardPoints, 0, nullptr);
        // Hidden at first because nothing is selected yet; ShowCost shows it for a skill that can
        // be unlocked.
        FrShow(FrCreate(frame, kCostStyle, kVnUnlockSkillCost, VnRewardPoints, 0, nullptr), 0);
        FrCreate(frame, kHelpStyle, kVnUnlockSkillHelp, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kHelpText)), nullptr);
        // Counts down from child 17 to child 8. The unsigned counter can end the loop because the
        // first id is above 0; from 0 it would wrap round. The button created first gets the style
        // with the extra 0x80000 bit.
        for (uint32_t id = kVnUnlockSkillLastProfession; id >= kVnUnlockSkillFirstProfession; --id) {
            const HFrame b = FrCreate(frame, id == kVnUnlockSkillLastProfession ? kFirstProfStyle : kProfStyle, id,
                                      VnProfessionButton, 0, nullptr);
            FrSendMsg(b, kVnProfessionMsgSet, UiWord<kVnProfessionMsgSet>(VnUnlockSkillProfession(id)), nullptr);
        }
        const uint32_t own = ChCliPlayerGetAppearance(MsCliGetOwnPlayerNumber())[kProfessionWord];
        // Checks the button of the player's own profession; a value that is not in kProfessions
        // leaves them all unchecked.
        for (uint32_t id = kVnUnlockSkillFirstProfession; id <= kVnUnlockSkillLastProfession; ++id)
            if (VnUnlockSkillProfession(id) == own)
                CtlMsg71Set(FrGetChild(frame, id), 1);
        UpdateUnlockButton();
        ShowCaption(own);
        // OnMessage has a case for each of these six messages; a new case there needs its
        // registration here.
        FrRegisterMsg(frame, UI_MSG_ACCOUNT_FEATURE);
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_VALUE);
        FrRegisterMsg(frame, UI_MSG_OFFER_PAIRS);
        FrRegisterMsg(frame, UI_MSG_NPC_DIALOG_CLOSE);
        FrRegisterMsg(frame, UI_MSG_SKILL_UNLOCK);
    }

    // r is the room still free, and top minus bottom is its height. Blocks come off its top, then
    // off its bottom, and the list gets the remainder, so reordering these steps changes who gives
    // way in a small window.
    void OnArranged(const FrArrangedMsg &a) override {
        if (a.clientWidth <= 0 || a.clientHeight <= 0)
            return;
        const float h = FrGetFontHeight(frame);
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        // 1. The help text and the points owned at the top.
        Place(kVnUnlockSkillHelp, 0x114, &r);
        FrRectInset(kFrPlaceTop, &r, h / 2);
        Place(kVnUnlockSkillBalance, 0x118, &r);
        FrRectInset(kFrPlaceTop, &r, 4);
        // 2. The profession buttons in a row; 3. the rest below the row.
        FrRectF row = r;
        // The row is filled in a copy so that r keeps its full width; r then loses the height of
        // the tallest button, not of the last one.
        float rowHeight = 0;
        for (uint32_t id = kVnUnlockSkillFirstProfession; id <= kVnUnlockSkillLastProfession; ++id) {
            rowHeight = std::max(rowHeight, Place(id, 0x94, &row).outHeight);
            FrRectInset(kFrPlaceLeft, &row, 4);
        }
        FrRectInset(kFrPlaceTop, &r, rowHeight);
        FrRectInset(kFrPlaceTop, &r, 12);
        // 4. The buttons at the bottom right; 5. the price above them.
        FrRectF buttons = r;
        // Each button has its own placement because outHeight is read back from both. Exit is
        // placed first, so Unlock goes into what Exit leaves of the copy.
        FrRectPlacement exitPlace{4, kButtonMinWidth, 0, 0, 0, 0, 0};
        FrRectPlacement unlockPlace = exitPlace;
        FrRectPlace(FrGetChild(frame, kVnUnlockSkillBtnExit), 0x89, &buttons, &exitPlace);
        FrRectPlace(FrGetChild(frame, kVnUnlockSkillBtnUnlock), 0x89, &buttons, &unlockPlace);
        FrRectInset(kFrPlaceBottom, &r, std::max(exitPlace.outHeight, unlockPlace.outHeight));
        Place(kVnUnlockSkillCost, 0x109, &r);
        FrRectInset(kFrPlaceBottom, &r, 5);
        // 6. The summary, unless the list would keep too little room.
        const HFrame summary = FrGetChild(frame, kVnUnlockSkillSummary);
        // Starts at 1 so that a summary that gives no answer counts as empty and is hidden.
        uint32_t empty = 1;
        FrSendMsg(summary, kVnSummaryMsgEmpty, 0, &empty);
        FrShow(summary, empty ? 0 : 1);
        if (!empty) {
            // The summary is placed on trial. If the height left after it and its gap of 2 is
            // below the list's minimum, it is hidden and r returns to this copy, gap included.
            const FrRectF before = r;
            Place(kVnUnlockSkillSummary, 0x121, &r);
            FrRectInset(kFrPlaceBottom, &r, 2);
            if (r.top - r.bottom < kVnUnlockSkillListMinimum) {
                FrShow(summary, 0);
                r = before;
            }
        }
        // 7. The list takes the rest.
        Place(kVnUnlockSkillList, 0x60, &r);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // Profession buttons are recognised by id range before the switch. Only their checked
        // notice counts, so other codes from them send nothing to the server.
        if (n.childId >= kVnUnlockSkillFirstProfession && n.childId <= kVnUnlockSkillLastProfession) {
            if (n.code == kCtlNotifyChecked)
                ChooseProfession(VnProfessionButtonGet(n.sender));
            return;
        }
        switch (n.childId) {
        case kVnUnlockSkillList:
            if (n.code == kGmSkListNotifySelection)
                ShowCost(n.data ? *reinterpret_cast<const SkillListItem *>(n.data) : SkillListItem{});
            break;
        case kVnUnlockSkillBtnUnlock:
            if (n.code == kCtlNotifyClicked)
                Unlock();
            break;
        case kVnUnlockSkillBtnExit:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    // The offer, close and value messages carry a page kind, and those meant for another kind are
    // ignored.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_OFFER_PAIRS:
            if (const ChCliOfferPairsMsg *lists = UiArg<UI_MSG_OFFER_PAIRS>(value);
                lists && lists->byteValue == kVnPageUnlockSkill)
                ShowLists(*lists);
            return false;
        case UI_MSG_SKILL_UNLOCK:
            if (const uint32_t *skill = UiArg<UI_MSG_SKILL_UNLOCK>(value))
                Unlocked(skill[0]);
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // A close while an unlock is pending ends the wait and plays the sound. Without the
            // pending test, a close that no unlock caused would play it too.
            if (done && done[0] == kVnPageUnlockSkill && pending) {
                pending = false;
                UpdateUnlockButton();
                if (kVnUnlockSkillSoundFile)
                    UiPlaySound(FileIdName(kVnUnlockSkillSoundFile).name, 0);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Word 0 is the page kind and word 1 the error. The wait ends here as well, otherwise
            // the button would stay disabled after a refused unlock.
            if (error && error[0] == kVnPageUnlockSkill && pending) {
                pending = false;
                UpdateUnlockButton();
                // The dialog has a fixed child id, so one left from an earlier error is destroyed
                // before the new one takes the id.
                if (const HFrame old = FrGetChild(frame, kVnUnlockSkillDialog))
                    FrDestroy(old);
                UiMsgDlgCreate(frame, kVnUnlockSkillDialog, TextEncodeId(VnErrorTextId(kVnPageUnlockSkill, error[1])),
                               0, 0);
            }
            return false;
        }
        case UI_MSG_POINTS_CHANGED:
            // The points decide whether the selected skill is affordable, so the button can change
            // while the selection stays the same.
            if (UiArg<UI_MSG_POINTS_CHANGED>(value) == kVnRewardPointsCounter)
                UpdateUnlockButton();
            return false;
        case UI_MSG_ACCOUNT_FEATURE:
            // A new layout asks the summary again whether it is empty.
            FrInvalidateLayout(frame);
            return false;
        default:
            return false;
        }
    }

    // True from the sending of an unlock until its close or error message arrives.
    // UpdateUnlockButton keeps the button disabled meanwhile, so one request is out at a time.
    bool pending = false;

private:
    void Button(uint32_t id, uint32_t text) {
        FrCreate(frame, kBtnStyle, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    HFrame List() const { return FrGetChild(frame, kVnUnlockSkillList); }
    FrRectPlacement Place(uint32_t id, uint32_t flags, FrRectF *r) {
        FrRectPlacement p{};
        FrRectPlace(FrGetChild(frame, id), flags, r, &p);
        return p;
    }

    void ShowCaption(uint32_t profession) {
        // The profession comes from the server's player record: one the
        // table does not name is captioned as none.
        TextWords caption;
        TextArrayEncodeIdParams(&caption, kCaptionText, {{10, TextEncodeId(VnProfessionNameText(profession))}});
        FrSendMsg(List(), kGmSkListMsgCaption, UiWord<kGmSkListMsgCaption>(caption.data), nullptr);
    }

    // The list is cleared before ShowCost because UpdateUnlockButton reads the list's selection.
    // The new entries arrive later through ShowLists. Profession 3 is sent as (3 | 0x1000) << 16,
    // which is 0x10030000.
    void ChooseProfession(uint32_t p) {
        FrSendMsg(List(), kGmSkListMsgClear, 0, nullptr);
        ShowCost({});
        ChCliSendNpcDialog(((p & 0xff) | kShowAnswer) << 16);
        ShowCaption(p);
    }

    // An id from the server outside the skill table is logged and skipped, so one bad entry does
    // not stop the rest from being listed.
    void Add(uint32_t skill, uint32_t state) {
        if (skill >= kConstSkillCount) {
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: unlock skill %u is no skill, not listed", skill);
            return;
        }
        // The list stores the result of VnSkillShown, not the server's id. Unlocked must apply the
        // same mapping to find an entry, and Unlock passes the selection through VnSkillBought
        // before sending it.
        const SkillListItem e{VnSkillShown(skill, 1), state};
        FrSendMsg(List(), kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&e), nullptr);
    }

    // Replaces the whole list: entriesA are the held skills, entriesB those on offer. A null array
    // counts as empty whatever its count says. The price is set again at the end because the old
    // selection may be gone.
    void ShowLists(const ChCliOfferPairsMsg &lists) {
        FrSendMsg(List(), kGmSkListMsgClear, 0, nullptr);
        for (uint32_t i = 0; lists.entriesA && i < lists.countA; ++i)
            Add(lists.entriesA[i], kHeldState);
        for (uint32_t i = 0; lists.entriesB && i < lists.countB; ++i)
            Add(lists.entriesB[i], 0);
        ShowCost(GmCtlSkListSelected(List()));
    }

    // Sets kind and price before UpdateUnlockButton, which asks the price child whether they are
    // affordable. An empty item or a held one (flags 5 & 1 is 1) resets both children to no kind
    // and hides the price.
    void ShowCost(const SkillListItem &selected) {
        const HFrame summary = FrGetChild(frame, kVnUnlockSkillSummary);
        const HFrame cost = FrGetChild(frame, kVnUnlockSkillCost);
        if (!selected.skill || (selected.flags & 1)) {
            FrSendMsg(summary, kVnSummaryMsgKind, UiWord<kVnSummaryMsgKind>(kVnRewardKindNone), nullptr);
            FrSendMsg(cost, kVnRewardMsgKind, UiWord<kVnRewardMsgKind>(kVnRewardKindNone), nullptr);
            FrShow(cost, 0);
        } else {
            uint32_t kind = 0;
            const uint32_t points = VnUnlockSkillCostOf(selected.skill, &kind);
            FrSendMsg(summary, kVnSummaryMsgKind, UiWord<kVnSummaryMsgKind>(kind), nullptr);
            FrSendMsg(cost, kVnRewardMsgKind, UiWord<kVnRewardMsgKind>(kind), nullptr);
            FrSendMsg(cost, kVnRewardMsgPrice, UiWord<kVnRewardMsgPrice>(points), nullptr);
            FrShow(cost, 1);
        }
        UpdateUnlockButton();
    }

    // affordable stays 0 unless nothing is pending and an unheld skill is selected, so in the
    // other cases the button is disabled without asking the price child.
    void UpdateUnlockButton() {
        const SkillListItem selected = GmCtlSkListSelected(List());
        uint32_t affordable = 0;
        if (!pending && selected.skill && !(selected.flags & 1))
            FrSendMsg(FrGetChild(frame, kVnUnlockSkillCost), kVnRewardMsgAffordable, 0, &affordable);
        FrEnable(FrGetChild(frame, kVnUnlockSkillBtnUnlock), affordable ? 1 : 0);
    }

    // Relies on UpdateUnlockButton for the held bit and the points; this method itself tests only
    // that nothing is pending and that a skill is selected.
    void Unlock() {
        const SkillListItem selected = GmCtlSkListSelected(List());
        ASSERTMSG(!pending && selected.skill, "VnUnlockSkill: an unlock out of turn");
        if (pending || !selected.skill)
            return;
        // The skill travels in the low 16 bits: if VnSkillBought gives 25, the answer is
        // 0x10000019.
        ChCliSendNpcDialog(kUnlockAnswer + (VnSkillBought(selected.skill) & 0xffff));
        pending = true;
        UpdateUnlockButton();
    }

    void Unlocked(uint32_t skill) {
        if (skill >= kConstSkillCount) {
            LogRateLimited(1, __FILE__, __LINE__, "Vendor: unlocked skill %u is no skill", skill);
            return;
        }
        const uint32_t shown = VnSkillShown(skill, 1);
        // The skill may belong to a profession that is not on show; then the list has no entry to
        // change.
        if (!GmCtlSkListCount(List(), shown))
            return;
        // Removed and added again to turn its flags from 0 into 5; adding alone would leave the
        // unheld entry beside the new one.
        FrSendMsg(List(), kGmSkListMsgRemove, UiWord<kGmSkListMsgRemove>(shown), nullptr);
        const SkillListItem e{shown, kHeldState};
        FrSendMsg(List(), kGmSkListMsgAdd, UiWord<kGmSkListMsgAdd>(&e), nullptr);
    }
};

}  // namespace vn_unlock_skill

uintptr_t VnUnlockSkillProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_unlock_skill::VnUnlockSkill>::Proc(msg, value, out);
}

// With the first id at 8, child 16 gives index 8 and profession 10, and child 17 gives profession
// 9. The index test backs up the assertion: an id below the first wraps to a huge unsigned index
// and yields kVnProfessionNone.
uint32_t VnUnlockSkillProfession(uint32_t childId) {
    using namespace vn_unlock_skill;
    ASSERTMSG(childId >= kVnUnlockSkillFirstProfession && childId <= kVnUnlockSkillLastProfession,
              "VnUnlockSkill: not a profession button");
    const uint32_t i = childId - kVnUnlockSkillFirstProfession;
    return i < 10 ? kProfessions[i] : kVnProfessionNone;
}

uint32_t VnUnlockSkillCostOf(uint32_t skill, uint32_t *kind) {
    using namespace vn_unlock_skill;
    // The range test comes first so that ConstGetSkill is not asked for an id outside the table.
    // Such an id gets the ordinary price of 1000 and kind 2; a skill with the flag costs 3000 with
    // kind 3. kind may be null.
    const bool dear = skill < kConstSkillCount && (ConstGetSkill(skill)->stateBits & kDearFlag);
    if (kind)
        *kind = dear ? kDearKind : kKind;
    return dear ? kDearCost : kCost;
}

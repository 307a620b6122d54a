// The skill tome: a tome teaches one skill of one profession, elite or not.
// The window lists the account's unlocked skills of that profession and
// eliteness whose campaign the player may use, dims the ones the character
// knows, and on confirm sends the tome's use with the chosen skill and
// closes. The list follows the skill pool and the account's unlocks.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Skills/GmSkillsApi.h"
#include "Game/Skills/GmSkillsInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_sktome {

// Keeps a copy of the tome's offer and rebuilds its list from it whenever the known or unlocked
// skills change. Fill does the rebuilding: it remembers the selection, clears the list, adds the
// matching skills and ends in UpdateConfirm, which opens the confirm button for a skill not yet
// known. Confirm checks the row once more, asks for the skill and destroys the window. The window
// also goes away by itself when the tome is removed or the character no longer has its profession.
// m_valid guards the uses of the copied offer in the list and the messages.
constexpr uint32_t kConfirmText = 58763, kCancelText = 24, kExplainText = 58764;
constexpr uint32_t kEliteCaption = 58898, kNormalCaption = 58899, kParamProfession = 10;
constexpr uint32_t kButtonStyle = 0x20100, kExplainStyle = 256;
constexpr uint32_t kFilter = uint32_t(-3);
// The highest profession id accepted, inclusive: 10 passes and 11 is refused.
constexpr uint32_t kMaxProfession = 10;
constexpr float kButtonWidth = 100;

class CGmSkTome : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmSkTome";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *record = word ? reinterpret_cast<const GmSkTomeRecord *>(*word) : nullptr;
        // The record is the server's offer as the game view kept it: a bad
        // one leaves an empty window the player can only cancel.
        if (!record || !record->item || record->profession > kMaxProfession) {
            // The record itself may be null here, so zeros are printed in its place.
            LogPrintf(1, "GmSkTome: tome offer {%u, %u} without an item or past profession %u; nothing to learn",
                      record ? record->item : 0, record ? record->profession : 0, kMaxProfession);
            return;
        }
        // Copied by value, so nothing here depends on the record after OnCreate returns.
        m_tome = *record;
        // Fill compares this with a single bit of the skill's flags, so it has to be exactly 0 or
        // 1. An elite value of 4 taken over as it is would match no skill.
        m_tome.elite = record->elite ? 1 : 0;
        m_valid = true;
    }
    void OnInitialize() {
        GmSkCreateButton(frame, kButtonStyle, kGmSkTomeConfirm, kConfirmText);
        GmSkCreateButton(frame, kButtonStyle, kGmSkTomeCancel, kCancelText);
        if (const HFrame list = FrCreate(frame, 0, kGmSkTomeList, GmCtlSkListProc, 0, nullptr)) {
            FrSendMsg(list, kGmSkListMsgFilter, kFilter, nullptr);
            FrSendMsg(list, kGmSkListMsgAgent, ChCliGetControlledAgentId(), nullptr);
            FrSendMsg(list, kGmSkListMsgKind, kGmSkListKindTome, nullptr);
            // The profession id is known to be in range just when the offer was accepted;
            // otherwise the list goes without a caption.
            if (m_valid) {
                const TextString name = TextEncodeId(ConstProfessionGetNameId(m_tome.profession));
                FrSendMsg(list, kGmSkListMsgCaption,
                          reinterpret_cast<uintptr_t>(TextEncodeIdParams(
                              m_tome.elite ? kEliteCaption : kNormalCaption, {{kParamProfession, name}})),
                          nullptr);
            }
        }
        FrCreate(frame, kExplainStyle, kGmSkTomeExplain, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kExplainText)), nullptr);
        // Needs the list and the confirm button to exist, as it fills the one and sets the state
        // of the other.
        Fill();
        // Each message registered here has its case in OnMessage; the two must be kept in step.
        for (const uint32_t code : {UI_MSG_PROFESSIONS_CHANGED, UI_MSG_SKILL_LEARNED, UI_MSG_SKILL_FORGOTTEN,
                                    UI_MSG_KNOWN_SKILLS_CHANGED, UI_MSG_SKILL_UNLOCK, UI_MSG_SKILL_UNLOCKS,
                                    UI_MSG_ITEM_REMOVED})
            FrRegisterMsg(frame, code);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_SKILL_LEARNED:
        case UI_MSG_SKILL_FORGOTTEN:
        case UI_MSG_KNOWN_SKILLS_CHANGED:
        case UI_MSG_SKILL_UNLOCK:
        case UI_MSG_SKILL_UNLOCKS:
            // The contents of the message are not looked at. The whole list is built anew, which
            // gives the same result whichever of these messages came and however many arrive in a
            // row.
            Fill();
            return false;
        case UI_MSG_PROFESSIONS_CHANGED:
            // The first word is the agent, the next two its professions. For a tome of profession
            // 3, a change to 3 and 5 or to 5 and 3 keeps the window, while 5 and 6 closes it.
            if (const uint32_t *w = UiArg<UI_MSG_PROFESSIONS_CHANGED>(value);
                w && m_valid && w[0] == ChCliGetControlledAgentId() && w[1] != m_tome.profession &&
                w[2] != m_tome.profession)
                FrDestroy(frame);
            return false;
        case UI_MSG_ITEM_REMOVED:
            // The m_valid test keeps a refused offer, whose item is 0, from being compared at all.
            if (const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value); w && m_valid && w[1] == m_tome.item)
                FrDestroy(frame);
            return false;
        default:
            return false;
        }
    }

    // Cancel has nothing to tell the server, so it destroys the window directly.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kGmSkTomeConfirm && n.code == kFrNotifyFirstControl)
            Confirm();
        else if (n.childId == kGmSkTomeCancel && n.code == kFrNotifyFirstControl)
            FrDestroy(frame);
        else if (n.childId == kGmSkTomeList && n.code == kGmSkListNotifySelection)
            UpdateConfirm();
    }

    // Puts the explanation at the top, the buttons at the bottom and the list between them with
    // half a line free on either side. With a height of 300, a strip of 40, a font height of 16
    // and a text of 32, the text sits at y 268 and the list starts at 48 with a height of 268 - 8
    // - 48 = 212.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        if (!(w > 0 && h > 0))
            return;
        const float strip = GmSkPlaceButtons(frame, kGmSkTomeConfirm, kGmSkTomeCancel, w, kButtonWidth);
        const float half = FrGetFontHeight(frame) / 2;
        // Stays at the full height if there is no explanation, and the list then takes that room.
        float top = h;
        if (const HFrame text = FrGetChild(frame, kGmSkTomeExplain)) {
            FrSize s{};
            const FrSize avail{w, h};
            FrMeasure(&s, text, &avail);
            const FrPoint at{0, h - s.h};
            const FrSize size{w, s.h};
            FrSetRect(text, &at, &size);
            top = h - s.h;
        }
        if (const HFrame list = FrGetChild(frame, kGmSkTomeList)) {
            const FrPoint at{0, strip + half};
            // In a low window the two gaps can exceed what is left; the height is then 0, not
            // negative.
            const FrSize size{w, std::max(top - half - (strip + half), 0.0f)};
            FrSetRect(list, &at, &size);
        }
    }

private:
    HFrame List() const { return FrGetChild(frame, kGmSkTomeList); }
    SkillListItem Selected() const {
        // A zeroed item stands for no selection, also when the list does not exist.
        SkillListItem item{};
        if (const HFrame list = List())
            FrSendMsg(list, kGmSkListMsgSelected, 0, &item);
        return item;
    }
    void Fill() {
        const HFrame list = List();
        if (!list)
            return;
        // Must be read before the clear, which empties the list the selection lives in.
        const SkillListItem kept = Selected();
        FrSendMsg(list, kGmSkListMsgClear, 0, nullptr);
        // The account's unlocks may not have arrived yet: nothing to list
        // until their replacement (UI_MSG_SKILL_UNLOCKS) refills.
        const CBitArray *unlocked = AcctCliGetSkillUnlocks();
        if (m_valid && unlocked) {
            const uint32_t mask = MsCliGetChapterMask();
            // Each word holds 32 skills, so 3 words cover the ids 0 to 95. The smaller of this and
            // the table size keeps both the bit array and the skill table within bounds.
            const uint32_t last = std::min<uint32_t>(unlocked->count * 32, kConstSkillCount);
            // Starts at 1 because skill 0 means no skill throughout this class.
            for (uint32_t skill = 1; skill < last; ++skill) {
                // Tests the skill's bit: skill 70 is bit 6 of word 2. The shift binds tighter than
                // the &, so the bit is moved down before it is masked.
                if (!(unlocked->data[skill / 32] >> (skill % 32) & 1))
                    continue;
                const SkillDef *d = ConstGetSkill(skill);
                // Bit 2 of the flags marks an elite skill and must equal the tome's 0 or 1, so an
                // elite tome lists no normal skills and a normal one no elite ones.
                if (!d || d->profession != m_tome.profession || (d->flags >> 2 & 1) != m_tome.elite ||
                    !GmSkCampaignUsable(d->campaign, mask))
                    continue;
                // Known skills are listed too, but the tag they carry is what UpdateConfirm and
                // Confirm test to turn them down.
                const SkillListItem item{skill, ChCliSkillIsKnown(skill) ? kGmSkItemDimmed | kGmSkItemTagA : 0u};
                FrSendMsg(list, kGmSkListMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
            }
        }
        // The remembered skill may have dropped out of the new list. UpdateConfirm therefore asks
        // the list again instead of relying on kept.
        if (kept.skill)
            FrSendMsg(list, kGmSkListMsgSelect, kept.skill, nullptr);
        // Also reached when nothing was listed, so the confirm button does not stay enabled from
        // an earlier fill.
        UpdateConfirm();
    }
    void UpdateConfirm() {
        const SkillListItem item = Selected();
        if (const HFrame confirm = FrGetChild(frame, kGmSkTomeConfirm))
            FrEnable(confirm, item.skill && !(item.flags & kGmSkItemTagA) ? 1 : 0);
    }
    void Confirm() {
        const SkillListItem item = Selected();
        ASSERTMSG(item.skill, "GmSkTome: confirm without a selected skill");
        // Repeats the button's condition, so a known skill is not asked for even if the confirm
        // arrives while the button's state is out of date. The window stays open in that case.
        if (!item.skill || (item.flags & kGmSkItemTagA))
            return;
        // The tome may have left the inventory before its message reached
        // the window: nothing is sent for an item the client no longer has.
        if (ItCliItemExists(m_tome.item))
            ItCliRequestSkillTome(m_tome.item, item.skill);
        else
            LogPrintf(1, "GmSkTome: tome %u is gone; skill %u not asked for", m_tome.item, item.skill);
        // Closes the window whether the request was sent or the tome was already gone, as there is
        // nothing more to choose in either case.
        FrDestroy(frame);
    }

    GmSkTomeRecord m_tome{};
    // False until OnCreate has accepted an offer; m_tome is all zeros until then.
    bool m_valid = false;
};

}  // namespace gm_sktome

uintptr_t GmSkTomeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_sktome::CGmSkTome, GmSkTomeProc>(msg, value, out);
}

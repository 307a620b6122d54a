// The placement dialog of a newly gained skill: the skill's card and the
// eight slots of the own character's skill bar. The player picks a slot and
// equips the skill there, or declines; the server hears exactly one answer
// when the dialog ends by equip (the slot) or by a close (-1). A
// destruction without a close query (the game view replacing the dialog)
// sends nothing.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Skills/GmSkillsApi.h"
#include "Game/Skills/GmSkillsInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_skplace {

// Shows a skill and lets the player pick one of eight bar slots for it. OnCreate copies what it
// needs from the creation record, OnInitialize builds the children and applies a form, and Slots
// puts the bar's current skills into the icons, again on each change of the own bar. A mouse press
// on an icon reaches Choose through OnNotifyChild, which marks the slot, puts the new skill's
// picture above it and enables the equip button. CSlotIcon grows under the mouse and remembers its
// place in the layout, which Choose asks it for.
constexpr uint32_t kTitleText = 870, kLaterText = 873;
constexpr uint32_t kEquipStyle = 0x24000, kCancelStyle = 0x20000;
constexpr uint32_t kBorderVariant = 2;
// Serves both as the state before a choice and as the slot number sent for a refusal.
constexpr uint32_t kNoSlot = uint32_t(-1);
constexpr float kNewSkillGap = 2;
constexpr float kHoverGrowth = 0.1f;

// The texts of the owned and the not-owned skill.
struct Texts {
    // These four differ between the two cases; kLaterText stands apart because the owned case has
    // no such line at all.
    uint32_t learned, noRoom, equip, cancel;
};
constexpr Texts kOwned{56176, 56177, 56175, 24};
constexpr Texts kNotOwned{871, 872, 874, 875};

// The forms as code defines them where the form files have none: the
// texts and the card from the top, the slot row, the buttons at the bottom
// right.
constexpr FrSizeInt kDesign{384, 300};
constexpr uint32_t kAt = 2 | 8;  // placed at x, y from the lower left
// Each entry is a child id, then x, y, width and height. The slots are 40 wide in steps of 45, so
// slot i starts at 14 + 45 * i and the last one ends at 329 + 40 = 369, inside the border's 376.
// The new skill's picture has no entry because Choose places it.
constexpr FrFormControlDef kForm[] = {
    {kGmSkPlaceTitle, 12, 272, 360, 20, kAt, 0, 0},
    {kGmSkPlaceLearned, 12, 248, 360, 20, kAt, 0, 0},
    {kGmSkPlaceInfo, 12, 150, 360, 94, kAt, 0, 0},
    {kGmSkPlaceNoRoom, 12, 124, 360, 20, kAt, 0, 0},
    {kGmSkPlaceBorder, 8, 64, 368, 52, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 0, 14, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 1, 59, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 2, 104, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 3, 149, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 4, 194, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 5, 239, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 6, 284, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceSlotFirst + 7, 329, 70, 40, 40, kAt, 0, 0},
    {kGmSkPlaceLater, 12, 38, 360, 20, kAt, 0, 0},
    {kGmSkPlaceEquip, 150, 8, 110, 24, kAt, 0, 0},
    {kGmSkPlaceCancel, 264, 8, 110, 24, kAt, 0, 0},
};

uint32_t OwnAgent() {
    return ChCliGetControlledAgentId();
}

// ---------------------------------------------------------------------------
// The slot icon
// ---------------------------------------------------------------------------
class CSlotIcon : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmSkPlaceSlotIcon";
    static constexpr FrProc kBaseProc = GmCtlSkImageProc;

    void OnCreate(uintptr_t) override {
        const FrPoint offset{-4, -4};
        FrSetTipParams(frame, 12, 3, &offset);
    }
    // Watches the skill messages on their way to the image to keep the tip in step with the
    // picture. Skill 0 clears the tip, or an emptied slot would go on describing its former skill.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kGmSkImageSkill) {
            if (const uint32_t skill = UiArg<kGmSkImageSkill>(value))
                GmCtlSkillTip(frame, skill, 0, OwnAgent());
            else
                FrClearTip(frame);
        }
        return false;  // the image beneath shows the skill
    }
    void OnHover(uintptr_t over) override {
        // The m_grown test matters when the mouse is reported over the icon twice in a row:
        // without it the enlarged rectangle would be saved as the resting one and the icon would
        // grow again.
        if (over && !m_grown) {
            FrGetRects(frame, &m_pos, &m_size, nullptr, nullptr);
            // The growth applies to each side. An icon of 40 by 40 at (14, 70) gets dx and dy of 4
            // and becomes 48 by 48 at (10, 66), with its centre unmoved.
            const float dx = m_size.w * kHoverGrowth, dy = m_size.h * kHoverGrowth;
            const FrPoint at{m_pos.x - dx, m_pos.y - dy};
            const FrSize size{m_size.w + 2 * dx, m_size.h + 2 * dy};
            m_grown = true;
            FrSetOrder(frame, 1);
            FrSetRect(frame, &at, &size);
        } else if (!over && m_grown) {
            m_grown = false;
            FrSetOrder(frame, 0);
            // Puts back the saved rectangle instead of shrinking the current one, so no rounding
            // error builds up over repeated hovers.
            FrSetRect(frame, &m_pos, &m_size);
        }
        FrInvalidate(frame);
    }
    // Where the layout put the icon, whether the mouse grew it or not.
    void RestingRect(FrPoint *pos, FrSize *size) const {
        // While the icon is grown its live rectangle is the enlarged one. A click usually comes
        // with the mouse over the icon, so Choose would otherwise size the picture 48 instead of
        // 40.
        if (m_grown) {
            *pos = m_pos;
            *size = m_size;
        } else {
            FrGetRects(frame, pos, size, nullptr, nullptr);
        }
    }

private:
    bool m_grown = false;
    // The resting rectangle; meaningful just while m_grown is set.
    FrPoint m_pos{};
    FrSize m_size{};
};

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------
class CGmSkPlace : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmSkPlace";
    static constexpr FrProc kBaseProc = CtlDefProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *record = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        ASSERTMSG(record, "GmSkPlace: no creation record");
        // Without a record the members keep their defaults: skill 0 and the texts of an owned
        // skill.
        if (!record)
            return;
        // An id past the table leaves m_skill at 0, so the card and the picture are never sent an
        // id outside it.
        if (record[0] < kConstSkillCount)
            m_skill = record[0];
        else
            LogPrintf(1, "GmSkPlace: skill %u is past the skill table; shown as none", record[0]);
        // Selects both the set of texts and the name of the form in OnInitialize.
        m_notOwned = record[2] != 0;
    }
    void OnInitialize() {
        const Texts &t = m_notOwned ? kNotOwned : kOwned;
        if (const HFrame title = Text(kGmSkPlaceTitle, kTitleText, u"TxtTitle"))
            FrSetFont(title, 8);
        Text(kGmSkPlaceLearned, t.learned, u"TxtLearned");
        if (const HFrame card = FrCreate(frame, 0, kGmSkPlaceInfo, GmCtlSkCardProc, 0, u"SkillInfo")) {
            FrPushProc(card, UiCtlPanelProc, kBorderVariant);
            FrSendMsg(card, kGmSkCardMsgAgent, OwnAgent(), nullptr);
            FrSendMsg(card, kGmSkCardMsgSkill, m_skill, nullptr);
        }
        Text(kGmSkPlaceNoRoom, t.noRoom, u"TxtNoRoom");
        for (uint32_t i = 0; i < kGmSkPlaceSlots; ++i) {
            char16_t name[16];
            // The names count from 1 and the child ids from 0, so SkillIcon1 belongs to slot 0.
            // The longest, SkillIcon8, has 10 characters and fits the buffer with its terminator.
            StrPrintfW(name, 16, u"SkillIcon%u", i + 1);
            FrCreate(frame, 0, kGmSkPlaceSlotFirst + i, GmSkPlaceSlotIcon, 0, name);
        }
        // Created hidden, since it has no place until a slot is chosen; Choose positions it and
        // then shows it.
        if (const HFrame image = FrCreate(frame, 0, kGmSkPlaceNewSkill, GmCtlSkImageProc, 0, nullptr)) {
            FrSendMsg(image, kGmSkImageSkill, m_skill, nullptr);
            FrSetMouseFlags(image, 0, ~0u);
            FrShow(image, 0);
        }
        if (m_notOwned)
            Text(kGmSkPlaceLater, kLaterText, u"TxtLater");
        // Disabled until Choose has a slot to equip to. It is not disabled again afterwards, as a
        // choice can be changed but not withdrawn.
        if (const HFrame equip = GmSkCreateButton(frame, kEquipStyle, kGmSkPlaceEquip, t.equip, u"BtnEquip"))
            FrEnable(equip, 0);
        GmSkCreateButton(frame, kCancelStyle, kGmSkPlaceCancel, t.cancel, u"BtnCancel");
        if (const HFrame border = FrCreate(frame, 0, kGmSkPlaceBorder, UiCtlPanelProc, 0, u"IconBorder"))
            FrSetMouseFlags(border, 0, ~0u);
        const char16_t *form = m_notOwned ? u"GmSkillPlace-NotOwned" : u"GmSkillPlace";
        // Both form names fall back on the same built-in table, so that table also lists the later
        // text, which is created for a skill not owned.
        if (!FrSetForm(frame, form))
            FrFormDefine(frame, form, &kDesign, uint32_t(std::size(kForm)), kForm);
        // Fills the icons for the first time; after this they are refreshed when the skill bar
        // message arrives.
        Slots();
        FrRegisterMsg(frame, UI_MSG_SKILLBAR_CHANGED);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_SKILLBAR_CHANGED) {
            // The message concerns one agent, named in its first word. The test for nonzero keeps
            // agent 0 from matching when OwnAgent itself returns 0.
            if (const uint32_t *w = UiArg<UI_MSG_SKILLBAR_CHANGED>(value); w && w[0] && w[0] == OwnAgent())
                Slots();
        }
        return false;
    }
    // The range test must come before the subtraction that turns a child id into a slot of 0 to 7.
    // Cancel sends nothing itself: it asks for a close, and OnCloseQuery gives the refusal. A
    // command here as well would answer twice.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code == kFrNotifyMouseDown && n.childId >= kGmSkPlaceSlotFirst &&
            n.childId < kGmSkPlaceSlotFirst + kGmSkPlaceSlots)
            Choose(n.childId - kGmSkPlaceSlotFirst);
        else if (n.childId == kGmSkPlaceEquip && n.code == kFrNotifyFirstControl)
            Equip();
        else if (n.childId == kGmSkPlaceCancel && n.code == kFrNotifyFirstControl)
            FrClose(frame);
    }
    void OnCloseQuery(uint32_t &) override {
        // Every close but the equip declines.
        ChCliSendCmd66(kNoSlot);
    }

private:
    HFrame Text(uint32_t id, uint32_t textId, const char16_t *name) {
        return FrCreate(frame, 0, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
    }
    HFrame Slot(uint32_t i) const { return FrGetChild(frame, int32_t(kGmSkPlaceSlotFirst + i)); }
    // Leaves m_chosen alone, so the player's choice survives a change of the bar. Each message
    // also passes through CSlotIcon::OnMessage, which renews the tip.
    void Slots() {
        const uint32_t agent = OwnAgent();
        for (uint32_t i = 0; i < kGmSkPlaceSlots; ++i) {
            // Reset for each slot, so a skill read for one slot cannot carry over to the next.
            uint32_t skill = 0, variant = 0;
            ChCliSkillBarGetSlot(agent, i, &skill, &variant);
            if (const HFrame icon = Slot(i))
                FrSendMsg(icon, kGmSkImageSkill, skill < kConstSkillCount ? skill : 0, nullptr);
        }
    }
    // Nothing is changed until both the icon and the picture are known to exist, so a failure
    // leaves the former choice whole. m_chosen is set last because the former slot is still needed
    // to take its frame off.
    void Choose(uint32_t i) {
        // More than a shortcut: for the same slot the code below would set the frame and then take
        // it off again, since the former and the new icon are one.
        if (i == m_chosen)
            return;
        const HFrame icon = Slot(i);
        const HFrame image = FrGetChild(frame, kGmSkPlaceNewSkill);
        ASSERTMSG(image, "GmSkPlace: no new-skill image");
        if (!icon || !image)
            return;
        FrSendMsg(icon, kGmSkImageFrame, 1, nullptr);
        FrPoint pos{};
        FrSize size{};
        if (const CSlotIcon *slot = CtlInstanceOf<CSlotIcon>(icon))
            slot->RestingRect(&pos, &size);
        // With y growing upwards, the picture goes over the slot: a slot at y 70 with a height of
        // 40 puts it at 70 + 40 + 2 = 112.
        const FrPoint above{pos.x, pos.y + size.h + kNewSkillGap};
        FrSetRect(image, &above, &size);
        FrShow(image, 1);
        // On the first choice there is no former slot. Looking up kNoSlot would wrap round to the
        // child id just below the first slot.
        if (m_chosen != kNoSlot)
            if (const HFrame before = Slot(m_chosen))
                FrSendMsg(before, kGmSkImageFrame, 0, nullptr);
        if (const HFrame equip = FrGetChild(frame, kGmSkPlaceEquip))
            FrEnable(equip, 1);
        m_chosen = i;
    }
    void Equip() {
        // Without this test an equip before any choice would send kNoSlot, which means a refusal.
        if (m_chosen == kNoSlot)
            return;
        ChCliSendCmd66(m_chosen);
        // Destroys instead of closing, because a close would send the refusal after the slot.
        FrDestroy(frame);
    }

    uint32_t m_skill = 0;
    bool m_notOwned = false;
    uint32_t m_chosen = kNoSlot;
};

}  // namespace gm_skplace

// The procedure that OnInitialize gives to FrCreate for each of the eight slot icons.
uintptr_t GmSkPlaceSlotIcon(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_skplace::CSlotIcon, GmSkPlaceSlotIcon>(msg, value, out);
}

uintptr_t GmSkPlaceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_skplace::CGmSkPlace, GmSkPlaceProc>(msg, value, out);
}

// The capture dialog: the agents a skill may be captured from and their
// skills. The player captures one skill or declines; the server hears one
// answer when the dialog ends by capture (the skill), decline or a close
// (the refusal), and nothing when the server itself ends the capture.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliCmd.h"
#include "Client/Char/ChCliDialog.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Skills/GmSkillsApi.h"
#include "Game/Skills/GmSkillsInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_skcapture {

// Fills the window once from an offer record handed over at creation, and from then on works from
// the rows of the skill list. OnInitialize adds the offered skills, dimming the known ones, and
// drops the record pointer at its end. Later decisions read the selected row back through
// Selected(): UpdateButton opens the capture button for an undimmed skill of a usable campaign,
// and runs after the fill, on a selection change and after Learned has redrawn a row. Capture and
// Decline each send a command and then destroy the frame; a close request is answered in
// OnCloseQuery.
constexpr uint32_t kCaptureText = 863, kDeclineText = 864, kTitleText = 861;
constexpr uint32_t kNoSkillsText = 867, kAllKnownText = 866, kChooseText = 865;
constexpr uint32_t kTwoProfessions = 868, kOneProfession = 869, kUnusableTip = 71304;
constexpr uint32_t kNoName = 1;
constexpr uint32_t kButtonStyle = 0x220000, kAgentRowStyle = 0x80000;
// Word positions in the block that ChCliPlayerGetAppearance returns; Caption reads the two
// professions there.
constexpr uint32_t kPrimaryWord = 5, kSecondaryWord = 6;
constexpr float kButtonWidth = 120, kAgentIndent = 20;

// The bound check keeps an id past the profession table from reaching the name lookup; such an id
// gets the text kNoName instead.
TextString ProfessionName(uint32_t profession) {
    return TextEncodeId(profession < kConstProfessionCount ? ConstProfessionGetNameId(profession) : kNoName);
}

class CGmSkCapture : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmSkCapture";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        // The attached argument points to a word that itself holds the record's address, hence the
        // two steps. The record is not copied, so m_offer must not be used after OnInitialize.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_offer = word ? reinterpret_cast<const ChCliOfferListsMsg *>(*word) : nullptr;
        ASSERTMSG(m_offer, "GmSkCapture: no creation record");
    }
    void OnInitialize() {
        GmSkCreateButton(frame, kButtonStyle, kGmSkCaptureCapture, kCaptureText);
        GmSkCreateButton(frame, kButtonStyle, kGmSkCaptureDecline, kDeclineText);
        // The offer names the agents the server chose; an offer without any
        // shows an empty list and works as one with agents.
        const uint32_t agents = m_offer && m_offer->entriesB ? m_offer->countB : 0;
        // A null array counts as zero entries whatever its count field says, so the loop below
        // never indexes through null.
        const uint32_t skills = m_offer && m_offer->entriesA ? m_offer->countA : 0;
        if (const HFrame list = FrCreate(frame, 0, kGmSkCaptureAgents, CtlFrameListProc, 0, nullptr))
            for (uint32_t i = 0; i < agents; ++i) {
                // An agent whose name is null or empty still gets a row, with the text kNoName, so
                // the rows keep matching the offer's order.
                const char16_t *name = ChCliAgentGetName(m_offer->entriesB[i]);
                const TextString text = name && *name ? name : TextEncodeId(kNoName);
                CtlFrameListAddRow(list, kAgentRowStyle, i, CtlTextMlProc, reinterpret_cast<uintptr_t>(text));
            }
        // Counts the offered skills the character does not know yet; the explanation text below
        // depends on it.
        uint32_t unknown = 0;
        if (const HFrame list = FrCreate(frame, 0, kGmSkCaptureList, GmCtlSkListProc, 0, nullptr)) {
            FrSendMsg(list, kGmSkListMsgFilter, 0, nullptr);
            FrSendMsg(list, kGmSkListMsgAgent, ChCliGetControlledAgentId(), nullptr);
            FrSendMsg(list, kGmSkListMsgKind, kGmSkListKindCapture, nullptr);
            FrSendMsg(list, kGmSkListMsgCaption, reinterpret_cast<uintptr_t>(Caption()), nullptr);
            for (uint32_t i = 0; i < skills; ++i) {
                const uint32_t skill = m_offer->entriesA[i];
                // The bound check comes first so that an id past the skill table is never looked
                // up. Such an id counts as unknown and is listed undimmed, but UpdateButton finds
                // no definition for it and keeps the capture button disabled.
                const bool known = skill < kConstSkillCount && ChCliSkillIsKnown(skill);
                if (!known)
                    ++unknown;
                // The dimmed flag is more than a look: UpdateButton reads it back from the
                // selected row to tell a known skill from an unknown one.
                const SkillListItem item{skill, known ? kGmSkItemDimmed | kGmSkItemTagA : 0u};
                FrSendMsg(list, kGmSkListMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
            }
        }
        if (const HFrame title = FrCreate(frame, 0, kGmSkCaptureTitle, CtlTextMlProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(kTitleText)), nullptr))
            FrSetFont(title, 8);
        // An empty offer also has unknown at 0, so skills must be tested first. With no skills the
        // text is kNoSkillsText, with three skills all known kAllKnownText, and with three of
        // which one is unknown kChooseText.
        const uint32_t explain = !skills ? kNoSkillsText : !unknown ? kAllKnownText : kChooseText;
        FrCreate(frame, 0, kGmSkCaptureExplain, CtlTextMlProc, reinterpret_cast<uintptr_t>(TextEncodeId(explain)),
                 nullptr);
        // The offer lives for the opening broadcast only.
        m_offer = nullptr;
        // Has to follow the filling of the list, because the button's state is taken from the
        // selected row.
        UpdateButton();
        FrRegisterMsg(frame, UI_MSG_SKILL_LEARNED);
        FrRegisterMsg(frame, UI_MSG_SKILL_CAPTURE);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_SKILL_CAPTURE:
            FrDestroy(frame);
            return false;
        case UI_MSG_SKILL_LEARNED:
            if (const uint32_t *w = UiArg<UI_MSG_SKILL_LEARNED>(value))
                Learned(w[0]);
            return false;
        default:
            return false;
        }
    }
    // Capture and Decline destroy the frame, so nothing here may use it after they return; the
    // else chain makes sure of that.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kGmSkCaptureCapture && n.code == kFrNotifyFirstControl)
            Capture();
        else if (n.childId == kGmSkCaptureDecline && n.code == kFrNotifyFirstControl)
            Decline();
        else if (n.childId == kGmSkCaptureList && n.code == kGmSkListNotifySelection)
            UpdateButton();
    }
    // Sends the same refusal as Decline, which destroys the frame directly instead of asking for a
    // close, so that one refusal does not become two.
    void OnCloseQuery(uint32_t &) override { ChCliSendCmd96(); }

    // Stacks the texts from the top down and gives the list what remains above the buttons; y
    // grows upwards. With a height of 400, a button strip of 40, a line of 16, and 32, 20 and 60
    // for explanation, title and agents, top goes 368, 352, 332, 272, 256, and the list runs from
    // 40 with a height of 216.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        // Written as a negated test so that a NaN size is turned away along with zero and negative
        // ones.
        if (!(w > 0 && h > 0))
            return;
        const float strip = GmSkPlaceButtons(frame, kGmSkCaptureCapture, kGmSkCaptureDecline, w, kButtonWidth);
        const float line = FrGetFontHeight(frame);
        float top = h;
        // Places one child directly below the previous one and lowers top by its height, so the
        // order of the calls is the order on screen. A child that does not exist takes no room.
        auto stack = [&](uint32_t id, float indent) {
            const HFrame child = FrGetChild(frame, int32_t(id));
            if (!child)
                return;
            FrSize s{};
            const FrSize avail{std::max(w - indent, 0.0f), std::max(top - strip, 0.0f)};
            FrMeasure(&s, child, &avail);
            // Cuts a child off at the button strip. With top at 50 and the strip at 40, a child
            // that measures 32 gets a height of 10 and sits at y 40.
            const float height = std::min(s.h, avail.h);
            const FrPoint at{indent, top - height};
            const FrSize size{avail.w, height};
            FrSetRect(child, &at, &size);
            top -= height;
        };
        stack(kGmSkCaptureExplain, 0);
        top -= line;
        stack(kGmSkCaptureTitle, 0);
        stack(kGmSkCaptureAgents, kAgentIndent);
        top -= line;
        if (const HFrame list = FrGetChild(frame, kGmSkCaptureList)) {
            const FrPoint at{0, strip};
            // The blank lines taken off top can bring it below the strip; the clamp then gives the
            // list a height of 0 instead of a negative one.
            const FrSize size{w, std::max(top - strip, 0.0f)};
            FrSetRect(list, &at, &size);
        }
    }

private:
    HFrame List() const { return FrGetChild(frame, kGmSkCaptureList); }
    SkillListItem Selected() const {
        // Starts zeroed, so a missing list reads as skill 0, which the callers take as no
        // selection.
        SkillListItem item{};
        if (const HFrame list = List())
            FrSendMsg(list, kGmSkListMsgSelected, 0, &item);
        return item;
    }
    static TextString Caption() {
        const uint32_t *block = ChCliPlayerGetAppearance(MsCliGetOwnPlayerNumber());
        const uint32_t primary = block[kPrimaryWord], secondary = block[kSecondaryWord];
        // A secondary profession of 0 means there is none, and the text with a single parameter is
        // used.
        if (secondary)
            return TextEncodeIdParams(kTwoProfessions,
                                      {{kTextParamFirstNested, ProfessionName(primary)},
                                       {kTextParamFirstNested + 1, ProfessionName(secondary)}});
        return TextEncodeIdParams(kOneProfession, {{kTextParamFirstNested, ProfessionName(primary)}});
    }
    // Sets the button and its tip together. A known skill disables the button without a tip, while
    // an unknown skill of an unusable campaign disables it with a tip naming the skill and the
    // campaign.
    void UpdateButton() {
        const HFrame button = FrGetChild(frame, kGmSkCaptureCapture);
        if (!button)
            return;
        const SkillListItem item = Selected();
        // With skill 0 or an id past the table d stays null, which makes both unknown and usable
        // false; the tip branch may therefore use d without a test of its own.
        const SkillDef *d = item.skill && item.skill < kConstSkillCount ? ConstGetSkill(item.skill) : nullptr;
        const bool unknown = d && !(item.flags & kGmSkItemDimmed);
        const bool usable = d && GmSkCampaignUsable(d->campaign, MsCliGetChapterMask());
        FrEnable(button, unknown && usable ? 1 : 0);
        if (unknown && !usable) {
            const uint32_t campaignName = d->campaign < kConstCampaignCount ? ConstChapterGetNameId(d->campaign) : kNoName;
            const TextString tip = TextEncodeIdParams(kUnusableTip, {{kTextParamFirstNested, TextEncodeId(d->nameId)},
                                                                     {kTextParamFirstNested + 1, TextEncodeId(campaignName)}});
            uint32_t chars = 0;
            while (tip[chars])
                ++chars;
            // The size is in bytes and includes the terminator: a tip of 5 characters is passed as
            // (5 + 1) * 2 = 12 bytes.
            FrSetTip(button, 0, UiTipProcText, tip, (chars + 1) * sizeof(char16_t));
        } else {
            // Removes the tip a previously selected skill may have left on the button.
            FrClearTip(button);
        }
    }
    // Turns the row of a skill learned while the dialog is open into a dimmed one by removing it
    // and adding it again. A skill without a row changes nothing.
    void Learned(uint32_t skill) {
        const HFrame list = List();
        uint32_t rows = 0;
        if (list && skill && skill < kConstSkillCount)
            FrSendMsg(list, kGmSkListMsgCount, skill, &rows);
        if (!rows)
            return;
        // Read before the removal, which may take the selected row away. If the learned skill was
        // itself selected, it is selected again as a dimmed row and UpdateButton then disables the
        // button.
        const SkillListItem selected = Selected();
        FrSendMsg(list, kGmSkListMsgRemove, skill, nullptr);
        const SkillListItem item{skill, kGmSkItemDimmed | kGmSkItemTagA};
        FrSendMsg(list, kGmSkListMsgAdd, reinterpret_cast<uintptr_t>(&item), nullptr);
        if (selected.skill)
            FrSendMsg(list, kGmSkListMsgSelect, selected.skill, nullptr);
        UpdateButton();
    }
    void Capture() {
        const SkillListItem item = Selected();
        ASSERTMSG(item.skill, "GmSkCapture: capture without a selected skill");
        // Backs up the assertion: without a skill nothing is sent and the dialog stays open.
        if (!item.skill)
            return;
        ChCliSendCmd97(item.skill);
        FrDestroy(frame);
    }
    void Decline() {
        ChCliSendCmd96();
        FrDestroy(frame);
    }

    // Borrowed from the creator, not owned; null again once OnInitialize is done.
    const ChCliOfferListsMsg *m_offer = nullptr;
};

}  // namespace gm_skcapture

uintptr_t GmSkCaptureProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_skcapture::CGmSkCapture, GmSkCaptureProc>(msg, value, out);
}

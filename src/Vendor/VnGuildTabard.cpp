// The guild tabard page (page kind 9): a guild officer designs the guild's
// tabard with the colour, emblem and pattern pickers and buys the design
// for gold. A player outside a guild sees a help text; the mode follows the
// membership while the page is open.
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliVendor.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Mdl/CpsApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Vendor/VendorInt.h"
#include "Vendor/VnGuildApi.h"

namespace vn_tabard {

// Keeps one design record in step with three picker children, a preview doll and the Accept
// button, and runs a purchase up to its answer. The membership test at start picks one of two
// child sets; a join or leave message clears the children and builds the other set. In the full
// set the page sends a picker the write message to collect its words into the design, then redraws
// the doll and re-evaluates Accept, in that order, because both read the design. A purchase sets a
// pending flag that blocks a second one until the close or the error message for this page kind
// arrives.
constexpr uint32_t kHelpStyle = 0x40000, kEmptyHelpText = 1037, kFullHelpText = 1027, kHelpFont = 8;
constexpr uint32_t kEmptyCancelStyle = 0x220000, kButtonStyle = 0x20000;
constexpr uint32_t kAcceptText = 35, kRandomText = 34, kCancelText = 967;
constexpr uint32_t kGoldStyle = 0x20000;
constexpr uint32_t kPending = 0x1;
constexpr uint32_t kModeNone = 0, kModeEmpty = 1, kModeFull = 2;
// The preview's messages: the controlled agent, the design shown, the view.
constexpr uint32_t kDollMsgAgent = 84, kDollMsgShow = 89, kDollMsgView = 90;
constexpr uint32_t kViewNear = 6, kViewWhole = 1;
// The error dialog takes child id 0, which "TxtHelp" has too: the frames
// keep both, and the older answers to the id.
constexpr uint32_t kDialogId = 0;

constexpr FrFormControlDef kEmptyForm[] = {
    {kVnTabardHelp, 8, 8, 624, 60, 2 | 4 | 8, 0, 0},
    {kVnTabardBtnCancel, 532, 424, 100, 28, 4 | 1, 0, 0},
};
constexpr FrFormControlDef kFullForm[] = {
    {kVnTabardHelp, 8, 8, 624, 24, 2 | 4 | 8, 0, 0},
    {kVnTabardDoll, 8, 36, 300, 380, 2 | 8 | 1, 0, 0},
    {kVnTabardColor, 316, 36, 316, 132, 4 | 8, 0, 0},
    {kVnTabardEmblem, 316, 172, 316, 136, 4 | 8, 0, 0},
    {kVnTabardPattern, 316, 312, 316, 24, 4 | 8, 0, 0},
    {kVnTabardBtnZoom, 8, 424, 60, 28, 2 | 1, 0, 0},
    {kVnTabardGold, 76, 424, 120, 28, 2 | 1, 0, 0},
    {kVnTabardBtnRandom, 316, 424, 100, 28, 4 | 1, 0, 0},
    {kVnTabardBtnAccept, 424, 424, 100, 28, 4 | 1, 0, 0},
    {kVnTabardBtnCancel, 532, 424, 100, 28, 4 | 1, 0, 0},
};

// Null means either no guild or a guild without an emblem record, and callers treat both as "no
// design yet". The pointer belongs to the guild client and is used at once, not kept.
const GuildEmblem *OwnEmblem() {
    const uint32_t guild = GuCliGetOwnGuildId();
    return guild ? GuCliGuildGetEmblem(guild) : nullptr;
}

// Compares all seven words, so a design counts as the guild's own only on a full match. A stored
// emblem whose words were out of range compares unequal to its adjusted design: a shape word of
// 999 that became 0 is a difference.
bool operator==(const GuildEmblem &a, const GuildEmblem &b) {
    return a.backgroundColor == b.backgroundColor && a.patternColor == b.patternColor &&
           a.emblemColor == b.emblemColor && a.shape == b.shape && a.pattern == b.pattern && a.picture == b.picture &&
           a.trim == b.trim;
}

class Tabard : public CUiCtl {
public:
    static constexpr const char *kProcName = "VnGuildTabard";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override {
        // The parameter points to a word that in turn holds the record's address, so there are two
        // steps to the record. Only the price is taken from it; without a record the price stays
        // 0.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const VnPageOpenRecord *>(*word) : nullptr;
        ASSERTMSG(record, "VnGuildTabard: no page record");
        ASSERTMSG(!record || record->kind == kVnPageGuildTabard, "VnGuildTabard: another page's record");
        if (record)
            price = record->value;
    }

    void OnInitialize() {
        if (GuCliGetOwnGuildId())
            EnterFull();
        else
            EnterEmpty();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        switch (n.childId) {
        case kVnTabardColor:
        case kVnTabardEmblem:
        case kVnTabardPattern:
            if (mode == kModeFull) {
                // Just the picker named in the notice writes, and it touches only its own words,
                // so what the other pickers put into the design stays as it was.
                FrSendMsg(FrGetChild(frame, n.childId), kVnPickerMsgWrite, 0, &design);
                Preview();
                UpdateAccept();
            }
            break;
        case kVnTabardBtnRandom:
            if (mode == kModeFull)
                Randomize();
            break;
        case kVnTabardBtnZoom: {
            // The old value of zoom chooses the view, then flips. From the starting value 1 the
            // first click sends kViewNear and sets 0, and the second sends kViewWhole and sets 1
            // again.
            const uint32_t view[2] = {zoom ? kViewNear : kViewWhole, 0};
            FrSendMsg(FrGetChild(frame, kVnTabardDoll), kDollMsgView, reinterpret_cast<uintptr_t>(view), nullptr);
            zoom = zoom ? 0 : 1;
            break;
        }
        case kVnTabardBtnAccept:
            if (mode == kModeFull)
                Buy();
            break;
        case kVnTabardBtnCancel:
            FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            break;
        default:
            break;
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_JOINED:
            if (mode == kModeEmpty) {
                Clear(UI_MSG_GUILD_JOINED);
                EnterFull();
            }
            return false;
        case UI_MSG_GUILD_LEFT:
            if (mode == kModeFull) {
                Clear(UI_MSG_GUILD_LEFT);
                EnterEmpty();
            }
            return false;
        case UI_MSG_ITEM_GOLD_CHARACTER:
        // Gold and rank are both inputs of the Accept test, so either change can turn the button
        // on or off without any click.
        case UI_MSG_GUILD_OWN_RANK:
            if (mode == kModeFull)
                UpdateAccept();
            return false;
        case UI_MSG_NPC_DIALOG_CLOSE: {
            const uint32_t *done = UiArg<UI_MSG_NPC_DIALOG_CLOSE>(value);
            // The first word is the page kind the answer belongs to. Together with the pending
            // flag this keeps the answer to another page, or a close that follows no purchase,
            // from closing this one.
            if (mode == kModeFull && done && done[0] == kVnPageGuildTabard && (flags & kPending)) {
                flags &= ~kPending;
                FrNotifyParent(frame, kVnNotifyClose, 0, nullptr);
            }
            return false;
        }
        case UI_MSG_NPC_DIALOG_VALUE: {
            const uint32_t *error = UiArg<UI_MSG_NPC_DIALOG_VALUE>(value);
            // Word 0 is again the page kind; word 1 is the error, which VnErrorTextId turns into
            // the text to show.
            if (mode == kModeFull && error && error[0] == kVnPageGuildTabard && (flags & kPending)) {
                // Has to be cleared before UpdateAccept, which keeps the button off while a
                // purchase is pending. In the other order the player could not try again after a
                // refusal.
                flags &= ~kPending;
                UpdateAccept();
                // A dialog from an earlier refusal may still be open. Removing it first means that
                // at most one is up, and m_dialog refers to the newest.
                if (FrIsValid(m_dialog))
                    FrDestroy(m_dialog);
                m_dialog = UiMsgDlgCreate(frame, kDialogId,
                                          TextEncodeId(VnErrorTextId(kVnPageGuildTabard, error[1])), 0, 0);
            }
            return false;
        }
        default:
            return false;
        }
    }

    uint32_t flags = 0;
    uint32_t price = 0;
    uint32_t mode = kModeNone;
    // The pickers get this member's address as their create parameter, and the colour and emblem
    // pickers hold on to it until they initialize, so it must not be replaced by a temporary.
    GuildTabard design{};
    uint32_t zoom = 1;

    // The dialog of the last refusal, 0 for none.
    HFrame Dialog() const { return FrIsValid(m_dialog) ? m_dialog : 0; }

private:
    // Undoes what EnterFull or EnterEmpty set up; the message heard tells which of them it was.
    // The error dialog is a child too and goes with the rest, hence the reset of m_dialog.
    void Clear(uint32_t heard) {
        FrDestroyChildren(frame);
        m_dialog = 0;
        if (heard == UI_MSG_GUILD_JOINED) {
            FrUnregisterMsg(frame, UI_MSG_GUILD_JOINED);
        } else {
            // The same five messages that EnterFull registers. A message added there must be added
            // here as well, or it stays registered after the player has left the guild.
            for (const uint32_t m : {UI_MSG_NPC_DIALOG_VALUE, UI_MSG_NPC_DIALOG_CLOSE, UI_MSG_ITEM_GOLD_CHARACTER,
                                     UI_MSG_GUILD_OWN_RANK, UI_MSG_GUILD_LEFT})
                FrUnregisterMsg(frame, m);
        }
        mode = kModeNone;
    }

    HFrame Button(uint32_t id, uint32_t style, uint32_t text, const char16_t *name) {
        return FrCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }

    void EnterEmpty() {
        mode = kModeEmpty;
        FrCreate(frame, kHelpStyle, kVnTabardHelp, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kEmptyHelpText)),
                 u"TxtHelp");
        Button(kVnTabardBtnCancel, kEmptyCancelStyle, kCancelText, u"BtnCancel");
        FrRegisterMsg(frame, UI_MSG_GUILD_JOINED);
        VnBindTemplate(frame, u"VnGuildTabard-Empty", {640, 460}, 2, kEmptyForm);
    }

    void EnterFull() {
        mode = kModeFull;
        for (const uint32_t m : {UI_MSG_NPC_DIALOG_VALUE, UI_MSG_NPC_DIALOG_CLOSE, UI_MSG_ITEM_GOLD_CHARACTER,
                                 UI_MSG_GUILD_OWN_RANK, UI_MSG_GUILD_LEFT})
            FrRegisterMsg(frame, m);
        const GuildEmblem *emblem = OwnEmblem();
        // Out-of-range words are replaced in the conversion. The page does not ask whether that
        // happened, so it passes null for the second argument.
        if (emblem)
            design = VnTabardFromEmblem(*emblem, nullptr);
        // With an emblem the pickers start from the design; with 0 they start from their own
        // defaults, which Randomize below overwrites at once.
        const uintptr_t start = emblem ? reinterpret_cast<uintptr_t>(&design) : 0;
        const HFrame help = FrCreate(frame, kHelpStyle, kVnTabardHelp, CtlTextProc,
                                     reinterpret_cast<uintptr_t>(TextEncodeId(kFullHelpText)), u"TxtHelp");
        FrSetFont(help, kHelpFont);
        const HFrame doll = FrCreate(frame, 0, kVnTabardDoll, VnAgentDollProc(), 0, u"Doll");
        FrSetOrder(doll, -1);
        FrSendMsg(doll, kDollMsgAgent, ChCliGetControlledAgentId(), nullptr);
        const uint32_t view[2] = {kViewWhole, 0};
        FrSendMsg(doll, kDollMsgView, reinterpret_cast<uintptr_t>(view), nullptr);
        FrCreate(frame, 0, kVnTabardColor, VnGuildTabardColor, start, u"ColorPicker");
        FrCreate(frame, 0, kVnTabardEmblem, VnGuildTabardEmblem, start, u"EmblemPicker");
        FrCreate(frame, 0, kVnTabardPattern, VnGuildTabardPattern, start, u"PatternPicker");
        Button(kVnTabardBtnZoom, kButtonStyle, 0, u"BtnZoom");
        Button(kVnTabardBtnAccept, kButtonStyle, kAcceptText, u"BtnAccept");
        Button(kVnTabardBtnRandom, kButtonStyle, kRandomText, u"BtnRandom");
        Button(kVnTabardBtnCancel, kButtonStyle, kCancelText, u"BtnCancel");
        VnShowGold(VnCreateGold(frame, kGoldStyle, kVnTabardGold, u"Gold"), price);
        // Pickers started from the emblem already agree with the design, so drawing it is enough.
        // Without one the design is still all zero, and Randomize fills both the pickers and the
        // design before it draws.
        if (emblem)
            Preview();
        else
            Randomize();
        UpdateAccept();
        // The count, here 10, must equal the number of entries in kFullForm; kEmptyForm has 2.
        VnBindTemplate(frame, u"VnGuildTabard-Full", {640, 460}, 10, kFullForm);
    }

    // The doll wears the design as the composite's emblem record, whose
    // words follow the guild client's emblem record.
    void Preview() {
        const GuildEmblem e = VnTabardToEmblem(design);
        // Filled by position, so the order of the seven words matters. The record is a local, and
        // its address is good only during the send below.
        const CpsEmblem emblem{e.backgroundColor, e.patternColor, e.emblemColor, e.shape, e.pattern, e.picture, e.trim};
        FrSendMsg(FrGetChild(frame, kVnTabardDoll), kDollMsgShow, reinterpret_cast<uintptr_t>(&emblem), nullptr);
    }

    void Randomize() {
        // Walks the ids from colour to pattern, so the three pickers must keep consecutive ids
        // with no other child between them. The random message brings no change notice from the
        // pickers; the second loop therefore collects the new words itself.
        for (uint32_t id = kVnTabardColor; id <= kVnTabardPattern; ++id)
            FrSendMsg(FrGetChild(frame, id), kVnPickerMsgRandom, 0, nullptr);
        for (uint32_t id = kVnTabardColor; id <= kVnTabardPattern; ++id)
            FrSendMsg(FrGetChild(frame, id), kVnPickerMsgWrite, 0, &design);
        Preview();
        UpdateAccept();
    }

    void UpdateAccept() {
        const GuildEmblem *emblem = OwnEmblem();
        const bool same = emblem && *emblem == VnTabardToEmblem(design);
        // Every condition must hold. Gold equal to the price is enough, for example 1000 for a
        // price of 1000, but a rank equal to kVnTabardRankNeeded is not: it has to be higher. A
        // guild without an emblem has nothing to match, so "same" is false and its first design
        // can be bought.
        const bool enable = !(flags & kPending) && GuCliGetOwnGuildId() && ItCliGetGoldCharacter() >= price &&
                            GuCliGetOwnRank() > kVnTabardRankNeeded && !same;
        FrEnable(FrGetChild(frame, kVnTabardBtnAccept), enable ? 1 : 0);
    }

    void Buy() {
        // Only the pending flag is tested here; gold, rank and a changed design are left to
        // UpdateAccept, which decides whether the button can be clicked.
        if (flags & kPending)
            return;
        ChCliVendorBuyTabard(price, design.words);
        FrEnable(FrGetChild(frame, kVnTabardBtnAccept), 0);
        flags |= kPending;
    }

    // The player may close the dialog without this page being told, so the handle can be stale.
    // Test it with FrIsValid before use, as Dialog() does.
    HFrame m_dialog = 0;
};

}  // namespace vn_tabard

uintptr_t VnGuildTabardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<vn_tabard::Tabard>::Proc(msg, value, out);
}

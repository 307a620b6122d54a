// The invitations the player has received, one list per kind: alliance
// invitations for the own guild's leader, guest invitations (accepting one
// travels to the inviting guild's hall) and membership invitations. A row
// keeps the id of the request pending for it, so that its buttons stay off
// until the answer; a failed answer gives them back.
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Guild/GuCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace guild_invitation {

// Lists the invitations of one kind and lets the player accept or decline the selected one. The
// list frame adds a row per matching record, using the invitation's slot as row id, and the row
// looks its record up again by that slot. The request ids sit in the row's user data and, for an
// accept, also in m_pendingAccept, with 0 meaning none. Buttons derives what is shown and enabled
// from the kind, the selection and those marks, so it has to run after a change to any of them.
// Result clears the marks when a request fails.
constexpr uint32_t kHeaderStyle = 0xA0000, kBtnStyle = 0x20000, kViewStyle = 0x20000, kListStyle = 0x18000;
// Indexed by m_kind, so the order has to follow the kind values.
constexpr uint32_t kTextHeaders[kGuildInviteKinds] = {517, 530, 27727};
constexpr uint32_t kTextAcceptGuest = 518, kTextAccept = 528, kTextDecline = 529;
constexpr uint32_t kNotifyClicked = 6, kNotifyRow = 6;
constexpr uint32_t kBtnPress = 70;
constexpr uint32_t kRankLeader = 5;

class CGuildInvitationList : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildInvitationList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // A missing or out-of-range kind falls back to the membership list, which keeps the lookup in
    // kTextHeaders within the array.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const uintptr_t kind = word ? *word : kGuildInviteKinds;
        ASSERTMSG(kind < kGuildInviteKinds, "GuildInvitationList: kind out of range");
        m_kind = kind < kGuildInviteKinds ? uint32_t(kind) : kGuildInviteKindMember;
    }
    // The view has to stand before the records are walked, because AddRow reaches the list through
    // it and does nothing when it is absent. Buttons comes last: it sets the buttons' state and
    // binds the form that fits the kind.
    void OnInitialize() {
        if (const HFrame header = FrCreate(frame, kHeaderStyle, kGuildInvitesHeader, UiCtlStatProc, 0, u"TxtHeader"))
            FrSendMsg(header, kUiStatMsgLabel, reinterpret_cast<uintptr_t>(TextEncodeId(kTextHeaders[m_kind])),
                      nullptr);
        const uint32_t accept = m_kind == kGuildInviteKindGuest ? kTextAcceptGuest : kTextAccept;
        FrCreate(frame, kBtnStyle, kGuildInvitesAccept, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(accept)),
                 u"BtnAccept");
        FrCreate(frame, kBtnStyle, kGuildInvitesDecline, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextDecline)), u"BtnDecline");
        const CtlViewChildDesc content{kListStyle, CtlFrameListSelProc, 0};
        if (const HFrame view = FrCreate(frame, kViewStyle, kGuildInvitesList, UiCtlViewProc,
                                         reinterpret_cast<uintptr_t>(&content), u"ListInvites"))
            FrPushProc(view, UiCtlPanelProc, 0);
        for (uint32_t code :
             {UI_MSG_GUILD_OWN_RANK, UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_REMOVE, UI_MSG_GUILD_REQUEST_RESULT})
            FrRegisterMsg(frame, code);
        uint32_t cursor = 0;
        while (const GuildInviteRecord *invite = GuCliNextInvite(&cursor)) {
            if (invite->kind == m_kind)
                AddRow(*invite);
        }
        Buttons();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kGuildInvitesList:
            if (n.code == kCtlListNotifyCleared || n.code == kCtlListNotifySelected) {
                Buttons();
            } else if (n.code == kNotifyRow) {
                // The list wraps what its row reported: n.code says that a row spoke, row->code
                // what it said. A double press acts as a press of the accept button.
                const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                if (row && row->code == kUiRowNotifyDoublePressed)
                    Press(kGuildInvitesAccept);
            }
            break;
        case kGuildInvitesAccept:
            if (n.code == kNotifyClicked)
                Accept();
            break;
        case kGuildInvitesDecline:
            if (n.code == kNotifyClicked)
                Decline();
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_OWN_RANK:
            Buttons();
            break;
        case UI_MSG_GUILD_INVITE_ADD: {
            const uintptr_t *words = UiArg<UI_MSG_GUILD_INVITE_ADD>(value);
            const auto *invite = words ? reinterpret_cast<const GuildInviteRecord *>(words[0]) : nullptr;
            if (invite && invite->kind == m_kind) {
                AddRow(*invite);
                Buttons();
            }
            break;
        }
        // The handler looks for a row with that slot instead of testing the kind, so the removal
        // of an invitation not shown here changes nothing.
        case UI_MSG_GUILD_INVITE_REMOVE:
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_INVITE_REMOVE>(value)) {
                const HFrame list = List();
                if (list && FrGetChild(list, int32_t(words[0]))) {
                    FrSendMsg(list, 72, words[0], nullptr);
                    Buttons();
                }
            }
            break;
        case UI_MSG_GUILD_REQUEST_RESULT:
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_REQUEST_RESULT>(value))
                Result(uint32_t(words[0]), uint32_t(words[1]));
            break;
        default:
            break;
        }
        return false;
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kGuildInvitesList)); }
    // Slot 0 is refused because Selected uses 0 for no selection. The record's address is the
    // row's creation value, and the row takes the slot and the kind out of it in OnCreate.
    void AddRow(const GuildInviteRecord &invite) {
        const HFrame list = List();
        if (!list || !invite.slot || FrGetChild(list, int32_t(invite.slot)))
            return;
        CtlFrameListAddRow(list, 0, invite.slot, GuildInvitationProc, reinterpret_cast<uintptr_t>(&invite));
    }
    // Answers the id and the frame together: either both are set or both are 0, also when the list
    // names a selected id that has no row frame.
    uint32_t Selected(HFrame *row) const {
        uint32_t id = 0;
        const HFrame list = List();
        if (list)
            CtlFrameListGetSelection(list, &id);
        *row = id ? FrGetChild(list, int32_t(id)) : 0;
        return *row ? id : 0;
    }
    // Where decline is offered, accept is too, which is why Buttons needs three forms and no
    // fourth. A guest invitation cannot be declined here and can be accepted only where travel is
    // allowed.
    void Offered(bool *accept, bool *decline) const {
        switch (m_kind) {
        case kGuildInviteKindAlliance:
            *accept = *decline = GuCliGetOwnRank() == kRankLeader;
            break;
        case kGuildInviteKindGuest:
            *accept = GuildTravelAllowedHere() != 0;
            *decline = false;
            break;
        default:
            *accept = *decline = true;
            break;
        }
    }
    // In the membership list, with request 57 out to accept row A, selecting the unmarked row B
    // gives decline enabled and accept disabled: the row is free, but m_pendingAccept is not 0.
    // With nothing selected both are disabled, yet they remain shown if the kind offers them.
    void Buttons() {
        bool accept = false, decline = false;
        Offered(&accept, &decline);
        HFrame row = 0;
        const uint32_t selected = Selected(&row);
        const bool free = selected && FrGetUserData(row) == 0;
        if (const HFrame b = FrGetChild(frame, kGuildInvitesAccept)) {
            FrShow(b, accept);
            FrEnable(b, accept && free && m_pendingAccept == 0);
        }
        if (const HFrame b = FrGetChild(frame, kGuildInvitesDecline)) {
            FrShow(b, decline);
            FrEnable(b, decline && free);
        }
        GuildBindForm(frame, decline  ? u"GuildInvitationList-AcceptDecline"
                             : accept ? u"GuildInvitationList-Accept"
                                      : u"GuildInvitationList");
    }
    // Goes through the button, so a double press on a row cannot accept what the button itself
    // would refuse.
    void Press(uint32_t button) {
        const HFrame b = FrGetChild(frame, int32_t(button));
        if (b && FrIsVisible(b) && FrIsEnabled(b))
            FrSendMsg(b, kBtnPress, 0, nullptr);
    }
    // For a guest invitation it posts the travel message and leaves the marks alone. For the other
    // kinds it sends a request and records its id in both marks, which turns the accept button off
    // for the entire list.
    void Accept() {
        ASSERTMSG(m_pendingAccept == 0, "GuildInvitationList: an accept is already out");
        HFrame row = 0;
        const uint32_t slot = Selected(&row);
        // Tested again besides the assertion, so that a second accept is dropped also where the
        // assertion does not stop the program.
        if (!slot || m_pendingAccept)
            return;
        if (m_kind == kGuildInviteKindGuest) {
            // A guest goes to the inviting guild's hall; there is nothing to
            // ask the server. Without the hall's record there is nowhere to go.
            const GuildKey *hall = GuCliGetInviteKey(slot);
            if (!hall) {
                LogPrintf(0, "GuildInvitationList: guest invitation %u has no hall record; no travel", slot);
                return;
            }
            FrPostUi<UI_MSG_TRAVEL_BY_KEY>(reinterpret_cast<const uint8_t *>(hall->words));
            return;
        }
        const GuildInviteRecord *invite = GuCliGetInvite(slot);
        if (!invite) {
            LogPrintf(0, "GuildInvitationList: invitation %u is gone; nothing accepted", slot);
            return;
        }
        const uint32_t type = m_kind == kGuildInviteKindMember ? kGuildTxAcceptMembership : kGuildTxAcceptAlliance;
        const uint32_t id = GuildTransactionRequest(type, {.index = slot}, invite->name);
        // The row was looked up before the request went out, so the handle is checked again before
        // use; if the row is gone, no mark is set.
        if (!FrIsValid(row))
            return;
        m_pendingAccept = id;
        FrSetUserData(row, id);
        Buttons();
    }
    // Marks just the row and leaves m_pendingAccept alone, so other rows can be declined while
    // this request is out. The guest kind does not get here by its button, which Offered keeps
    // hidden and disabled.
    void Decline() {
        HFrame row = 0;
        const uint32_t slot = Selected(&row);
        if (!slot)
            return;
        const GuildInviteRecord *invite = GuCliGetInvite(slot);
        if (!invite) {
            LogPrintf(0, "GuildInvitationList: invitation %u is gone; nothing declined", slot);
            return;
        }
        const uint32_t type = m_kind == kGuildInviteKindMember ? kGuildTxDeclineMembership : kGuildTxDeclineAlliance;
        const uint32_t id = GuildTransactionRequest(type, {.index = slot}, invite->name);
        if (!FrIsValid(row))
            return;
        FrSetUserData(row, id);
        Buttons();
    }
    // A result whose id matches neither mark changes nothing. If request 57 was an accept and
    // fails with code 3, m_pendingAccept and the row's user data both go from 57 back to 0, and
    // Buttons works out the state again. Id 0 is turned away because it would match the rows that
    // have no request out.
    void Result(uint32_t id, uint32_t code) {
        // A success leaves the row marked until its invitation goes.
        if (code == 0 || id == 0)
            return;
        bool changed = false;
        if (m_pendingAccept == id) {
            m_pendingAccept = 0;
            changed = true;
        }
        if (const HFrame list = List()) {
            HFrame row = 0;
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr);
            for (; row; CtlFrameListGetRowRelative(list, kCtlRowNext, uint32_t(FrGetChildId(row)), &row, nullptr)) {
                if (FrGetUserData(row) == id) {
                    FrSetUserData(row, 0);
                    changed = true;
                    break;
                }
            }
        }
        // The list-wide accept mark counts for every row, so its end is
        // shown even when another row is selected.
        if (changed)
            Buttons();
    }

    uint32_t m_kind = kGuildInviteKinds;
    uint32_t m_pendingAccept = 0;
};

// ---------------------------------------------------------------------------
// A row: the inviting guild, who invited and when, and for a guest
// invitation the time it still holds.
// ---------------------------------------------------------------------------
constexpr uint32_t kTextStyle = 0x80000, kTimeStyle = 0x88000;
constexpr uint32_t kTextGuild = 510, kTextInviter = 522;
constexpr uint32_t kSmallFont = 2;
constexpr uint32_t kDateForm = 1;
constexpr float kTimeRefreshSeconds = 30.0f;
constexpr uint32_t kTimerTime = 0;
constexpr uint32_t kColourPlain = 0xFFF0F0F0;
constexpr uint32_t kTextMsgColour = 74;

class CGuildInvitation : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildInvitation";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Copies the slot and the guest flag and drops the record's address, so a record that goes
    // away later is met as a null lookup and not through a stale pointer.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *invite = word ? reinterpret_cast<const GuildInviteRecord *>(*word) : nullptr;
        ASSERTMSG(invite, "GuildInvitation: no invitation");
        if (invite) {
            m_slot = invite->slot;
            m_guest = invite->kind == kGuildInviteKindGuest;
        }
    }
    void OnInitialize() {
        const GuildInviteRecord *invite = GuCliGetInvite(m_slot);
        // Without its record the row stays empty: no texts, no selection frame, no timer.
        if (!invite)
            return;
        if (const HFrame guild = FrCreate(frame, kTextStyle, kGuildInvitationGuild, CtlTextProc, 0, u"TxtGuild"))
            CtlTextSetText(guild, TextEncodeIdParams(kTextGuild, {{7, invite->name}, {8, invite->tag}}));
        if (const HFrame inviter =
                FrCreate(frame, kTextStyle, kGuildInvitationInviter, CtlTextProc, 0, u"TxtInviter")) {
            const char16_t *date = ConstTimeFormatDate(kDateForm, OsPackedDateToFileTime(invite->valueA));
            CtlTextSetText(inviter, TextEncodeIdParams(kTextInviter, {{7, invite->inviterName}, {11, date}}));
            FrSetFont(inviter, kSmallFont);
        }
        if (m_guest) {
            if (const HFrame time = FrCreate(frame, kTimeStyle, kGuildInvitationTime, CtlTextProc, 0, u"TxtTime")) {
                FrSetFont(time, kSmallFont);
                // Forced, because m_left starts zeroed: an invitation with no hours and no minutes
                // left would otherwise count as unchanged and the text would stay blank.
                RemainingTime(true);
                FrSetTimer(frame, kTimerTime, kTimeRefreshSeconds);
            }
        }
        if (const HFrame select = FrCreate(frame, 0, kGuildInvitationSelect, GmCtlSelectionProc, 0, u"Select"))
            FrSetOrder(select, -1);
        GuildBindForm(frame, u"GuildInvitation");
        Look(false);
    }
    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }
    void OnHover(uintptr_t entered) override { GuildRowHover(FrGetChild(frame, kGuildInvitationSelect), entered != 0); }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != kTimerTime)
            return;
        RemainingTime(false);
        // The timer is set again after each refresh, which keeps the time current to about half a
        // minute.
        FrSetTimer(frame, kTimerTime, kTimeRefreshSeconds);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == 70 || msg->id == 71) {
            Look(msg->id == 71);
            return true;
        }
        return false;
    }

private:
    // Hands over the address of m_colour, so the colour has to live in the row object and not in a
    // local.
    void Look(bool selected) {
        GuildRowLook(FrGetChild(frame, kGuildInvitationGuild), FrGetChild(frame, kGuildInvitationSelect), &m_colour,
                     selected);
    }
    // Sets the text again just when the time left has changed or force is set. With 5 hours left
    // the amount shown is 5; with 0 hours and 20 minutes it is 20, and GuildInviteRemainingTextId
    // picks the wording from the same value.
    void RemainingTime(bool force) {
        const GuildInviteRecord *invite = GuCliGetInvite(m_slot);
        const HFrame time = FrGetChild(frame, kGuildInvitationTime);
        if (!invite || !time)
            return;
        const GuildRemaining left = GuildInviteRemaining(*invite, TimeGetMs());
        if (!force && left == m_left)
            return;
        m_left = left;
        const uint32_t amount = left.hours ? left.hours : left.minutes;
        CtlTextSetText(time, TextEncodeIdParams(GuildInviteRemainingTextId(left), {{1, amount}}));
    }

    uint32_t m_slot = 0;
    bool m_guest = false;
    GuildRemaining m_left{};
    uint32_t m_colour = kColourPlain;
};

}  // namespace guild_invitation

uintptr_t GuildInvitationListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_invitation::CGuildInvitationList>::Proc(msg, value, out);
}

uintptr_t GuildInvitationProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_invitation::CGuildInvitation>::Proc(msg, value, out);
}

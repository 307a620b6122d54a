// The guild window: the invitations a player without a guild has received,
// or the guild page (title, travel to the hall, the status line and the four
// tabs). It owns the guild requests while it is open, and rebuilds itself
// whenever the player joins or leaves a guild.
#include "Base/rtl/ExeBase.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace guild_window {

constexpr uint32_t kContentStyle = 128;
// Both notifications have the same number, so OnNotifyChild can tell them apart only by the child
// id.
constexpr uint32_t kNotifyClicked = 6, kNotifyPageChosen = 6;
constexpr uint32_t kPageAdd = 70, kPageShow = 77;

class CGuildWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildWindow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // Must come before Build, because GuildTransactionRequest refuses requests while there is
        // no record. The record belongs to the window and not to its content, so pending requests
        // survive a rebuild.
        GuildTransactionCreate();
        for (uint32_t code : {UI_MSG_GUILD_JOINED, UI_MSG_GUILD_LEFT, UI_MSG_GUILD_READY, UI_MSG_GUILD_REQUEST_RESULT})
            FrRegisterMsg(frame, code);
        Build();
    }
    void OnDestroy() override { GuildTransactionDestroy(); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
        case UI_MSG_GUILD_READY:
            Build();
            break;
        case UI_MSG_GUILD_REQUEST_RESULT:
            // The argument can be null, in which case the message is ignored. Otherwise its two
            // words fill GuildTxResult in the order of its fields.
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_REQUEST_RESULT>(value))
                GuildTransactionOnResult({uint32_t(words[0]), uint32_t(words[1])});
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Replaces the whole content instead of updating it. The old child goes first because the new
    // one takes the same child id.
    void Build() {
        if (const HFrame old = FrGetChild(frame, kGuildWindowContent))
            FrDestroy(old);
        // Until the guild client has all of its data, any page would show
        // half a guild.
        if (!GuCliIsReady())
            return;
        // A guild id of 0 means the player has no guild. The invitations page is used on its own
        // in that case, and as one of the tabs of GuildNavProc otherwise.
        const FrProc proc = GuCliGetOwnGuildId() ? GuildNavProc : GuildInviteIncomingProc;
        FrCreate(frame, kContentStyle, kGuildWindowContent, proc, 0, nullptr);
    }
};

// ---------------------------------------------------------------------------
// The invitations page: guest invitations always; a player without a guild
// also sees how to found one and the membership invitations.
// ---------------------------------------------------------------------------
constexpr uint32_t kTextCreateTitle = 526, kTextCreate = 527;
constexpr uint32_t kCreateTitleStyle = 0x80000, kCreateTitleFont = 8;
constexpr uint32_t kTitleColour = 0xFFFFEAB8;
constexpr uint32_t kTextMsgColour = 74;

// The address passed is that of the parameter, so it is valid only while this call runs. The
// message therefore has to be sent and not posted.
void SetTextColour(HFrame text, uint32_t argb) {
    // The text's colour message reads the colour through its address.
    if (text)
        FrSendMsg(text, kTextMsgColour, reinterpret_cast<uintptr_t>(&argb), nullptr);
}

// Serves both as the whole window content and as a tab of the guild page. Which children it has is
// settled once in OnInitialize; a change of guild reaches it through the window, which destroys
// the page and builds a new one.
class CGuildInviteIncoming : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildInviteIncoming";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0, kGuildIncomingGuests, GuildInvitationListProc, kGuildInviteKindGuest, u"InviteGuest");
        // The early return leaves a guild member with the guest list alone, under a form name of
        // its own.
        if (GuCliGetOwnGuildId()) {
            GuildBindForm(frame, u"GuildInviteIncoming-Guilded");
            return;
        }
        if (const HFrame title =
                FrCreate(frame, kCreateTitleStyle, kGuildIncomingTitle, CtlTextProc, 0, u"TxtCreateTitle")) {
            CtlTextSetText(title, TextEncodeId(kTextCreateTitle));
            FrSetFont(title, kCreateTitleFont);
            SetTextColour(title, kTitleColour);
        }
        if (const HFrame text = FrCreate(frame, 0, kGuildIncomingText, CtlTextProc, 0, u"TxtCreate"))
            CtlTextSetText(text, TextEncodeId(kTextCreate));
        FrCreate(frame, 0, kGuildIncomingMembers, GuildInvitationListProc, kGuildInviteKindMember, u"InviteMember");
        GuildBindForm(frame, u"GuildInviteIncoming-Unguilded");
    }
};

// ---------------------------------------------------------------------------
// The guild page
// ---------------------------------------------------------------------------
constexpr uint32_t kTitleStyle = 0x84000, kTravelStyle = 0x20000;
constexpr uint32_t kTextTitle = 510, kTextTravel = 511, kTextLeaveHall = 512, kTextStatus = 31242;
constexpr uint32_t kTextNumber = 4, kTextNoValue = 537;
// Equal to the travel limit in guild_rules but a separate constant, so a change to one does not
// reach the other.
constexpr uint32_t kTravelStatusLeast = 40;
constexpr uint32_t kNoFaction = 4;
// Indexed by faction 0 to 3. kNoFaction doubles as the length of this table and the bound in
// FactionNameText, so the two must change together.
constexpr uint32_t kFactionNames[] = {27709, 27710, 27711, 95122};

struct PageRow {
    uint32_t pageId;
    uint32_t caption;
    FrProc proc;
};
// The tabs are added in this order. The page id goes along with each row, and the page shown is
// chosen by its id rather than by its position in the table.
const PageRow kPages[] = {
    {kGuildPageRoster, 535, GuildRosterProc},
    {kGuildPageStatus, 536, GuildStatusProc},
    {kGuildPageInvites, 534, GuildInviteIncomingProc},
    {kGuildPageAlliance, 533, GuildAllianceProc},
};

uint32_t FactionNameText(uint32_t faction) {
    return faction < kNoFaction ? kFactionNames[faction] : kTextNoValue;
}

class CGuildNav : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildNav";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, kTitleStyle, kGuildNavTitle, UiCtlStatProc, 0, u"TxtGuild");
        // The caption is chosen once, when the page is created, and nothing in this class changes
        // it later. Travel asks GuildHallLeaveOffered again at the click.
        const uint32_t caption = GuildHallLeaveOffered() ? kTextLeaveHall : kTextTravel;
        if (const HFrame travel = FrCreate(frame, kTravelStyle, kGuildNavTravel, UiCtlBtnProc,
                                           reinterpret_cast<uintptr_t>(TextEncodeId(caption)), u"BtnTravel"))
            FrSetOrder(travel, 1);
        if (const HFrame status = FrCreate(frame, 0, kGuildNavStatus, CtlTextMlProc, 0, u"TxtStatus"))
            FrSetMouseFlags(status, 0, ~0u);
        if (const HFrame pages = FrCreate(frame, 0, kGuildNavPages, UiCtlPageProc, 0, u"Pages")) {
            for (const PageRow &row : kPages) {
                // The record lives only for this turn of the loop, which is enough because it is
                // sent, not posted.
                const CtlPageAdd add{reinterpret_cast<uintptr_t>(TextEncodeId(row.caption)), 0, int32_t(row.pageId),
                                     row.proc, 0};
                HFrame page = 0;
                FrSendMsg(pages, kPageAdd, reinterpret_cast<uintptr_t>(&add), &page);
            }
            // Reopens the tab that OnNotifyChild stored last. Without a context the value sent is
            // 0.
            const uint32_t selected = GuildContextGet() ? GuildContextGet()->selectedPage : 0;
            // Messages have been sent since the handle was obtained, so it is tested again before
            // the last one.
            if (FrIsValid(pages))
                FrSendMsg(pages, kPageShow, selected, nullptr);
        }
        for (uint32_t code : {UI_MSG_GUILD_DETAILS, UI_MSG_GUILD_SUMMARY, UI_MSG_GUILD_ALLIANCE_ADD,
                              UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_FIGURE_B, UI_MSG_GUILD_ALLEGIANCE,
                              UI_MSG_GUILD_STATUS, UI_MSG_GUILD_FIGURE_C, UI_MSG_GUILD_FIGURE_A,
                              UI_MSG_GUILD_TABARD_REFRESH})
            FrRegisterMsg(frame, code);
        GuildBindForm(frame, u"GuildNav");
        // Has to follow the creation of the children: the functions it calls find them with
        // FrGetChild and do nothing for one that does not exist.
        Refresh();
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kGuildNavTravel && n.code == kNotifyClicked) {
            Travel();
        } else if (n.childId == kGuildNavPages && n.code == kNotifyPageChosen) {
            // Kept in the context and not in this object, because the page is destroyed and
            // created anew by the window's Build.
            if (GuildContext *context = GuildContextGet())
                context->selectedPage = uint32_t(n.data);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_STATUS:
            // The message can be about another guild, so its first word is compared with the own
            // guild's id. The second word carries the new status, which is used directly instead
            // of asking the guild client.
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_STATUS>(value);
                words && words[0] == GuCliGetOwnGuildId())
                TravelButton(uint32_t(words[1]));
            break;
        case UI_MSG_GUILD_TABARD_REFRESH:
            Refresh();
            break;
        case UI_MSG_GUILD_DETAILS:
        case UI_MSG_GUILD_SUMMARY:
        case UI_MSG_GUILD_ALLIANCE_ADD:
        case UI_MSG_GUILD_ALLIANCE_REMOVE:
        case UI_MSG_GUILD_FIGURE_B:
        case UI_MSG_GUILD_ALLEGIANCE:
        case UI_MSG_GUILD_FIGURE_C:
        case UI_MSG_GUILD_FIGURE_A:
            // The payload is not read, because StatusLine fetches its figures for the own guild
            // again. A message about another guild therefore only costs a redraw of the same line.
            StatusLine();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Refresh() {
        TravelButton(GuCliGuildGetStatus(kGuildOwn));
        Title();
        StatusLine();
    }
    void TravelButton(uint32_t status) {
        if (const HFrame travel = FrGetChild(frame, kGuildNavTravel))
            FrShow(travel, GuildTravelAllowedHere() && status >= kTravelStatusLeast);
    }
    void Title() {
        const HFrame title = FrGetChild(frame, kGuildNavTitle);
        // Name and tag can each be null, and an empty string then takes the place in the title.
        const char16_t *name = GuCliGuildGetName(kGuildOwn);
        const char16_t *tag = GuCliGuildGetTag(kGuildOwn);
        if (title)
            FrSendMsg(title, kUiStatMsgLabel,
                      reinterpret_cast<uintptr_t>(
                          TextEncodeIdParams(kTextTitle, {{7, name ? name : u""}, {8, tag ? tag : u""}})),
                      nullptr);
    }
    void StatusLine() {
        const HFrame line = FrGetChild(frame, kGuildNavStatus);
        if (!line)
            return;
        // The starting values stand if the call below leaves them untouched: the line then shows
        // the "no value" text for the faction and 0 points.
        uint32_t faction = kNoFaction, points = 0;
        GuCliGuildGetAllegiance(kGuildOwn, &faction, &points);
        const uint32_t treasury = GuCliGuildGetFigureC(kGuildOwn);
        const char16_t *treasuryText =
            treasury ? TextEncodeIdParams(kTextNumber, {{1, treasury}}) : TextEncodeId(kTextNoValue);
        const char16_t *region = TextEncodeId(UiGetRegionNameText(int32_t(GuCliGuildGetTerritory(kGuildOwn))));
        CtlTextMlSetText(line, TextEncodeIdParams(kTextStatus, {{1, GuCliGuildGetFigureA(kGuildOwn)},
                                                                {2, points},
                                                                {3, GuCliGuildGetFigureB(kGuildOwn)},
                                                                {10, region},
                                                                {11, treasuryText},
                                                                {12, TextEncodeId(FactionNameText(faction))}}));
    }
    void Travel() {
        // Leaving the hall takes precedence over travelling to it. Without own guild info no trip
        // is posted.
        if (GuildHallLeaveOffered()) {
            FrPostUi<UI_MSG_TRAVEL_RETURN>();
        } else if (const GuildKey *hall = GuCliGetOwnGuildInfo()) {
            FrPostUi<UI_MSG_TRAVEL_BY_KEY>(reinterpret_cast<const uint8_t *>(hall->words));
        }
        // One trip per page: the button comes back with the next page.
        if (const HFrame travel = FrGetChild(frame, kGuildNavTravel); travel && FrIsValid(travel))
            FrEnable(travel, 0);
    }
};

}  // namespace guild_window

// Nonzero means travel is allowed. An observer is judged by the base map: an id outside the
// mission table allows travel, while a missing mission entry or one whose world is 1 forbids it.
// Everyone else is judged by the first word of the current map.
uint32_t GuildTravelAllowedHere() {
    constexpr uint32_t kNoTravelWord = 1;
    if (MsCliIsObserving()) {
        const uint32_t base = MsCliGetBaseMapId();
        // An observer stands in for the map it last entered for real.
        if (base >= kConstMissionCount)
            return 1;
        const MissionDef *mission = ConstGetMission(base);
        return mission && mission->world != kNoTravelWord;
    }
    return MsCliGetMapWord1() != kNoTravelWord;
}

// The button's caption and its action in CGuildNav both depend on this test. Being in a guild hall
// is not enough: the own guild must also not be flagged.
uint32_t GuildHallLeaveOffered() {
    constexpr uint32_t kMapTypeGuildHall = 4;
    return MsCliGetMapType() == kMapTypeGuildHall && !GuCliGuildIsFlagged(kGuildOwn);
}

uintptr_t GuildWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_window::CGuildWindow>::Proc(msg, value, out);
}

// Used from two places, Build for a player without a guild and the kPages table for the
// invitations tab, so a change to the page shows in both.
uintptr_t GuildInviteIncomingProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_window::CGuildInviteIncoming>::Proc(msg, value, out);
}

uintptr_t GuildNavProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_window::CGuildNav>::Proc(msg, value, out);
}

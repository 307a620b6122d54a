// The guild roster: the tabard and the members in one collapsible category
// per rank, each member a row with its status, an action menu and a tool
// tip. Officers also see the invited and the guests with their invite boxes
// while those categories are empty.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Base/os/OsApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Img/ImgApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace guild_roster {

// Builds the roster as nested windows: the tab owns a list, the list a category per rank, a
// category its member rows, and a row its menu, confirmation box and tool tip. Client broadcasts
// about members reach the tab, which turns them into list messages; the list picks the category
// and the category the row. A member is known by its slot, which is also the child id of its row,
// and rows and tips look it up again by slot. The categories keep the counts for their titles, and
// a function of plain state decides what a row's menu offers.
constexpr uint32_t kRankInvited = 1, kRankGuest = 2, kRankMember = 3, kRankOfficer = 4, kRankLeader = 5;
constexpr uint32_t kTextNone = 100298;
constexpr uint32_t kColourName = 0xFFFFEAB8, kColourOffline = 0xFFA0A0A0;
constexpr uint32_t kTextMsgColour = 74;

// Slot 0 means no member. Null is a normal answer for a member that has gone, so callers test for
// it, and they keep the slot between calls rather than the pointer.
const GuildMemberView *Member(uint32_t slot) {
    const char16_t *name = slot ? GuCliGetMember(slot) : nullptr;
    return name ? GuildMemberViewOf(name) : nullptr;
}

const GuildMemberView *MemberOf(uintptr_t word) {
    return reinterpret_cast<const GuildMemberView *>(word);
}

// argb has to point at storage that lives as long as the text, which is why callers pass fields of
// the row and not locals. A null text is ignored, so the result of a child lookup can be passed
// straight in.
void SetTextColour(HFrame text, uint32_t *argb) {
    // The text keeps reading its colour through the address.
    if (text)
        FrSendMsg(text, kTextMsgColour, reinterpret_cast<uintptr_t>(argb), nullptr);
}

struct RankRow {
    uint32_t title;
    uint32_t countForm;  // 0: the title alone
    uint32_t order;
};
// Rank numbers grow with authority and are compared by size elsewhere, but the list order is a
// separate number: leader 5 has order 0, officer 4 has 1, member 3 has 2, invited 1 has 3 and
// guest 2 has 4. Unknown ranks get 5.
RankRow RankOf(uint32_t rank) {
    switch (rank) {
    case kRankInvited:
        return {35881, 33692, 3};
    case kRankGuest:
        return {36692, 35880, 4};
    case kRankMember:
        return {36696, 35880, 2};
    case kRankOfficer:
        return {36699, 35880, 1};
    case kRankLeader:
        return {36697, 0, 0};
    default:
        return {kTextNone, 35880, 5};
    }
}

// Category messages.
enum : uint32_t {
    kCatClearSelection = 70,
    kCatIsEmpty = 72,
    kCatAdd = 73,
    kCatAddBulk = 74,
    kCatTitle = 75,
    kCatRemove = 76,
    kCatUpdate = 77,
    kCatSelectFirst = 78,
    kCatRefresh = 79,
};
// Row messages.
enum : uint32_t {
    kRowWasOnline = 72,
    kRowSet = 73,
    kRowRefresh = 74,
};

// ---------------------------------------------------------------------------
// The member list
// ---------------------------------------------------------------------------
class CGuildMemberList : public CGuildCategoryList {
public:
    static constexpr const char *kProcName = "GuildMemberList";

    void OnInitialize() { CreateView(); }
    void OnNotifyChild(FrNotifyRecord &n) override { CategoryNotified(n); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGuildMembersAdd:
        case kGuildMembersAddBulk:
            // A single add renews the category's title at once. Bulk adds leave the titles as they
            // are until kGuildMembersTitles arrives, which spares a title rebuild per member when
            // the roster is filled.
            if (const GuildMemberView *m = MemberOf(value))
                Add(*m, msg->id == kGuildMembersAdd);
            return true;
        case kGuildMembersTitles:
            ForEachCategory(kCatTitle, 0);
            return true;
        case kGuildMembersRemove:
            Remove(uint32_t(value));
            return true;
        case kGuildMembersUpdate:
            if (const GuildMemberView *m = MemberOf(value))
                Update(*m);
            return true;
        case kGuildMembersReset:
            Reset();
            return true;
        case kGuildMembersInviteFlag:
            InviteFlag(value != 0);
            return true;
        case kGuildMembersSelectFirst: {
            const uint32_t entry = SelectFirst(kCatSelectFirst);
            if (out)
                *static_cast<uint32_t *>(out) = entry;
            return true;
        }
        case kGuildMembersRefresh:
            ForEachCategory(kCatRefresh, value);
            return true;
        default:
            return false;
        }
    }

private:
    // Bit 0 of flags is the invite flag. While it is set, the invited and guest categories stay
    // although empty, because their invite boxes sit inside them.
    bool Protected(uint32_t rank) const { return (flags & 1) && (rank == kRankInvited || rank == kRankGuest); }
    void Add(const GuildMemberView &m, bool title) {
        const HFrame category = AddCategory(m.rank, GuildMemberCategoryProc, RankOf(m.rank).order);
        if (category)
            FrSendMsg(category, title ? kCatAdd : kCatAddBulk, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    // The member is searched for by slot and not by rank, since its present rank may no longer be
    // the one it is filed under.
    void Remove(uint32_t slot) {
        if (const uint32_t rank = RemoveEntry(kCatRemove, slot))
            DropUnlessKept(rank);
    }
    void DropUnlessKept(uint32_t rank) {
        if (!Protected(rank))
            DropIfEmpty(rank, kCatIsEmpty);
    }
    // had stays 0 when the category for the member's rank is absent or has no row for the slot.
    // Example: a member promoted from 3 to 4 is sent to the officer category, which doesn't know
    // the slot, so the row is removed from category 3 and a new one is made in category 4. A
    // member not listed yet takes the same path and is simply added.
    void Update(const GuildMemberView &m) {
        uint32_t had = 0;
        if (const HFrame category = Category(m.rank))
            FrSendMsg(category, kCatUpdate, reinterpret_cast<uintptr_t>(&m), &had);
        if (had)
            return;
        // Its rank changed: out of the old category, into the new one.
        Remove(m.slot);
        Add(m, true);
    }
    void InviteFlag(bool set) {
        if (set) {
            flags |= 1;
            for (uint32_t rank : {kRankInvited, kRankGuest})
                if (const HFrame category = AddCategory(rank, GuildMemberCategoryProc, RankOf(rank).order))
                    FrSendMsg(category, kCatTitle, 0, nullptr);
        } else {
            // The bit has to be cleared first, or DropUnlessKept would still see both categories
            // as protected. After that a category goes only if it is empty.
            flags &= ~1u;
            DropUnlessKept(kRankInvited);
            DropUnlessKept(kRankGuest);
        }
    }
};

// ---------------------------------------------------------------------------
// A rank's category
// ---------------------------------------------------------------------------
constexpr uint32_t kInfoStyle = 768, kInviteStyle = 768;
constexpr uint32_t kInfoFormat = 79, kInfoFormatValue = 16;
constexpr uint32_t kMsgPlaceSorted = 81;

// Rows in the member order; a row whose member went sorts last.
uint32_t MemberRowAfter(HFrame a, HFrame b) {
    const GuildMemberView *ma = Member(uint32_t(FrGetChildId(a)));
    const GuildMemberView *mb = Member(uint32_t(FrGetChildId(b)));
    // Covers the cases with a missing member: a gone and b present gives 1, so a goes after b; a
    // present and b gone gives 0; both gone gives 0, so two such rows never each claim to follow
    // the other.
    if (!ma || !mb)
        return !ma && mb ? 1 : 0;
    return GuildMemberCompare(*ma, *mb) ? 1 : 0;
}

class CGuildMemberCategory : public CGuildCategory {
public:
    static constexpr const char *kProcName = "GuildMemberCategory";

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // 6 lies outside the ranks 1 to 5, so RankOf falls to its default row and no invite parts
        // are made.
        id = word ? uint32_t(*word) : 6;
    }
    void OnInitialize() {
        CreateParts(MemberRowAfter, &GuildContext::collapsedMemberCategories);
        Title();
        InviteParts();
        // Only these two categories carry invite parts. The rule behind the parts depends on the
        // player's rank and the guild's status, so a change of either has to be heard.
        if (id == kRankInvited || id == kRankGuest) {
            FrRegisterMsg(frame, UI_MSG_GUILD_OWN_RANK);
            FrRegisterMsg(frame, UI_MSG_GUILD_STATUS);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kCatClearSelection:
            ClearRowSelection();
            return true;
        case kCatIsEmpty:
            if (out)
                *static_cast<uint32_t *>(out) = count == 0;
            return true;
        case kCatAdd:
        case kCatAddBulk:
            if (const GuildMemberView *m = MemberOf(value))
                Add(*m, msg->id == kCatAdd);
            return true;
        case kCatTitle:
            Title();
            return true;
        case kCatRemove: {
            const bool had = Remove(uint32_t(value));
            if (out)
                *static_cast<uint32_t *>(out) = had;
            return true;
        }
        case kCatUpdate: {
            const GuildMemberView *m = MemberOf(value);
            const bool had = m && UpdateRow(*m);
            if (out)
                *static_cast<uint32_t *>(out) = had;
            return true;
        }
        case kCatSelectFirst: {
            const uint32_t first = SelectFirstRow();
            if (out)
                *static_cast<uint32_t *>(out) = first;
            return true;
        }
        case kCatRefresh:
            ForEachRow(kRowRefresh, value);
            return true;
        case kGuildCategoryMsgCounts:
            if (out)
                *static_cast<GuildCategoryCounts *>(out) = {count, m_online};
            return true;
        case UI_MSG_GUILD_OWN_RANK:
        case UI_MSG_GUILD_STATUS:
            InviteParts();
            return false;
        default:
            return false;
        }
    }

private:
    // Works from count and m_online, so it has to run after either changes. With 12 members of
    // whom 3 are online, form 35880 gets the title, 3 and 12; form 33692, used for the invited,
    // gets the title and 12 with no online number. An empty category shows the bare title, as does
    // the leader's whatever its count.
    void Title() {
        const RankRow row = RankOf(id);
        const char16_t *title = TextEncodeId(row.title);
        if (count && row.countForm == 33692)
            title = TextEncodeIdParams(row.countForm, {{10, title}, {1, count}});
        else if (count && row.countForm)
            title = TextEncodeIdParams(row.countForm, {{10, title}, {1, m_online}, {2, count}});
        SetTitle(title);
    }
    // Can run any number of times: a part is made when the rule wants it and it is absent, and
    // destroyed when it is present and no longer wanted. An invite box that is already there is
    // left alone, so text being typed in it survives a change of rank or status that still allows
    // inviting. The info text gets its caption anew on each run.
    void InviteParts() {
        if (id != kRankInvited && id != kRankGuest)
            return;
        const GuildInviteRule rule = GuildMemberInviteRule(id, MsCliIsObserving() != 0, GuCliGetOwnRank(),
                                                           GuCliGuildGetStatus(kGuildOwn));
        HFrame info = FrGetChild(frame, kGuildCategoryInfo);
        if (rule.text == kTextNone) {
            if (info)
                FrDestroy(info);
        } else {
            if (!info && (info = FrCreate(frame, kInfoStyle, kGuildCategoryInfo, CtlTextMlProc, 0, nullptr)))
                FrSendMsg(info, kInfoFormat, kInfoFormatValue, nullptr);
            if (info)
                CtlTextMlSetText(info, TextEncodeId(rule.text));
        }
        HFrame invite = FrGetChild(frame, kGuildCategoryInvite);
        if (rule.allowed && !invite) {
            const uint32_t kind = id == kRankInvited ? kGuildInviteKindMember : kGuildInviteKindGuest;
            FrCreate(frame, kInviteStyle, kGuildCategoryInvite, GuildInviteEditProc, kind, nullptr);
        } else if (!rule.allowed && invite) {
            FrDestroy(invite);
        }
        FrInvalidateSize(frame);
    }
    // A slot that already has a row is ignored, and the counters go up only once the row has been
    // made, so a repeated or failed add leaves them unchanged. The slot becomes the row's child
    // id, by which Remove and UpdateRow find it.
    void Add(const GuildMemberView &m, bool title) {
        const HFrame rows = FrGetChild(frame, kGuildCategoryRows);
        if (!rows || FrGetChild(rows, int32_t(m.slot)))
            return;
        if (!CtlFrameListAddRow(rows, 0, m.slot, GuildMemberProc, reinterpret_cast<uintptr_t>(&m)))
            return;
        ++count;
        if (m.status)
            ++m_online;
        if (title)
            Title();
    }
    bool Remove(uint32_t slot) {
        const HFrame rows = FrGetChild(frame, kGuildCategoryRows);
        const HFrame row = rows && slot ? FrGetChild(rows, int32_t(slot)) : 0;
        if (!row)
            return false;
        // The row is asked while it still exists. It answers from its own field, since by now the
        // client may have no data for the slot.
        uint32_t wasOnline = 0;
        FrSendMsg(row, kRowWasOnline, 0, &wasOnline);
        FrSendMsg(rows, 72, slot, nullptr);
        if (wasOnline) {
            ASSERTMSG(m_online > 0, "GuildMemberCategory: online count below 0");
            // Takes off 1 or 0: at 0 the counter stays 0 instead of wrapping round to 4294967295,
            // as an unsigned 32-bit value would.
            m_online -= m_online > 0;
        }
        ASSERTMSG(count > 0, "GuildMemberCategory: count below 0");
        count -= count > 0;
        Title();
        return true;
    }
    bool UpdateRow(const GuildMemberView &m) {
        const HFrame rows = FrGetChild(frame, kGuildCategoryRows);
        const HFrame row = rows ? FrGetChild(rows, int32_t(m.slot)) : 0;
        if (!row)
            return false;
        // Has to be read before kRowSet, which overwrites the status in the row. Old against new
        // then moves the counter: 0 to nonzero adds one, nonzero to 0 takes one off, and a change
        // between two nonzero statuses leaves it.
        uint32_t wasOnline = 0;
        FrSendMsg(row, kRowWasOnline, 0, &wasOnline);
        FrSendMsg(row, kRowSet, reinterpret_cast<uintptr_t>(&m), nullptr);
        FrSendMsg(rows, kMsgPlaceSorted, m.slot, nullptr);
        if (wasOnline && !m.status)
            m_online -= m_online > 0;
        else if (!wasOnline && m.status)
            ++m_online;
        ASSERTMSG(count >= m_online, "GuildMemberCategory: more online than members");
        Title();
        return true;
    }
    // The next row is looked up from the id of the current one after the message went out, so a
    // message sent this way must not remove its row.
    void ForEachRow(uint32_t message, uintptr_t value) {
        const HFrame rows = FrGetChild(frame, kGuildCategoryRows);
        HFrame row = 0;
        if (rows)
            CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, nullptr);
        for (; row; CtlFrameListGetRowRelative(rows, kCtlRowNext, uint32_t(FrGetChildId(row)), &row, nullptr))
            FrSendMsg(row, message, value, nullptr);
    }

    uint32_t m_online = 0;
};

// ---------------------------------------------------------------------------
// A member's row
// ---------------------------------------------------------------------------
constexpr uint32_t kNameStyle = 0x80300, kMenuStyle = 768, kConfirmStyle = 0x294030;
constexpr uint32_t kTextYes = 25, kTextNo = 26;
constexpr uint32_t kBoxFirstButton = 78, kBoxSecondButton = 76;
constexpr uint32_t kNotifyConfirmed = 11, kNotifyDeclined = 9;
constexpr uint32_t kMenuNone = 4;
constexpr uint32_t kTextUnitNone = 493;

struct ConfirmRow {
    uint32_t action, text;
    bool named;
};
// The actions that ask first. Choose searches this table, and a transaction that isn't in it runs
// at once, so a new one that needs a question needs a row here.
constexpr ConfirmRow kConfirms[] = {
    {kGuildTxMember186, 608, true},  {kGuildTxMember187, 609, true},         {kGuildTxLeaderLeave, 640, false},
    {kGuildTxGuest191, 611, true},   {kGuildTxMember193, 613, true},         {kGuildTxLeave, 614, false},
    {kGuildTxMember196, 615, true},  {kGuildTxCancelMemberInvite, 616, true},
};

class CGuildMember : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildMember";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Only slot and rank are kept from the view; OnInitialize fetches the rest again through
    // Member. Without a view both stay 0, for which Member returns null, and the row is left
    // without children.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const GuildMemberView *m = word ? MemberOf(*word) : nullptr;
        ASSERTMSG(m, "GuildMember: no member");
        if (m) {
            m_slot = m->slot;
            m_rank = m->rank;
        }
    }
    void OnInitialize() {
        const GuildMemberView *m = Member(m_slot);
        if (!m)
            return;
        if (const HFrame name = FrCreate(frame, kNameStyle, kGuildMemberName, CtlTextProc, 0, nullptr)) {
            // An invited row gets no status text, and its name keeps the text control's own
            // colour. Status makes the same test on the rank, so the two have to stay in step.
            if (m_rank != kRankInvited)
                SetTextColour(name, &m_nameColour);
        }
        if (m_rank != kRankInvited) {
            if (const HFrame status = FrCreate(frame, kNameStyle, kGuildMemberStatus, CtlTextProc, 0, nullptr))
                SetTextColour(status, &m_statusColour);
        }
        // Static, so that the record passed by address is still there after OnInitialize returns.
        static const UiDropMenuCreate kMenu{GuildMemberMenuFaceProc, 0};
        FrCreate(frame, kMenuStyle, kGuildMemberMenu, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kMenu), nullptr);
        FrSetTip(frame, 0, GuildMemberTipProc, &m_slot, sizeof m_slot);
        Set(*m);
        FrRegisterMsg(frame, UI_MSG_GUILD_OWN_RANK);
    }
    void OnInsets(FrInsets &insets) override { insets = {0, 1, 0, 1}; }
    // One line: the name's (or the menu button's) height.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 16};
        FrRectF r{0, 0, m.width, m.height};
        if (const HFrame name = FrGetChild(frame, kGuildMemberName))
            FrRectPlaceGrow(name, kFrPlaceTop | kFrPlaceFillWidth, &r, &grown, nullptr);
        *m.desired = {m.width, grown.h};
    }
    // The order of the placements decides who gets the room: the menu takes its width from the
    // left of r, the status from the right, and the name is put in what is left. An invited row
    // has no status text, so its name has the room up to the right edge.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame menu = FrGetChild(frame, kGuildMemberMenu)) {
            FrRectPlacement p{4, 32, 0, 0, 0, 0, 0};
            FrRectPlace(menu, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceConsumeWidth, &r, &p);
        }
        FrRectInset(kFrPlaceLeft, &r, 2);
        if (const HFrame status = FrGetChild(frame, kGuildMemberStatus)) {
            FrRectPlacement p{4, 100, 0, 0, 0, 0, 0};
            FrRectPlace(status, kFrPlaceRight | kFrPlaceCentre | kFrPlaceConsumeWidth, &r, &p);
            FrRectInset(kFrPlaceRight, &r, 8);
        }
        if (const HFrame name = FrGetChild(frame, kGuildMemberName))
            FrRectPlace(name, kFrPlaceLeft | kFrPlaceCentre, &r, nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        UiRowPressNotify(frame, m);
        if (m.button == 0 && m.doubleClick)
            Chat();
    }
    // The middle of the row, mapped to the root frame, decides which parameters the tip gets. On a
    // screen 1600 wide, a middle at 900 is past 800 and takes the first set, one at exactly 800
    // the second. It is worked out again on each move, as the row may have crossed the middle.
    void OnMoved(const FrMovedMsg &m) override {
        FrSize screen{0, 0};
        FrGetRects(0, nullptr, &screen, nullptr, nullptr);
        FrPoint centre{0, 0};
        const FrPoint mid{m.width / 2, m.height / 2};
        FrMapPoint(&centre, frame, &mid, 0);
        if (centre.x > screen.w / 2)
            FrSetTipParams(frame, 3, 12, nullptr);
        else
            FrSetTipParams(frame, 5, 10, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The menu is filled afresh on each click, so its entries match the state of member and
        // player at that moment. The action of the chosen entry comes back in n.data.
        if (n.childId == kGuildMemberMenu && n.code == kCtlNotifyClicked) {
            Fill(n.sender);
        } else if (n.childId == kGuildMemberMenu && n.code == kCtlNotifyChecked) {
            Choose(uint32_t(n.data));
        } else if (n.childId == kGuildMemberConfirm) {
            if (n.code == kNotifyConfirmed)
                Execute(m_action);
            else if (n.code == kNotifyDeclined)
                m_action = 0;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kRowWasOnline:
            if (out)
                *static_cast<uint32_t *>(out) = m_status;
            return true;
        case kRowSet:
            if (const GuildMemberView *m = MemberOf(value))
                Set(*m);
            return true;
        case kRowRefresh:
            if (const GuildMemberView *m = Member(m_slot))
                Status(*m, uint32_t(value), false);
            return true;
        case UI_MSG_GUILD_OWN_RANK:
            if (const GuildMemberView *m = Member(m_slot))
                MenuButton(*m);
            return false;
        default:
            return false;
        }
    }

private:
    void Set(const GuildMemberView &m) {
        m_slot = m.slot;
        if (const HFrame name = FrGetChild(frame, kGuildMemberName))
            CtlTextSetPlainText(name, m.displayName);
        MenuButton(m);
        // Forced, because a new row starts with status 0 and a split of 0 minutes: an offline
        // member with no recorded time would look unchanged against these and never get its text.
        Status(m, TimeGetMs(), true);
    }
    bool OwnRow(const GuildMemberView &m) const {
        const char16_t *own = GuCliGetPlayerName();
        return own && StrCompareW(own, m.displayName, kGuildPlayerNameChars) == 0;
    }
    // Enabled if the member is online, if the player is an officer or leader and outranks the
    // member, or if the row is the player's own. An officer (4) can open the menu of an offline
    // member (3) but not that of another officer (4) who is offline.
    void MenuButton(const GuildMemberView &m) {
        const uint32_t own = GuCliGetOwnRank();
        const bool enabled = m.status != 0 || (own > kRankMember && m.rank < own) || OwnRow(m);
        if (const HFrame menu = FrGetChild(frame, kGuildMemberMenu))
            FrEnable(menu, enabled);
    }
    void Status(const GuildMemberView &m, uint32_t now, bool force) {
        const HFrame status = FrGetChild(frame, kGuildMemberStatus);
        if (!status)
            return;
        TimeDuration split{kTimeUnitMinutes, 0};
        if (!m.status && m.statusMinutes)
            TimeSplitDuration(GuildMemberOfflineSeconds(now, m), &split);
        // Offline time counts as changed only if its shown form does. If the split gives 3 hours
        // on this tick and on the one before, unit and count match and the text is left as it is.
        const bool changed = force || m.status != m_status ||
                             (!m.status && (split.unit != m_split.unit || split.count != m_split.count));
        m_status = m.status;
        m_split = split;
        if (!changed)
            return;
        if (m.status) {
            CtlTextSetText(status, TextEncodeId(GuildMemberStatusTextId(m.status)));
            m_statusColour = m_nameColour = kColourName;
        } else {
            CtlTextSetText(status, split.count ? ConstTimeFormatUnitCount(&split) : TextEncodeId(kTextUnitNone));
            m_statusColour = m_nameColour = kColourOffline;
        }
        SetTextColour(status, &m_statusColour);
        if (m_rank != kRankInvited)
            SetTextColour(FrGetChild(frame, kGuildMemberName), &m_nameColour);
    }
    void Chat() {
        const GuildMemberView *m = Member(m_slot);
        if (m && m->status)
            FrPostUi<UI_MSG_CHAT_WHISPER>(m->displayName);
    }
    void Fill(HFrame menu) {
        const GuildMemberView *m = Member(m_slot);
        if (!m)
            return;
        GuildMenuItem items[kGuildMenuItemsMost];
        const uint32_t count = GuildMemberMenuItems(MenuState(*m), items);
        // kMenuNone is 4, outside the groups 0 to 3 that GuildMemberMenuItems gives out, so no
        // separator comes before the first item. Groups 0, 2, 2 get one separator, between the
        // first and second item.
        uint32_t group = kMenuNone;
        for (uint32_t i = 0; i < count && FrIsValid(menu); ++i) {
            const GuildMenuItem &item = items[i];
            if (item.group != group && group != kMenuNone)
                FrSendMsg(menu, kUiDropMenuMsgAddSeparator, 0, nullptr);
            group = item.group;
            const char16_t *caption = item.named == kGuildMenuNamedMember
                                          ? TextEncodeIdParams(item.caption, {{7, m->displayName}})
                                      : item.named == kGuildMenuNamedGuild
                                          ? TextEncodeIdParams(item.caption, {{7, OwnGuildName()}})
                                          : TextEncodeId(item.caption);
            const UiDropMenuEntry entry{item.action, {nullptr, nullptr, 0, caption}};
            FrSendMsg(menu, item.enabled ? kUiDropMenuMsgAdd : kUiDropMenuMsgAddDisabled,
                      reinterpret_cast<uintptr_t>(&entry), nullptr);
        }
    }
    GuildMenuState MenuState(const GuildMemberView &m) const {
        GuildMenuState s{};
        s.ownRank = GuCliGetOwnRank();
        s.memberRank = m.rank;
        s.online = m.status != 0;
        s.ownRow = OwnRow(m);
        s.memberCount = GuCliGetMemberCount();
        s.allianceWithOthers = false;
        if (GuCliIsAllianceLeader()) {
            const uint32_t own = GuCliGetOwnGuildId();
            // One entry of another guild is enough, so an alliance that lists just the player's
            // own guild doesn't count.
            for (const GuildAllianceEntry *e = GuCliAllianceNext(nullptr); e; e = GuCliAllianceNext(e))
                s.allianceWithOthers |= e->guildIndex != own;
        }
        return s;
    }
    static const char16_t *OwnGuildName() {
        const char16_t *name = GuCliGuildGetName(kGuildOwn);
        return name ? name : u"";
    }
    // A chat starts at once. An action found in kConfirms is parked in m_action until the box's
    // answer reaches OnNotifyChild; the others go straight to Execute.
    void Choose(uint32_t action) {
        if (action == kGuildMenuChat) {
            Chat();
            return;
        }
        for (const ConfirmRow &row : kConfirms) {
            if (row.action != action)
                continue;
            const GuildMemberView *m = Member(m_slot);
            if (!m)
                return;
            m_action = action;
            // A box left from an earlier choice has the same child id, so it goes before the new
            // one is made.
            if (const HFrame old = FrGetChild(frame, kGuildMemberConfirm))
                FrDestroy(old);
            const HFrame box = FrCreate(frame, kConfirmStyle, kGuildMemberConfirm, UiCtlMsgBoxProc, 0, nullptr);
            if (!box)
                return;
            FrPushProc(box, UiCtlDlgProc, 0);
            FrSetNonclientText(box, row.named ? TextEncodeIdParams(row.text, {{7, m->displayName}})
                                              : TextEncodeId(row.text));
            FrSendMsg(box, kBoxFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
            FrSendMsg(box, kBoxSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
            return;
        }
        Execute(action);
    }
    // Clears m_action first, so a second confirmation finds 0 and does nothing. Leaving names the
    // guild and needs no member lookup; the other transactions need the member to be there still,
    // and they go by its name field, not the display name.
    void Execute(uint32_t action) {
        m_action = 0;
        if (action == 0 || action >= kGuildTxTypeCount)
            return;
        if (action == kGuildTxLeaderLeave || action == kGuildTxLeave) {
            GuildTransactionRequest(action, {}, OwnGuildName());
            return;
        }
        const GuildMemberView *m = Member(m_slot);
        if (!m)
            return;
        // The member may go while the request is made: its name is copied.
        char16_t name[kGuildPlayerNameChars];
        StrCopyW(name, m->name, kGuildPlayerNameChars);
        GuildTransactionRequest(action, {.text = name}, name);
    }

    uint32_t m_slot = 0;
    // Set once, in OnCreate. A change of rank moves the member to another category and so to a new
    // row.
    uint32_t m_rank = 0;
    // The status last taken, 0 for offline. It answers kRowWasOnline, which lets the category
    // compare old with new.
    uint32_t m_status = 0;
    // The offline time last taken, as unit and count, kept to tell whether the text would change.
    TimeDuration m_split{kTimeUnitMinutes, 0};
    // The action waiting for the confirmation box, 0 for none.
    uint32_t m_action = 0;
    uint32_t m_nameColour = kColourName;
    uint32_t m_statusColour = kColourName;
};

// ---------------------------------------------------------------------------
// A member's tool tip
// ---------------------------------------------------------------------------
constexpr float kTipRefreshSeconds = 30.0f;
constexpr uint32_t kTimerTip = 0;

class CGuildMemberTipText : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildMemberTipText";
    static constexpr FrProc kBaseProc = CtlTextProc;
    void OnInsets(FrInsets &insets) override { insets = {0, 2, 0, 2}; }
};

uintptr_t GuildMemberTipTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<CGuildMemberTipText>::Proc(msg, value, out);
}

class CGuildMemberTip : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildMemberTip";
    static constexpr FrProc kBaseProc = UiCtlTipProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // The word is the address of a slot number, the row's m_slot, and not a member view. The
        // number is copied at once, so the tip doesn't read the row's field again.
        const auto *slot = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_slot = slot ? *slot : 0;
    }
    // Account, date and related name are filled in once here. Name, note and status can change
    // while the tip is open and are left to Refresh, which also decides whether the account and
    // note lines are shown.
    void OnInitialize() {
        const GuildMemberView *m = Member(m_slot);
        ASSERTMSG(m, "GuildMemberTip: the member is gone");
        if (!m)
            return;
        FrCreate(frame, 768, kGuildTipName, UiCtlStatProc, 0, nullptr);
        if (const HFrame account = FrCreate(frame, 768, kGuildTipAccount, GuildMemberTipTextProc, 0, nullptr))
            CtlTextSetText(account, TextEncodeIdParams(559, {{7, m->name}}));
        if (const HFrame joined = FrCreate(frame, 768, kGuildTipJoined, GuildMemberTipTextProc, 0, nullptr)) {
            const char16_t *date = ConstTimeFormatDate(1, OsPackedDateToFileTime(m->date));
            const uint32_t text = m->rank == kRankInvited || m->rank == kRankGuest ? 553 : 554;
            CtlTextSetText(joined, TextEncodeIdParams(text, {{10, date}}));
        }
        if (const HFrame related = FrCreate(frame, 768, kGuildTipRelated, GuildMemberTipTextProc, 0, nullptr))
            CtlTextSetText(related, TextEncodeIdParams(555, {{7, m->relatedName}}));
        if (m->rank != kRankInvited && m->rank != kRankGuest) {
            FrCreate(frame, 768, kGuildTipComment, GuildMemberTipTextProc, 0, nullptr);
            FrCreate(frame, 768, kGuildTipStatus, GuildMemberTipTextProc, 0, nullptr);
        }
        FrSetMouseFlags(frame, 0, ~0u);
        FrSetTimer(frame, kTimerTip, kTipRefreshSeconds);
        FrRegisterMsg(frame, UI_MSG_GUILD_MEMBER_UPDATE);
        Refresh();
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != kTimerTip)
            return;
        Refresh();
        // Set again after each tick, so that the time shown keeps up while the tip stays open.
        FrSetTimer(frame, kTimerTip, kTipRefreshSeconds);
    }
    void OnArranged(const FrArrangedMsg &a) override { Stack(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        Stack(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == UI_MSG_GUILD_MEMBER_UPDATE) {
            const uintptr_t *words = UiArg<UI_MSG_GUILD_MEMBER_UPDATE>(value);
            if (words && MemberOf(words[0]) && MemberOf(words[0])->slot == m_slot) {
                Refresh();
                FrSetTimer(frame, kTimerTip, kTipRefreshSeconds);
            }
        }
        return false;
    }

private:
    void Refresh() {
        const GuildMemberView *m = Member(m_slot);
        if (!m)
            return;
        if (const HFrame name = FrGetChild(frame, kGuildTipName))
            FrSendMsg(name, kUiStatMsgLabel, reinterpret_cast<uintptr_t>(TextEncodeIdParams(8, {{7, m->displayName}})),
                      nullptr);
        if (const HFrame account = FrGetChild(frame, kGuildTipAccount))
            FrShow(account, StrCompareW(m->name, m->displayName, kGuildPlayerNameChars) != 0);
        if (const HFrame comment = FrGetChild(frame, kGuildTipComment)) {
            FrShow(comment, m->note[0] != 0);
            CtlTextSetPlainText(comment, m->note);
        }
        if (const HFrame status = FrGetChild(frame, kGuildTipStatus)) {
            const char16_t *state = TextEncodeId(GuildMemberStatusTextId(m->status));
            // The time is given for each status that has minutes, online or not, whereas the row
            // shows it only for offline members.
            if (m->statusMinutes) {
                const char16_t *lasted = ConstTimeFormatDuration(GuildMemberOfflineSeconds(TimeGetMs(), *m));
                CtlTextSetText(status, TextEncodeIdParams(38395, {{10, state}, {11, lasted}}));
            } else {
                CtlTextSetText(status, TextEncodeIdParams(557, {{10, state}}));
            }
        }
        FrInvalidateSize(frame);
    }
    // Shared by measuring and arranging, so both walk the lines in the same order with the same
    // gaps. With grown it gathers the widest width and the total height; with null it places the
    // children. The numeric order of the ids is the order on screen, and a line that is absent or
    // hidden takes no room.
    void Stack(FrRectF r, FrSize *grown) {
        constexpr uint32_t kPlace = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;
        const float top = r.top;
        for (uint32_t id = kGuildTipName; id <= kGuildTipStatus; ++id) {
            const HFrame child = FrGetChild(frame, int32_t(id));
            if (!child || !FrIsVisible(child))
                continue;
            if (grown) {
                FrSize size{0, 0};
                FrRectPlaceGrow(child, kPlace, &r, &size, nullptr);
                grown->w = size.w > grown->w ? size.w : grown->w;
            } else {
                FrRectPlace(child, kPlace, &r, nullptr);
            }
            // Leaves a gap of one font height below the account. When the account line is hidden
            // the loop has already gone on, so the gap goes with it.
            if (id == kGuildTipAccount)
                FrRectInset(kFrPlaceTop, &r, FrGetFontHeight(frame));
        }
        // r.top comes down as the lines take their height: from 200 at the start to 140 after
        // three lines of 20, the height is 60.
        if (grown)
            grown->h = top - r.top;
    }

    uint32_t m_slot = 0;
};

// ---------------------------------------------------------------------------
// The roster tab
// ---------------------------------------------------------------------------
constexpr uint32_t kTabardStyle = 0x6000;
constexpr float kOfflineRefreshSeconds = 60.0f;
constexpr uint32_t kTimerOffline = 0;

class CGuildRoster : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildRoster";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrCreate(frame, 0, kGuildRosterMembers, GuildMemberListProc, 0, u"Members");
        if (const HFrame tabard = FrCreate(frame, kTabardStyle, kGuildRosterTabard, UiCtlTabardProc, 0, u"Tabard")) {
            // Behind the list, and no catcher of its clicks.
            FrSetOrder(tabard, -1);
            FrSetMouseFlags(tabard, 0, ~0u);
        }
        GuildBindForm(frame, u"GuildRoster");
        Fill();
        InviteFlag();
        Tabard();
        for (uint32_t code : {UI_MSG_GUILD_MEMBER_ADD, UI_MSG_GUILD_MEMBER_REMOVE, UI_MSG_GUILD_MEMBER_UPDATE,
                              UI_MSG_GUILD_OWN_RANK, UI_MSG_GUILD_DETAILS})
            FrRegisterMsg(frame, code);
        FrSetTimer(frame, kTimerOffline, kOfflineRefreshSeconds);
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != kTimerOffline)
            return;
        List(kGuildMembersRefresh, TimeGetMs());
        FrSetTimer(frame, kTimerOffline, kOfflineRefreshSeconds);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_MEMBER_ADD:
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_MEMBER_ADD>(value); words && words[0])
                List(kGuildMembersAdd, words[0]);
            break;
        case UI_MSG_GUILD_MEMBER_REMOVE:
            // A removal carries the slot number itself, where add and update carry the address of
            // a member view; hence the null test on the word there and none here. The category
            // refuses slot 0.
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_MEMBER_REMOVE>(value))
                List(kGuildMembersRemove, words[0]);
            break;
        case UI_MSG_GUILD_MEMBER_UPDATE:
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_MEMBER_UPDATE>(value); words && words[0])
                List(kGuildMembersUpdate, words[0]);
            break;
        case UI_MSG_GUILD_OWN_RANK:
            InviteFlag();
            break;
        case UI_MSG_GUILD_DETAILS:
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_DETAILS>(value);
                words && words[0] == GuCliGetOwnGuildId())
                Tabard();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void List(uint32_t message, uintptr_t value) {
        if (const HFrame list = FrGetChild(frame, kGuildRosterMembers))
            FrSendMsg(list, message, value, nullptr);
    }
    // Walks the client's members with a cursor that starts at 0, until the name is null. The bulk
    // adds don't touch the titles, so the message at the end is needed for the counts to appear in
    // them.
    void Fill() {
        uint32_t cursor = 0;
        while (const char16_t *name = GuCliNextMember(&cursor))
            List(kGuildMembersAddBulk, reinterpret_cast<uintptr_t>(GuildMemberViewOf(name)));
        List(kGuildMembersTitles, 0);
    }
    // The value is 1 only for an officer or leader who is not observing. The flag just keeps the
    // two categories in place; whether an invite box appears inside is settled by each category's
    // InviteParts.
    void InviteFlag() {
        List(kGuildMembersInviteFlag, !MsCliIsObserving() && GuCliGetOwnRank() >= kRankOfficer ? 1 : 0);
    }
    void Tabard() {
        const HFrame tabard = FrGetChild(frame, kGuildRosterTabard);
        if (!tabard)
            return;
        const GuildEmblem *emblem = GuCliGuildGetEmblem(kGuildOwn);
        if (emblem) {
            // Copied into a field because the control is given its address, and a local copy would
            // be gone after this call. Without an emblem the last design stays in the field and
            // the tabard is hidden.
            m_design = *emblem;
            const UiTabardShow show{0, reinterpret_cast<const uint32_t *>(&m_design)};
            FrSendMsg(tabard, kUiTabardMsgShow, reinterpret_cast<uintptr_t>(&show), nullptr);
        }
        FrShow(tabard, emblem != nullptr);
    }

    GuildEmblem m_design{};
};

}  // namespace guild_roster

// The result depends on nothing but s. Items come out in group order, on which the caller's
// separators rely. out is written without a bound and must hold four, the longest list: for a
// leader (5) on an online officer (4) it is chat, kGuildTxMember193 since 4 < 5, kGuildTxMember187
// since 4 > 2, and kGuildTxMember186; kGuildTxMember196 asks for rank 3.
uint32_t GuildMemberMenuItems(const GuildMenuState &s, GuildMenuItem *out) {
    using namespace guild_roster;
    uint32_t n = 0;
    const auto add = [&](uint32_t group, uint32_t action, uint32_t caption, uint32_t named, bool enabled) {
        out[n++] = {group, action, caption, named, enabled};
    };
    const uint32_t a = s.ownRank, r = s.memberRank;
    if (!s.ownRow) {
        if (s.online)
            add(0, kGuildMenuChat, 443, kGuildMenuNamedMember, true);
        if (r == kRankInvited && a > kRankMember)
            add(1, kGuildTxCancelMemberInvite, 548, kGuildMenuNamedMember, true);
        if (r >= kRankGuest && r <= kRankLeader) {
            if (a >= kRankOfficer && r == kRankMember)
                add(2, kGuildTxMember196, 568, kGuildMenuNamedMember, true);
            if (a >= kRankOfficer && r == kRankGuest && r < a)
                add(2, kGuildTxGuest191, 563, kGuildMenuNamedMember, true);
            // The other has to rank below the player: an officer (4) gets this for a member (3)
            // but not for another officer, a leader (5) for both.
            if (a >= kRankOfficer && (r == kRankMember || r == kRankOfficer) && r < a)
                add(2, kGuildTxMember193, 562, kGuildMenuNamedMember, true);
            if (a == kRankLeader && r > kRankGuest)
                add(2, kGuildTxMember187, 561, kGuildMenuNamedMember, true);
            if (a == kRankLeader && r == kRankOfficer)
                add(2, kGuildTxMember186, 560, kGuildMenuNamedMember, true);
        }
        return n;
    }
    // The player's own row yields at most one entry, and none below rank 3. For a leader the first
    // case that fits wins, so one with allied guilds and other members sees the alliance entry.
    // Both of those are disabled; the entry can be picked only by a leader who has neither.
    if (a == kRankMember || a == kRankOfficer)
        add(3, kGuildTxLeave, 564, kGuildMenuNamedNone, true);
    else if (a == kRankLeader && s.allianceWithOthers)
        add(3, kGuildTxLeaderLeave, 1852, kGuildMenuNamedGuild, false);
    else if (a == kRankLeader && s.memberCount > 1)
        add(3, kGuildTxLeaderLeave, 641, kGuildMenuNamedGuild, false);
    else if (a == kRankLeader)
        add(3, kGuildTxLeaderLeave, 567, kGuildMenuNamedNone, true);
    return n;
}

namespace guild_roster {

// The menu button's face: three cells of 32 x 16 (enabled, pressed,
// disabled) over the 64 x 32 art, shared by every row.
constexpr uint32_t kFaceFile = 151338;
constexpr FrCellSize kFaceCell{32, 16}, kFaceImage{64, 32};
constexpr uint32_t kFaceCells = 3, kFaceEnabled = 0, kFaceDisabled = 2;
// One image list for all the menu buttons, made at class init and closed at class shutdown. Null
// means there is none, so an init after a shutdown makes it again.
HFrameImageList g_face = nullptr;

}  // namespace guild_roster

uintptr_t GuildMemberMenuFaceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace guild_roster;
    switch (msg->id) {
    case kFrMsgQueryBase:
        // The toggle button is the base, and messages not answered here go on to FrDefProc.
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlToggleBtnProc;
        break;
    case kFrMsgClassInit:
        if (!g_face)
            g_face = FrImgListCreateGrid(kImgFmtDxt5, 7, 18, &kFaceCell, &kFaceImage, FileIdName(kFaceFile).name,
                                         kFaceCells);
        break;
    case kFrMsgClassShutdown:
        if (g_face)
            HandleClose(HandleOf(g_face));
        g_face = nullptr;
        break;
    case kFrMsgDrawElement: {
        const FrElementParams *e = UiArg<kFrMsgDrawElement>(value);
        // Checked and unchecked look the same; only enabled or disabled picks the cell, 0 or 2.
        // The return comes even without an image, so these two parts never go on to FrDefProc.
        if (e && (e->kind == kUiTogglePartChecked || e->kind == kUiTogglePartUnchecked)) {
            if (g_face) {
                const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
                FrAddImgListImage(msg->frame, &q, g_face, FrIsEnabled(msg->frame) ? kFaceEnabled : kFaceDisabled,
                                  e->layer, static_cast<HGrModel *>(e->out));
            }
            return 0;
        }
        break;
    }
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            *m->desired = {float(kFaceCell.width), float(kFaceCell.height)};
            return 0;
        }
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t GuildRosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_roster::CGuildRoster>::Proc(msg, value, out);
}

uintptr_t GuildMemberListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_roster::CGuildMemberList>::Proc(msg, value, out);
}

uintptr_t GuildMemberCategoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_roster::CGuildMemberCategory>::Proc(msg, value, out);
}

uintptr_t GuildMemberProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_roster::CGuildMember>::Proc(msg, value, out);
}

// Named by the row in FrSetTip; its create word leads to a slot number, unlike that of
// GuildMemberProc, which is the address of a member view.
uintptr_t GuildMemberTipProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_roster::CGuildMemberTip>::Proc(msg, value, out);
}

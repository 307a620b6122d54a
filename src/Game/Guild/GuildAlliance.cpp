// The alliance page: the alliance's guilds by standing (the leading guild,
// the members, the invited), the leading guild's tabard, the buttons that
// remove, leave, cancel and travel for the selected guild, and the alliance
// invitations while some wait. A guild's entry may come before the guild's
// record: its row then shows no title until the record arrives.
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Guild/GuildApi.h"
#include "Game/Guild/GuildInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace guild_alliance {

// Shows an alliance as a page with a list, which holds categories by standing, which hold a row
// for each guild. Alliance changes reach the page as registered messages; it passes them to the
// list, and the list to the category concerned. Selections and clicks travel up as child
// notifications, and GuildAllianceButtonRules then decides which buttons show and work. Removing,
// leaving and cancelling go through a confirmation box to a transaction request, and m_pending
// blocks a second one until the result arrives. Guild indices serve as the rows' child ids and as
// the selection, with 0 for none.
constexpr uint32_t kTextNone = 100298;
// The numbers are the kind of an alliance entry and at the same time the id of the category that
// shows it.
constexpr uint32_t kStandingInvited = 1, kStandingMember = 2, kStandingLeading = 3;
constexpr uint32_t kTextMsgColour = 74;

const GuildAllianceEntry *EntryOf(uintptr_t word) {
    return reinterpret_cast<const GuildAllianceEntry *>(word);
}

// The row's title: empty while the guild has no record yet.
const char16_t *GuildTitle(uint32_t guildIndex) {
    const char16_t *name = GuCliGuildGetName(guildIndex);
    const char16_t *tag = GuCliGuildGetTag(guildIndex);
    if (!name || !name[0])
        return nullptr;
    // A guild without a tag gets an empty string, so parameter 8 is not null.
    return TextEncodeIdParams(510, {{7, name}, {8, tag ? tag : u""}});
}

// Category messages.
enum : uint32_t {
    // Some of these answer through out: remove and update say whether the guild's row was there,
    // is-empty whether the count is 0, and select-first gives the result of SelectFirstRow.
    kCatClearSelection = 70,
    kCatAdd = 72,
    kCatIsEmpty = 73,
    kCatRemove = 74,
    kCatSelectFirst = 75,
    kCatUpdate = 76,
};

// ---------------------------------------------------------------------------
// The alliance list
// ---------------------------------------------------------------------------
class CGuildAllianceList : public CGuildCategoryList {
public:
    static constexpr const char *kProcName = "GuildAllianceList";

    void OnInitialize() { CreateView(); }
    void OnNotifyChild(FrNotifyRecord &n) override { CategoryNotified(n); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGuildAllyListAdd:
            if (const GuildAllianceEntry *e = EntryOf(value))
                Add(*e);
            return true;
        case kGuildAllyListRemove:
            Remove(uint32_t(value));
            return true;
        case kGuildAllyListUpdate:
            if (const GuildAllianceEntry *e = EntryOf(value))
                Update(*e);
            return true;
        case kGuildAllyListReset:
            Reset();
            return true;
        case kGuildAllyListInviteFlag:
            InviteFlag(value != 0);
            return true;
        case kGuildAllyListSelectFirst: {
            const uint32_t guild = SelectFirst(kCatSelectFirst);
            if (out)
                *static_cast<uint32_t *>(out) = guild;
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The complement reverses the numbers: leading (3) becomes 0xFFFFFFFC and invited (1)
    // 0xFFFFFFFE, so a higher standing gives the smaller value.
    HFrame Make(uint32_t standing) { return AddCategory(standing, GuildAllianceCategoryProc, ~standing); }
    // The entry travels as its address in the message value, so it has to stay in place until the
    // send returns.
    void Add(const GuildAllianceEntry &e) {
        if (const HFrame category = Make(e.kind))
            FrSendMsg(category, kCatAdd, reinterpret_cast<uintptr_t>(&e), nullptr);
    }
    // Just the guild index is given, so RemoveEntry has to find the row. It answers the standing
    // the guild was under, or 0 for none, and a category left empty is then dropped.
    void Remove(uint32_t guild) {
        if (const uint32_t standing = RemoveEntry(kCatRemove, guild))
            DropUnlessKept(standing);
    }
    // Bit 0 of flags holds the invited category open without rows, because the invite box and its
    // explanation live in that category.
    void DropUnlessKept(uint32_t standing) {
        if (standing != kStandingInvited || !(flags & 1))
            DropIfEmpty(standing, kCatIsEmpty);
    }
    // Tries the category of the entry's present standing first. If the row is there, it is updated
    // in place; if not, the guild is new or has changed standing, and it is removed from wherever
    // it was and added. An invited guild that becomes a member is not found under 2, leaves 1 and
    // enters 2.
    void Update(const GuildAllianceEntry &e) {
        uint32_t had = 0;
        if (const HFrame category = Category(e.kind))
            FrSendMsg(category, kCatUpdate, reinterpret_cast<uintptr_t>(&e), &had);
        if (had)
            return;
        Remove(e.guildIndex);
        Add(e);
    }
    // The flag changes before the category is made or dropped, since DropUnlessKept reads it: with
    // the bit still set, an empty invited category would stay.
    void InviteFlag(bool set) {
        if (set) {
            flags |= 1;
            Make(kStandingInvited);
        } else {
            flags &= ~1u;
            DropUnlessKept(kStandingInvited);
        }
    }
};

// ---------------------------------------------------------------------------
// A standing's category
// ---------------------------------------------------------------------------
constexpr uint32_t kInfoStyle = 768, kInviteStyle = 768;
constexpr uint32_t kInfoFormat = 79, kInfoFormatValue = 16;

// A row's child id is its guild index, so the order follows the guilds' names as they are known at
// the time of the comparison.
uint32_t GuildRowAfter(HFrame a, HFrame b) {
    return GuildAllianceGuildCompare(GuCliGuildGetName(uint32_t(FrGetChildId(a))),
                                     GuCliGuildGetName(uint32_t(FrGetChildId(b))))
               ? 1
               : 0;
}

class CGuildAllianceCategory : public CGuildCategory {
public:
    static constexpr const char *kProcName = "GuildAllianceCategory";

    // The creation word is the standing. Without one the id is 4, which has no title of its own
    // and no invite parts.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        id = word ? uint32_t(*word) : 4;
    }
    void OnInitialize() {
        CreateParts(GuildRowAfter, &GuildContext::collapsedAllianceCategories);
        Title();
        InviteParts();
        // The four messages lead to InviteParts, which does nothing for another standing, so the
        // other categories do not register for them.
        if (id == kStandingInvited) {
            for (uint32_t code : {UI_MSG_GUILD_ALLIANCE_ADD, UI_MSG_GUILD_OWN_RANK, UI_MSG_GUILD_ALLEGIANCE,
                                  UI_MSG_GUILD_STATUS})
                FrRegisterMsg(frame, code);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame rows = Rows();
        switch (msg->id) {
        case kCatClearSelection:
            ClearRowSelection();
            return true;
        case kCatAdd:
            if (const GuildAllianceEntry *e = EntryOf(value))
                Add(*e);
            return true;
        case kCatIsEmpty:
            if (out)
                *static_cast<uint32_t *>(out) = count == 0;
            return true;
        case kCatRemove: {
            const bool had = Remove(uint32_t(value));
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
        case kCatUpdate: {
            const GuildAllianceEntry *e = EntryOf(value);
            // The row is found by its guild index as child id. The answer tells the list's Update
            // whether it must move the guild here from another category.
            const HFrame row = e && rows ? FrGetChild(rows, int32_t(e->guildIndex)) : 0;
            if (row)
                FrSendMsg(row, kGuildAllyRowSet, value, nullptr);
            if (out)
                *static_cast<uint32_t *>(out) = row != 0;
            return true;
        }
        case kGuildCategoryMsgCounts:
            if (out)
                *static_cast<GuildCategoryCounts *>(out) = {count, 0};
            return true;
        case UI_MSG_GUILD_ALLIANCE_ADD:
            // An entry for the own guild may come with a change in who leads the alliance, and the
            // invite rule depends on that. False leaves the message unhandled, as for the three
            // below.
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_ALLIANCE_ADD>(value);
                words && EntryOf(words[0]) && EntryOf(words[0])->guildIndex == GuCliGetOwnGuildId())
                InviteParts();
            return false;
        case UI_MSG_GUILD_OWN_RANK:
        case UI_MSG_GUILD_ALLEGIANCE:
        case UI_MSG_GUILD_STATUS:
            InviteParts();
            return false;
        default:
            return false;
        }
    }

private:
    void Title() {
        uint32_t text = kTextNone;
        switch (id) {
        case kStandingInvited:
            text = 506;
            break;
        case kStandingMember:
            text = 505;
            break;
        case kStandingLeading:
            text = 504;
            break;
        default:
            break;
        }
        // A count is added from two guilds on: three members show text 505 with a 3, while one or
        // none show the bare text.
        SetTitle(count > 1 ? TextEncodeIdParams(33692, {{10, TextEncodeId(text)}, {1, count}}) : TextEncodeId(text));
    }
    // Brings the explanation and the invite box in line with the present rule. It can be run again
    // at will: a part is created when it is needed and absent, destroyed when it is present and
    // not needed, and otherwise kept, so a box in use survives a refresh.
    void InviteParts() {
        if (id != kStandingInvited)
            return;
        uint32_t faction = 4, points = 0;
        GuCliGuildGetAllegiance(kGuildOwn, &faction, &points);
        const GuildInviteRule rule = GuildAllianceInviteRule(MsCliIsObserving() != 0, GuCliIsAllianceLeader() != 0,
                                                             GuCliGuildGetStatus(kGuildOwn), faction);
        HFrame info = FrGetChild(frame, kGuildCategoryInfo);
        if (rule.text == kTextNone) {
            if (info)
                FrDestroy(info);
        } else {
            // The format is sent once, on creation; the text is set on each refresh, as the rule
            // may now give another reason.
            if (!info && (info = FrCreate(frame, kInfoStyle, kGuildCategoryInfo, CtlTextMlProc, 0, nullptr)))
                FrSendMsg(info, kInfoFormat, kInfoFormatValue, nullptr);
            if (info)
                CtlTextMlSetText(info, TextEncodeId(rule.text));
        }
        const HFrame invite = FrGetChild(frame, kGuildCategoryInvite);
        if (rule.allowed && !invite)
            FrCreate(frame, kInviteStyle, kGuildCategoryInvite, GuildInviteEditProc, kGuildInviteKindAlliance, nullptr);
        else if (!rule.allowed && invite)
            FrDestroy(invite);
        // The parts may have come or gone, which changes the size the category needs.
        FrInvalidateSize(frame);
    }
    // Refuses guild 0 and a guild that already has a row, because the index is the row's child id
    // and has to be unique. The count rises after the row exists, so a failed creation leaves
    // count and title alone.
    void Add(const GuildAllianceEntry &e) {
        const HFrame rows = FrGetChild(frame, kGuildCategoryRows);
        if (!rows || !e.guildIndex || FrGetChild(rows, int32_t(e.guildIndex)))
            return;
        if (!CtlFrameListAddRow(rows, 0, e.guildIndex, GuildAllianceMemberProc, reinterpret_cast<uintptr_t>(&e)))
            return;
        ++count;
        Title();
    }
    // Looks for the row first, so that the count falls just for a guild that was shown here, and
    // the answer can tell the list whether this category held it.
    bool Remove(uint32_t guild) {
        const HFrame rows = FrGetChild(frame, kGuildCategoryRows);
        if (!rows || !guild || !FrGetChild(rows, int32_t(guild)))
            return false;
        FrSendMsg(rows, 72, guild, nullptr);
        ASSERTMSG(count > 0, "GuildAllianceCategory: count below 0");
        // Takes off 1, or 0 when the count is already 0, so it cannot wrap round.
        count -= count > 0;
        Title();
        return true;
    }

};

// ---------------------------------------------------------------------------
// A guild's row
// ---------------------------------------------------------------------------
constexpr uint32_t kTextStyle = 0x80000;
constexpr uint32_t kSmallFont = 2, kTitleFont = 7;
constexpr uint32_t kColourPlain = 0xFFF0F0F0;

// A row holds its entry for the length of its creation. Afterwards it keeps the guild index and
// asks the client's tables again when a record for that guild arrives.
class CGuildAllianceMember : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildAllianceMember";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_entry = word ? EntryOf(*word) : nullptr;
    }
    void OnInitialize() {
        // Hidden until Tabard finds an emblem for the guild.
        if (const HFrame tabard = FrCreate(frame, 0, kGuildAllyRowTabard, UiCtlTabardProc, 0, u"Tabard"))
            FrShow(tabard, 0);
        if (const HFrame faction = FrCreate(frame, kTextStyle, kGuildAllyRowFaction, CtlTextProc, 0, u"TxtFaction"))
            FrSetFont(faction, kSmallFont);
        if (const HFrame title = FrCreate(frame, kTextStyle, kGuildAllyRowTitle, CtlTextProc, 0, u"TxtTitle")) {
            FrSetFont(title, kTitleFont);
            // Hands over the address of m_colour, the same member that Look passes to GuildRowLook
            // when the selection changes.
            FrSendMsg(title, kTextMsgColour, reinterpret_cast<uintptr_t>(&m_colour), nullptr);
        }
        if (const HFrame date = FrCreate(frame, kTextStyle, kGuildAllyRowJoined, CtlTextProc, 0, u"TxtJoinDate"))
            FrSetFont(date, kSmallFont);
        if (const HFrame select = FrCreate(frame, 0, kGuildAllyRowSelect, GmCtlSelectionProc, 0, u"Selection"))
            FrSetOrder(select, -1);
        GuildBindForm(frame, u"GuildAllianceMember");
        // The row takes the clicks: its pictures and texts only show.
        for (uint32_t id : {kGuildAllyRowTabard, kGuildAllyRowFaction, kGuildAllyRowTitle, kGuildAllyRowJoined})
            if (const HFrame child = FrGetChild(frame, int32_t(id)))
                FrSetMouseFlags(child, 0, ~0u);
        // Comes after the children are created and bound, because Set fills them through their
        // ids.
        if (m_entry)
            Set(*m_entry);
        m_entry = nullptr;  // the entry may go; the row keeps what it showed
        FrRegisterMsg(frame, UI_MSG_GUILD_DETAILS);
        FrRegisterMsg(frame, UI_MSG_GUILD_SUMMARY);
    }
    // The tabard at the left; the title above the faction points and the
    // join date.
    void OnArranged(const FrArrangedMsg &a) override { Place(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        // With a size to fill, Place measures and moves nothing.
        Place(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }
    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }
    void OnHover(uintptr_t entered) override { GuildRowHover(FrGetChild(frame, kGuildAllyRowSelect), entered != 0); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case 70:
        case 71:
            // 71 asks for the selected look and 70 for the plain one.
            Look(msg->id == 71);
            return true;
        case kGuildAllyRowSet:
            if (const GuildAllianceEntry *e = EntryOf(value))
                Set(*e);
            return true;
        case UI_MSG_GUILD_DETAILS:
        case UI_MSG_GUILD_SUMMARY: {
            // A guild's record: its points and tabard, and its name for a
            // row whose entry came first.
            const uintptr_t *words = msg->id == UI_MSG_GUILD_DETAILS ? UiArg<UI_MSG_GUILD_DETAILS>(value)
                                                                      : UiArg<UI_MSG_GUILD_SUMMARY>(value);
            // The test of m_guild keeps a row without an entry from matching a message for guild
            // 0.
            if (words && m_guild && words[0] == m_guild) {
                Faction();
                Tabard();
                Title();
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    // Arranges the children, or with grown just measures them. Both ways leave 28 to the left of
    // the texts: the measuring branch insets by kTabardWidth + kGap at once, the arranging branch
    // lets the tabard consume 24 and then insets 4. Change one together with the other, or the
    // measured height will not fit the texts as they are placed.
    void Place(FrRectF r, FrSize *grown) {
        constexpr float kTabardWidth = 24, kGap = 4;
        const HFrame title = FrGetChild(frame, kGuildAllyRowTitle);
        const HFrame faction = FrGetChild(frame, kGuildAllyRowFaction);
        const HFrame date = FrGetChild(frame, kGuildAllyRowJoined);
        if (grown) {
            FrRectF text = r;
            FrRectInset(kFrPlaceLeft, &text, kTabardWidth + kGap);
            FrSize lines{0, 0};
            // The date is left out because it shares the line of the faction points. With a
            // lines.h of 32 the height becomes 32 + 2 * 4 = 40.
            for (HFrame f : {title, faction})
                if (f)
                    FrRectPlaceGrow(f, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &text, &lines, nullptr);
            *grown = {r.right - r.left, lines.h + 2 * kGap};
            return;
        }
        if (const HFrame select = FrGetChild(frame, kGuildAllyRowSelect)) {
            // A copy, since placing can change the rectangle it is given and r is still needed
            // below.
            FrRectF whole = r;
            FrRectPlace(select, kFrPlaceFillWidth | kFrPlaceFillHeight, &whole, nullptr);
        }
        FrRectInset(kFrPlaceTop | kFrPlaceBottom, &r, kGap);
        if (const HFrame tabard = FrGetChild(frame, kGuildAllyRowTabard)) {
            FrRectPlacement p{1, kTabardWidth, 0, 0, 0, 0, 0};
            FrRectPlace(tabard, kFrPlaceLeft | kFrPlaceFillHeight | kFrPlaceConsumeWidth, &r, &p);
        }
        FrRectInset(kFrPlaceLeft, &r, kGap);
        if (title)
            FrRectPlace(title, kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &r, nullptr);
        // The date takes its width from the right before the faction text is placed in the rest; a
        // hidden date takes none.
        if (date && FrIsVisible(date))
            FrRectPlace(date, kFrPlaceRight | kFrPlaceTop | kFrPlaceConsumeWidth, &r, nullptr);
        if (faction)
            FrRectPlace(faction, kFrPlaceLeft | kFrPlaceTop, &r, nullptr);
    }
    void Set(const GuildAllianceEntry &e) {
        // Stored first, because Faction, Tabard and Title all read m_guild.
        m_guild = e.guildIndex;
        Faction();
        if (const HFrame date = FrGetChild(frame, kGuildAllyRowJoined)) {
            // A date of 0 means there is none to show, and the text is then left as it was.
            FrShow(date, e.value != 0);
            if (e.value) {
                const char16_t *when = ConstTimeFormatDate(1, OsPackedDateToFileTime(e.value));
                CtlTextSetText(date, TextEncodeIdParams(e.kind == kStandingInvited ? 31678 : 566, {{10, when}}));
            }
        }
        Tabard();
        Title();
    }
    void Faction() {
        uint32_t faction = 4, points = 0;
        GuCliGuildGetAllegiance(m_guild, &faction, &points);
        if (const HFrame text = FrGetChild(frame, kGuildAllyRowFaction))
            CtlTextSetText(text, TextEncodeIdParams(34456, {{1, points}}));
    }
    void Tabard() {
        const HFrame tabard = FrGetChild(frame, kGuildAllyRowTabard);
        if (!tabard)
            return;
        const GuildEmblem *emblem = GuCliGuildGetEmblem(m_guild);
        if (emblem) {
            // The message points at the row's own copy, not at the client's record, so the design
            // does not hang on that record staying where it is. Without an emblem the copy is left
            // alone and the tabard hidden.
            m_design = *emblem;
            const UiTabardShow show{0, reinterpret_cast<const uint32_t *>(&m_design)};
            FrSendMsg(tabard, kUiTabardMsgShow, reinterpret_cast<uintptr_t>(&show), nullptr);
        }
        FrShow(tabard, emblem != nullptr);
    }
    void Title() {
        const HFrame title = FrGetChild(frame, kGuildAllyRowTitle);
        if (!title)
            return;
        // A guild without a name clears the text, so a title shown before does not stay.
        if (const char16_t *text = GuildTitle(m_guild))
            CtlTextSetText(title, text);
        else
            CtlTextSetPlainText(title, u"");
    }
    void Look(bool selected) {
        GuildRowLook(FrGetChild(frame, kGuildAllyRowTitle), FrGetChild(frame, kGuildAllyRowSelect), &m_colour, selected);
    }

    const GuildAllianceEntry *m_entry = nullptr;
    uint32_t m_guild = 0;
    uint32_t m_colour = kColourPlain;
    GuildEmblem m_design{};
};

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------
constexpr uint32_t kListStyle = 256, kTabardStyle = 0x6100, kBtnStyle = 0x20100, kConfirmStyle = 0x254030;
constexpr uint32_t kTextYes = 25, kTextNo = 26;
constexpr uint32_t kBoxFirstButton = 78, kBoxSecondButton = 76;
constexpr uint32_t kNotifyConfirmed = 11;
constexpr uint32_t kBtnPress = 70;
constexpr float kButtonLeast = 150;

// child is the id of the button's frame, caption a text id, and rule the index into the button
// array that GuildAllianceButtonRules returns.
struct ButtonRow {
    uint32_t child, caption, rule;
};
constexpr ButtonRow kButtons[] = {
    {kGuildAllyBtnCancelInvite, 509, kGuildAllyCancelInvite}, {kGuildAllyBtnRemove, 507, kGuildAllyRemove},
    {kGuildAllyBtnLeave, 565, kGuildAllyLeave},               {kGuildAllyBtnLeaveHall, 512, kGuildAllyLeaveHall},
    {kGuildAllyBtnTravel, 508, kGuildAllyTravel},
};

class CGuildAlliance : public CUiCtl {
public:
    static constexpr const char *kProcName = "GuildAlliance";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // The list is created first: List drops a message when there is no list, so entries sent
        // earlier would be lost.
        FrCreate(frame, kListStyle, kGuildAllyList, GuildAllianceListProc, 0, nullptr);
        if (const HFrame tabard = FrCreate(frame, kTabardStyle, kGuildAllyTabard, UiCtlTabardProc, 0, nullptr)) {
            // Behind the list, and no catcher of its clicks.
            FrSetOrder(tabard, -1);
            FrSetMouseFlags(tabard, 0, ~0u);
        }
        // Asked once, when the page is made. A button left out here is not created later, and
        // Buttons and OnArranged pass over it.
        const bool leaveHall = GuildHallLeaveOffered() != 0, travel = GuildTravelAllowedHere() != 0;
        for (const ButtonRow &b : kButtons) {
            if ((b.child == kGuildAllyBtnLeaveHall && !leaveHall) || (b.child == kGuildAllyBtnTravel && !travel))
                continue;
            FrCreate(frame, kBtnStyle, b.child, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(b.caption)),
                     nullptr);
        }
        for (const GuildAllianceEntry *e = GuCliAllianceNext(nullptr); e; e = GuCliAllianceNext(e))
            List(kGuildAllyListAdd, reinterpret_cast<uintptr_t>(e));
        // InviteFlag also runs the button rules, so it has to follow the creation of the buttons.
        InviteFlag();
        Incoming();
        uint32_t first = 0;
        if (const HFrame list = FrGetChild(frame, kGuildAllyList))
            FrSendMsg(list, kGuildAllyListSelectFirst, 0, &first);
        // The list's selection notification may already have set m_selected and refreshed the
        // buttons; this covers the case where it has not.
        if (first != m_selected) {
            m_selected = first;
            Buttons();
        }
        Tabard();
        // Registered last: the page has by then read the alliance table itself, and needs messages
        // just for later changes.
        for (uint32_t code : {UI_MSG_GUILD_ALLIANCE_ADD, UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_ALLIANCE_CLEAR,
                              UI_MSG_GUILD_OWN_RANK, UI_MSG_GUILD_DETAILS, UI_MSG_GUILD_SUMMARY,
                              UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_REMOVE, UI_MSG_GUILD_REQUEST_RESULT})
            FrRegisterMsg(frame, code);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame tabard = FrGetChild(frame, kGuildAllyTabard)) {
            FrRectF whole = r;
            FrRectPlace(tabard, kFrPlaceFillWidth | kFrPlaceFillHeight, &whole, nullptr);
        }
        // The shown buttons in one row along the bottom, from the right.
        FrRectF row = r;
        float rowHeight = 0;
        // Each button consumes width from the right, so the first in this list stands furthest
        // right. Missing and hidden buttons take no place, and the others close up.
        for (uint32_t child : {kGuildAllyBtnTravel, kGuildAllyBtnLeaveHall, kGuildAllyBtnLeave, kGuildAllyBtnRemove,
                               kGuildAllyBtnCancelInvite}) {
            const HFrame b = FrGetChild(frame, int32_t(child));
            if (!b || !FrIsVisible(b))
                continue;
            FrRectPlacement p{4, kButtonLeast, 0, 0, 0, 0, 0};
            FrRectPlace(b, kFrPlaceRight | kFrPlaceBottom | kFrPlaceConsumeWidth, &row, &p);
            rowHeight = p.outHeight > rowHeight ? p.outHeight : rowHeight;
        }
        // The list ends above the tallest button: heights of 24 and 28 take off 28, and with no
        // button shown nothing is taken off.
        FrRectInset(kFrPlaceBottom, &r, rowHeight);
        if (const HFrame list = FrGetChild(frame, kGuildAllyList))
            FrRectPlace(list, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kGuildAllyList:
            if (n.code == kGuildListNotifySelected) {
                // The same guild selected again changes nothing, so the rules are not run.
                if (uint32_t(n.data) != m_selected) {
                    m_selected = uint32_t(n.data);
                    Buttons();
                }
            } else if (n.code == kGuildListNotifyDouble) {
                // Leaving the hall comes before travel. PressIfReady answers true for a visible
                // button even if it is disabled, and then no travel is tried.
                if (!PressIfReady(kGuildAllyBtnLeaveHall))
                    PressIfReady(kGuildAllyBtnTravel);
            }
            break;
        case kGuildAllyBtnRemove:
        case kGuildAllyBtnLeave:
        case kGuildAllyBtnCancelInvite:
            if (n.code == kCtlNotifyClicked)
                Confirm(n.childId);
            break;
        case kGuildAllyBtnLeaveHall:
            if (n.code == kCtlNotifyClicked)
                FrPostUi<UI_MSG_TRAVEL_RETURN>();
            break;
        case kGuildAllyBtnTravel:
            if (n.code == kCtlNotifyClicked)
                Travel();
            break;
        case kGuildAllyConfirm:
            // The box carries the transaction type as its user data, set in Confirm.
            if (n.code == kNotifyConfirmed)
                Execute(FrGetUserData(n.sender));
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_GUILD_ALLIANCE_ADD: {
            const uintptr_t *words = UiArg<UI_MSG_GUILD_ALLIANCE_ADD>(value);
            const GuildAllianceEntry *e = words ? EntryOf(words[0]) : nullptr;
            ASSERTMSG(e, "GuildAlliance: an entry announced without its record");
            if (!e)
                break;
            List(kGuildAllyListAdd, words[0]);
            // The invite flag depends on the leadership, which may have changed along with the own
            // guild's entry. An entry for the leading guild decides whose tabard is shown.
            if (e->guildIndex == GuCliGetOwnGuildId())
                InviteFlag();
            if (e->kind == kStandingLeading)
                Tabard();
            break;
        }
        case UI_MSG_GUILD_ALLIANCE_REMOVE:
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_ALLIANCE_REMOVE>(value))
                List(kGuildAllyListRemove, words[0]);
            break;
        case UI_MSG_GUILD_ALLIANCE_CLEAR:
            // The buttons keep their look until the next selection or result.
            m_selected = 0;
            List(kGuildAllyListReset, 0);
            break;
        case UI_MSG_GUILD_OWN_RANK:
            InviteFlag();
            break;
        case UI_MSG_GUILD_DETAILS:
        case UI_MSG_GUILD_SUMMARY: {
            const uintptr_t *words = msg->id == UI_MSG_GUILD_DETAILS ? UiArg<UI_MSG_GUILD_DETAILS>(value)
                                                                      : UiArg<UI_MSG_GUILD_SUMMARY>(value);
            if (words && words[0] == GuCliGetAllianceLeaderId())
                Tabard();
            break;
        }
        case UI_MSG_GUILD_INVITE_ADD: {
            const uintptr_t *words = UiArg<UI_MSG_GUILD_INVITE_ADD>(value);
            const auto *invite = words ? reinterpret_cast<const GuildInviteRecord *>(words[0]) : nullptr;
            // The invitation list appears with the first one, when the count is exactly 1; later
            // ones do not change whether it is shown.
            if (invite && invite->kind == kGuildInviteKindAlliance && GuCliGetInviteCount(kGuildInviteKindAlliance) == 1)
                Incoming();
            break;
        }
        case UI_MSG_GUILD_INVITE_REMOVE:
            if (GuCliGetInviteCount(kGuildInviteKindAlliance) == 0)
                Incoming();
            break;
        case UI_MSG_GUILD_REQUEST_RESULT:
            // A result for another request is ignored; the matching one ends the wait and lets the
            // buttons follow the rules again.
            if (const uintptr_t *words = UiArg<UI_MSG_GUILD_REQUEST_RESULT>(value);
                words && m_pending && words[0] == m_pending) {
                m_pending = 0;
                Buttons();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void List(uint32_t message, uintptr_t value) {
        if (const HFrame list = FrGetChild(frame, kGuildAllyList))
            FrSendMsg(list, message, value, nullptr);
    }
    // Gives the list 1 for an alliance leader who is not observing, else 0, then runs the button
    // rules, which take the leadership into account too.
    void InviteFlag() {
        List(kGuildAllyListInviteFlag, !MsCliIsObserving() && GuCliIsAllianceLeader() ? 1 : 0);
        Buttons();
    }
    // Acts just when the list's presence and the waiting invitations disagree, so a repeated call
    // does nothing more. The form is switched after the list has been created or destroyed, so
    // that it is bound to the children then present.
    void Incoming() {
        const bool waiting = GuCliGetInviteCount(kGuildInviteKindAlliance) != 0;
        const HFrame list = FrGetChild(frame, kGuildAllyIncoming);
        if (waiting && !list) {
            FrCreate(frame, 0, kGuildAllyIncoming, GuildInvitationListProc, kGuildInviteKindAlliance, u"InviteList");
            GuildBindForm(frame, u"GuildAlliance-IncomingInvites");
        } else if (!waiting && list) {
            FrDestroy(list);
            GuildBindForm(frame, u"GuildAlliance");
        }
    }
    void Tabard() {
        const HFrame tabard = FrGetChild(frame, kGuildAllyTabard);
        if (!tabard)
            return;
        const GuildEmblem *emblem = GuCliGuildGetEmblem(GuCliGetAllianceLeaderId());
        if (emblem) {
            m_design = *emblem;
            const UiTabardShow show{0, reinterpret_cast<const uint32_t *>(&m_design)};
            FrSendMsg(tabard, kUiTabardMsgShow, reinterpret_cast<uintptr_t>(&show), nullptr);
        }
        FrShow(tabard, emblem != nullptr);
    }
    // Gathers what GuildAllianceButtonRules reads. With no selection, standing and status are 0
    // and the client is not asked. Whether leaving the hall is offered is read from the presence
    // of its button, which OnInitialize decided.
    GuildAllianceState State() const {
        GuildAllianceState s{};
        s.allianceLeader = GuCliIsAllianceLeader() != 0;
        s.selected = m_selected;
        s.selectedIsOwn = m_selected && m_selected == GuCliGetOwnGuildId();
        s.standing = m_selected ? GuCliAllianceGetKind(m_selected) : 0;
        s.status = m_selected ? GuCliGuildGetStatus(m_selected) : 0;
        s.ownRank = GuCliGetOwnRank();
        s.pending = m_pending != 0;
        s.leaveHallOffered = FrGetChild(frame, kGuildAllyBtnLeaveHall) != 0;
        return s;
    }
    void Buttons() {
        const GuildAllianceButtons rules = GuildAllianceButtonRules(State());
        for (const ButtonRow &b : kButtons) {
            if (const HFrame button = FrGetChild(frame, int32_t(b.child))) {
                FrShow(button, rules.button[b.rule].shown);
                FrEnable(button, rules.button[b.rule].enabled);
            }
        }
        // A new layout is needed because OnArranged gives place to visible buttons alone.
        FrInvalidateLayout(frame);
    }
    // True says that the button is visible, not that it was pressed: a disabled one answers true
    // without a press.
    bool PressIfReady(uint32_t child) {
        const HFrame b = FrGetChild(frame, int32_t(child));
        if (!b || !FrIsVisible(b))
            return false;
        if (FrIsEnabled(b))
            FrSendMsg(b, kBtnPress, 0, nullptr);
        return true;
    }
    static const char16_t *NameOf(uint32_t guild) {
        const char16_t *name = GuCliGuildGetName(guild);
        return name ? name : u"";
    }
    void Confirm(uint32_t button) {
        ASSERTMSG(m_selected && !m_pending, "GuildAlliance: an action without a guild or with one pending");
        if (!m_selected || m_pending)
            return;
        const char16_t *name = GuCliGuildGetName(m_selected);
        // The type and the question for the remove button; the two other buttons replace both.
        uint32_t type = kGuildTxRemoveGuild, text = 612;
        if (button == kGuildAllyBtnLeave) {
            type = kGuildTxLeaveAlliance;
            text = 597;
        } else if (button == kGuildAllyBtnCancelInvite) {
            type = kGuildTxCancelGuildInvite;
            text = 1850;
        }
        // The box has a fixed child id, so one left open makes way for the new question.
        if (const HFrame old = FrGetChild(frame, kGuildAllyConfirm))
            FrDestroy(old);
        const HFrame box = FrCreate(frame, kConfirmStyle, kGuildAllyConfirm, UiCtlMsgBoxProc, 0, nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        FrSetUserData(box, type);
        // The question about leaving the alliance takes no name; the others use the text without a
        // parameter if the guild has no name.
        const bool named = type != kGuildTxLeaveAlliance && name && name[0];
        FrSetNonclientText(box, named ? TextEncodeIdParams(text, {{7, name}}) : TextEncodeId(text));
        FrSendMsg(box, kBoxFirstButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextYes)), nullptr);
        FrSendMsg(box, kBoxSecondButton, reinterpret_cast<uintptr_t>(TextEncodeId(kTextNo)), nullptr);
    }
    void Execute(uint32_t type) {
        ASSERTMSG(!m_pending, "GuildAlliance: a second request while one is pending");
        if (!m_selected || m_pending)
            return;
        // The names are copied: the request's report may change the table.
        char16_t name[kGuildNameChars] = {};
        // Each type names its object differently: removal passes the guild index, cancelling an
        // invitation the guild's name, and leaving passes neither. For leaving, the name given
        // along is that of the leading guild. The returned number is kept in m_pending and
        // compared with the first word of later results.
        switch (type) {
        case kGuildTxRemoveGuild:
            StrCopyW(name, NameOf(m_selected), kGuildNameChars);
            m_pending = GuildTransactionRequest(type, {.index = m_selected}, name);
            break;
        case kGuildTxLeaveAlliance:
            StrCopyW(name, NameOf(GuCliGetAllianceLeaderId()), kGuildNameChars);
            m_pending = GuildTransactionRequest(type, {}, name);
            break;
        case kGuildTxCancelGuildInvite:
            StrCopyW(name, NameOf(m_selected), kGuildNameChars);
            m_pending = GuildTransactionRequest(type, {.text = name}, name);
            break;
        default:
            return;
        }
        if (FrIsValid(frame))
            Buttons();
    }
    void Travel() {
        const GuildKey *hall = m_selected ? GuCliAllianceGetGuildKey(m_selected) : nullptr;
        if (!hall) {
            LogPrintf(0, "GuildAlliance: guild %u has no hall record; no travel", m_selected);
            return;
        }
        FrPostUi<UI_MSG_TRAVEL_BY_KEY>(reinterpret_cast<const uint8_t *>(hall->words));
    }

    uint32_t m_selected = 0;
    // The number of the request awaited, 0 for none. While it is set, Confirm and Execute start
    // nothing.
    uint32_t m_pending = 0;
    GuildEmblem m_design{};
};

}  // namespace guild_alliance

uintptr_t GuildAllianceProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_alliance::CGuildAlliance>::Proc(msg, value, out);
}

uintptr_t GuildAllianceListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_alliance::CGuildAllianceList>::Proc(msg, value, out);
}

uintptr_t GuildAllianceCategoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_alliance::CGuildAllianceCategory>::Proc(msg, value, out);
}

uintptr_t GuildAllianceMemberProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<guild_alliance::CGuildAllianceMember>::Proc(msg, value, out);
}

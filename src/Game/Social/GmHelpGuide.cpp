// The help guide window: a search of the help site, and help links chosen
// from what the player is doing, in groups that refill from their sources
// whenever those change. Every link is a web-link row that builds its page's
// address and opens it.
#include <cstring>
#include <utility>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Client/Guild/GuCliAllyApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Social/GmSocialApi.h"
#include "Game/Social/GmSocialInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace help_guide {

// The same code travels at several levels: a group header sends it with its open state, a group
// sends it with 1 or 0 for having shown rows, and a frame list sends it with a CtlFrameListNotify
// in data. Check childId first to know how to read data.
constexpr uint32_t kNotify = 6;
constexpr uint32_t kBarSlots = 8;
// Ends the quest walk in FillQuests, and is also the value the objective enumerator is tested
// against in hasObjectives.
constexpr uint32_t kNoQuest = 0xFFFFFFFFu;
constexpr uint32_t kProfessionLast = 10;
constexpr uint32_t kStyleHeader = 0x1000;  // a group row with its header
// kEntryStyle has the same value as kStyleHeader (0x1000 is 4096), so a group row that AddGroup
// creates with kEntryStyle is one that passes the header test in OnInitialize. Changing either
// value alone would make those headers disappear.
constexpr uint32_t kListStyle = 768, kEntryStyle = 4096;
constexpr uint32_t kMsgListCompare = 84, kMsgListPlaceSorted = 81;
constexpr uint32_t kMsgBtnPress = 70;
constexpr uint32_t kRowCaptionChanged = 7;  // a link row's code: its caption changed
constexpr uint32_t kStack = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 304

// ---- the game's clients -----------------------------------------------------------

void EachGuildOfClients(void (*visit)(void *self, const char16_t *name), void *self) {
    // Passing null starts the alliance walk, and entries without a guild index or a name are
    // skipped. A guild can come up here and again among the invites below, so the visitor has to
    // drop repeats itself.
    for (const GuildAllianceEntry *e = GuCliAllianceNext(nullptr); e; e = GuCliAllianceNext(e))
        if (e->guildIndex)
            if (const char16_t *name = GuCliGuildGetName(e->guildIndex))
                visit(self, name);
    uint32_t cursor = 0;
    while (const GuildInviteRecord *invite = GuCliNextInvite(&cursor))
        visit(self, invite->name);
}

// The groups read the player's state through this table and not from the clients directly, so a
// test can swap in another world. Each entry is a plain function pointer, which is why the lambdas
// capture nothing.
const HelpGuideWorld kClients = {
    .controlledAgent = ChCliGetControlledAgentId,
    .barSkill =
        [](uint32_t agent, uint32_t slot) {
            uint32_t skill = 0, variant = 0;
            ChCliSkillBarGetSlot(agent, slot, &skill, &variant);
            return skill;
        },
    .profession =
        [](uint32_t agent, uint32_t which) {
            return which ? ChCliAgentGetSecondaryProfession(agent) : ChCliAgentGetPrimaryProfession(agent);
        },
    .questNext = ChCliQuestEnum,
    .questTitle =
        [](uint32_t quest) {
            // Zeroed first so that text1 starts out null; FillQuests accepts a null title and uses
            // kTextNoTitle in its place.
            ChCliQuestInfo info{};
            ChCliQuestGetInfo(quest, &info);
            return info.text1;
        },
    .hasObjectives =
        [] {
            // A fresh cursor asks for the first objective only: one is enough to answer 1, and
            // nothing is counted.
            uint32_t cursor = 0;
            return ChCliObjectiveEnum(&cursor) != 0xFFFFFFFFu ? 1u : 0u;
        },
    .mapId = MsCliGetMapId,
    .instanceType = MsCliGetInstanceType,
    .eachGuild = EachGuildOfClients,
};
// Read anew at each fill and each controlled-agent check, so a replaced table takes effect at the
// next refill; rows already listed stay as they are.
const HelpGuideWorld *g_world = &kClients;

// The groups' expanded kinds, for the program run: all at first.
uint32_t g_expanded = (1u << kHelpGuideGroupKinds) - 1;

// How a group kind is presented: the text id of its header, and whether its rows are kept in
// caption order or in the order they were added.
struct GroupDef {
    uint32_t title;
    bool sorted;
};
// Indexed by kind, in the order of the switch in Fill: 0 quests and the current mission, 1 guilds,
// 2 recent missions, 3 recent skills, 4 professions and bar skills, 5 the fixed topics. The order
// here, the switch and the kind numbers tested in OnMessage must change together.
constexpr GroupDef kGroups[kHelpGuideGroupKinds] = {
    {69095, true}, {70159, true}, {70160, false}, {70161, false}, {70162, false}, {69096, false},
};

// A link number handed to the row with kUiWebLinkMsgUrl, and the text id of its caption.
struct FixedTopic {
    uint32_t link;
    uint32_t caption;
};
// Kind 5 is not sorted, so the rows are added in the order of this table.
constexpr FixedTopic kFixedTopics[] = {{4, 69093}, {5, 69091}, {19, 70158}, {3, 69090}, {39, 91435}};

constexpr uint32_t kTextMission = 70139, kTextProfession = 70157, kTextName = 8;
constexpr uint32_t kTextNoTitle = 3;
// The same text as the title of kind 5 in kGroups. That group is created without a header, so the
// title is drawn by CHelpGuideContent above the list.
constexpr uint32_t kTextFixedTitle = 69096, kTextGroupsTitle = 70163;
constexpr uint32_t kTextSearch = 70138;

bool SkillKnown(uint32_t skill) {
    // Zero is what an empty bar slot yields, and ids past the last one must not reach
    // ConstGetSkill in AddSkill, so both are turned away here.
    return skill && skill <= kHelpGuideSkillLast;
}

bool OnBar(uint32_t agent, uint32_t skill) {
    // Runs from slot 7 down to 0; the test happens before the decrement, so the unsigned counter
    // ends the loop cleanly at zero.
    for (uint32_t slot = kBarSlots; slot-- > 0;)
        if (g_world->barSkill(agent, slot) == skill)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// A group of help links
// ---------------------------------------------------------------------------
class CHelpEntryGroupFrame : public CUiCtl {
public:
    static constexpr const char *kProcName = "CHelpEntryGroupFrame";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        // The creation value is the kind that AddGroup passed to CtlFrameListAddRow. A missing
        // word is turned into the first out-of-range kind, so it trips the same check as a bad
        // number.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const uintptr_t kind = word ? *word : kHelpGuideGroupKinds;
        ASSERTMSG(kind < kHelpGuideGroupKinds, "CHelpEntryGroupFrame: kind out of range");
        // Compared at full pointer width before narrowing, so a large value cannot wrap into a
        // valid kind. If execution goes on past the assertion, the group becomes the fixed topics,
        // which need no player state, and m_kind stays a valid index into kGroups.
        m_kind = kind < kHelpGuideGroupKinds ? uint32_t(kind) : 5;
    }
    void OnInitialize() {
        // Taken from the program-wide mask, so a group the player closed starts closed again when
        // the window is created anew.
        const bool expanded = g_expanded >> m_kind & 1;
        if (FrTestStyle(frame, kStyleHeader))
            if (const HFrame header = FrCreate(frame, kListStyle, kHelpGuideGroupHeader, UiCtlGroupHeaderProc,
                                               reinterpret_cast<uintptr_t>(TextEncodeId(kTextNoTitle)), nullptr))
                FrSendMsg(header, kUiGroupHeaderMsgSetOpen, expanded ? 1 : 0, nullptr);
        if (const HFrame entries = FrCreate(frame, kListStyle, kHelpGuideGroupEntries, CtlFrameListProc, 0, nullptr)) {
            FrShow(entries, expanded ? 1 : 0);
            // The compare function has to be set before Fill, because Add asks the list to place
            // each row as soon as its label is set.
            if (kGroups[m_kind].sorted)
                FrSendMsg(entries, kMsgListCompare, reinterpret_cast<uintptr_t>(&HelpGuideEntryCompare), nullptr);
        }
        Fill();
        if (const HFrame header = FrGetChild(frame, kHelpGuideGroupHeader))
            FrSendMsg(header, kUiGroupHeaderMsgSetName,
                      UiWord<kUiGroupHeaderMsgSetName>(TextEncodeId(kGroups[m_kind].title)), nullptr);
        // Each group registers for the whole set whatever its kind; OnMessage decides which of
        // them refill it. A new source needs an entry in both places.
        for (uint32_t code : {UI_MSG_PROFESSIONS_CHANGED, UI_MSG_SKILLBAR_CHANGED, UI_MSG_GUILD_ALLIANCE_ADD,
                              UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_ALLIANCE_CLEAR, UI_MSG_GUILD_JOINED,
                              UI_MSG_GUILD_LEFT, UI_MSG_GUILD_READY, UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_REMOVE,
                              UI_MSG_QUEST_ADD, UI_MSG_QUEST_REMOVED, UI_MSG_OBJECTIVE_ADDED,
                              UI_MSG_HELP_GUIDE_MISSIONS, UI_MSG_HELP_GUIDE_SKILLS})
            FrRegisterMsg(frame, code);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        // Lets the parent ask for the state that kNotify otherwise announces on change; AddGroup
        // uses it right after creating the row.
        case kHelpGuideGroupMsgHasShown:
            if (out)
                *static_cast<uint32_t *>(out) = m_shown ? 1 : 0;
            return true;
        case UI_MSG_PROFESSIONS_CHANGED:
            if (ForControlled(UiArg<UI_MSG_PROFESSIONS_CHANGED>(value)) && m_kind == 4)
                Fill();
            return false;
        case UI_MSG_SKILLBAR_CHANGED:
            // Kind 3 depends on the bar too, since it leaves out skills that are on it: slotting a
            // recent skill must take it out of one group and add it to the other.
            if (ForControlled(UiArg<UI_MSG_SKILLBAR_CHANGED>(value)) && (m_kind == 3 || m_kind == 4))
                Fill();
            return false;
        case UI_MSG_GUILD_ALLIANCE_ADD:
        case UI_MSG_GUILD_ALLIANCE_REMOVE:
        case UI_MSG_GUILD_ALLIANCE_CLEAR:
        case UI_MSG_GUILD_JOINED:
        case UI_MSG_GUILD_LEFT:
        case UI_MSG_GUILD_READY:
        case UI_MSG_GUILD_INVITE_ADD:
        case UI_MSG_GUILD_INVITE_REMOVE:
            if (m_kind == 1)
                Fill();
            return false;
        case UI_MSG_QUEST_ADD:
        case UI_MSG_QUEST_REMOVED:
        case UI_MSG_OBJECTIVE_ADDED:
            if (m_kind == 0)
                Fill();
            return false;
        case UI_MSG_HELP_GUIDE_MISSIONS:
            if (m_kind == 2)
                Fill();
            return false;
        case UI_MSG_HELP_GUIDE_SKILLS:
            if (m_kind == 3)
                Fill();
            return false;
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // A caption decoded after its row was placed: the row moves to its
        // sorted place.
        if (n.childId == kHelpGuideGroupEntries && n.code == kNotify && n.data) {
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            // Captions can arrive after Add has already placed the row, when it could only be
            // compared without its final text. Only that one row is placed again, and unsorted
            // groups keep their order.
            if (row->code == kRowCaptionChanged && row->data == 0 && kGroups[m_kind].sorted)
                FrSendMsg(Entries(), kMsgListPlaceSorted, row->childId, nullptr);
            return;
        }
        if (n.childId == kHelpGuideGroupHeader && n.code == kNotify) {
            const bool open = n.data != 0;
            // Sets or clears this kind's bit. With six kinds the mask starts at 0x3F; closing kind
            // 3 clears bit 8 and leaves 0x37, and opening it again restores 0x3F.
            g_expanded = open ? g_expanded | 1u << m_kind : g_expanded & ~(1u << m_kind);
            if (const HFrame entries = Entries())
                FrShow(entries, open ? 1 : 0);
            // Hiding or showing the entries changes the group's height, so its own layout and the
            // size its parent works with are both out of date.
            FrInvalidateLayout(frame);
            FrInvalidateSize(frame);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override { Stack(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        Stack(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }

    // The entries of CreateEntryForWikiMission: the map's name and the type
    // of the instance. A map past the table (the current map comes from the
    // server) names no page and is left out.
    void CreateEntryForWikiMission(uint32_t map, uint32_t kind) {
        if (map > kHelpGuideMapLast) {
            LogPrintf(2, "CHelpEntryGroupFrame: map %u is past the map table; not listed", map);
            return;
        }
        // The encoded map name and type text are nested as parameters 10 and 11 of one caption.
        // The type is looked up with the kind as received, while the link below gets it limited to
        // 0 or 1.
        const uint32_t type = HelpGuideMissionTypeText(map, kind);
        const HFrame row = Add(TextEncodeIdParams(
            kTextMission, {{10, TextEncodeId(ConstGetMission(map)->nameId)}, {11, TextEncodeId(type)}}));
        // The link knows instance kinds 0 and 1; another kind from the
        // server links the map's own page.
        const UiWebLinkLocation at{map, kind <= 1 ? kind : 0};
        Topic(row, kUiWebLinkMsgLocation, UiWord<kUiWebLinkMsgLocation>(&at));
    }

private:
    HFrame Entries() const { return FrGetChild(frame, kHelpGuideGroupEntries); }
    bool ForControlled(const uint32_t *words) const {
        // Zero means there is no controlled agent, and then nothing matches. Otherwise the first
        // word of the message names the agent it is about, so changes to other characters cause no
        // refill.
        const uint32_t agent = g_world->controlledAgent();
        return words && agent && words[0] == agent;
    }
    void Stack(FrRectF r, FrSize *grown) {
        // Arranging passes a null grown and measuring passes a size, so both walk the children by
        // the same rules. Vertical coordinates grow upward and r.top drops as children consume
        // height: from 500, a header of 20 and entries of 80 leave 400, and the grown height is
        // 100.
        const float top = r.top;
        const HFrame header = FrGetChild(frame, kHelpGuideGroupHeader);
        const HFrame entries = Entries();
        // The header must come first: its height is consumed before the entries are placed, and
        // the left inset of 18 that follows it indents only the entries. Without a visible header
        // there is no indent.
        for (const HFrame child : {header, entries}) {
            if (!child || !FrIsVisible(child))
                continue;
            constexpr uint32_t kHeaderPlace = kFrPlaceTop | kFrPlaceLeft | kFrPlaceConsumeHeight;  // 276
            GmCtlPlaceOrGrow(child, child == header ? kHeaderPlace : kStack, &r, grown);
            if (child == header)
                FrRectInset(kFrPlaceLeft, &r, 18);
        }
        if (grown)
            grown->h = top - r.top;
    }

    // A link row with its caption; shown, and counted, once its topic makes
    // it available (Topic).
    HFrame Add(const char16_t *caption) {
        const HFrame entries = Entries();
        if (!entries)
            return 0;
        // Row ids keep rising across refills. If a first fill adds five rows they are 1 to 5, and
        // the next fill starts at 6.
        const HFrame row = CtlFrameListAddRow(entries, kEntryStyle, m_nextEntry++, UiCtlWebLinkProc, 0);
        if (!row)
            return 0;
        FrShow(row, 0);
        // The label goes in before the row is placed, because HelpGuideEntryCompare reads the
        // labels.
        FrSendMsg(row, kUiWebLinkMsgSetLabel, UiWord<kUiWebLinkMsgSetLabel>(caption), nullptr);
        FrSendMsg(entries, kMsgListPlaceSorted, uint32_t(FrGetChildId(row)), nullptr);
        return row;
    }
    void Topic(HFrame row, uint32_t message, uintptr_t value) {
        if (!row)
            return;
        // Gives the row its subject, then asks the row itself whether that makes a usable link. If
        // not, the row stays in the list hidden and uncounted, so it cannot make the group appear.
        FrSendMsg(row, message, value, nullptr);
        uint32_t available = 0;
        FrSendMsg(row, kUiWebLinkMsgIsSet, 0, &available);
        if (!available)
            return;
        FrShow(row, 1);
        // Only the step from none to one tells the parent, which then shows the group; later rows
        // just raise the count.
        if (m_shown++ == 0)
            FrNotifyParent(frame, kNotify, 1, nullptr);
    }
    void Clear() {
        if (const HFrame entries = Entries())
            FrDestroyChildren(entries);
        // The count is reset before notifying, so a parent that asks kHelpGuideGroupMsgHasShown
        // during the call already gets 0. A group that had nothing shown sends nothing.
        if (m_shown) {
            m_shown = 0;
            FrNotifyParent(frame, kNotify, 0, nullptr);
        }
    }
    void AddSkill(uint32_t skill) {
        Topic(Add(TextEncodeId(ConstGetSkill(skill)->nameId)), kUiWebLinkMsgSkill, skill);
    }

    void Fill() {
        // Clear notifies the parent, and whatever that sets off may destroy this frame. The handle
        // is copied to a local so that the check below need not read a member of an object that
        // may be gone.
        const HFrame self = frame;
        Clear();
        if (!FrIsValid(self))
            return;
        // The sources are read afresh and the rows rebuilt from scratch, so a refill needs no
        // knowledge of what changed. If rows were shown before, the group is hidden by Clear and
        // shown again by the first available row.
        switch (m_kind) {
        case 0:
            FillQuests();
            break;
        case 1:
            FillGuilds();
            break;
        case 2:
            for (uint32_t i = 0; i < HelpGuideRecentMissionCount(); ++i) {
                const HelpGuideMission m = HelpGuideRecentMission(i);
                CreateEntryForWikiMission(m.map, m.kind);
            }
            break;
        case 3:
            FillRecentSkills();
            break;
        case 4:
            FillCharacter();
            break;
        default:
            for (const FixedTopic &t : kFixedTopics)
                Topic(Add(TextEncodeId(t.caption)), kUiWebLinkMsgUrl, t.link);
            break;
        }
        // Rows came or went, so the measured height must be taken again even when the group ended
        // up empty.
        FrInvalidateSize(frame);
    }
    void FillQuests() {
        uint32_t cursor = 0;
        for (uint32_t quest = g_world->questNext(&cursor); quest != kNoQuest; quest = g_world->questNext(&cursor)) {
            const char16_t *title = g_world->questTitle(quest);
            Topic(Add(title ? title : TextEncodeId(kTextNoTitle)), kUiWebLinkMsgQuest, quest);
        }
        // With any objective present, the current map gets a row among the quests. Sorting applies
        // to it as well, so it need not come last.
        if (g_world->hasObjectives())
            CreateEntryForWikiMission(g_world->mapId(), g_world->instanceType());
    }
    // Each guild once, whether it is in the alliance, invites the player, or
    // both.
    void FillGuilds() {
        // The visitor is a plain function pointer and cannot capture, so the group and the names
        // seen so far travel through its self argument.
        struct Seen {
            CHelpEntryGroupFrame *group;
            CArray<char16_t *> names{8};
        } seen{this};
        g_world->eachGuild(
            [](void *self, const char16_t *name) {
                auto *s = static_cast<Seen *>(self);
                if (!name || !name[0])
                    return;
                // A linear search over the names already listed. A guild that is both in the
                // alliance and among the invites is visited twice, and the second visit ends here
                // without adding a row.
                for (char16_t *known : s->names)
                    if (StrCompareW(known, name) == 0)
                        return;
                // A copy is kept so that later comparisons do not depend on how long the client's
                // string lives. The array holds bare pointers, so each copy is freed after the
                // walk.
                ArrayPush(&s->names, StrDupW(name));
                const HFrame row = s->group->Add(TextEncodeIdParams(kTextName, {{7, name}}));
                s->group->Topic(row, kUiWebLinkMsgGuild, UiWord<kUiWebLinkMsgGuild>(name));
            },
            &seen);
        for (char16_t *name : seen.names)
            MemFree(name);
    }
    void FillRecentSkills() {
        const uint32_t agent = g_world->controlledAgent();
        uint32_t added = 0;
        // Stops at the end of the history or at the entry limit, whichever comes first. Skipped
        // skills do not count toward the limit, so older ones move up to fill the places of those
        // on the bar.
        for (uint32_t i = 0; i < HelpGuideRecentSkillCount() && added < kHelpGuideRecentSkillEntries; ++i) {
            const uint32_t skill = HelpGuideRecentSkill(i);
            // Without a controlled agent there is no bar to compare with, and recent skills are
            // listed unfiltered.
            if (!SkillKnown(skill) || (agent && OnBar(agent, skill)))
                continue;
            AddSkill(skill);
            ++added;
        }
    }
    void FillCharacter() {
        const uint32_t agent = g_world->controlledAgent();
        if (!agent)
            return;
        // Which 0 is the primary profession and 1 the secondary; a missing one reads as 0 and gets
        // no row.
        for (uint32_t which = 0; which < 2; ++which) {
            // No profession record answers 11: only 1..10 name a page.
            const uint32_t profession = g_world->profession(agent, which);
            if (profession && profession <= kProfessionLast)
                Topic(Add(TextEncodeIdParams(kTextProfession,
                                             {{10, TextEncodeId(ConstProfessionGetNameId(profession))}})),
                      kUiWebLinkMsgProfession, profession);
        }
        for (uint32_t slot = 0; slot < kBarSlots; ++slot)
            if (const uint32_t skill = g_world->barSkill(agent, slot); SkillKnown(skill))
                AddSkill(skill);
    }

    // One past the last kind handled here, until OnCreate stores the real one; kGroups must not be
    // indexed before that.
    uint32_t m_kind = 6;
    uint32_t m_nextEntry = 1;
    // The number of rows made visible since the last Clear, not the number of rows in the list.
    // Its changes between zero and nonzero drive the notifications to the parent.
    uint32_t m_shown = 0;
};

// ---------------------------------------------------------------------------
// The content: the fixed topics, then the other groups
// ---------------------------------------------------------------------------
class CHelpGuideContent : public CUiCtl {
public:
    static constexpr const char *kProcName = "HelpGuideContent";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        constexpr uint32_t kTitleStyle = 0x80300, kTitleFont = 8;
        // Both lists must exist before the AddGroup calls below, which look them up by id and do
        // nothing if they are missing.
        FrCreate(frame, kListStyle, kHelpGuideFixedList, CtlFrameListProc, 0, nullptr);
        FrCreate(frame, kListStyle, kHelpGuideGroupList, CtlFrameListProc, 0, nullptr);
        for (const auto &[id, text] : {std::pair{uint32_t(kHelpGuideFixedTitle), kTextFixedTitle},
                                      std::pair{uint32_t(kHelpGuideGroupTitle), kTextGroupsTitle}})
            if (const HFrame title =
                    FrCreate(frame, kTitleStyle, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr))
                FrSetFont(title, kTitleFont);
        AddGroup(kHelpGuideFixedList, 5);
        // This is the display order, since groups are appended as they are created: quests,
        // character, recent skills, recent missions, guilds. It is independent of the kind
        // numbers.
        for (uint32_t kind : {0u, 4u, 3u, 2u, 1u})
            AddGroup(kHelpGuideGroupList, kind);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if ((n.childId != kHelpGuideFixedList && n.childId != kHelpGuideGroupList) || n.code != kNotify || !n.data)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        // A group's notification arrives wrapped by its list, with the group's frame as sender and
        // its 1 or 0 as data. Groups with nothing to show therefore take up no room, header
        // included.
        if (row->code == kNotify && row->sender)
            FrShow(row->sender, row->data ? 1 : 0);
    }
    void OnArranged(const FrArrangedMsg &a) override { Stack(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        Stack(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }

private:
    void AddGroup(uint32_t list, uint32_t kind) {
        const HFrame rows = FrGetChild(frame, int32_t(list));
        if (!rows)
            return;
        // Style 0 leaves kind 5 without a header. With no header to close it, its bit in
        // g_expanded is never cleared from here and its list stays open.
        const HFrame group =
            CtlFrameListAddRow(rows, kind == 5 ? 0 : kEntryStyle, m_nextGroup++, HelpGuideGroupProc, kind);
        // The group fills itself while being created and may notify its parent then, so the frame
        // is checked before use.
        if (!group || !FrIsValid(group))
            return;
        // Asked for explicitly because a group whose first fill finds nothing sends no
        // notification, and would otherwise not be hidden.
        uint32_t shown = 0;
        FrSendMsg(group, kHelpGuideGroupMsgHasShown, 0, &shown);
        FrShow(group, shown);
    }
    void Stack(FrRectF r, FrSize *grown) {
        const float top = r.top;
        // The 0 is a gap, not a child: it takes 12 off the top between the fixed topics and the
        // other groups. The inset flag lets only the first 0 count as the gap. The gap is part of
        // the measured height too.
        const uint32_t order[] = {kHelpGuideFixedTitle, kHelpGuideFixedList, 0, kHelpGuideGroupTitle,
                                  kHelpGuideGroupList};
        bool inset = false;
        for (uint32_t id : order) {
            if (!inset && id == 0) {
                inset = true;
                FrRectInset(kFrPlaceTop, &r, 12);
                continue;
            }
            const HFrame child = FrGetChild(frame, int32_t(id));
            if (!child || !FrIsVisible(child))
                continue;
            GmCtlPlaceOrGrow(child, kStack, &r, grown);
        }
        if (grown)
            grown->h = top - r.top;
    }

    uint32_t m_nextGroup = 1;
};

// ---------------------------------------------------------------------------
// The window: the search row above the view of the groups
// ---------------------------------------------------------------------------
class CHelpGuide : public CUiCtl {
public:
    static constexpr const char *kProcName = "HelpGuide";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        constexpr uint32_t kBtnStyle = 0x20100, kEditStyle = 256, kViewStyle = 0x20100;
        if (const HFrame btn = FrCreate(frame, kBtnStyle, kHelpGuideSearch, UiCtlBtnProc,
                                        reinterpret_cast<uintptr_t>(TextEncodeId(kTextSearch)), u"BtnSearch"))
            FrSetProcFlags(btn, UiCtlBtnProc, kUiBtnAlternate, 0);
        FrCreate(frame, kEditStyle, kHelpGuideEdit, UiCtlEditProc, 0, u"EditSearch");
        // The view creates the content itself from this description, so the groups live inside the
        // view and not directly under the window.
        const CtlViewChildDesc content{0, HelpGuideContentProc, 0};
        FrCreate(frame, kViewStyle, kHelpGuideView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"View");
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kHelpGuideSearch && n.code == kCtlNotifyClicked)
            Search();
        else if (n.childId == kHelpGuideEdit && n.code == kCtlEditNotifyEnter)
            if (const HFrame btn = FrGetChild(frame, kHelpGuideSearch))
                FrSendMsg(btn, kMsgBtnPress, 0, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        constexpr float kLeastButtonWidth = 100, kGap = 3;
        const HFrame btn = FrGetChild(frame, kHelpGuideSearch);
        const HFrame edit = FrGetChild(frame, kHelpGuideEdit);
        // For a client area of 400 by 300 and a button measured at 80 by 24, the width is raised
        // to 100, so bx is 300 and by is 276. The edit gets 297 of width; at a height of 20 it
        // sits at 278, centred on the button. The view takes the 276 below.
        FrSize b = GmCtlMeasuredIn(btn, a.clientWidth);
        if (b.w < kLeastButtonWidth)
            b.w = kLeastButtonWidth;
        const float bx = a.clientWidth - b.w, by = a.clientHeight - b.h;
        GmCtlPut(btn, bx, by, b.w, b.h);
        const float eh = GmCtlMeasuredIn(edit, bx - kGap).h;
        GmCtlPut(edit, 0, by + (b.h - eh) / 2, bx - kGap, eh);
        GmCtlPut(FrGetChild(frame, kHelpGuideView), 0, 0, a.clientWidth, by);
    }

private:
    void Search() {
        const HFrame edit = FrGetChild(frame, kHelpGuideEdit);
        const uint32_t length = edit ? CtlEditGetLength(edit) : 0;
        // One extra character for the terminator, and zeroed, so without an edit or with nothing
        // typed the search gets an empty string and not stray memory.
        auto *text = static_cast<char16_t *>(MEM_ALLOC((length + 1) * sizeof(char16_t), kMemZero));
        if (edit)
            CtlEditGetText(edit, text, length + 1);
        char address[1024];
        HelpGuideSearchAddress(text, sizeof address, address);
        MemFree(text);
        UiOpenUrl(address);
    }
};

}  // namespace help_guide

#if VD_TEST_BUILD
void HelpGuideSetWorldForTest(const HelpGuideWorld *world) {
    // Null puts the real clients back, so a test can undo its replacement without access to
    // kClients.
    help_guide::g_world = world ? world : &help_guide::kClients;
}
#endif

uint32_t HelpGuideEntryCompare(HFrame a, HFrame b) {
    CArray<char16_t> x{32}, y{32};
    FrSendMsg(a, kUiWebLinkMsgGetLabel, 0, &x);
    FrSendMsg(b, kUiWebLinkMsgGetLabel, 0, &y);
    // Answers 1 only when a belongs strictly after b. Equal labels give 0, as does a label with no
    // text yet; such a row is placed again once its caption change is reported.
    return x.data && y.data && StrCompareW(x.data, y.data) > 0 ? 1 : 0;
}

uintptr_t HelpGuideProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<help_guide::CHelpGuide, HelpGuideProc>(msg, value, out);
}

uintptr_t HelpGuideContentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<help_guide::CHelpGuideContent, HelpGuideContentProc>(msg, value, out);
}

uintptr_t HelpGuideGroupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<help_guide::CHelpEntryGroupFrame, HelpGuideGroupProc>(msg, value, out);
}

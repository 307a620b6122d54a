// The quest log's list: one group row per quest group (its header opens and
// closes it; the open state of a title lasts for the run), each with its
// entries, and at most one entry selected across them. Every change of the
// selected entry reaches the log, inside the call that made it.
#include <new>

#include "Base/rtl/Hash.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Quest/QuestInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace quest_list {

constexpr uint32_t kListStyle = 896, kPartStyle = 768, kNameStyle = 0x2000;
constexpr uint32_t kStackPlace = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 0x130
constexpr uint32_t kFillPlace = kFrPlaceFillWidth | kFrPlaceFillHeight;                    // 0x60
constexpr uint32_t kListMsgRemoveAll = 70, kListMsgRemoveRow = 72, kListMsgIsEmpty = 77, kListMsgPlaceSorted = 81,
                   kListMsgSetCompare = 84, kListMsgClearSelection = 86, kListMsgSelect = 88;

// Quest flags that choose the group.
constexpr uint32_t kFlagMarked = 0x02, kFlagFirst = 0x04, kFlagMission = 0x10, kFlagSecondary = 0x20,
                   kFlagCategory = 0x40;
constexpr uint32_t kTextMarkedName = 1121, kTextMission = 1122, kTextMapGroup = 1123, kTextSecondary = 1124,
                   kTextCategory = 1125, kTextCategoryAlt = 71288, kTextNone = 1;

// Messages between the list, its groups and their entries.
enum GroupMsg : uint32_t {
    // Message ids are private to the receiver: 72 adds an item when sent to a group and asks for
    // the sort value when sent to an entry. 70 and 71 agree in both enums, as groups and entries
    // are both rows of a CtlFrameListSelProc list.
    kGroupMsgDeselected = 70,
    kGroupMsgSelected = 71,
    kGroupMsgAdd = 72,       // value: const QuestKey *
    kGroupMsgIsEmpty = 73,   // out: uint32_t
    kGroupMsgTitle = 74,     // out: CArray<char16_t>
    kGroupMsgKey = 75,       // out: QuestKey
    kGroupMsgKind = 76,      // out: uint32_t
    kGroupMsgRemove = 77,    // value: const QuestKey *
    kGroupMsgSelect = 78,    // value: const QuestKey *
};
enum EntryMsg : uint32_t {
    kEntryMsgDeselected = 70,
    kEntryMsgSelected = 71,
    kEntryMsgSortValue = 72,  // out: uint32_t
    kEntryMsgShownName = 73,  // out: CArray<char16_t>
    kEntryMsgKey = 74,        // out: QuestKey
    kEntryMsgRefresh = 75,
};
// Notifications up the chain: an entry's name decoded (8); a group's entry
// chosen (9, data the key) or lost (8, data the key), its title decoded
// (10).
constexpr uint32_t kEntryNotifyNameDecoded = 8;
// 8 is also kEntryNotifyNameDecoded, without a clash: that one goes from an entry to its group,
// this one from a group to the list.
constexpr uint32_t kGroupNotifyLost = 8, kGroupNotifyChosen = 9, kGroupNotifyTitleDecoded = 10;

// Passed by address when a group row is created. The title is only borrowed; the group's OnCreate
// copies it.
struct GroupValue {
    const char16_t *title;
    uint32_t kind;
};

// A group's title as its header's name, compared by the list.
void TitleOf(HFrame group, CArray<char16_t> *out) {
    // Whatever the group answers, the result holds at least a terminator, so GroupAfter can
    // compare it as a string.
    ArrayTruncate(out, 0);
    FrSendMsg(group, kGroupMsgTitle, 0, out);
    if (!out->count)
        ArrayPush(out, char16_t(0));
}
uint32_t WordOf(HFrame frame, uint32_t message) {
    // Starts at zero, so a frame that doesn't answer the message counts as 0.
    uint32_t word = 0;
    FrSendMsg(frame, message, 0, &word);
    return word;
}

// Groups by kind, then by title.
uint32_t GroupAfter(HFrame a, HFrame b) {
    const uint32_t ka = WordOf(a, kGroupMsgKind), kb = WordOf(b, kGroupMsgKind);
    if (ka != kb)
        return ka > kb ? 1 : 0;
    CArray<char16_t> ta, tb;
    TitleOf(a, &ta);
    TitleOf(b, &tb);
    return StrCompareW(ta.data, tb.data) > 0 ? 1 : 0;
}

// Entries sorted first, then by the name they show.
uint32_t EntryAfter(HFrame a, HFrame b) {
    const uint32_t sa = WordOf(a, kEntryMsgSortValue), sb = WordOf(b, kEntryMsgSortValue);
    if (sa != sb)
        return sa < sb ? 1 : 0;
    CArray<char16_t> na, nb;
    FrSendMsg(a, kEntryMsgShownName, 0, &na);
    FrSendMsg(b, kEntryMsgShownName, 0, &nb);
    // A name that hasn't arrived leaves the array empty; the terminator makes it an empty string
    // that StrCompareW can read.
    if (!na.count)
        ArrayPush(&na, char16_t(0));
    if (!nb.count)
        ArrayPush(&nb, char16_t(0));
    return StrCompareW(na.data, nb.data) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The open state of each title, kept for the rest of the run.
// ---------------------------------------------------------------------------
struct GroupState {
    CHashLink link;
    // The title is the record's identity. It is an owned copy, as the titles passed in may come
    // from the text pool, which releases them.
    CArray<char16_t> title{16};
    uint32_t open = 1;
};
struct GroupStates {
    CHashTable<GroupState> table{offsetof(GroupState, link), 8};
    // Each record is taken out of the table before it is deleted; otherwise ListFirst would hand
    // back a freed record on the next round.
    ~GroupStates() {
        while (GroupState *state = ListFirst(&table.all)) {
            HashRemove(&table, state);
            delete state;
        }
    }
};
GroupStates &States() {
    static GroupStates states;
    return states;
}
// With create false an unknown title gives null; with create true the result is never null, which
// QuestGroupStateSetOpen relies on.
GroupState *FindState(const char16_t *title, bool create) {
    GroupStates &states = States();
    const uint32_t hash = StrHashW(title);
    GroupState *found = HashFind(&states.table, hash, [&](const GroupState *s) {
        // Different titles can share a hash, so the full text decides.
        return StrCompareW(s->title.data, title) == 0;
    });
    if (found || !create)
        return found;
    auto *state = new GroupState;
    const uint32_t length = StrLenW(title);
    ArraySetCount(&state->title, length + 1, 0);
    StrCopyW(state->title.data, title, length + 1);
    // Must be the same hash the lookup above used, or later calls would miss the record and add a
    // second one for the title.
    HashInsert(&states.table, state, hash);
    return state;
}

// The current map's name as an encoded text: none outside a map.
const char16_t *MapNameText() {
    const uint32_t map = MsCliGetMapId();
    // Map ids from kChCliQuestNoMap upwards are not looked up. They, and maps without a
    // definition, give the text kTextNone, so the result can go straight in as a title parameter.
    const MissionDef *def = map < kChCliQuestNoMap ? ConstGetMission(map) : nullptr;
    return TextEncodeId(def ? def->nameId : kTextNone);
}

}  // namespace quest_list

// Returns the same pointer, not a copy, so the result lives only as long as the caller's text.
// Null and empty texts are ordinary and pass silently; only a non-empty text that isn't encoded is
// logged.
const char16_t *QuestServerText(const char16_t *text) {
    if (text && *text && TextIsEncoded(text))
        return text;
    if (text && *text)
        LogRateLimited(2, __FILE__, __LINE__, "QuestLog: a server text that is not an encoded text, shown as none");
    return nullptr;
}

// Asking doesn't record the title; an unknown one just answers 1.
uint32_t QuestGroupStateIsOpen(const char16_t *title) {
    const quest_list::GroupState *state = quest_list::FindState(title, false);
    return state ? state->open : 1;
}

void QuestGroupStateSetOpen(const char16_t *title, uint32_t open) {
    quest_list::FindState(title, true)->open = open ? 1 : 0;
}

// The subtraction wraps in 32 bits, so quest rows have the top bit set and can't meet the mission
// item's 0: quest 5 becomes 0x80000005, and kQuestMaxId becomes 0xFFFFFFFE. Callers must rule out
// kQuestNoKey and larger ids first, as the assert shows.
uint32_t QuestRowId(const QuestKey &key) {
    ASSERT(key.kind == kQuestKeyMission || (key.kind == kQuestKeyQuest && key.id <= kQuestMaxId));
    return key.kind == kQuestKeyMission ? 0 : key.id - 0x80000000u;
}

// Worked out afresh from the quest's present flags and category on each call, so the answer can
// change while a quest is listed. The tests are ordered: flags 0x50 go to the map's group and 0x60
// to the secondary one, since kFlagCategory is looked at last.
QuestGroupOf QuestGroupFor(const QuestKey &key) {
    using namespace quest_list;
    if (key.kind == kQuestKeyMission)
        return {0, 0, TextEncodeIdParams(kTextMapGroup, {{10, MapNameText()}})};
    ChCliQuestInfo info{};
    ChCliQuestGetInfo(key.id, &info);
    // Same id 0 and same title as for the mission item, so these quests share its group.
    if (info.flags & kFlagMission)
        return {0, 0, TextEncodeIdParams(kTextMapGroup, {{10, MapNameText()}})};
    if (info.flags & kFlagSecondary)
        return {1, 1, TextEncodeId(kTextSecondary)};
    // The raw category text supplies the row id, so quests of one category meet in one group. A
    // null category is treated as an empty one, because the hash needs a string.
    const char16_t *category = info.text1 ? info.text1 : u"";
    const char16_t *shown = QuestServerText(category);
    const uint32_t kind = info.flags & kFlagCategory ? 2 : 3;
    const uint32_t text = kind == 2 ? kTextCategoryAlt : kTextCategory;
    // Without a valid category text the title is still built, from an empty parameter 7 instead of
    // 10, so a group is never created with a null title from here.
    return {StrHashW(category), kind,
            shown ? TextEncodeIdParams(text, {{10, shown}}) : TextEncodeIdParams(text, {{7, u""}})};
}

// ---------------------------------------------------------------------------
// Entries: the selection backdrop behind the name; a press of the left
// button asks the group's list to select the entry.
// ---------------------------------------------------------------------------
namespace quest_list {

constexpr uint32_t kColourSelected = 0xFFFFEAB8;  // bytes 184, 234, 255, 255
constexpr uint32_t kColourPlain = 0xFFF0F0F0;
constexpr uint32_t kSelectionMsgHover = 70, kSelectionMsgMark = 71, kTextMsgColour = 77, kTextMsgFlags = 79;
// The name sits inside the 300 by 20 backdrop with 4 units free at each side and 2 above and
// below: 4 + 292 + 4 and 2 + 16 + 2.
constexpr FrFormControlDef kEntryForm[] = {
    {kQuestEntrySelection, 0, 0, 300, 20, 1 | 2 | 4 | 8, 0, 0},
    {kQuestEntryName, 4, 2, 292, 16, 1 | 2 | 4 | 8, 0, 0},
};

// Shared behaviour of quest and mission entries; the derived classes supply the name and sort
// value. An entry never marks itself as selected: it reports the press, and its look changes when
// kEntryMsgSelected or kEntryMsgDeselected comes back.
class CQuestEntry : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        // Followed twice, as the parameter points at a word holding the key's address. The key is
        // copied, so the sender's may go away after creation.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *key = word ? reinterpret_cast<const QuestKey *>(*word) : nullptr)
            m_key = *key;
    }
    void OnInitialize() {
        if (const HFrame selection = FrCreate(frame, 0, kQuestEntrySelection, GmCtlSelectionProc, 0, u"Selection")) {
            FrSetOrder(selection, -1);
            FrSetMouseFlags(selection, 0, ~0u);
        }
        if (const HFrame name = FrCreate(frame, kNameStyle, kQuestEntryName, CtlTextMlProc, 0, u"TxtName"))
            FrSetMouseFlags(name, 0, ~0u);
        // The built-in layout is defined only if no form of this name could be set on the entry.
        if (!FrSetForm(frame, u"GmQuestLog-Entry")) {
            const FrSizeInt design{300, 20};
            FrFormDefine(frame, u"GmQuestLog-Entry", &design, 2, kEntryForm);
        }
        // Both calls need the children above, and Refresh also needs m_key from OnCreate, because
        // the name is looked up by it.
        Look(false);
        Refresh();
    }
    void OnMouseDown(const FrMouseMsg &press) override {
        if (press.button == 0)
            FrNotifyParent(frame, kCtlSelNotifyWanted, 0, nullptr);
    }
    void OnHover(uintptr_t over) override {
        if (const HFrame selection = FrGetChild(frame, kQuestEntrySelection))
            FrSendMsg(selection, kSelectionMsgHover, over ? 1 : 0, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Passes the news to the group, which puts the entry in its sorted place again: until the
        // name is decoded, EntryAfter has no final text to compare.
        if (n.childId == kQuestEntryName && n.code == kCtlSelNotifyDecoded && n.data == 0)
            FrNotifyParent(frame, kEntryNotifyNameDecoded, 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        switch (msg->id) {
        case kEntryMsgDeselected:
        case kEntryMsgSelected:
            Look(msg->id == kEntryMsgSelected);
            return true;
        case kEntryMsgSortValue:
            if (out)
                *static_cast<uint32_t *>(out) = SortFlag();
            return true;
        case kEntryMsgShownName:
            if (out) {
                auto *text = static_cast<CArray<char16_t> *>(out);
                // Emptied first, so the caller gets no leftover text if the name control is
                // missing.
                ArrayTruncate(text, 0);
                if (const HFrame name = FrGetChild(frame, kQuestEntryName))
                    CtlTextMlGetText(name, text);
            }
            return true;
        case kEntryMsgKey:
            if (out)
                *static_cast<QuestKey *>(out) = m_key;
            return true;
        case kEntryMsgRefresh:
            Refresh();
            return true;
        default:
            return false;
        }
    }

protected:
    virtual const char16_t *Name() const = 0;
    virtual uint32_t SortFlag() const = 0;
    // Sets the name but doesn't sort. When the new name is decoded, OnNotifyChild reports it and
    // the group re-sorts the entry, so a changed name finds its place by itself.
    void Refresh() {
        if (const HFrame name = FrGetChild(frame, kQuestEntryName)) {
            CtlTextMlSetText(name, Name());
            FrSendMsg(name, kTextMsgFlags, 0, nullptr);
        }
    }
    void Look(bool selected) {
        if (const HFrame selection = FrGetChild(frame, kQuestEntrySelection))
            FrSendMsg(selection, kSelectionMsgMark, selected ? 1 : 0, nullptr);
        m_colour = selected ? kColourSelected : kColourPlain;
        // The colour goes by address; it is a member so that it outlives this call.
        if (const HFrame name = FrGetChild(frame, kQuestEntryName))
            FrSendMsg(name, kTextMsgColour, reinterpret_cast<uintptr_t>(&m_colour), nullptr);
    }

    QuestKey m_key = kQuestNoKey;
    uint32_t m_colour = kColourPlain;
};

class CQuestChallengeEntry final : public CQuestEntry {
public:
    static constexpr const char *kProcName = "QuestChallengeEntry";
    void OnInitialize() {
        FrRegisterMsg(frame, UI_MSG_QUEST_MARKER);
        // The base version makes the children and fills in the name, so it has to be called from
        // here.
        CQuestEntry::OnInitialize();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == UI_MSG_QUEST_MARKER) {
            // A marker change can alter the name's form (see kFlagMarked in Name), so the entry of
            // that quest rebuilds it; entries of other quests ignore the message.
            if (const ChCliQuestMsg *q = UiArg<UI_MSG_QUEST_MARKER>(value); q && q->questId == m_key.id)
                Refresh();
            return false;
        }
        return CQuestEntry::OnMessage(msg, value, out);
    }

private:
    const char16_t *Name() const override {
        ChCliQuestInfo info{};
        ChCliQuestGetInfo(m_key.id, &info);
        // A quest without a valid name shows kTextNone and skips the marked form, which needs a
        // name as its parameter.
        const char16_t *name = QuestServerText(info.text2);
        if (!name)
            return TextEncodeId(kTextNone);
        return info.flags & kFlagMarked ? TextEncodeIdParams(kTextMarkedName, {{10, name}}) : name;
    }
    // Read from the client at each comparison and not stored, so a changed flag counts the next
    // time the entry is placed.
    uint32_t SortFlag() const override {
        ChCliQuestInfo info{};
        ChCliQuestGetInfo(m_key.id, &info);
        return info.flags & kFlagFirst ? 1 : 0;
    }
};

class CQuestMissionEntry final : public CQuestEntry {
public:
    static constexpr const char *kProcName = "QuestMissionEntry";

private:
    const char16_t *Name() const override { return TextEncodeId(kTextMission); }
    // Ranks with the quests that lack kFlagFirst; among those the name decides.
    uint32_t SortFlag() const override { return 0; }
};

// ---------------------------------------------------------------------------
// A group: its header and its entries.
// ---------------------------------------------------------------------------
class CQuestEntryGroup final : public CUiCtl {
public:
    static constexpr const char *kProcName = "QuestEntryGroup";
    // Without a value the group gets an empty title and kind 3, the last in GroupAfter's order.
    // The title is copied because it may be pool text.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *v = word ? reinterpret_cast<const GroupValue *>(*word) : nullptr;
        const char16_t *title = v && v->title ? v->title : u"";
        const uint32_t length = StrLenW(title);
        ArraySetCount(&m_title, length + 1, 0);
        StrCopyW(m_title.data, title, length + 1);
        m_kind = v ? v->kind : 3;
    }
    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        const bool open = QuestGroupStateIsOpen(m_title.data) != 0;
        // Called for its effect alone: it records the title, as open if it is new, and leaves a
        // known title's state unchanged.
        FindState(m_title.data, true);
        if (const HFrame header = FrCreate(frame, kPartStyle, kQuestGroupHeader, UiCtlGroupHeaderProc,
                                           reinterpret_cast<uintptr_t>(m_title.data), nullptr))
            FrSendMsg(header, kUiGroupHeaderMsgSetOpen, open ? 1 : 0, nullptr);
        if (const HFrame entries = FrCreate(frame, kPartStyle, kQuestGroupEntries, CtlFrameListSelProc, 0, nullptr)) {
            FrSetMouseFlags(entries, 0, ~0u);
            // Set before any entry can be added, so that the first ones are already sorted.
            FrSendMsg(entries, kListMsgSetCompare, reinterpret_cast<uintptr_t>(&EntryAfter), nullptr);
            FrShow(entries, open);
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kQuestGroupHeader) {
            // The header tells 6 with the open flag, 7 once its name decoded.
            if (n.code == kCtlNotifyClicked)
                Open(n.data != 0);
            else if (n.code == kCtlNotifyChecked)
                FrNotifyParent(frame, kGroupNotifyTitleDecoded, 0, nullptr);
            return;
        }
        if (n.childId != kQuestGroupEntries)
            return;
        if (n.code == kCtlListNotifySelected) {
            const HFrame self = frame;
            // The group asks to be selected in the outer list before it reports the choice,
            // because CQuestList::Selected finds the key by way of the selected group.
            FrNotifyParent(self, kCtlSelNotifyWanted, 0, nullptr);
            // The notification can lead to the removal of this group. The handle was copied to a
            // local, so this test reads no member of an object that may be gone.
            if (!FrIsValid(self))
                return;
            QuestKey key = KeyOfRow(uint32_t(n.data));
            FrNotifyParent(self, kGroupNotifyChosen, reinterpret_cast<uintptr_t>(&key), nullptr);
        } else if (n.code == kCtlListNotifyCleared) {
            // The row that lost its selection may already have been removed; KeyOfRow then gives
            // kind 2 and no loss is reported.
            QuestKey key = KeyOfRow(uint32_t(n.data));
            if (key.kind != kQuestKeyNone)
                FrNotifyParent(frame, kGroupNotifyLost, reinterpret_cast<uintptr_t>(&key), nullptr);
        } else if (n.code == kFrNotifyFirstControl) {
            // A row's own notification arrives wrapped, with its code and child id in a record.
            // Only a decoded name matters here, and it moves just that row.
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row && row->code == kEntryNotifyNameDecoded)
                FrSendMsg(Entries(), kListMsgPlaceSorted, row->childId, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame entries = Entries();
        switch (msg->id) {
        case kGroupMsgDeselected:
            if (entries)
                FrSendMsg(entries, kListMsgClearSelection, 0, nullptr);
            return true;
        // A group selected without a chosen entry picks its first shown row. One that already has
        // a selection keeps it, which kGroupMsgSelect below depends on.
        case kGroupMsgSelected: {
            uint32_t row = 0;
            if (entries && !CtlFrameListGetSelection(entries, &row)) {
                HFrame first = 0;
                CtlFrameListGetShownRowRelative(entries, kCtlRowFirst, 0, &first, &row);
                // Selecting it reports the choice (the list's code 8 above).
                if (first)
                    FrSendMsg(entries, kListMsgSelect, row, nullptr);
            }
            return true;
        }
        case kGroupMsgAdd: {
            // The payload type is registered for the list's message; the group's add message
            // carries the same const QuestKey *.
            const QuestKey *key = UiArg<kQuestListMsgAdd>(value);
            // The kind is tested before QuestRowId, which asserts on other kinds. The id's range
            // was checked by CQuestList::Acceptable before the message was sent.
            if (!key || !entries || (key->kind != kQuestKeyQuest && key->kind != kQuestKeyMission))
                return true;
            const uint32_t row = QuestRowId(*key);
            // Adding an item twice is harmless: the existing row stays and keeps its selection.
            if (!FrGetChild(entries, int32_t(row)))
                CtlFrameListAddRow(entries, 0, row,
                                   key->kind == kQuestKeyQuest ? QuestChallengeEntryProc : QuestMissionEntryProc,
                                   reinterpret_cast<uintptr_t>(key));
            return true;
        }
        case kGroupMsgIsEmpty:
            if (out)
                *static_cast<uint32_t *>(out) = entries ? WordOf(entries, kListMsgIsEmpty) : 1;
            return true;
        case kGroupMsgTitle:
            if (out)
                if (const HFrame header = FrGetChild(frame, kQuestGroupHeader))
                    FrSendMsg(header, kUiGroupHeaderMsgGetName, 0, out);
            return true;
        case kGroupMsgKey:
            if (out) {
                uint32_t row = 0;
                *static_cast<QuestKey *>(out) =
                    entries && CtlFrameListGetSelection(entries, &row) ? KeyOfRow(row) : kQuestNoKey;
            }
            return true;
        case kGroupMsgKind:
            if (out)
                *static_cast<uint32_t *>(out) = m_kind;
            return true;
        case kGroupMsgRemove:
            // The list sends a removal to each group in turn, so an item that isn't listed here is
            // normal and is passed over in silence.
            if (const QuestKey *key = UiArg<kQuestListMsgRemove>(value); key && entries && Listed(*key))
                FrSendMsg(entries, kListMsgRemoveRow, QuestRowId(*key), nullptr);
            return true;
        case kGroupMsgSelect:
            if (const QuestKey *key = UiArg<kQuestListMsgSelect>(value); key && entries && Listed(*key)) {
                const HFrame self = frame;
                // The entry is selected before the group asks for its own selection. The other way
                // round, kGroupMsgSelected would find nothing chosen, pick the first row, and
                // report that as a choice as well.
                FrSendMsg(entries, kListMsgSelect, QuestRowId(*key), nullptr);
                if (FrIsValid(self))
                    FrNotifyParent(self, kCtlSelNotifyWanted, 0, nullptr);
            }
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame header = FrGetChild(frame, kQuestGroupHeader))
            FrRectPlace(header, kStackPlace, &rect, nullptr);
        if (const HFrame entries = Entries(); entries && FrIsVisible(entries))
            FrRectPlace(entries, kFillPlace, &rect, nullptr);
    }
    // Hidden entries add nothing: with a header of 20 and entries of 60 an open group measures 80
    // and a closed one 20. The width is taken over as offered.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF rect{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        if (const HFrame header = FrGetChild(frame, kQuestGroupHeader))
            FrRectPlaceGrow(header, kStackPlace, &rect, &grown, nullptr);
        if (const HFrame entries = Entries(); entries && FrIsVisible(entries))
            FrRectPlaceGrow(entries, kStackPlace, &rect, &grown, nullptr);
        *m.desired = {m.width, grown.h};
    }

private:
    HFrame Entries() const { return FrGetChild(frame, kQuestGroupEntries); }
    bool Listed(const QuestKey &key) const {
        // Must precede the lookup, because QuestRowId asserts on ids above kQuestMaxId.
        if (key.kind == kQuestKeyQuest && key.id > kQuestMaxId)
            return false;
        return (key.kind == kQuestKeyQuest || key.kind == kQuestKeyMission) &&
               FrGetChild(Entries(), int32_t(QuestRowId(key)));
    }
    // The row id isn't converted back; the entry itself is asked for its key. A row that no longer
    // exists gives kQuestNoKey.
    QuestKey KeyOfRow(uint32_t row) const {
        QuestKey key = kQuestNoKey;
        if (const HFrame entry = FrGetChild(Entries(), int32_t(row)))
            FrSendMsg(entry, kEntryMsgKey, 0, &key);
        return key;
    }
    void Open(bool open) {
        if (const HFrame entries = Entries())
            FrShow(entries, open);
        // Showing or hiding the entries changes the group's height, so it has to be arranged and
        // measured again.
        FrInvalidateLayout(frame);
        FrInvalidateSize(frame);
        // Stored under the title and not in the group, which lets the state outlast the row.
        QuestGroupStateSetOpen(m_title.data, open ? 1 : 0);
    }

    // The owned, encoded title. It feeds the header and is the key to the remembered open state,
    // so it must not change after creation.
    CArray<char16_t> m_title{128};
    uint32_t m_kind = 3;
};

// ---------------------------------------------------------------------------
// The list of groups.
// ---------------------------------------------------------------------------
class CQuestList final : public CUiCtl {
public:
    static constexpr const char *kProcName = "QuestList";
    void OnInitialize() {
        if (const HFrame list = FrCreate(frame, kListStyle, 0, CtlFrameListSelProc, 0, nullptr)) {
            FrSetMouseFlags(list, 0, ~0u);
            // Given to the list while it is still empty, so each group is sorted by kind and title
            // as it is added.
            FrSendMsg(list, kListMsgSetCompare, reinterpret_cast<uintptr_t>(&GroupAfter), nullptr);
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != 0 || n.code != kFrNotifyFirstControl)
            return;
        // Groups are rows of the inner list, so their notifications arrive wrapped in a record
        // that names the row and its code.
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        if (!row)
            return;
        if (row->code == kGroupNotifyChosen || row->code == kGroupNotifyLost) {
            const auto *key = reinterpret_cast<const QuestKey *>(row->data);
            if (!key)
                return;
            // The key belongs to the group's handler further up the call chain. The copy gives the
            // log a key that stays valid throughout its own handling, and only for that long.
            QuestKey copy = *key;
            FrNotifyParent(frame, row->code == kGroupNotifyChosen ? kQuestListNotifyChosen : kQuestListNotifyLost,
                           reinterpret_cast<uintptr_t>(&copy), nullptr);
        } else if (row->code == kGroupNotifyTitleDecoded) {
            FrSendMsg(List(), kListMsgPlaceSorted, row->childId, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kQuestListMsgAdd:
            if (const QuestKey *key = UiArg<kQuestListMsgAdd>(value))
                Add(*key);
            return true;
        case kQuestListMsgSelected:
            if (out)
                *static_cast<QuestKey *>(out) = Selected();
            return true;
        case kQuestListMsgRemove:
            if (const QuestKey *key = UiArg<kQuestListMsgRemove>(value))
                Remove(*key);
            return true;
        case kQuestListMsgSelect:
            if (const QuestKey *key = UiArg<kQuestListMsgSelect>(value))
                Select(*key);
            return true;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame list = List())
            FrRectPlace(list, kFillPlace, &rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize size{0, 0};
        if (const HFrame list = List()) {
            const FrSize available{m.width, m.height};
            FrMeasure(&size, list, &available);
        }
        *m.desired = size;
    }

private:
    HFrame List() const { return FrGetChild(frame, 0); }
    // The quest ids the server may send are 32-bit; the rows hold the ids
    // up to kQuestMaxId, and the rest are left out.
    static bool Acceptable(const QuestKey &key) {
        // The mission item passes before the range check, as its id of 0xFFFFFFFF is not read.
        // Kind 2 is refused without a log line.
        if (key.kind == kQuestKeyMission)
            return true;
        if (key.kind != kQuestKeyQuest)
            return false;
        if (key.id > kQuestMaxId) {
            LogRateLimited(2, __FILE__, __LINE__, "QuestLog: quest %u is past the log's ids, left out", key.id);
            return false;
        }
        return true;
    }
    // Finds the row by the group the item belongs to now. The group's data is filled in even when
    // there is no such row, so that Add can create it.
    HFrame GroupOf(const QuestKey &key, QuestGroupOf *out) const {
        const QuestGroupOf group = QuestGroupFor(key);
        if (out)
            *out = group;
        return FrGetChild(List(), int32_t(group.id));
    }
    void Add(const QuestKey &key) {
        const HFrame list = List();
        if (!list || !Acceptable(key))
            return;
        QuestGroupOf group{};
        HFrame row = GroupOf(key, &group);
        // Groups are made on demand, by their first item; later items of the same group id reuse
        // the row with the title and kind it was given then.
        if (!row) {
            const GroupValue value{group.title, group.kind};
            row = CtlFrameListAddRow(list, 0, group.id, QuestEntryGroupProc, reinterpret_cast<uintptr_t>(&value));
        }
        // Creating the group runs its set-up code, so the handle is tested before the item is sent
        // to it.
        if (row && FrIsValid(row))
            FrSendMsg(row, kGroupMsgAdd, reinterpret_cast<uintptr_t>(&key), nullptr);
    }
    QuestKey Selected() const {
        // Goes down two levels: the list knows the selected group, and the group its selected
        // entry. If either is missing the answer is kind 2.
        QuestKey key = kQuestNoKey;
        uint32_t id = 0;
        if (const HFrame list = List(); list && CtlFrameListGetSelection(list, &id))
            if (const HFrame group = FrGetChild(list, int32_t(id)))
                FrSendMsg(group, kGroupMsgKey, 0, &key);
        return key;
    }
    // Tries each group rather than asking GroupOf, since the quest's flags or category may by now
    // point to a different group from the one it was listed in.
    void Remove(const QuestKey &key) {
        const HFrame list = List();
        if (!list || !Acceptable(key))
            return;
        HFrame group = 0;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &group, &id);
        while (group) {
            HFrame next = 0;
            uint32_t nextId = 0;
            // The next row is fetched before anything is removed, because the current id can't
            // serve as a starting point once its row is gone. If the removal empties group A, A is
            // dropped and the walk goes on with B, already in hand.
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &next, &nextId);
            FrSendMsg(group, kGroupMsgRemove, reinterpret_cast<uintptr_t>(&key), nullptr);
            // A group doesn't outlive its last entry; only its open state is kept.
            if (FrIsValid(group) && WordOf(group, kGroupMsgIsEmpty))
                FrSendMsg(list, kListMsgRemoveRow, id, nullptr);
            // Removing a row can send a loss of selection up to the log, whose reaction is outside
            // this loop's control; hence the checks on the list here and on the next group below.
            if (!FrIsValid(list))
                return;
            group = next && FrIsValid(next) ? next : 0;
            id = nextId;
        }
    }
    void Select(const QuestKey &key) {
        const HFrame list = List();
        if (!list)
            return;
        if (key.kind == kQuestKeyNone) {
            // Clears the outer list only; a group told that it was deselected clears its own
            // entries in turn and reports the lost item.
            FrSendMsg(list, kListMsgClearSelection, 0, nullptr);
            return;
        }
        if (!Acceptable(key))
            return;
        const HFrame group = GroupOf(key, nullptr);
        // An item that isn't listed leaves the present selection as it was.
        if (!group) {
            LogRateLimited(2, __FILE__, __LINE__, "QuestLog: selecting an item of kind %u (%u) that is not listed",
                           key.kind, key.id);
            return;
        }
        // Only the group is told. It selects its entry and then asks this list to select the
        // group, so both levels end up agreeing.
        FrSendMsg(group, kGroupMsgSelect, reinterpret_cast<uintptr_t>(&key), nullptr);
    }
};

}  // namespace quest_list

uintptr_t QuestListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_list::CQuestList, QuestListProc>(msg, value, out);
}
uintptr_t QuestEntryGroupProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_list::CQuestEntryGroup, QuestEntryGroupProc>(msg, value, out);
}
uintptr_t QuestChallengeEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_list::CQuestChallengeEntry, QuestChallengeEntryProc>(msg, value, out);
}
uintptr_t QuestMissionEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_list::CQuestMissionEntry, QuestMissionEntryProc>(msg, value, out);
}

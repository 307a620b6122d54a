// The friends window: the own name and status, and the friend table's
// entries in five collapsible sections (online and offline friends, the
// ignored players and the two local lists), two of them with a box to add a
// name. The list is a service of the account connection: without it the
// window offers the reconnect panel. Entries are never changed in place: a
// changed friend leaves every section and comes back in its current one,
// so that it moves between online and offline and keeps the name order.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Social/GmSocialApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace friends_window {

// Shows the friend table through nested frames: window, list, section and entry, each of which
// finds its children again by id. Table events reach the list, which removes the slot from the
// sections and sends the entry to the one FriendsSectionOf picks. Player input travels the other
// way: an entry's action climbs through two row lists to its section, which carries it out, while
// a typed name goes one level further, to the list, which submits it. The services are read while
// frames are built, so they must be set before the window opens.
constexpr uint32_t kContentStyle = 128;
constexpr uint32_t kViewStyle = 0x20080;
constexpr uint32_t kSectionListStyle = 768;
constexpr uint32_t kEditStyle = 0x92E000;
constexpr uint32_t kTextStyleWhisper = 0xA0000, kTextStylePlain = 0xA0002;
constexpr uint32_t kNameFont = 8, kTextFlags = 16;
constexpr uint32_t kOwnNameColour = 0xFFFFEAB8, kStatusColour = 0xFFF0F0F0;
constexpr uint32_t kTextStatusLabel = 490;
constexpr uint32_t kNotify = 6;
constexpr uint32_t kMsgTextColour = 74, kMsgTextFlags = 75, kMsgEditHint = 76;
constexpr uint32_t kMsgListCompare = 84, kMsgListEmpty = 77;
constexpr uint32_t kMsgDropSelect = 81;
constexpr uint32_t kPostedSessionState = kGcNotifySessionState;
// Tested against a section's flags: 0x2D and 0x0B contain it, 0x0C and 0x52 do not, so offline
// friends and ignored players take no double click.
constexpr uint32_t kWhisperBit = 1;
constexpr uint32_t kActionChosen = 9;  // the action button's code to its parent

const FriendsWindowServices *g_services = nullptr;
uint32_t g_windows = 0;

uint32_t Connected() {
    // A registered service overrides the session state; without one the network layer is asked
    // directly.
    return g_services && g_services->connected ? g_services->connected() : GcSessionState();
}

// The address sent is that of this call's own parameter, so it holds only until the send returns.
void SetColour(HFrame text, uint32_t argb) {
    // The text's colour message reads the colour through its address.
    if (text)
        FrSendMsg(text, kMsgTextColour, reinterpret_cast<uintptr_t>(&argb), nullptr);
}

HFrame MakeText(HFrame parent, uint32_t style, uint32_t id, const char16_t *encoded, uint32_t colour,
                const char16_t *name) {
    const HFrame text = FrCreate(parent, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(encoded), name);
    if (text) {
        SetColour(text, colour);
        FrSendMsg(text, kMsgTextFlags, kTextFlags, nullptr);
    }
    return text;
}

// The friend of a slot when the table still holds one there.
const FriendEntry *FriendAt(uint32_t slot) {
    // The walk starts at the slot and may stop at a later one. Asked for slot 4 when only 6 is
    // held, it finds 6, and the comparison turns that into null.
    uint32_t cursor = slot;
    const FriendEntry *entry = FriendNext(&cursor);
    return entry && entry->slot == slot ? entry : nullptr;
}

// ---------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------
class CFriendsWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "FriendsWindow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The first build uses the state asked for now; later changes arrive as posted messages, for
    // which the frame registers here.
    void OnInitialize() {
        ASSERTMSG(g_windows == 0, "FriendsWindow: a second friends window");
        ++g_windows;
        FrRegisterMsg(frame, kFrMsgPosted);
        Build(Connected());
    }
    // Gives the single place back so that the window can be opened again. The test keeps the
    // unsigned count from wrapping below zero.
    void OnDestroy() override {
        ASSERT(g_windows == 1);
        if (g_windows)
            --g_windows;
    }
    void OnPosted(const FrPostedMsg &p) override {
        if (p.code != kPostedSessionState)
            return;
        // A payload that is absent or shorter than four bytes leaves this at 0, which brings up
        // the reconnect panel.
        uint32_t connected = 0;
        if (p.data && p.size >= sizeof connected)
            memcpy(&connected, p.data, sizeof connected);
        Build(connected);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // Build creates only one of the two children, so both ids are tried and the one present
        // fills the client area.
        for (uint32_t id : {kFriendsWindowList, kFriendsWindowReauth})
            GmCtlPut(FrGetChild(frame, int32_t(id)), 0, 0, a.clientWidth, a.clientHeight);
    }

private:
    void Build(uint32_t connected) {
        // The old content goes first, whichever it was, so a return of the connection starts with
        // a new list read from the whole table. Only the expanded sections survive, as their bits
        // live outside the frames.
        FrDestroyChildren(frame);
        if (connected)
            FrCreate(frame, kContentStyle, kFriendsWindowList, FriendsListProc, 0, u"List");
        else
            FrCreate(frame, kContentStyle, kFriendsWindowReauth, UiReauthProc, 0, u"Reauth");
        FrInvalidateLayout(frame);
    }
};

// ---------------------------------------------------------------------------
// The list: the status row and the sections in a scrolling view
// ---------------------------------------------------------------------------
class CFriendsList : public CUiCtl {
public:
    static constexpr const char *kProcName = "FriendsList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        FrCreate(frame, kViewStyle, kFriendsListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), u"View");
        // Without the view's content there is nowhere to put rows, so the list stays empty and
        // registers for no table events.
        const HFrame rows = Rows();
        if (!rows)
            return;
        CtlFrameListAddRow(rows, 0, kFriendsRowStatus, FriendsStatusRowProc, 0);
        // The section number goes in twice: in the row id, by which Section finds the frame again,
        // and as the creation value, from which the section learns what it is.
        for (uint32_t s = 0; s < kFriendsSectionCount; ++s)
            CtlFrameListAddRow(rows, 0, kFriendsRowSection0 + s, FriendsSectionProc, s);
        uint32_t cursor = 0;
        // The section rows must exist by now, because Add only sends the entry to a section it can
        // find.
        while (const FriendEntry *entry = FriendNext(&cursor))
            Add(*entry);
        // Runs after the filling so that a box whose list is already full starts closed.
        Limits();
        for (uint32_t code : {UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_ERROR, UI_MSG_FRIEND_REMOVED, UI_MSG_FRIEND_CHANGED})
            FrRegisterMsg(frame, code);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        GmCtlPut(FrGetChild(frame, kFriendsListView), 0, 0, a.clientWidth, a.clientHeight);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kFriendsListView || n.code != kNotify || !n.data)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        // The subtraction is unsigned: a row id below the first section's wraps to a huge number
        // and fails the range test below.
        const uint32_t section = row->childId - kFriendsRowSection0;
        // The data points to the typed text in the section's own buffer, which lasts only for this
        // notification; FriendsSubmitName copies it before using it.
        if (row->code == kNotify && section < kFriendsSectionCount && row->data)
            FriendsSubmitName(section, reinterpret_cast<const char16_t *>(row->data));
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_FRIEND_ADDED:
            // A slot is listed once, whatever the table said of it before.
            if (const FriendEntry *entry = EntryOf(UiArg<UI_MSG_FRIEND_ADDED>(value))) {
                // Removing first also keeps two rows with the same id out of a section.
                RemoveEverywhere(entry->slot);
                Add(*entry);
            }
            Answered(true);
            break;
        case UI_MSG_FRIEND_ERROR:
            // The typed text stays in its box, and the limits are not worked out again.
            Answered(false);
            break;
        case UI_MSG_FRIEND_REMOVED:
            // This message carries the slot itself in its first word, where the added and changed
            // ones carry a pointer to the entry.
            if (const uintptr_t *words = UiArg<UI_MSG_FRIEND_REMOVED>(value))
                RemoveEverywhere(uint32_t(words[0]));
            Answered(true);
            break;
        case UI_MSG_FRIEND_CHANGED:
            if (const FriendEntry *entry = EntryOf(UiArg<UI_MSG_FRIEND_CHANGED>(value))) {
                // An entry row takes its texts and colour only when it is created, so a new row is
                // what brings a changed name, status or map to the screen.
                RemoveEverywhere(entry->slot);
                Add(*entry);
            }
            Answered(true);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static const FriendEntry *EntryOf(const uintptr_t *words) {
        return words ? reinterpret_cast<const FriendEntry *>(words[0]) : nullptr;
    }
    // The rows are not direct children of this frame: they sit in the content frame inside the
    // scrolling view.
    HFrame Rows() const { return CtlViewGetContent(FrGetChild(frame, kFriendsListView)); }
    HFrame Section(uint32_t s) const {
        const HFrame rows = Rows();
        return rows ? FrGetChild(rows, int32_t(kFriendsRowSection0 + s)) : 0;
    }
    void Add(const FriendEntry &entry) {
        const uint32_t s = FriendsSectionOf(entry);
        // An entry whose type belongs to no section is left out of the list.
        if (s < kFriendsSectionCount)
            if (const HFrame section = Section(s))
                FrSendMsg(section, kFriendsSectionMsgAdd, UiWord<kFriendsSectionMsgAdd>(&entry), nullptr);
    }
    void RemoveEverywhere(uint32_t slot) {
        // By the time a change is reported the entry holds its new status, which no longer tells
        // the section it was in. So all are asked, and one without the row does nothing.
        for (uint32_t s = 0; s < kFriendsSectionCount; ++s)
            if (const HFrame section = Section(s))
                FrSendMsg(section, kFriendsSectionMsgRemove, slot, nullptr);
    }
    // The add boxes take names while their lists have room.
    void Limits() {
        // A hint text marks the sections that have a box, here 0 and 2.
        for (uint32_t s = 0; s < kFriendsSectionCount; ++s)
            if (FriendsSection(s).hint)
                if (const HFrame section = Section(s))
                    FrSendMsg(section, kFriendsSectionMsgEnable, FriendsAddBoxOpen(s) ? 1 : 0, nullptr);
    }
    // The friend table answered a typed name: the boxes take names again,
    // emptied unless the request failed (the player may correct the name).
    void Answered(bool done) {
        // Limits goes first and closes the box of a list that has become full. The reset below
        // enables whatever box it reaches, so it is sent only where there is still room.
        if (done)
            Limits();
        for (uint32_t s = 0; s < kFriendsSectionCount; ++s)
            if (FriendsSection(s).hint && FriendsAddBoxOpen(s))
                if (const HFrame section = Section(s))
                    FrSendMsg(section, kFriendsSectionMsgReset, done ? 1 : 0, nullptr);
    }
};

// ---------------------------------------------------------------------------
// The own name and status
// ---------------------------------------------------------------------------
class CFriendsStatusRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "FriendsStatusRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // The own player may have no name here; the row then shows an empty one.
        const char16_t *own = ChCliPlayerGetDisplayName(MsCliGetOwnPlayerNumber());
        if (const HFrame name = MakeText(frame, kTextStyleWhisper, kFriendsStatusName,
                                         TextEncodeIdParams(8, {{7, own ? own : u""}}), kOwnNameColour, u"CharName"))
            FrSetFont(name, kNameFont);
        FrCreate(frame, kTextStyleWhisper, kFriendsStatusLabel, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kTextStatusLabel)), u"StatusLabel");
        if (const HFrame list = FrCreate(frame, 0, kFriendsStatusList, UiCtlDropListProc, 0, u"StatusList")) {
            // The item's value is its index, the same number that the notification returns and
            // FriendsStatusOfIndex translates.
            for (uint32_t i = 0; i < kFriendsStatusItems; ++i)
                CtlDropListAddItem(list, TextEncodeId(FriendsStatusItemText(i)), i);
            // A status the list has no item for (not reported yet) selects none.
            const uint32_t index = FriendsStatusIndex(FriendGetMyStatus());
            // The item count is what FriendsStatusIndex returns for a status it does not know.
            if (index < kFriendsStatusItems)
                FrSendMsg(list, kMsgDropSelect, index, nullptr);
        }
        // Once the form is applied it places the children, and both OnArranged and OnMeasure leave
        // the layout to it.
        m_formed = FrSetForm(frame, u"FriendsListStatus") != 0;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The range is tested before the lookup, which asserts on a bad index. Choosing item 1
        // sets status 3, not 1.
        if (n.childId == kFriendsStatusList && n.code == kCtlDropNotifySelected && n.data < kFriendsStatusItems)
            FriendSetMyStatus(FriendsStatusOfIndex(uint32_t(n.data)));
    }
    // Without the form from the interface files: the name above, the label
    // and the list beside each other below it.
    void OnArranged(const FrArrangedMsg &a) override {
        if (m_formed)
            return;
        const HFrame name = FrGetChild(frame, kFriendsStatusName);
        const HFrame label = FrGetChild(frame, kFriendsStatusLabel);
        const HFrame list = FrGetChild(frame, kFriendsStatusList);
        const float nameH = GmCtlMeasuredIn(name, a.clientWidth).h;
        const FrSize labelSize = GmCtlMeasuredIn(label, a.clientWidth / 2);
        // Heights count up from the bottom: in a client 40 high with a name of 16, the lower line
        // gets 24 and the name starts at 24.
        const float lineH = a.clientHeight - nameH;
        GmCtlPut(name, 0, lineH, a.clientWidth, nameH);
        GmCtlPut(label, 0, 0, labelSize.w, lineH);
        // Four units separate label and list: at width 200 with a label of 60, the list starts at
        // 64 and is 136 wide.
        GmCtlPut(list, labelSize.w + 4, 0, a.clientWidth - labelSize.w - 4, lineH);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m_formed || !m.desired)
            return;
        const float nameH = GmCtlMeasuredIn(FrGetChild(frame, kFriendsStatusName), m.width).h;
        const float labelH = GmCtlMeasuredIn(FrGetChild(frame, kFriendsStatusLabel), m.width / 2).h;
        // Label and list share a line, so only the taller of them adds to the name's height.
        const float listH = GmCtlMeasuredIn(FrGetChild(frame, kFriendsStatusList), m.width / 2).h;
        *m.desired = FrSize{m.width, nameH + (labelH > listH ? labelH : listH)};
    }

private:
    bool m_formed = false;
};

// ---------------------------------------------------------------------------
// A section: the header, its add box and its entries
// ---------------------------------------------------------------------------
class CFriendsSection : public CUiCtl {
public:
    static constexpr const char *kProcName = "FriendsSection";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // A missing creation value becomes the section count, so it fails the same assertion as a
        // number out of range and then falls back to section 0.
        const uintptr_t param = word ? *word : kFriendsSectionCount;
        ASSERTMSG(param < kFriendsSectionCount, "FriendsSection: section out of range");
        m_section = param < kFriendsSectionCount ? uint32_t(param) : 0;
    }
    void OnInitialize() {
        const FriendsSectionDef &def = FriendsSection(m_section);
        // Inside this list the rows stand in the order they are added: header, box if there is
        // one, entries.
        const HFrame rows = FrCreate(frame, kSectionListStyle, kFriendsSectionRows, CtlFrameListProc, 0, nullptr);
        if (!rows)
            return;
        if (const HFrame header = CtlFrameListAddRow(rows, 0, kFriendsSectionHeader, UiCtlGroupHeaderProc,
                                                     reinterpret_cast<uintptr_t>(TextEncodeId(def.title))))
            FrSendMsg(header, kUiGroupHeaderMsgSetOpen, FriendsSectionExpanded(m_section) ? 1 : 0, nullptr);
        if (def.hint)
            if (const HFrame box = CtlFrameListAddRow(rows, kEditStyle, BoxId(), GmEditBoxProc, 0))
                FrSendMsg(box, kMsgEditHint, reinterpret_cast<uintptr_t>(TextEncodeId(def.hint)), nullptr);
        // The comparison is set while the list is still empty, so that it applies to every entry
        // added later.
        if (const HFrame entries = CtlFrameListAddRow(rows, 0, kFriendsSectionEntries, CtlFrameListProc, 0))
            FrSendMsg(entries, kMsgListCompare, reinterpret_cast<uintptr_t>(&FriendsEntryCompare), nullptr);
        // No entries exist yet, so a section without a box hides itself here and appears with its
        // first entry.
        Visibility();
    }
    void OnArranged(const FrArrangedMsg &a) override {
        GmCtlPut(Rows(), 0, 0, a.clientWidth, a.clientHeight);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // The section is as high as its rows, so showing or hiding one of them changes the size it
        // asks for.
        if (m.desired)
            *m.desired = GmCtlMeasuredIn(Rows(), m.width);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kFriendsSectionRows || n.code != kNotify || !n.data)
            return;
        // The row list wraps what its child reported: childId names the row, while code and data
        // are the child's own.
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        switch (row->childId) {
        case kFriendsSectionHeader:
            if (row->code == kNotify) {
                // The bit must be stored before Visibility runs, because that reads it back.
                FriendsSetSectionExpanded(m_section, row->data != 0);
                Visibility();
            }
            break;
        case kFriendsSectionFriendBox:
        case kFriendsSectionIgnoredBox:
            // Only the code is passed on; BoxNotified fetches the text from the box itself.
            BoxNotified(row->code);
            break;
        case kFriendsSectionEntries:
            if (row->code == kNotify && row->data) {
                // An entry sits one list deeper, so its notification is wrapped twice: the outer
                // record names the entries row, the inner one the entry and its action.
                const auto *entry = reinterpret_cast<const CtlFrameListNotify *>(row->data);
                if (entry->code == kNotify)
                    EntryAction(entry->childId - 1, uint32_t(entry->data));
            }
            break;
        default:
            break;
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kFriendsSectionMsgAdd:
            // The message value is the pointer to the entry, and it is handed on unchanged as the
            // new row's creation value.
            if (const FriendEntry *entry = UiArg<kFriendsSectionMsgAdd>(value); entry && Entries())
                CtlFrameListAddRow(Entries(), 0, FriendsEntryRowId(entry->slot), FriendsEntryProc, value);
            break;
        case kFriendsSectionMsgEnable:
            EnableBox(UiArg<kFriendsSectionMsgEnable>(value) != 0, false);
            break;
        case kFriendsSectionMsgRemove:
            // The list sends this to every section, so not finding the row is the usual case.
            if (const HFrame entries = Entries())
                if (const HFrame row =
                        FrGetChild(entries, int32_t(FriendsEntryRowId(UiArg<kFriendsSectionMsgRemove>(value)))))
                    FrDestroy(row);
            break;
        case kFriendsSectionMsgReset:
            // The value decides only whether the box is emptied; it is enabled either way.
            EnableBox(true, UiArg<kFriendsSectionMsgReset>(value) != 0);
            break;
        default:
            return false;
        }
        // All four messages can change what there is to show, so they share this step, provided
        // the frame still exists after handling them.
        if (FrIsValid(frame))
            Visibility();
        return true;
    }

private:
    uint32_t BoxId() const {
        // This answers for a section without a box too, so Box tests the hint before it looks the
        // row up.
        return FriendsSection(m_section).flags & kFriendsFlagFriendBox ? kFriendsSectionFriendBox
                                                                       : kFriendsSectionIgnoredBox;
    }
    HFrame Rows() const { return FrGetChild(frame, kFriendsSectionRows); }
    HFrame Row(uint32_t id) const {
        const HFrame rows = Rows();
        return rows ? FrGetChild(rows, int32_t(id)) : 0;
    }
    HFrame Entries() const { return Row(kFriendsSectionEntries); }
    HFrame Box() const { return FriendsSection(m_section).hint ? Row(BoxId()) : 0; }

    void EnableBox(bool enable, bool empty) {
        const HFrame box = Box();
        if (!box)
            return;
        FrEnable(box, enable ? 1 : 0);
        // Text and focus are dropped only when the box is enabled and emptied. After a failed
        // request the box is enabled with its text left in place.
        if (enable && empty) {
            CtlEditSetText(box, u"");
            if (FrHasFocus(box))
                FrSetFocus(0);
        }
    }
    void BoxNotified(uint32_t code) {
        const HFrame box = Box();
        if (!box)
            return;
        // Enter in an empty box does nothing.
        if (code == kCtlEditNotifyEnter && CtlEditGetLength(box)) {
            char16_t typed[kFriendsTypedChars + 1];
            CtlEditGetText(box, typed, kFriendsTypedChars + 1);
            // Until the friend table answers, the box takes no second name.
            FrEnable(box, 0);
            // Visibility shows only enabled rows, so the box disappears along with being disabled.
            Visibility();
            // The text lives on this function's stack, so the receiver has to use or copy it
            // before the call returns.
            FrNotifyParent(frame, kNotify, reinterpret_cast<uintptr_t>(typed), nullptr);
        } else if (code == kCtlEditNotifyEscape) {
            // Escape discards the text, while Tab below leaves the box and keeps it.
            CtlEditSetText(box, u"");
            if (FrHasFocus(box))
                FrSetFocus(0);
        } else if (code == kCtlEditNotifyTab) {
            if (FrHasFocus(box))
                FrSetFocus(0);
        }
    }
    void EntryAction(uint32_t slot, uint32_t action) {
        // The row may outlive its friend by a message: only a present one acts.
        if (!FriendAt(slot))
            return;
        // Only the whisper action returns a name; the others have already done their work on the
        // table and return null.
        if (const char16_t *whisper = FriendsEntryAction(slot, action); whisper && whisper[0])
            FrPostUi<UI_MSG_CHAT_WHISPER>(whisper);
    }
    void Visibility() {
        const bool expanded = FriendsSectionExpanded(m_section);
        bool shown = false;
        for (uint32_t id : {kFriendsSectionFriendBox, kFriendsSectionIgnoredBox, kFriendsSectionEntries}) {
            const HFrame row = Row(id);
            if (!row)
                continue;
            // A row needs both: an open section and its own enabled state. A closed box is
            // therefore hidden even in an expanded section.
            FrShow(row, expanded && FrIsEnabled(row));
            // This does not look at the expanded state, so a collapsed section still counts as
            // having something to show and keeps its header on screen.
            if (id != kFriendsSectionEntries && FrIsEnabled(row))
                shown = true;
        }
        if (const HFrame entries = Entries()) {
            // Starts as empty, so a list that writes no answer counts as having no entries.
            uint32_t empty = 1;
            FrSendMsg(entries, kMsgListEmpty, 0, &empty);
            shown = shown || !empty;
        }
        // A section with neither an open box nor entries vanishes with its header. Sections 1, 3
        // and 4 have no box, so they are seen only while they hold someone; section 0 stays
        // visible without friends because its box is open.
        FrShow(frame, shown ? 1 : 0);
        // The rows shown have changed, so the height reported by OnMeasure has to be asked for
        // again.
        FrInvalidateSize(frame);
    }

    // Set once in OnCreate, before any child is built, and in range from then on.
    uint32_t m_section = 0;
};

// ---------------------------------------------------------------------------
// An entry: the action button, the name line and the status
// ---------------------------------------------------------------------------
class CFriendsEntry : public CUiCtl {
public:
    static constexpr const char *kProcName = "FriendsEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        // The creation value is the pointer to the table's entry, not a copy of it.
        m_entry = word ? reinterpret_cast<const FriendEntry *>(*word) : nullptr;
        ASSERTMSG(m_entry, "FriendsEntry: no friend record");
    }
    void OnInitialize() {
        if (!m_entry)
            return;
        // The same function chose the section that holds this row, so colour and actions match the
        // list it stands in.
        m_section = FriendsSectionOf(*m_entry);
        if (m_section >= kFriendsSectionCount)
            m_section = 0;
        const FriendsSectionDef &def = FriendsSection(m_section);
        // The action button comes from a service; without one the entry has no button and the name
        // starts at the left edge. The flags are masked down to those that concern the button.
        if (g_services && g_services->createCharAction)
            g_services->createCharAction(frame, kFriendsEntryAction, def.flags & kFriendsActionMask, m_entry->keyName);
        const uint32_t style = def.flags & kWhisperBit ? kTextStyleWhisper : kTextStylePlain;
        // The entry's extra word goes in as the map number; FriendsEntryNameText decides whether
        // it is shown.
        MakeText(frame, style, kFriendsEntryName, FriendsEntryNameText(*m_entry, m_section, m_entry->extra),
                 def.colour, u"Name");
        if (const uint32_t status = FriendsEntryStatusText(m_entry->status))
            MakeText(frame, kTextStyleWhisper, kFriendsEntryStatus, TextEncodeId(status), kStatusColour, u"Status");
        // The name and status pass the pointer on: the entry hears it.
        FrSetMouseFlags(frame, kFrMouseLeft | kFrMouseHover, 0);
    }
    void OnHover(uintptr_t entered) override {
        const HFrame name = FrGetChild(frame, kFriendsEntryName);
        // Leaving the row restores the section's colour, the one the name was created with.
        if (name && FrIsEnabled(name))
            SetColour(name, entered ? kFriendsHoverColour : FriendsSection(m_section).colour);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        // The zero sent here is the whisper action, so a double click takes the same path as
        // choosing whisper from the button.
        if (m.button == 0 && m.doubleClick && FriendsSection(m_section).flags & kWhisperBit)
            FrNotifyParent(frame, kNotify, 0, nullptr);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The chosen action number passes through unchanged; the receiver learns the slot from
        // this row's id.
        if (n.childId == kFriendsEntryAction && n.code == kActionChosen)
            FrNotifyParent(frame, kNotify, n.data, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame action = FrGetChild(frame, kFriendsEntryAction);
        const HFrame status = FrGetChild(frame, kFriendsEntryStatus);
        // The button and the status take their measured widths and the name gets the rest: at
        // width 200 with 20 and 40, it starts at 20 and is 140 wide.
        const float left = GmCtlMeasuredIn(action, a.clientWidth).w;
        const float right = GmCtlMeasuredIn(status, a.clientWidth).w;
        GmCtlPut(action, 0, 0, left, a.clientHeight);
        GmCtlPut(status, a.clientWidth - right, 0, right, a.clientHeight);
        GmCtlPut(FrGetChild(frame, kFriendsEntryName), left, 0, a.clientWidth - left - right, a.clientHeight);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float h = GmCtlMeasuredIn(FrGetChild(frame, kFriendsEntryAction), m.width).h;
        // Without an action button the name line sets the height.
        if (h <= 0)
            h = GmCtlMeasuredIn(FrGetChild(frame, kFriendsEntryName), m.width).h;
        *m.desired = FrSize{m.width, h};
    }
    void OnInsets(FrInsets &insets) override { insets = FrInsets{0, 1.0f, 0, 1.0f}; }

private:
    // Read only while the row is being built. Later actions go by the slot in the row id, which is
    // checked against the table again.
    const FriendEntry *m_entry = nullptr;
    uint32_t m_section = 0;
};

}  // namespace friends_window

void FriendsWindowSetServices(const FriendsWindowServices *services) {
    // Only the pointer is kept, so the structure must stay alive as long as it is set. Null brings
    // back the session state and leaves out the action buttons.
    friends_window::g_services = services;
}

uint32_t FriendsWindowCount() {
    return friends_window::g_windows;
}

uint32_t FriendsEntryCompare(HFrame a, HFrame b) {
    const FriendEntry *x = friends_window::FriendAt(uint32_t(FrGetChildId(a)) - 1);
    const FriendEntry *y = friends_window::FriendAt(uint32_t(FrGetChildId(b)) - 1);
    // Answers 1 only when a belongs after b, ignoring case: b against A gives 1, A against b gives
    // 0. Equal names, or a slot no longer held, give 0.
    return x && y && StrCompareNoCaseW(x->keyName, y->keyName) > 0 ? 1 : 0;
}

// Each exported procedure ties one class to its frame, and passes itself as a template argument
// beside the class.
uintptr_t FriendsWindowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<friends_window::CFriendsWindow, FriendsWindowProc>(msg, value, out);
}

uintptr_t FriendsListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<friends_window::CFriendsList, FriendsListProc>(msg, value, out);
}

uintptr_t FriendsStatusRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<friends_window::CFriendsStatusRow, FriendsStatusRowProc>(msg, value, out);
}

// Must be created with a section number below kFriendsSectionCount as its value.
uintptr_t FriendsSectionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<friends_window::CFriendsSection, FriendsSectionProc>(msg, value, out);
}

// Must be created with a pointer to a friend entry; a null one asserts and leaves the row without
// children.
uintptr_t FriendsEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<friends_window::CFriendsEntry, FriendsEntryProc>(msg, value, out);
}

// The minion roster: the agents that follow a party beside its players,
// heroes and henchmen, in two collapsible sections by kind, each header
// shown with its first row; and game window 46, "PartyMinions", that holds
// it in a scrolling view and fits itself to it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Engine/Frame/FrNames.h"
#include "Game/Party/PtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_minions {

// An index into the words of an agent's char data, not a mask; the three flag constants below are
// bits tested in that word.
constexpr uint32_t kFlagWord = 4;
constexpr uint32_t kFlagKindTwo = 0x4000, kFlagKindOne = 0x100, kFlagFiltered = 0x400;
constexpr uint32_t kListStyle = 0x300, kHeaderStyle = 0x2300, kRowStyleMask = 0x7fff;
// Indexed by kind, the number that also serves as the list's child id. Entry 0 is filler, since a
// minion of kind 0 is not listed.
constexpr uint32_t kSectionText[3] = {0, 88052, 94075};
constexpr uint32_t kMouseTake = 17, kMouseAll = ~0u;
constexpr uint32_t kFirstHeader = 3;  // header of list k: child k + 3
constexpr float kRowOffset = 5.0f, kExtraGap = 2.0f, kExtraInset = 8.0f;
constexpr uint32_t kViewStyle = 0x20380;
constexpr uint32_t kWindowView = 0;
constexpr float kMinWidth = 200.0f, kMinHeight = 50.0f, kChildMargin = 100.0f, kUnbounded = 100000.0f;

// The row handle starts at 0 and is filled by the list, so an empty list reads as false.
bool HasRows(HFrame list) {
    HFrame row = 0;
    CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr);
    return row != 0;
}

// A row's child id in its list is the agent id itself, so finding, removing and stepping through
// rows all work by agent without a separate table. The lists hold the roster; the class keeps just
// the party, the selection and a changed mark.
class PtMinionRoster : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtMinionRoster";

    void OnCreate(uintptr_t value) override {
        // The argument is a word that in turn holds a pointer to the party index. A null at either
        // step leaves party 0. OnInitialize queries with this index, so it has to be set first.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *party = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_partyIndex = party ? *party : 0;
    }
    void OnInitialize() {
        // With this style the roster makes no lists or headers and registers for no party
        // messages; Add then finds no list to file into.
        if (FrTestStyle(frame, kPtMinionRosterNoSections))
            return;
        for (const uint32_t k : {kPtMinionKindOne, kPtMinionKindTwo}) {
            FrCreate(frame, kListStyle, k, CtlFrameListProc, 0, nullptr);
            if (const HFrame header = FrCreate(frame, kHeaderStyle, k + kFirstHeader, UiCtlGroupHeaderProc,
                                               reinterpret_cast<uintptr_t>(TextEncodeId(kSectionText[k])), nullptr)) {
                // A section starts open but with its header hidden. Add shows the header with the
                // first row, and Remove hides it again with the last.
                FrSendMsg(header, kUiGroupHeaderMsgSetOpen, UiWord<kUiGroupHeaderMsgSetOpen>(1), nullptr);
                FrShow(header, 0);
            }
        }
        // Minions already present go through the same Add as later arrivals, so the kind, filter
        // and duplicate tests hold for both. An entry that cannot be read is logged and skipped,
        // and the rest are still listed.
        const uint32_t count = PyCliPartyGetMinionCount(m_partyIndex);
        for (uint32_t i = 0; i < count; ++i) {
            if (const uint32_t *agent = PyCliPartyGetMinion(m_partyIndex, i))
                Add(m_partyIndex, *agent);
            else
                LogRateLimited(1, __FILE__, __LINE__, "PtMinionRoster: minion %u of %u is missing", i, count);
        }
        FrRegisterMsg(frame, UI_MSG_PARTY_MINION_ADDED);
        FrRegisterMsg(frame, UI_MSG_PARTY_MINION_REMOVED);
    }
    // Rows are enabled one by one, while the extra child is enabled as a whole. Rows added later
    // are not covered here, so Add copies the roster's state to each new one.
    void OnEnableChanged(uintptr_t value) override {
        const uint32_t e = value ? 1 : 0;
        SetMouse(frame, e);
        for (const uint32_t id : {0u, 1u, 2u, kPtMinionRosterExtra})
            if (const HFrame child = FrGetChild(frame, id)) {
                SetMouse(child, e);
                if (id == kPtMinionRosterExtra) {
                    FrEnable(child, e);
                    continue;
                }
                for (HFrame row = First(child); row; row = Next(child, row))
                    FrEnable(row, e);
            }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Headers and lists notify with the same code but different data: a header's data is its
        // open state, a list's is a pointer to a record. The child id tells them apart, so this
        // range test must come before the data is read as a pointer.
        if (n.childId >= kFirstHeader + kPtMinionKindOne && n.childId <= kFirstHeader + kPtMinionKindTwo &&
            n.code == kFrNotifyFirstControl) {
            // Folding hides the whole list. OnArranged and OnMeasure skip hidden lists, so the
            // roster shrinks to the header, and the changed mark lets the window refit.
            if (const HFrame list = FrGetChild(frame, n.childId - kFirstHeader))
                FrShow(list, n.data ? 1 : 0);
            FrInvalidateLayout(frame);
            FrInvalidateSize(frame);
            m_dirty = 1;
            return;
        }
        if (n.childId > kPtMinionKindTwo || n.code != kFrNotifyFirstControl || !n.data)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        // The inner data is read as a selection only after the row's own code confirms it; other
        // row notices pass without effect.
        if (row->code == kPtRowNotifySelect && row->data)
            Select(*reinterpret_cast<const PtSelection *>(row->data));
    }
    // Downward from the upper edge: the caller's child 6, then each
    // section's header and list.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth;
        // Heights grow upward, so v starts at the top and drops by each child's height to give its
        // lower edge. With height 100, a header of 20 and a list of 50, v goes 80, then 30, and
        // the two are placed at 85 and 35 after the offset of 5.
        float v = a.clientHeight;
        if (const HFrame extra = FrGetChild(frame, kPtMinionRosterExtra)) {
            const float c = GmCtlMeasuredIn(extra, w).h;
            v -= c;
            // Measured at the full width but placed 8 narrower; below a width of 8, Place clamps
            // the result to 0.
            Place(extra, 0, v, w - kExtraInset, c);
            v -= kExtraGap;
        }
        for (uint32_t k = 0; k <= kPtMinionKindTwo; ++k) {
            const HFrame list = FrGetChild(frame, k);
            if (!list)
                continue;
            if (const HFrame header = k ? FrGetChild(frame, k + kFirstHeader) : 0; header && FrIsVisible(header)) {
                const float h = GmCtlMeasuredIn(header, w).h;
                v -= h;
                Place(header, 0, v + kRowOffset, w, h);
            }
            if (FrIsVisible(list)) {
                const float h = GmCtlMeasuredIn(list, w).h;
                v -= h;
                Place(list, 0, v + kRowOffset, w, h);
            }
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // Walks the same children under the same visibility tests as OnArranged; a change to one
        // needs the same change in the other, or the sections no longer fit the height asked for.
        // An extra of 30, a header of 20 and a list of 50 give 30 + 2 + 20 + 50 = 102.
        float h = 0;
        if (const HFrame extra = FrGetChild(frame, kPtMinionRosterExtra))
            h += GmCtlMeasuredIn(extra, m.width).h + kExtraGap;
        for (uint32_t k = 0; k <= kPtMinionKindTwo; ++k) {
            const HFrame list = FrGetChild(frame, k);
            if (!list)
                continue;
            if (const HFrame header = k ? FrGetChild(frame, k + kFirstHeader) : 0; header && FrIsVisible(header))
                h += GmCtlMeasuredIn(header, m.width).h;
            if (FrIsVisible(list))
                h += GmCtlMeasuredIn(list, m.width).h;
        }
        *m.desired = {m.width, h};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtMinionRosterMsgSelection:
            if (out)
                *static_cast<PtSelection *>(out) = m_selection;
            return true;
        case kPtMinionRosterMsgDirty:
            if (out)
                *static_cast<uint32_t *>(out) = m_dirty;
            // Asking clears the mark, even when no out pointer is given, so each change is
            // reported to one asker.
            m_dirty = 0;
            return true;
        case UI_MSG_PARTY_MINION_ADDED:
            // Word 0 is the party and word 1 a pointer to the agent id, unlike the removal
            // message, whose word 1 is the id itself.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_MINION_ADDED>(value); w && w[1])
                Add(uint32_t(w[0]), *reinterpret_cast<const uint32_t *>(w[1]));
            return true;
        case UI_MSG_PARTY_MINION_REMOVED:
            // The party client names the agent itself: its entry is gone.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_MINION_REMOVED>(value))
                Remove(uint32_t(w[0]), uint32_t(w[1]));
            return true;
        default:
            return false;
        }
    }

private:
    static void SetMouse(HFrame f, uint32_t e) { FrSetMouseFlags(f, e ? kMouseTake : 0, e ? 0 : kMouseAll); }
    static void Place(HFrame child, float x, float y, float w, float h) {
        const FrPoint at{x, y};
        const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
        FrSetRect(child, &at, &size);
    }
    static HFrame First(HFrame list) {
        HFrame row = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, nullptr);
        return row;
    }
    static HFrame Next(HFrame list, HFrame row) {
        HFrame next = 0;
        // Steps from the row's child id, so the row has to be still in the list when this is
        // called.
        CtlFrameListGetRowRelative(list, kCtlRowNext, uint32_t(FrGetChildId(row)), &next, nullptr);
        return next;
    }
    void Add(uint32_t party, uint32_t agent) {
        if (party != m_partyIndex)
            return;
        // The agent id becomes the row's child id, which is signed.
        if (agent == 0 || agent > uint32_t(INT32_MAX)) {
            LogRateLimited(1, __FILE__, __LINE__, "PtMinionRoster: minion id %u cannot be listed", agent);
            return;
        }
        // Kind 0, which also covers an agent without char data, is passed over without a log line.
        const uint32_t k = PtMinionKind(agent);
        if (!k)
            return;
        if (FrTestStyle(frame, kPtMinionRosterFiltered) && !(FlagWord(agent) & kFlagFiltered))
            return;
        const HFrame list = FrGetChild(frame, k);
        if (!list)
            return;
        if (FrGetChild(list, int32_t(agent))) {
            LogRateLimited(1, __FILE__, __LINE__, "PtMinionRoster: minion %u listed twice, kept once", agent);
            return;
        }
        // The record and the agent it points to live on this stack frame, so the row may use them
        // during the AddRow call but must not keep the pointers.
        const PtRowRecord record{m_partyIndex, &agent};
        // The row takes over the roster's own style bits within the mask.
        const uint32_t style = FrTestStyle(frame, kRowStyleMask);
        if (const HFrame row = CtlFrameListAddRow(list, style, agent, PtTeamAgentProc, reinterpret_cast<uintptr_t>(&record)))
            FrEnable(row, FrIsEnabled(frame));
        if (const HFrame header = FrGetChild(frame, k + kFirstHeader))
            FrShow(header, 1);
        m_dirty = 1;
    }
    // Both sections are searched: the agent's flags may have changed since
    // it was filed, or its record may be gone.
    void Remove(uint32_t party, uint32_t agent) {
        if (party != m_partyIndex)
            return;
        for (const uint32_t k : {kPtMinionKindOne, kPtMinionKindTwo}) {
            const HFrame list = FrGetChild(frame, k);
            if (!list)
                continue;
            if (const HFrame row = FrGetChild(list, int32_t(agent))) {
                FrDestroy(row);
                // Asked after the row is destroyed, so that the row just removed does not count.
                if (!HasRows(list))
                    if (const HFrame header = FrGetChild(frame, k + kFirstHeader))
                        FrShow(header, 0);
            }
        }
        // Set even when no row matched; the cost is one extra fit of the window.
        m_dirty = 1;
    }
    void Select(const PtSelection &s) {
        // One selection is shared by both lists. If B is selected before A reports its
        // deselection, A's late notice no longer matches the current key and is dropped, so B
        // stays selected.
        const bool current = m_selection.kind == s.kind && m_selection.key == s.key;
        if (!s.selected && !current)
            return;
        if (m_selection.kind && m_selection.selected)
            m_selection.selected = 0;
        m_selection = s.selected ? s : PtSelection{0, 0, 0};
        // The parent gets a pointer to the member after its update, so it reads the new state;
        // kind 0 means nothing is selected.
        FrNotifyParent(frame, kPtMinionRosterNotifySelection, reinterpret_cast<uintptr_t>(&m_selection), nullptr);
    }
    static uint32_t FlagWord(uint32_t agent) {
        const uint32_t *data = ChCliAgentGetCharData(agent);
        // Without char data no flag counts as set, so a filtered roster leaves such an agent out.
        return data ? data[kFlagWord] : 0;
    }

    uint32_t m_partyIndex = 0;
    // Set by Add, Remove and folding a section; cleared when kPtMinionRosterMsgDirty is answered.
    uint32_t m_dirty = 0;
    PtSelection m_selection{};
};

void Resize(HFrame window) {
    PtFitWindowToContent(window);
}

}  // namespace pt_minions

uint32_t PtMinionKind(uint32_t agent) {
    const uint32_t *data = ChCliAgentGetCharData(agent);
    const uint32_t flags = data ? data[pt_minions::kFlagWord] : 0;
    // Kind two is tested first and wins when both bits are set: 0x4100 gives kind two, 0x100 kind
    // one, and neither bit gives 0.
    if (flags & pt_minions::kFlagKindTwo)
        return kPtMinionKindTwo;
    return flags & pt_minions::kFlagKindOne ? kPtMinionKindOne : 0;
}

uintptr_t PtMinionRosterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_minions::PtMinionRoster, PtMinionRosterProc>(msg, value, out);
}

// The caller's out pointer is handed on, so the parent can write its answer to the close query
// straight into it.
void PtNotifyCloseQuery(HFrame window, void *out) {
    FrNotifyParent(window, kFrNotifyFirstControl, 0, out);
}

void PtFitWindowToContent(HFrame window) {
    using namespace pt_minions;
    float m = kMinHeight;
    // Child 1 is preferred and child 2 is looked up just when it is absent. The window of
    // PartyMinionsProc creates child 0 alone, so its minimum height stays at 50.
    const HFrame one = FrGetChild(window, 1), two = one ? 0 : FrGetChild(window, 2);
    if (const HFrame child = one ? one : two) {
        // Both pages answer a height in float.
        float answer = 0;
        FrSendMsg(child, one ? 71 : 70, 0, &answer);
        // The height the page answers is taken off its measured height and replaced by a fixed
        // 100. A page measuring 400 that answers 250 gives a minimum of 400 - 250 + 100 = 250. The
        // answer starts at 0, so a page that writes nothing has nothing taken off.
        m = GmCtlMeasuredIn(child, kUnbounded).h - answer + kChildMargin;
    }
    const FrSizeInt minimum{int32_t(std::lround(kMinWidth)), int32_t(std::lround(m))};
    FrSetMinSize(window, &minimum);
    FrSize size{};
    FrGetRects(window, nullptr, &size, nullptr, nullptr);
    // A width of 0 gives nothing to measure against, so just the minimum is set.
    if (size.w == 0)
        return;
    const FrSize measured = GmCtlMeasuredIn(window, size.w);
    // With a minimum height of 50 and a measured 180 by 320, the window becomes 200 by 320.
    const FrSize fitted{std::max(measured.w, kMinWidth), std::max(m, measured.h)};
    FrSetSize(window, &fitted);
}

uintptr_t PartyMinionsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace pt_minions;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgClassInit:
        FrNameProc(PartyMinionsProc, "PartyMinions");
        break;
    case kFrMsgCloseQuery:
        PtNotifyCloseQuery(frame, out);
        return 0;
    case kFrMsgAttached: {
        // Static because the view is given its address, which stays valid after this message
        // returns.
        static const CtlViewChildDesc kContent{0, PtMinionRosterProc, 0};
        FrCreate(frame, kViewStyle, kWindowView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&kContent), nullptr);
        PtPartyRegisterMsgs(frame);
        break;
    }
    case kFrMsgArranged: {
        // The view fills the window's client area.
        const uintptr_t r = FrDefProc(msg, value, out);
        const FrArrangedMsg *a = UiArg<kFrMsgArranged>(value);
        if (const HFrame view = FrGetChild(frame, kWindowView); a && view) {
            const FrPoint at{0, 0};
            const FrSize size{a->clientWidth, a->clientHeight};
            FrSetRect(view, &at, &size);
        }
        return r;
    }
    case kFrMsgNotifyChild:
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            n && n->childId == kWindowView && n->code == kCtlViewNotifySize) {
            // The query clears the mark before Resize runs, so size notices caused by the resize
            // itself find it clear and do not start another fit. Starting at 0 means that a view
            // without content asks for none.
            uint32_t dirty = 0;
            if (const HFrame roster = CtlViewGetContent(n->sender))
                FrSendMsg(roster, kPtMinionRosterMsgDirty, 0, &dirty);
            if (dirty)
                Resize(frame);
        }
        break;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired) {
            // The first child present answers for the window, and the default handling is skipped
            // so that it cannot replace that size.
            for (const uint32_t id : {0u, 1u, 2u})
                if (const HFrame child = FrGetChild(frame, id)) {
                    const FrSize available{m->width, m->height};
                    FrMeasure(m->desired, child, &available);
                    return 0;
                }
            LogRateLimited(1, __FILE__, __LINE__, "PartyMinions: a window without its view");
        }
        return 0;
    default:
        // Composition messages are recognised by a function rather than by case labels, so the
        // test sits in the default branch. The size is fitted at once, without asking the roster
        // for its changed mark.
        if (PtPartyIsCompositionMsg(msg->id)) {
            Resize(frame);
            return 0;
        }
        break;
    }
    return FrDefProc(msg, value, out);
}

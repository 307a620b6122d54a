// The party search's parties page: the listings of the current map under
// their five categories, each group a collapsible header over a selecting
// list of listing rows, one selection across the groups, listings of other
// regions hidden when asked, rows with pending requests first.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/LogRate.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_search_list {

constexpr uint32_t kViewStyle = 0x20000, kGroupsStyle = 0x4000, kRowsStyle = 0x4200, kHeaderStyle = 0x300;
constexpr uint32_t kMsgSetCompare = 84, kMsgPlaceSorted = 81, kMsgClearSelection = 86, kMsgSelect = 88;
constexpr uint32_t kMouseAll = ~0u;
constexpr uint32_t kTextCaptionPart = 57885, kTextCaption = 57884;
// Indexed by the category itself, not by its place on the page: category 0 uses preference 39 and
// category 4 uses 38.
constexpr uint32_t kCategoryPrefs[kPtSearchCategoryEnd] = {39, 40, 41, 42, 38};
constexpr uint32_t kColumnTexts[4] = {47766, 47767, 47768, 47769};
constexpr uint32_t kColumnStyles[4] = {0x82000, 0x84000, 0x84000, 0x82000};
constexpr float kColumnInset = 38, kColumnGap = 2, kColumnWidths[3] = {200, 50, 60}, kHeaderPad = 6;
constexpr uint32_t kHeaderFont = 3;

// Takes a null child, so callers can pass a lookup's result unchecked. Negative sizes become 0,
// which happens when a frame is narrower than the fixed columns or lower than its header.
void Place(HFrame child, float x, float y, float w, float h) {
    if (!child)
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(child, &at, &size);
}

// The order of rows within a group. Its address is sent to the row list in a message, so the
// signature must stay what that list calls. A listing whose entry is gone compares with a value of
// 0.
uint32_t RowAfter(HFrame a, HFrame b) {
    const PyCliSearchEntry *ea = PyCliSearchGetEntry(PtSearchPartyRowListing(a));
    const PyCliSearchEntry *eb = PyCliSearchGetEntry(PtSearchPartyRowListing(b));
    return PtSearchRowAfter(PtSearchPartyRowRequests(a), ea ? ea->value : 0, PtSearchPartyRowRequests(b),
                            eb ? eb->value : 0);
}

// A listing's category, or kPtSearchCategoryEnd for one outside 0..4
// (such a listing has no group and is not listed).
uint32_t CategoryOf(const PyCliSearchEntry *entry) {
    if (!entry)
        return kPtSearchCategoryEnd;
    // The category comes with the listing's data and later serves as an index and a child id, so
    // it is checked here. Group() answers 0 for kPtSearchCategoryEnd, which makes the callers skip
    // the listing.
    if (entry->valueA >= kPtSearchCategoryEnd) {
        LogRateLimited(1, __FILE__, __LINE__, "PtSearchPartyList: listing %u of unknown category %u not listed",
                       entry->id, entry->valueA);
        return kPtSearchCategoryEnd;
    }
    return entry->valueA;
}

// ---------------------------------------------------------------------------
// One category's group.
// ---------------------------------------------------------------------------
class PtSearchPartyCategory : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtSearchPartyCategory";
    // The attached word is the address of a loop variable in PtSearchPartyList::OnInitialize().
    // The category is copied here because that variable doesn't outlive the loop pass.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *category = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        m_category = category && *category < kPtSearchCategoryEnd ? *category : kPtSearchCategoryEnd;
    }
    void OnInitialize() {
        FrSetMouseFlags(frame, 0, kMouseAll);
        // Such a group gets neither header nor rows. Rows() then finds nothing, and the methods
        // that work on rows do nothing.
        if (m_category >= kPtSearchCategoryEnd) {
            LogRateLimited(1, __FILE__, __LINE__, "PtSearchPartyCategory: a group without its category");
            return;
        }
        // The preference records that a group is closed, so an unset flag means open. With the
        // flag set, open is 0 and the rows start hidden.
        const uint32_t open = PrefGetFlag(PtSearchCategoryPref(m_category)) ? 0 : 1;
        if (const HFrame header = FrCreate(frame, kHeaderStyle, kPtSearchGroupHeader, UiCtlGroupHeaderProc, 0,
                                           u"Header"))
            FrSendMsg(header, kUiGroupHeaderMsgSetOpen, open, nullptr);
        if (const HFrame rows = FrCreate(frame, kRowsStyle, kPtSearchGroupRows, CtlFrameListSelProc, 0, u"Rows")) {
            FrSetMouseFlags(rows, 0, kMouseAll);
            FrShow(rows, open);
        }
        Caption();
    }
    // Handles two senders: the header, whose data is nonzero when it opens, and the row list,
    // whose selection and double presses are passed up to the page as listing ids.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kPtSearchGroupHeader && n.code == kFrNotifyFirstControl) {
            PrefSetFlag(PtSearchCategoryPref(m_category), n.data ? 0 : 1);
            if (const HFrame rows = Rows())
                FrShow(rows, n.data ? 1 : 0);
            // OnMeasure() leaves out hidden rows, so opening or closing changes the group's height
            // as well as the placing inside it.
            FrInvalidateLayout(frame);
            FrInvalidateSize(frame);
            return;
        }
        if (n.childId != kPtSearchGroupRows)
            return;
        // A cleared selection goes up as a selection of listing 0. The page decides by the group
        // it came from whether that matters.
        if (n.code == kCtlListNotifySelected)
            FrNotifyParent(frame, kPtSearchNotifySelected, n.data, nullptr);
        else if (n.code == kCtlListNotifyCleared)
            FrNotifyParent(frame, kPtSearchNotifySelected, 0, nullptr);
        else if (n.code == kFrNotifyFirstControl && n.data) {
            // Here the data is the address of a row's own notification. The row's child id is the
            // listing id, because Add() creates rows under that id.
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row->code == kUiRowNotifyDoublePressed)
                FrNotifyParent(frame, kPtSearchNotifyActivated, row->childId, nullptr);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        // Heights count up from the bottom edge. With a client height of 120 and a header of 20,
        // the header stands at 100 and the rows fill 0 to 100 below it.
        float top = a.clientHeight;
        if (const HFrame header = FrGetChild(frame, kPtSearchGroupHeader)) {
            const float h = GmCtlMeasuredIn(header, a.clientWidth).h;
            top -= h;
            Place(header, 0, top, a.clientWidth, h);
        }
        if (const HFrame rows = Rows(); rows && FrIsVisible(rows))
            Place(rows, 0, 0, a.clientWidth, top);
    }
    // Must count the same parts that OnArranged() places: a closed group is as high as its header
    // alone.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        float h = 0;
        if (const HFrame header = FrGetChild(frame, kPtSearchGroupHeader))
            h += GmCtlMeasuredIn(header, m.width).h;
        if (const HFrame rows = Rows(); rows && FrIsVisible(rows))
            h += GmCtlMeasuredIn(rows, m.width).h;
        *m.desired = {m.width, h};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        uint32_t *answer = static_cast<uint32_t *>(out);
        switch (msg->id) {
        // The quiet form leaves the caption stale. The page uses it while loading many listings
        // and then sends kPtSearchGroupSort, which writes the caption once.
        case kPtSearchGroupAdd:
        case kPtSearchGroupAddQuiet:
            Add(uint32_t(value));
            if (msg->id == kPtSearchGroupAdd)
                Caption();
            return true;
        case kPtSearchGroupOwnListing:
            OwnListing(uint32_t(value));
            return true;
        case kPtSearchGroupOwnSize:
            EachRow(kPtSearchRowSizeChanged, value);
            return true;
        case kPtSearchGroupSort:
            if (const HFrame rows = Rows())
                FrSendMsg(rows, kMsgSetCompare, reinterpret_cast<uintptr_t>(&RowAfter), nullptr);
            Caption();
            return true;
        case kPtSearchGroupShownCount:
            if (answer)
                *answer = m_shown;
            return true;
        case kPtSearchGroupRemove:
            if (answer)
                *answer = Remove(uint32_t(value));
            return true;
        case kPtSearchGroupSelectFirst: {
            // first stays 0 when the group has no shown row; then nothing is selected and the
            // answer is 0, which tells the page to try the next group.
            HFrame first = 0;
            uint32_t id = 0;
            if (const HFrame rows = Rows())
                CtlFrameListGetShownRowRelative(rows, kCtlRowFirst, 0, &first, &id);
            if (first)
                Select(id);
            if (answer)
                *answer = first ? id : 0;
            return true;
        }
        case kPtSearchGroupRequests:
            if (const auto *r = UiArg<kPtSearchGroupRequests>(value))
                Requests(*r);
            return true;
        case kPtSearchGroupSelect:
            Select(uint32_t(value));
            return true;
        case kPtSearchGroupRowsChanged:
            EachRow(kPtSearchRowChanged, value);
            return true;
        case kPtSearchGroupRefilter:
            Refilter();
            return true;
        // The answer 0 means that the listing has no row in this group.
        // PtSearchPartyList::Changed() relies on it to notice a listing that has moved to another
        // category.
        case kPtSearchGroupChanged: {
            const auto *c = UiArg<kPtSearchGroupChanged>(value);
            const HFrame row = c ? Row(c->listing) : 0;
            if (row)
                FrSendMsg(row, kPtSearchRowChanged, c->changed, nullptr);
            if (answer)
                *answer = row ? 1 : 0;
            return true;
        }
        default:
            return false;
        }
    }
    uint32_t Category() const { return m_category; }
    uint32_t Shown() const { return m_shown; }
    uint32_t Count() const { return m_count; }

private:
    HFrame Rows() const { return FrGetChild(frame, kPtSearchGroupRows); }
    // Listing 0 stands for none and is turned away before the lookup, so m_own can be passed here
    // while it is still 0.
    HFrame Row(uint32_t listing) const {
        const HFrame rows = Rows();
        return rows && listing ? FrGetChild(rows, int32_t(listing)) : 0;
    }
    // Hidden rows must be visited too, or Refilter() could not bring them back. The next row is
    // found from the id of the current one, so f must not remove the row it is given.
    template <class F>
    void ForEachRow(F f) {
        const HFrame rows = Rows();
        HFrame row = 0;
        uint32_t id = 0;
        if (rows)
            CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, &row, &id);
        while (row) {
            f(row);
            CtlFrameListGetRowRelative(rows, kCtlRowNext, id, &row, &id);
        }
    }
    void EachRow(uint32_t message, uintptr_t value) {
        ForEachRow([&](HFrame row) { FrSendMsg(row, message, value, nullptr); });
    }
    // A row whose entry no longer exists counts as hidden.
    bool Hidden(HFrame row) const {
        const PyCliSearchEntry *e = PyCliSearchGetEntry(PtSearchPartyRowListing(row));
        return !e || PtSearchIsHidden(*e, PtSearchPartyRowRequests(row));
    }
    void Add(uint32_t listing) {
        const HFrame rows = Rows();
        // A listing that already has a row is not added again, which would also count it twice.
        if (!rows || !listing || Row(listing))
            return;
        // The row gets the address of the parameter, so it has to read the listing id while it is
        // being created.
        const HFrame row = CtlFrameListAddRow(rows, 0, listing, PtSearchPartyProc, reinterpret_cast<uintptr_t>(&listing));
        if (!row)
            return;
        ++m_count;
        // The new row's request bits are already asked for here, so the row must be fully created
        // before the filter runs. Just the hidden case needs a call; otherwise the row is counted
        // as shown.
        if (Hidden(row))
            CtlFrameListShowRow(rows, listing, 0);
        else
            ++m_shown;
    }
    uint32_t Remove(uint32_t listing) {
        const HFrame row = Row(listing);
        if (!row)
            return 0;
        // Visibility is read before the row goes, as it can't be asked for afterwards, and m_shown
        // must drop only for a row that was counted in it.
        const bool shown = FrIsVisible(row) != 0;
        FrSendMsg(Rows(), 72, listing, nullptr);
        m_count = m_count ? m_count - 1 : 0;
        if (shown && m_shown)
            --m_shown;
        Caption();
        return 1;
    }
    // Changing the own listing drops the requests of every row, moves the own mark and then
    // refreshes the rows, once m_own is up to date. Rows that were kept in view by a request may
    // now have to be hidden, so the page sends a refilter next.
    void OwnListing(uint32_t listing) {
        const PtSearchRequests none{0, ~0u};
        EachRow(kPtSearchRowRequests, reinterpret_cast<uintptr_t>(&none));
        // The old row loses its mark only when the listing really changes. Setting the same
        // listing again just marks its row once more.
        if (m_own != listing)
            if (const HFrame old = Row(m_own))
                FrSendMsg(old, kPtSearchRowOwn, 0, nullptr);
        if (const HFrame row = Row(listing))
            FrSendMsg(row, kPtSearchRowOwn, 1, nullptr);
        m_own = listing;
        EachRow(kPtSearchRowRefresh, 0);
    }
    void Requests(const PtSearchGroupRequests &r) {
        const HFrame row = Row(r.listing);
        if (!row)
            return;
        // The row must know its new requests before the next two steps, because both RowAfter()
        // and Hidden() read them back from the row.
        FrSendMsg(row, kPtSearchRowRequests, reinterpret_cast<uintptr_t>(&r.requests), nullptr);
        FrSendMsg(Rows(), kMsgPlaceSorted, r.listing, nullptr);
        Filter(row);
        Caption();
    }
    // Shows or hides one row by the region filter; the counts follow.
    void Filter(HFrame row) {
        // The count moves only when the row really changes state, so filtering twice in a row
        // doesn't count twice. A hidden row that should stay hidden has hide and !shown both true
        // and returns at once.
        const bool hide = Hidden(row), shown = FrIsVisible(row) != 0;
        if (hide == !shown)
            return;
        CtlFrameListShowRow(Rows(), uint32_t(FrGetChildId(row)), hide ? 0 : 1);
        m_shown = hide ? (m_shown ? m_shown - 1 : 0) : m_shown + 1;
    }
    // The caption is written once after the whole pass rather than for each row that flips.
    void Refilter() {
        ForEachRow([&](HFrame row) { Filter(row); });
        Caption();
    }
    // Listing 0, a listing of another group and a hidden row all end in a cleared selection, so no
    // selection stays on a row that can't be seen.
    void Select(uint32_t listing) {
        const HFrame rows = Rows();
        if (!rows)
            return;
        const HFrame row = Row(listing);
        if (row && FrIsVisible(row))
            FrSendMsg(rows, kMsgSelect, listing, nullptr);
        else
            FrSendMsg(rows, kMsgClearSelection, 0, nullptr);
    }
    void Caption() {
        const HFrame header = FrGetChild(frame, kPtSearchGroupHeader);
        if (!header || m_category >= kPtSearchCategoryEnd)
            return;
        const char16_t *name = TextEncodeId(PtSearchCategoryText(m_category));
        // m_caption is emptied before each new text, since the same buffer is used again. With 3
        // of 5 rows shown the caption carries both numbers; with 5 of 5 it carries the total
        // alone.
        ArraySetCount(&m_caption, 0, 0);
        const char16_t *text =
            m_shown < m_count
                ? TextArrayEncodeIdParams(&m_caption, kTextCaptionPart, {{10, name}, {1, m_shown}, {2, m_count}})
                : TextArrayEncodeIdParams(&m_caption, kTextCaption, {{10, name}, {1, m_count}});
        FrSendMsg(header, kUiGroupHeaderMsgSetName, reinterpret_cast<uintptr_t>(text), nullptr);
    }

public:
    // The pointer leads into m_caption, which the next Caption() rewrites, so callers should not
    // keep it across changes to the group.
    const char16_t *CaptionText() const { return m_caption.data; }

private:
    TextWords m_caption;

    // m_shown counts the rows that pass the region filter and m_count all rows; closing the group
    // changes neither. m_own is 0 until an own listing is set.
    uint32_t m_category = kPtSearchCategoryEnd, m_count = 0, m_shown = 0, m_own = 0;
};

// ---------------------------------------------------------------------------
// The column captions.
// ---------------------------------------------------------------------------
class PtSearchPartyHeader : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtSearchPartyHeader";
    void OnInitialize() {
        FrSetFont(frame, kHeaderFont);
        FrCreate(frame, 0, 0, UiCtlSeparatorProc, 0, u"Divider");
        // Child 0 is the divider, so the four texts take the ids 1 to 4. OnArranged() finds them
        // by the same i + 1.
        for (uint32_t i = 0; i < 4; ++i)
            if (const HFrame text = FrCreate(frame, kColumnStyles[i], i + 1, CtlTextProc, 0, nullptr))
                CtlTextSetText(text, TextEncodeId(kColumnTexts[i]));
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame divider = FrGetChild(frame, 0))
            Place(divider, 0, 0, a.clientWidth, GmCtlMeasuredIn(divider, a.clientWidth).h);
        float x = kColumnInset;
        for (uint32_t i = 0; i < 4; ++i) {
            // The first three columns have fixed widths and the last takes what is left. They
            // start at 38, 240, 292 and 354, so a width of 500 leaves 146 for the last one.
            const float w = i < 3 ? kColumnWidths[i] : a.clientWidth - x;
            Place(FrGetChild(frame, i + 1), x, 0, w, a.clientHeight);
            x += w + kColumnGap;
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, FrGetFontHeight(frame) + kHeaderPad};
    }
};

// ---------------------------------------------------------------------------
// The page.
// ---------------------------------------------------------------------------
class PtSearchPartyList : public CUiCtl {
public:
    static constexpr const char *kProcName = "PtSearchPartyList";
    // The order matters: groups are built hidden, filled quietly, sorted, then shown if they have
    // shown rows. Only then can the first shown row be picked, and the messages are registered at
    // the end.
    void OnInitialize() {
        FrCreate(frame, 0, kPtSearchListHeader, PtSearchPartyHeaderProc, 0, u"Header");
        // Describes the view's content frame, the list that holds the groups. It is a local passed
        // by address, so the view has to read it during FrCreate().
        const CtlViewChildDesc content{kGroupsStyle, CtlFrameListProc, 0};
        if (const HFrame view = FrCreate(frame, kViewStyle, kPtSearchListView, UiCtlViewProc,
                                         reinterpret_cast<uintptr_t>(&content), u"View"))
            FrPushProc(view, UiCtlPanelProc, 0);
        const HFrame groups = Groups();
        for (uint32_t p = 0; groups && p < kPtSearchCategoryEnd; ++p) {
            const uint32_t category = PtSearchCategorySortOrder(p);
            // A group's child id is its category plus 1, so category 0 gets id 1. Group() relies
            // on this, and the notification code subtracts the 1 again.
            if (CtlFrameListAddRow(groups, 0, category + 1, PtSearchPartyCategoryProc,
                                   reinterpret_cast<uintptr_t>(&category)))
                CtlFrameListShowRow(groups, category + 1, 0);
        }
        uint32_t cursor = 0;
        // Group() is 0 for a listing of unknown category, which is then left out.
        while (const PyCliSearchEntry *e = PyCliSearchNext(&cursor))
            if (const HFrame group = Group(CategoryOf(e)))
                FrSendMsg(group, kPtSearchGroupAddQuiet, e->id, nullptr);
        // Visibility() needs no refilter here, because Add() has already filtered each row as it
        // came in.
        ForEachGroup([&](HFrame group) {
            FrSendMsg(group, kPtSearchGroupSort, 0, nullptr);
            Visibility(group, false);
        });
        // The first shown row is selected without telling the window.
        m_quiet = true;
        // The walk can't be broken off, so the groups after the first hit return at once.
        // m_selected and m_category are set by hand, since m_quiet keeps the groups' notifications
        // from reaching SetSelection().
        ForEachGroup([&](HFrame group) {
            if (m_selected || !FrIsVisible(group))
                return;
            uint32_t id = 0;
            FrSendMsg(group, kPtSearchGroupSelectFirst, 0, &id);
            if (id) {
                m_selected = id;
                m_category = uint32_t(FrGetChildId(group)) - 1;
            }
        });
        m_quiet = false;
        // Registers the whole run of codes from the first to the last, both included, so the
        // messages handled in OnMessage() must keep numbers within this range.
        for (uint32_t code = UI_MSG_PARTY_SEARCH_ADDED; code <= UI_MSG_PARTY_SEARCH_OUTGOING_ADDED; ++code)
            FrRegisterMsg(frame, code);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kPtSearchListView || n.code != kFrNotifyFirstControl || !n.data)
            return;
        // The view passes on a group's notification by address: childId is the group's id,
        // category plus 1, and data is the listing id that the group sent up.
        const auto *g = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        if (g->code == kPtSearchNotifyActivated)
            FrNotifyParent(frame, kPtSearchNotifyActivated, g->data, nullptr);
        else if (g->code == kPtSearchNotifySelected && !m_quiet) {
            // A group clears its own selection when another takes it: only
            // the selected group's clearing empties the selection.
            const uint32_t category = g->childId - 1;
            if (g->data || category == m_category)
                SetSelection(category, uint32_t(g->data));
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame header = FrGetChild(frame, kPtSearchListHeader);
        const HFrame view = FrGetChild(frame, kPtSearchListView);
        float top = a.clientHeight, left = 0;
        // The captions are moved right by the view's left inset and narrowed by as much, so that
        // they line up with the rows inside the view.
        if (view)
            left = FrGetInsets(view).left;
        if (header) {
            const float h = GmCtlMeasuredIn(header, a.clientWidth).h;
            top -= h;
            Place(header, left, top, a.clientWidth - left, h);
        }
        Place(view, 0, 0, a.clientWidth, top);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kPtSearchListQuery:
            if (out)
                *static_cast<uint32_t *>(out) = m_selected;
            return true;
        case kPtSearchListOwnSize:
            ForEachGroup([&](HFrame g) { FrSendMsg(g, kPtSearchGroupOwnSize, value, nullptr); });
            return true;
        // The region filter's outcome may have changed for any row, so every group filters its
        // rows again before it is shown or hidden.
        case kPtSearchListRegion:
            ForEachGroup([&](HFrame g) { Visibility(g, true); });
            return true;
        case UI_MSG_PARTY_SEARCH_ADDED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_ADDED>(value))
                Add(reinterpret_cast<const PyCliSearchEntry *>(w[0]));
            return true;
        case UI_MSG_PARTY_SEARCH_OWN_SET:
            // Every group is told, not just the one holding the new listing, because the former
            // own listing may sit in another group and must lose its mark there.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_OWN_SET>(value))
                ForEachGroup([&](HFrame g) {
                    FrSendMsg(g, kPtSearchGroupOwnListing, w[0], nullptr);
                    Visibility(g, true);
                });
            return true;
        case UI_MSG_PARTY_SEARCH_REMOVED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_REMOVED>(value))
                Remove(uint32_t(w[0]));
            return true;
        case UI_MSG_PARTY_SEARCH_CHANGED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_CHANGED>(value))
                Changed(reinterpret_cast<const PyCliSearchEntry *>(w[0]), uint32_t(w[1]));
            return true;
        // The three messages share one path: the first word is the listing, and the message id
        // tells Requests() which bits to set or clear.
        case UI_MSG_PARTY_SEARCH_INCOMING_ADDED:
        case UI_MSG_PARTY_SEARCH_LINK_REMOVED:
        case UI_MSG_PARTY_SEARCH_OUTGOING_ADDED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_SEARCH_INCOMING_ADDED>(value))
                Requests(msg->id, uint32_t(w[0]));
            return true;
        default:
            return false;
        }
    }

private:
    HFrame Groups() const { return CtlViewGetContent(FrGetChild(frame, kPtSearchListView)); }
    HFrame Group(uint32_t category) const {
        const HFrame groups = Groups();
        return groups && category < kPtSearchCategoryEnd ? FrGetChild(groups, int32_t(category + 1)) : 0;
    }
    // Goes through the groups in their order on the page, so the first hit during OnInitialize()
    // is the topmost group with a shown row.
    template <class F>
    void ForEachGroup(F f) {
        for (uint32_t p = 0; p < kPtSearchCategoryEnd; ++p)
            if (const HFrame g = Group(PtSearchCategorySortOrder(p)))
                f(g);
    }
    // A group shows exactly while it has shown rows.
    void Visibility(HFrame group, bool refilter) {
        // The filter has to run before the count is asked for, as it may change that count.
        if (refilter)
            FrSendMsg(group, kPtSearchGroupRefilter, 0, nullptr);
        uint32_t shown = 0;
        FrSendMsg(group, kPtSearchGroupShownCount, 0, &shown);
        if (const HFrame groups = Groups())
            CtlFrameListShowRow(groups, uint32_t(FrGetChildId(group)), shown ? 1 : 0);
    }
    void Add(const PyCliSearchEntry *entry) {
        // A null entry is covered too: CategoryOf() turns it into kPtSearchCategoryEnd, Group()
        // gives 0, and the entry is not read.
        if (const HFrame group = Group(CategoryOf(entry))) {
            FrSendMsg(group, kPtSearchGroupAdd, entry->id, nullptr);
            Visibility(group, false);
        }
    }
    // The group that held the listing, 0 when none did.
    HFrame Remove(uint32_t listing) {
        HFrame had = 0;
        // Asks the groups in turn instead of going by the listing's category, which may have
        // changed since it was filed. Once one group has answered, the rest are not asked.
        ForEachGroup([&](HFrame g) {
            uint32_t removed = 0;
            if (!had)
                FrSendMsg(g, kPtSearchGroupRemove, listing, &removed);
            if (removed) {
                had = g;
                Visibility(g, false);
            }
        });
        // The selection must not keep the id of a removed listing, so it is emptied, which also
        // tells the parent.
        if (had && listing == m_selected)
            SetSelection(kPtSearchCategoryEnd, 0);
        return had;
    }
    void Changed(const PyCliSearchEntry *entry, uint32_t changed) {
        if (!entry)
            return;
        const uint32_t own = PyCliSearchGetOwnId();
        uint32_t held = 0;
        // The entry already holds its new category. If listing 12 goes from category 1 to 3, group
        // 3 answers 0, Remove() finds the row in group 1 and Add() puts it into group 3.
        if (const HFrame group = Group(CategoryOf(entry))) {
            const PtSearchGroupChange c{entry->id, changed};
            FrSendMsg(group, kPtSearchGroupChanged, reinterpret_cast<uintptr_t>(&c), &held);
        }
        // A listing whose category changed is filed anew.
        if ((entry->id == own && (changed & kPySearchChangedValueA)) || !held) {
            Remove(entry->id);
            Add(entry);
        }
        // Follows the refiling, so that a row just added anew gets the message as well. The own
        // listing's value bears on the rows of the other listings, hence the message to all
        // groups.
        if (entry->id == own && (changed & kPySearchChangedValueB))
            ForEachGroup([&](HFrame g) { FrSendMsg(g, kPtSearchGroupRowsChanged, 2, nullptr); });
    }
    void Requests(uint32_t code, uint32_t listing) {
        const PyCliSearchEntry *entry = PyCliSearchGetEntry(listing);
        const HFrame group = entry ? Group(CategoryOf(entry)) : 0;
        if (!group)
            return;
        // The first word holds the bits to set and the second those to clear: an incoming or
        // outgoing request sets its one bit, and a removed link clears them all.
        const PtSearchRequests r = code == UI_MSG_PARTY_SEARCH_INCOMING_ADDED ? PtSearchRequests{kPtSearchFromBit, 0}
                                   : code == UI_MSG_PARTY_SEARCH_LINK_REMOVED ? PtSearchRequests{0, ~0u}
                                                                             : PtSearchRequests{kPtSearchToBit, 0};
        const PtSearchGroupRequests record{listing, r};
        FrSendMsg(group, kPtSearchGroupRequests, reinterpret_cast<uintptr_t>(&record), nullptr);
        // The group has already filtered the one row that changed, so a full refilter is not
        // needed.
        Visibility(group, false);
    }
    // Keeps one selection across the groups. The members are set before any message goes out,
    // because the groups' notifications may come back in here: the repeated selection then returns
    // at once, and the old group's clearing is ignored in OnNotifyChild() as it is no longer the
    // selected category.
    void SetSelection(uint32_t category, uint32_t listing) {
        if (listing == m_selected && category == m_category)
            return;
        const uint32_t old = m_category;
        m_selected = listing;
        // An empty selection belongs to no group, whatever category the caller passed.
        m_category = listing ? category : kPtSearchCategoryEnd;
        if (listing)
            if (const HFrame g = Group(category))
                FrSendMsg(g, kPtSearchGroupSelect, listing, nullptr);
        // Only a former group other than the new one is cleared; within one group the new
        // selection is enough. Group() gives 0 if nothing was selected before.
        if (old != m_category)
            if (const HFrame g = Group(old))
                FrSendMsg(g, kPtSearchGroupSelect, 0, nullptr);
        FrNotifyParent(frame, kPtSearchNotifySelected, listing, nullptr);
    }

    // Both change together: m_category is kPtSearchCategoryEnd exactly while m_selected is 0.
    uint32_t m_selected = 0, m_category = kPtSearchCategoryEnd;
    bool m_quiet = false;
};

}  // namespace pt_search_list

uint32_t PtSearchCategoryPref(uint32_t category) {
    return category < kPtSearchCategoryEnd ? pt_search_list::kCategoryPrefs[category] : 0;
}

// Hides a listing only if four things hold: PtRegionIs2() is true, it has no request either way,
// the preference for all regions is off and its region differs from the district's. With byte1 at
// 2 and a district region of 0 it is hidden, but a single request bit brings it back.
uint32_t PtSearchIsHidden(const PyCliSearchEntry &entry, uint32_t requests) {
    return PtRegionIs2() && !(requests & (kPtSearchFromBit | kPtSearchToBit)) &&
                   !PrefGetFlag(kPtSearchPrefAllRegions) && int32_t(entry.byte1) != MsCliGetDistrictRegion()
               ? 1
               : 0;
}

// Gives null when the frame has no PtSearchPartyCategory instance, and otherwise a pointer that
// the group still owns.
const char16_t *PtSearchGroupCaption(HFrame group) {
    const auto *self = CtlInstanceOf<pt_search_list::PtSearchPartyCategory>(group);
    return self ? self->CaptionText() : nullptr;
}

uintptr_t PtSearchPartyListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_list::PtSearchPartyList, PtSearchPartyListProc>(msg, value, out);
}

uintptr_t PtSearchPartyHeaderProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_list::PtSearchPartyHeader, PtSearchPartyHeaderProc>(msg, value, out);
}

uintptr_t PtSearchPartyCategoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_list::PtSearchPartyCategory, PtSearchPartyCategoryProc>(msg, value, out);
}

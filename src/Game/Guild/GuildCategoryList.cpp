// The categorised list the roster and the alliance page share: a scrolling
// view of categories (each a frame with its own selecting list of rows),
// kept in the order of their keys, and the one selected entry across them.
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Guild/GuildInt.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace guild_category {

// Keeps a scrolling list of category frames sorted by an order key, with one selected entry id
// shared across them. The outer list class reaches its categories by child id, sends them messages
// supplied by its caller, and records the selection in m_selected. A category class stacks its
// parts in a column and hides or shows those below its header. A row choice travels upwards: the
// rows notify their category, the category notifies the list, and the list stores the entry and
// tells its own parent. The view has to be created before categories are added, since a missing
// list makes the calls do nothing or return 0.
constexpr uint32_t kViewStyle = 0x20000;
constexpr uint32_t kStackPlace = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 304
constexpr uint32_t kMsgSetCompare = 84, kMsgPlaceSorted = 81, kMsgClearSelection = 86, kMsgSelect = 88;

// Categories in ascending order key (their user data).
uint32_t CategoryAfter(HFrame a, HFrame b) {
    // Equal keys give 0, so neither of two such categories counts as coming after the other.
    return FrGetUserData(a) > FrGetUserData(b) ? 1 : 0;
}

}  // namespace guild_category

void CGuildCategoryList::CreateView() {
    using namespace guild_category;
    const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
    if (const HFrame view =
            FrCreate(frame, kViewStyle, kGuildListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr)) {
        FrPushProc(view, UiCtlPanelProc, 0);
        // The comparison goes in while the list is still empty, because AddCategory relies on it
        // when it asks for a new row to be placed.
        if (const HFrame list = Categories())
            FrSendMsg(list, kMsgSetCompare, reinterpret_cast<uintptr_t>(&CategoryAfter), nullptr);
    }
}

HFrame CGuildCategoryList::Categories() const {
    return CtlViewGetContent(FrGetChild(frame, kGuildListView));
}

HFrame CGuildCategoryList::Category(uint32_t id) const {
    const HFrame list = Categories();
    // Id 0 means no category, which is also what RemoveEntry returns when nothing was found.
    return list && id ? FrGetChild(list, int32_t(id)) : 0;
}

HFrame CGuildCategoryList::AddCategory(uint32_t id, FrProc proc, uint32_t orderKey) {
    const HFrame list = Categories();
    if (!list)
        return 0;
    // An existing category comes back untouched: the proc and orderKey passed this time are
    // ignored, so adding again does not move it.
    if (const HFrame old = FrGetChild(list, int32_t(id)))
        return old;
    const HFrame row = CtlFrameListAddRow(list, 0, id, proc, id);
    if (!row || !FrIsValid(row))
        return 0;
    // The key must be stored before the placing message, as CategoryAfter reads it from the user
    // data.
    FrSetUserData(row, orderKey);
    FrSendMsg(list, guild_category::kMsgPlaceSorted, id, nullptr);
    return row;
}

void CGuildCategoryList::RemoveCategory(uint32_t id) {
    if (const HFrame category = Category(id))
        FrDestroy(category);
}

void CGuildCategoryList::SetSelection(uint32_t category, uint32_t entry, bool notify) {
    using namespace guild_category;
    // The entry is remembered even if its category is absent; in that case just the list's
    // highlight is cleared. It is stored before any message goes out, so handlers already see the
    // new value.
    m_selected = entry;
    if (const HFrame list = Categories()) {
        if (entry && Category(category))
            FrSendMsg(list, kMsgSelect, category, nullptr);
        else
            FrSendMsg(list, kMsgClearSelection, 0, nullptr);
    }
    // Handlers run by the messages above could have destroyed this frame, hence the check before
    // notifying.
    if (notify && FrIsValid(frame))
        FrNotifyParent(frame, kGuildListNotifySelected, entry, nullptr);
}

// Takes the first shown category, lets it pick its own first row through the caller's message, and
// expects the entry id written back. The parent isn't notified; the caller gets the id as the
// result, or 0 if there was nothing to select.
uint32_t CGuildCategoryList::SelectFirst(uint32_t categoryMsgSelectFirst) {
    const HFrame list = Categories();
    HFrame first = 0;
    if (list)
        CtlFrameListGetShownRowRelative(list, kCtlRowFirst, 0, &first, nullptr);
    if (!first) {
        SetSelection(0, 0, false);
        return 0;
    }
    uint32_t entry = 0;
    FrSendMsg(first, categoryMsgSelectFirst, 0, &entry);
    // A category that answers nothing leaves entry at 0, which makes SetSelection clear the
    // highlight instead of selecting an empty category.
    SetSelection(uint32_t(FrGetChildId(first)), entry, false);
    return entry;
}

void CGuildCategoryList::Reset() {
    SetSelection(0, 0, false);
    if (const HFrame list = Categories())
        FrSendMsg(list, 70, 0, nullptr);
}

// Walks the rows whether shown or not, unlike SelectFirst.
void CGuildCategoryList::ForEachCategory(uint32_t message, uintptr_t value) {
    const HFrame list = Categories();
    HFrame category = 0;
    if (list)
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &category, nullptr);
    while (category) {
        // The id is read before the message, since the handler may destroy the category; the walk
        // then continues from the id, not the handle. The loop relies on the call writing 0 after
        // the last row.
        const uint32_t id = uint32_t(FrGetChildId(category));
        FrSendMsg(category, message, value, nullptr);
        CtlFrameListGetRowRelative(list, kCtlRowNext, id, &category, nullptr);
    }
}

// Offers the entry to one category after another until one reports that it had it, then returns
// that category's id. The category itself stays, even if now empty; the returned id can be handed
// to DropIfEmpty.
uint32_t CGuildCategoryList::RemoveEntry(uint32_t removeMessage, uint32_t entry) {
    const HFrame list = Categories();
    HFrame category = 0;
    if (list)
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &category, nullptr);
    while (category) {
        const uint32_t id = uint32_t(FrGetChildId(category));
        uint32_t had = 0;
        FrSendMsg(category, removeMessage, entry, &had);
        if (had) {
            // Here the parent is told, with entry 0, because the selected entry has just gone.
            if (entry == m_selected)
                SetSelection(0, 0, true);
            return id;
        }
        CtlFrameListGetRowRelative(list, kCtlRowNext, id, &category, nullptr);
    }
    return 0;
}

void CGuildCategoryList::DropIfEmpty(uint32_t id, uint32_t emptyMessage) {
    const HFrame category = Category(id);
    if (!category)
        return;
    // Starts at 0 so that a category which doesn't answer the message is kept.
    uint32_t empty = 0;
    FrSendMsg(category, emptyMessage, 0, &empty);
    if (empty)
        RemoveCategory(id);
}

// Returns true once the notification is known to come from the view's list, even if its code is
// one not acted on here; false leaves it to the caller.
bool CGuildCategoryList::CategoryNotified(const FrNotifyRecord &n) {
    if (n.childId != kGuildListView || n.code != kFrNotifyFirstControl)
        return false;
    const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
    if (!row)
        return true;
    // The childId is the category and data the entry id, as sent by CGuildCategory::OnNotifyChild.
    // A double press passes on m_selected rather than the row it carries, so it counts on the
    // choice having arrived first.
    if (row->code == kGuildCategoryNotifyChosen)
        SetSelection(row->childId, uint32_t(row->data), true);
    else if (row->code == kGuildCategoryNotifyDouble)
        FrNotifyParent(frame, kGuildListNotifyDouble, m_selected, nullptr);
    return true;
}

void CGuildCategoryList::OnArranged(const FrArrangedMsg &a) {
    if (const HFrame view = FrGetChild(frame, kGuildListView)) {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        FrSetRect(view, &at, &size);
    }
}

void CGuildCategoryList::OnMeasure(const FrMeasureRecord &m) {
    const HFrame view = FrGetChild(frame, kGuildListView);
    if (!view || !m.desired)
        return;
    FrRectF r{0, 0, m.width, m.height};
    FrSize grown{0, 0};
    FrRectPlaceGrow(view, guild_category::kStackPlace, &r, &grown, nullptr);
    *m.desired = grown;
}

// ---------------------------------------------------------------------------
// A category's children in a column: the header, the info text, the invite
// box and the rows, each shown one only.
// ---------------------------------------------------------------------------
namespace guild_category {

// Measures when grown is given and places when it is null. Both go through the same steps, so the
// measured height matches the arrangement. The caller must zero grown, as the width is kept as a
// running maximum.
void Stack(HFrame frame, FrRectF rect, FrSize *grown) {
    using namespace guild_category;
    const float line = FrGetFontHeight(frame);
    const HFrame invite = FrGetChild(frame, kGuildCategoryInvite);
    const bool inviteShown = invite && FrIsVisible(invite);
    struct Step {
        uint32_t child;
        float after;
    };
    // The gap below the info text is half a line when the invite box follows and a full line when
    // the rows come next. A hidden child is skipped together with its gap.
    const Step steps[] = {
        {kGuildCategoryHeader, line / 2},
        {kGuildCategoryInfo, inviteShown ? line / 2 : line},
        {kGuildCategoryInvite, line},
        {kGuildCategoryRows, 0},
    };
    const float top = rect.top;
    for (const Step &s : steps) {
        const HFrame child = FrGetChild(frame, int32_t(s.child));
        if (!child || !FrIsVisible(child))
            continue;
        if (grown) {
            FrSize size{0, 0};
            FrRectPlaceGrow(child, kStackPlace, &rect, &size, nullptr);
            grown->w = size.w > grown->w ? size.w : grown->w;
        } else {
            FrRectPlace(child, kStackPlace, &rect, nullptr);
        }
        // The header keeps the full width; what follows is indented by 16.
        if (s.child == kGuildCategoryHeader)
            FrRectInset(kFrPlaceLeft, &rect, 16);
        if (s.after > 0)
            FrRectInset(kFrPlaceTop, &rect, s.after);
    }
    // The rect's top falls as space is used up. With a line of 16, a header of 20, info of 30, no
    // invite box and rows of 100, that is 20 + 8 + 30 + 16 + 100 = 174.
    if (grown)
        grown->h = top - rect.top;
}

}  // namespace guild_category

// The member pointer selects which mask of the guild context remembers this category's collapsed
// state, so different lists can use different masks.
void CGuildCategory::CreateParts(CtlFrameListCompareProc compare, uint32_t GuildContext::*collapsed) {
    constexpr uint32_t kHeaderStyle = 768, kRowsStyle = 512;
    m_collapsed = collapsed;
    if (const HFrame header = FrCreate(frame, kHeaderStyle, kGuildCategoryHeader, UiCtlGroupHeaderProc, 0, nullptr))
        FrSendMsg(header, kUiGroupHeaderMsgSetOpen, 1, nullptr);
    if (const HFrame rows = FrCreate(frame, kRowsStyle, kGuildCategoryRows, CtlFrameListSelProc, 0, nullptr)) {
        FrSetMouseFlags(rows, 0, ~0u);
        FrSendMsg(rows, guild_category::kMsgSetCompare, reinterpret_cast<uintptr_t>(compare), nullptr);
    }
    FrSetMouseFlags(frame, 0, ~0u);
    const GuildContext *context = GuildContextGet();
    // Bit id set means collapsed: id 5 tests 0x20. Ids of 32 and above have no bit and start open,
    // which also keeps the shift within the mask's width.
    if (context && id < 32 && (context->*m_collapsed >> id & 1)) {
        FrSendMsg(FrGetChild(frame, kGuildCategoryHeader), kUiGroupHeaderMsgSetOpen, 0, nullptr);
        // Hides just the children that exist by now; an info text or invite box created later is
        // not reached.
        Expanded(false);
    }
}

// The header is left out so that it stays visible for reopening. Size as well as layout is
// invalidated because Stack skips hidden children, which changes the category's height.
void CGuildCategory::Expanded(bool open) {
    for (uint32_t child : {kGuildCategoryInvite, kGuildCategoryRows, kGuildCategoryInfo})
        if (const HFrame f = FrGetChild(frame, int32_t(child)))
            FrShow(f, open);
    FrInvalidateLayout(frame);
    FrInvalidateSize(frame);
}

void CGuildCategory::ClearRowSelection() {
    if (const HFrame rows = Rows())
        FrSendMsg(rows, guild_category::kMsgClearSelection, 0, nullptr);
}

// Returns the id of the row it selected, or 0 without sending anything when no row is shown.
uint32_t CGuildCategory::SelectFirstRow() {
    uint32_t first = 0;
    if (const HFrame rows = Rows()) {
        CtlFrameListGetShownRowRelative(rows, kCtlRowFirst, 0, nullptr, &first);
        if (first)
            FrSendMsg(rows, guild_category::kMsgSelect, first, nullptr);
    }
    return first;
}

void CGuildCategory::SetTitle(const char16_t *encoded) {
    if (const HFrame header = FrGetChild(frame, kGuildCategoryHeader))
        FrSendMsg(header, kUiGroupHeaderMsgSetName, reinterpret_cast<uintptr_t>(encoded), nullptr);
}

void CGuildCategory::OnArranged(const FrArrangedMsg &a) {
    guild_category::Stack(frame, FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr);
}

void CGuildCategory::OnMeasure(const FrMeasureRecord &m) {
    if (!m.desired)
        return;
    FrSize grown{0, 0};
    guild_category::Stack(frame, FrRectF{0, 0, m.width, m.height}, &grown);
    *m.desired = grown;
}

void CGuildCategory::OnNotifyChild(FrNotifyRecord &n) {
    if (n.childId == kGuildCategoryHeader && n.code == kCtlNotifyClicked) {
        const bool open = n.data != 0;
        // A cleared bit means open, so a freshly zeroed context has its categories expanded. For
        // id 5, closing sets 0x20 and opening clears it. The children follow the click even when
        // the state can't be remembered.
        if (GuildContext *context = GuildContextGet(); context && m_collapsed && id < 32) {
            if (open)
                context->*m_collapsed &= ~(1u << id);
            else
                context->*m_collapsed |= 1u << id;
        }
        Expanded(open);
    } else if (n.childId == kGuildCategoryRows) {
        if (n.code == kCtlListNotifySelected) {
            // The list selects this category first, then hears the row.
            const HFrame self = frame;
            FrNotifyParent(self, kCtlSelNotifyWanted, 0, nullptr);
            // The first notification may destroy this frame, so validity is tested through the
            // local copy rather than the member.
            if (FrIsValid(self))
                FrNotifyParent(self, kGuildCategoryNotifyChosen, n.data, nullptr);
        } else if (n.code == kFrNotifyFirstControl) {
            const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
            if (row && row->code == kUiRowNotifyDoublePressed)
                FrNotifyParent(frame, kGuildCategoryNotifyDouble, row->childId, nullptr);
        }
    }
}

// The colour is written to the caller's variable, and the text is sent a pointer to it, not the
// value. Either frame may be 0 and is then skipped.
void GuildRowLook(HFrame text, HFrame selection, uint32_t *colour, bool selected) {
    constexpr uint32_t kColourPlain = 0xFFF0F0F0, kColourSelected = 0xFFFFEAB8;
    constexpr uint32_t kTextMsgColour = 74, kSelectionMark = 71;
    *colour = selected ? kColourSelected : kColourPlain;
    if (text)
        FrSendMsg(text, kTextMsgColour, reinterpret_cast<uintptr_t>(colour), nullptr);
    if (selection)
        FrSendMsg(selection, kSelectionMark, selected ? 1 : 0, nullptr);
}

void GuildRowHover(HFrame selection, bool over) {
    constexpr uint32_t kSelectionHover = 70;
    if (selection)
        FrSendMsg(selection, kSelectionHover, over ? 1 : 0, nullptr);
}

// Drop-down list: a frame that shows the text of its selected item and, when
// opened, a list of every item (child 0, a CtlList popup that closes on a
// press elsewhere) below it, or above it when below would leave the screen.
// The drop list is open exactly while child 0 exists.
//
// Items are encoded texts decoded in the current language under a slot from
// one counter that only counts up, so that an answer for an item's earlier
// slot (from before a language change) never lands on it again. A caller's
// comparison proc may keep the items sorted; sorting moves items but leaves
// the selected index as it was.
//
// Typed search (style 0x1000, list open): key ids stand for their
// characters (letters and digits are their own codes); the typed prefix is
// compared case-insensitively and forgotten one second after the last key.
#include <algorithm>
#include <new>
#include <tuple>
#include <utility>

#include "Base/os/OsInput.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDropListInt.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlInt.h"
#include "Engine/Gr/GrBuild.h"

// The drop-down list's own messages that carry a record.
enum CtlDropListMsg : uint32_t {
    kCtlDropListMsgAdd = 70,
    kCtlDropListMsgAddMarked = 71,
    kCtlDropListMsgCount = 74,
    kCtlDropListMsgSelected = 76,
    kCtlDropListMsgTextRequest = 77,
    kCtlDropListMsgHeight = 80,
    kCtlDropListMsgValue = 83,
    kCtlDropListMsgElements = 84,
};
VD_UI_PAYLOAD(kCtlDropListMsgAdd, const CtlDropListItem *)
VD_UI_PAYLOAD(kCtlDropListMsgAddMarked, const CtlDropListItem *)
VD_UI_PAYLOAD(kCtlDropListMsgCount, uint32_t *)
VD_UI_PAYLOAD(kCtlDropListMsgSelected, uint32_t *)
VD_UI_PAYLOAD(kCtlDropListMsgTextRequest, const CtlDropListTextRequest *)
VD_UI_PAYLOAD(kCtlDropListMsgHeight, const float *)
VD_UI_PAYLOAD(kCtlDropListMsgValue, const CtlDropListValue *)
VD_UI_PAYLOAD(kCtlDropListMsgElements, const FrTextParams *)

namespace {

constexpr uint32_t kOpenStyle = 296;  // popup layer, closed by a press elsewhere, arranges its parent
constexpr uint32_t kSearchMax = 32;
constexpr uint32_t kSearchTimer = 0;
constexpr float kSearchSeconds = 1.0f;
constexpr float kDefaultMaxHeight = 2000.0f;
constexpr uint32_t kLayerText = 6;
constexpr int32_t kNone = -1;


// Decoding slots of every drop-down list.
uint32_t g_nextSlot = 1;

struct Item {
    uint32_t slot = 0;
    int32_t decodedStart = kNone;
    uint32_t value = 0;
    // The encoded text and its terminator, then, from decodedStart, the
    // decoded text and its terminator.
    CArray<char16_t> text{128};
    uint32_t marked = 0;
};

struct DropList : CCtlOwnDispatch<DropList> {
    static constexpr FrProc kBaseProc = CtlDefProc;
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    CArray<Item *> items{8};
    char16_t search[kSearchMax + 1] = {};
    uint32_t searchLength = 0;
    float maxListHeight = kDefaultMaxHeight;
    int32_t selected = kNone;
    CtlDropListSortProc sortProc = nullptr;
};

int32_t Count(const DropList *d) {
    return int32_t(d->items.count);
}

const char16_t *Decoded(const Item *item) {
    return item->decodedStart == kNone ? nullptr : item->text.data + item->decodedStart;
}

HFrame OpenList(HFrame frame) {
    return FrGetChild(frame, 0);
}

void Redraw(HFrame frame) {
    FrInvalidate(frame);
}

void SizeChanged(HFrame frame) {
    FrInvalidate(frame);
    FrInvalidateSize(frame);
}

// The decoder may answer at once, and its answer grows the item's array, so
// it reads a copy of the encoded text.
void RequestDecode(HFrame frame, Item *item) {
    item->slot = g_nextSlot++;
    CArray<char16_t> copy(item->text);
    FrDecodeText(frame, copy.data, item->slot);
}

void FreeItems(DropList *d) {
    for (Item *item : d->items) {
        item->~Item();
        MemFree(item);
    }
    ArrayTruncate(&d->items, 0);
}

// a belongs after b; items without a decoded text never compare.
bool After(const DropList *d, const Item *a, const Item *b) {
    const char16_t *ta = Decoded(a), *tb = Decoded(b);
    return ta && tb && d->sortProc(ta, a->value, tb, b->value) != 0;
}

// Quicksort in place: the middle item is the pivot; the smaller part is
// sorted first and the larger one waits on a stack, so the stack holds at
// most one entry per halving (32 for any count).
void Sort(DropList *d) {
    ASSERTMSG(d->sortProc, "CtlDropList: sorting without a sort proc");
    if (!d->sortProc)
        return;
    Item **items = d->items.data;
    std::pair<int32_t, int32_t> stack[64];
    uint32_t depth = 0;
    int32_t lo = 0, hi = Count(d);  // [lo, hi)
    for (;;) {
        if (hi - lo < 2) {
            if (!depth)
                return;
            std::tie(lo, hi) = stack[--depth];
            continue;
        }
        std::swap(items[lo], items[lo + (hi - lo) / 2]);
        const Item *pivot = items[lo];
        int32_t i = lo + 1, j = hi - 1;
        for (;;) {
            while (i <= j && !After(d, items[i], pivot))
                ++i;
            while (i <= j && !After(d, pivot, items[j]))
                --j;
            if (i >= j)
                break;
            std::swap(items[i++], items[j--]);
        }
        std::swap(items[lo], items[j]);
        std::pair<int32_t, int32_t> left{lo, j}, right{j + 1, hi};
        if (left.second - left.first > right.second - right.first)
            std::swap(left, right);
        stack[depth++] = right;
        std::tie(lo, hi) = left;
    }
}

void AddSolid(HFrame frame, uint32_t color, const FrQuadRect &rect, uint32_t layer) {
    HGrMaterial material = GrBuildColorMaterial(color, kCtlColorMaterialFlags, 0);
    const FrTexCoord size{1.0f, 1.0f}, origin{0.0f, 0.0f};
    FrAddImage(frame, &rect, material, &size, &origin, layer, nullptr);
    HandleClose(HandleOf(material));
}

// The element's rectangle within the frame's own: the visible rectangle it
// comes with is the clip shared with the parent (for a popup, the screen),
// which reaches past the frame.
FrQuadRect ElementRect(HFrame frame, const FrElementParams *e) {
    const FrInsets in = FrGetInsets(frame);
    FrSize size{0.0f, 0.0f};
    FrGetRects(frame, nullptr, &size, nullptr, nullptr);
    return FrQuadRect{std::max(e->rect[0], -in.left), std::max(e->rect[1], -in.bottom),
                      std::min(e->rect[2], size.w - in.left), std::min(e->rect[3], size.h - in.bottom)};
}

// A button square at the right end, the rest a dark field.
void DrawBackground(HFrame frame, const FrElementParams *e) {
    const FrQuadRect r = ElementRect(frame, e);
    if (!(r.x1 > r.x0) || !(r.y1 > r.y0))
        return;
    const float split = std::max(r.x0, r.x1 - (r.y1 - r.y0));
    AddSolid(frame, 0xFF202020, FrQuadRect{r.x0, r.y0, split, r.y1}, e->layer);
    AddSolid(frame, OpenList(frame) ? 0xFF8080FF : 0xFF404040, FrQuadRect{split, r.y0, r.x1, r.y1}, e->layer);
}

void Draw(HFrame frame, const DropList *d, const FrDrawParams *p) {
    if (!((p->layers >> kLayerText) & 1u) || d->selected == kNone || d->selected >= Count(d))
        return;
    if (const char16_t *text = Decoded(d->items.data[d->selected])) {
        const float rect[4] = {0.0f, 0.0f, p->width, p->height};
        FrSendTextMsg(frame, 84, text, kFrTextToEnd, rect, 0, 0, 0, nullptr, nullptr);
    }
}

void Measure(HFrame frame, const DropList *d, const FrMeasureRecord *m) {
    const float line = FrGetFontHeight(frame);
    float widest = line;
    const float rect[4] = {0.0f, 0.0f, m->width, m->height};
    for (const Item *item : d->items) {
        if (const char16_t *text = Decoded(item)) {
            FrSize size{0.0f, 0.0f};
            FrTextMeasure(&size, frame, text, kFrTextToEnd, rect, kFrAlignSingleLine, kFrStyleOwn, 0, nullptr);
            widest = std::max(widest, size.w);
        }
    }
    *m->desired = FrSize{widest, line};
}

// The open list's proc and placement, asked of the drop list's own stack.
CtlDropListOpen AskOpen(HFrame frame) {
    CtlDropListOpen o{};
    FrSendMsg(frame, 75, 0, &o);
    return o;
}

// The open list's default proc: a CtlList on an opaque black background.
uintptr_t DefaultOpenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlListProc;
    } else if (msg->id == kFrMsgDrawElement) {
        const auto *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind == 0) {
            const FrQuadRect r = ElementRect(msg->frame, e);
            if (r.x1 > r.x0 && r.y1 > r.y0)
                AddSolid(msg->frame, 0xFF000000, r, e->layer);
            return 0;
        }
    }
    return FrDefProc(msg, value, out);
}

// The row under a point in the list's coordinates, -1 for none.
int32_t RowAt(HFrame list, const FrPoint &at) {
    CtlListHitTest hit{at.x, at.y, kNone, kNone};
    FrSendMsg(list, 75, reinterpret_cast<uintptr_t>(&hit), nullptr);
    return hit.row;
}

// Pushed on the open list: the row under a free pointer becomes the list's
// selection.
uintptr_t HoverSelectProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgMouseMove) {
        const auto *m = UiArg<kFrMsgMouseMove>(value);
        if (m->captured == 0) {
            const int32_t row = RowAt(msg->frame, FrPoint{m->x, m->y});
            if (row != kNone && FrIsValid(msg->frame))
                CtlMsg88Set(msg->frame, uintptr_t(uint32_t(row)));
        }
        if (!FrIsValid(msg->frame))
            return 0;
    }
    return FrDefProc(msg, value, out);
}

void AddRow(HFrame frame, HFrame list, const Item *item) {
    const bool option = FrTestStyle(frame, kCtlDropListRowOption) != 0;
    CtlListCellDesc desc{};
    desc.flags = kCtlListDescValue | kCtlListDescText;
    desc.value = (option ? kCtlListValueTextOption : 0u) | (item->marked ? kCtlListValueUnselectable : 0u);
    desc.text = item->text.data;
    FrSendMsg(list, 70, reinterpret_cast<uintptr_t>(&desc), nullptr);
}

void AddItem(HFrame frame, DropList *d, const char16_t *encoded, uint32_t value, uint32_t marked) {
    auto *item = new (MEM_ALLOC(sizeof(Item), 0)) Item();
    item->value = value;
    item->marked = marked;
    const uint32_t n = StrLenW(encoded) + 1;
    ArraySetCount(&item->text, n, 0);
    MemCopy(item->text.data, encoded, n * sizeof(char16_t));
    ArrayPush(&d->items, item);
    // An item added while the list is open gets its row at once, before its
    // decoding may answer (and re-sort) inside the request.
    if (const HFrame list = OpenList(frame))
        AddRow(frame, list, item);
    if (FrIsValid(frame))
        RequestDecode(frame, item);
}

// The open list's rows are the items in their order, the selection on the
// drop list's.
void FillList(HFrame frame, HFrame list, const DropList *d) {
    for (uint32_t i = 0; i < d->items.count && FrIsValid(list); ++i)
        AddRow(frame, list, d->items.data[i]);
    if (d->selected != kNone && d->selected < Count(d) && FrIsValid(list))
        CtlMsg88Set(list, uintptr_t(uint32_t(d->selected)));
}

// Items sorted again while the list is open: rows are chosen by index, so
// they follow the items' new order.
void RefillList(HFrame frame, const DropList *d) {
    if (const HFrame list = OpenList(frame)) {
        CtlMsg71Set(list, 0);
        FillList(frame, list, d);
    }
}

void Open(HFrame frame, DropList *d) {
    ASSERTMSG(!OpenList(frame), "CtlDropList: the list is open already");
    if (OpenList(frame))
        return;
    const CtlDropListOpen o = AskOpen(frame);
    const HFrame list = FrCreate(frame, kOpenStyle, 0, o.proc ? o.proc : DefaultOpenProc, 0, nullptr);
    if (!FrIsValid(list))
        return;
    FrPushProc(list, HoverSelectProc, 0);
    FillList(frame, list, d);
}

void Close(HFrame frame) {
    if (const HFrame list = OpenList(frame))
        FrDestroy(list);
    if (FrIsValid(frame) && FrTestStyle(frame, kCtlStyleFocusable))
        FrRemoveCharHook(frame);
}

void Place(HFrame frame, const DropList *d, const FrArrangedMsg *a) {
    const HFrame list = OpenList(frame);
    if (!list)
        return;
    ASSERTMSG(a->left <= a->right && a->bottom <= a->top, "CtlDropList: an inverted rectangle");
    const CtlDropListOpen o = AskOpen(frame);
    if (!FrIsValid(list))
        return;
    const float width = a->right - a->left;
    const FrSize available{width, d->maxListHeight};
    FrSize measured{0.0f, 0.0f};
    FrMeasure(&measured, list, &available);
    const FrSize size{width - o.xOffset + o.widthAddition, measured.h};
    FrPoint at{a->left + o.xOffset, a->bottom - size.h + o.yOffsetBelow};
    FrPoint root{0.0f, 0.0f};
    FrMapPoint(&root, frame, &at, 0);
    if (root.y < 0.0f)
        at.y = a->top + o.yOffsetAbove;
    FrSetRect(list, &at, &size);
}

// The selection changed by the user: redraw, tell the parent, show it in
// the open list.
void Choose(HFrame frame, DropList *d, int32_t index) {
    if (index == d->selected)
        return;
    d->selected = index;
    Redraw(frame);
    FrNotifyParent(frame, kCtlDropNotifySelected, uintptr_t(uint32_t(index)), nullptr);
    if (!FrIsValid(frame))
        return;
    if (const HFrame list = OpenList(frame))
        CtlMsg88Set(list, uintptr_t(uint32_t(index)));
}

void Search(HFrame frame, DropList *d, uint32_t key) {
    if (d->searchLength < kSearchMax) {
        d->search[d->searchLength++] = char16_t(key == kKeySpace ? 32 : key);
        d->search[d->searchLength] = 0;
    }
    for (int32_t i = 0; i < Count(d); ++i) {
        char16_t text[kSearchMax + 1];
        CtlDropListTextRequest read{uint32_t(i), kSearchMax + 1, text};
        FrSendMsg(frame, 77, reinterpret_cast<uintptr_t>(&read), nullptr);
        if (!FrIsValid(frame))
            return;
        if (StrCompareNoCaseW(text, d->search, d->searchLength) == 0) {
            Choose(frame, d, i);
            break;
        }
    }
    if (!FrIsValid(frame))
        return;
    FrKillTimer(frame, kSearchTimer);
    FrSetTimer(frame, kSearchTimer, kSearchSeconds);
}

// Returns true when the key was handled.
bool Key(HFrame frame, DropList *d, const FrKeyMsg *k) {
    ASSERTMSG(k, "CtlDropList: null key record");
    if (!k)
        return false;
    const bool open = OpenList(frame) != 0;
    const int32_t n = Count(d);
    switch (k->key) {
    case kKeyEscape:
    case kKeyEnter:
    case kKeyPadEnter:
        if (!open)
            return false;
        Close(frame);
        return true;
    case kKeyDown:
    case kKeyRight:
        if (!open) {
            Open(frame, d);
            if (FrIsValid(frame))
                FrNotifyParent(frame, kCtlDropNotifyOpened, 0, nullptr);
        } else if (n > 0) {
            Choose(frame, d, std::min(d->selected + 1, n - 1));
        }
        return true;
    case kKeyLeft:
    case kKeyUp:
        if (!open)
            return false;
        if (n > 0)
            Choose(frame, d, d->selected == kNone ? n - 1 : std::max(d->selected - 1, 0));
        return true;
    default:
        if (!open || !FrTestStyle(frame, kCtlStyleFocusable))
            return false;
        Search(frame, d, k->key);
        return true;
    }
}

int32_t ResolveIndex(const DropList *d, int32_t index) {
    return index == kNone ? Count(d) - 1 : index;
}

bool IndexValid(const DropList *d, int32_t index) {
    const bool valid = index >= 0 && index < Count(d);
    ASSERTMSG(valid, "CtlDropList: item index out of range");
    return valid;
}

void ControlMessage(HFrame frame, DropList *d, uint32_t id, uintptr_t value, void *out) {
    switch (id) {
    case 70:
    case kCtlDropListMsgAddMarked: {
        const auto *add = UiArg<kCtlDropListMsgAddMarked>(value);
        ASSERTMSG(add && add->text, "CtlDropList: null item text");
        if (!add || !add->text)
            return;
        AddItem(frame, d, add->text, add->value, id == 71 ? 1 : 0);
        return;
    }
    case 72:
        Close(frame);
        if (!FrIsValid(frame))
            return;
        FreeItems(d);
        d->selected = kNone;
        SizeChanged(frame);
        return;
    case 73:
        Close(frame);
        return;
    case 74:
    case kCtlDropListMsgSelected: {
        auto *word = UiArg<kCtlDropListMsgSelected>(value);
        ASSERTMSG(word, "CtlDropList: null answer word");
        if (word)
            *word = id == 74 ? uint32_t(Count(d)) : uint32_t(d->selected);
        return;
    }
    case kCtlDropListMsgTextRequest: {
        const auto *r = UiArg<kCtlDropListMsgTextRequest>(value);
        ASSERTMSG(r && r->buffer, "CtlDropList: null text request");
        if (!r || !r->buffer || !IndexValid(d, int32_t(r->index)))
            return;
        const char16_t *text = Decoded(d->items.data[r->index]);
        StrCopyW(r->buffer, text ? text : u"", r->maximum);
        return;
    }
    case 78: {
        auto *answer = static_cast<uint32_t *>(out);
        ASSERTMSG(answer, "CtlDropList: null answer word");
        if (answer && IndexValid(d, int32_t(value)))
            *answer = d->items.data[value]->value;
        return;
    }
    case 79:
        if (!OpenList(frame))
            Open(frame, d);
        if (FrIsValid(frame) && FrTestStyle(frame, kCtlStyleFocusable)) {
            FrAddCharHook(frame, kFrKeyPriority);
            FrSetFocus(frame);
        }
        return;
    case kCtlDropListMsgHeight: {
        const auto *height = UiArg<kCtlDropListMsgHeight>(value);
        ASSERTMSG(height, "CtlDropList: null height");
        if (!height)
            return;
        d->maxListHeight = *height;
        if (OpenList(frame))
            FrInvalidateLayout(frame);
        return;
    }
    case 81: {
        const int32_t index = ResolveIndex(d, int32_t(value));
        // -1 in an empty list asks for the last of no items: no selection.
        if (index != kNone && !IndexValid(d, index))
            return;
        if (index == d->selected)
            return;
        d->selected = index;
        Redraw(frame);
        if (const HFrame list = OpenList(frame))
            CtlMsg88Set(list, uintptr_t(uint32_t(index)));
        return;
    }
    case 82: {
        const auto proc = reinterpret_cast<CtlDropListSortProc>(value);
        if (proc == d->sortProc)
            return;
        d->sortProc = proc;
        if (proc) {
            Sort(d);
            RefillList(frame, d);
        }
        return;
    }
    case kCtlDropListMsgValue: {
        const auto *v = UiArg<kCtlDropListMsgValue>(value);
        ASSERTMSG(v, "CtlDropList: null value record");
        if (!v)
            return;
        const int32_t index = ResolveIndex(d, v->index);
        if (IndexValid(d, index))
            d->items.data[index]->value = v->value;
        return;
    }
    case kCtlDropListMsgElements:
        FrAddControlText(frame, UiArg<kCtlDropListMsgElements>(value));
        return;
    default:
        return;
    }
}

void TextDecoded(HFrame frame, DropList *d, const FrTextDecodedMsg *m) {
    for (Item *item : d->items) {
        if (item->slot != m->slot)
            continue;
        ASSERTMSG(item->decodedStart == kNone, "CtlDropList: the item is decoded already");
        if (item->decodedStart != kNone)
            return;
        item->decodedStart = int32_t(item->text.count);
        const uint32_t n = StrLenW(m->text) + 1;
        ArraySetCount(&item->text, item->text.count + n, 0);
        MemCopy(item->text.data + item->decodedStart, m->text, n * sizeof(char16_t));
        if (d->sortProc) {
            Sort(d);
            RefillList(frame, d);
        }
        SizeChanged(frame);
        return;
    }
}

void LanguageChanged(HFrame frame, DropList *d) {
    for (uint32_t i = 0; i < d->items.count && FrIsValid(frame); ++i) {
        Item *item = d->items.data[i];
        if (item->decodedStart != kNone) {
            ArrayTruncate(&item->text, uint32_t(item->decodedStart));
            item->decodedStart = kNone;
        }
        RequestDecode(frame, item);
    }
}

void ChildNotified(HFrame frame, DropList *d, const FrNotifyRecord *n) {
    if (n->childId != 0)
        return;
    switch (n->code) {
    case kFrNotifyCreated:
        Redraw(frame);
        FrInvalidateLayout(frame);
        return;
    case kFrNotifyDestroyed:
        // Also when the mouse closed the popup: the claim on typed
        // characters goes with it.
        if (FrTestStyle(frame, kCtlStyleFocusable))
            FrRemoveCharHook(frame);
        FrNotifyParent(frame, kCtlDropNotifyClosed, 0, nullptr);
        if (!FrIsValid(frame))
            return;
        Redraw(frame);
        FrInvalidateLayout(frame);
        return;
    case kCtlListNotifyRowPoint:
    case kCtlListNotifyRowPoint2: {
        const auto *row = reinterpret_cast<const int32_t *>(n->data);
        if (row && *row >= 0 && *row < Count(d))
            Choose(frame, d, *row);
        if (FrIsValid(frame))
            Close(frame);
        return;
    }
    default:
        return;
    }
}

// The row of the open list under a point of the drop list, -1 for none.
int32_t RowUnder(HFrame frame, const FrMouseMsg *m) {
    const HFrame list = OpenList(frame);
    if (!list)
        return kNone;
    FrPoint at{0.0f, 0.0f};
    const FrPoint p{m->x, m->y};
    FrMapPoint(&at, frame, &p, list);
    return RowAt(list, at);
}

void Mouse(HFrame frame, DropList *d, uint32_t id, const FrMouseMsg *m) {
    if (id == kFrMsgMouseDown) {
        if (m->button != 0)
            return;
        if (OpenList(frame)) {
            Close(frame);
            return;
        }
        Open(frame, d);
        if (FrIsValid(frame))
            FrNotifyParent(frame, kCtlDropNotifyOpened, 0, nullptr);
        return;
    }
    if (id == kFrMsgMouseMove) {
        if (!(m->captured & 1u))
            return;
        const int32_t row = RowUnder(frame, m);
        const HFrame list = OpenList(frame);
        if (row != kNone && list)
            CtlMsg88Set(list, uintptr_t(uint32_t(row)));
        return;
    }
    // A release away from the rows (the end of the click that opened the
    // list) leaves the list open; over a row it chooses the row and closes.
    if (m->button != 0 || !OpenList(frame))
        return;
    const int32_t row = RowUnder(frame, m);
    if (row == kNone || !FrIsValid(frame))
        return;
    if (row < Count(d))
        Choose(frame, d, row);
    if (FrIsValid(frame))
        Close(frame);
}

// Returns true when the message stops here.
bool Handle(const FrameMsg *msg, DropList *d, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgDrawElement: {
        const auto *e = UiArg<kFrMsgDrawElement>(value);
        if (e->kind != 0)
            return false;
        DrawBackground(frame, e);
        return true;
    }
    case kFrMsgDraw:
        Draw(frame, d, UiArg<kFrMsgDraw>(value));
        return false;
    case kFrMsgInsets: {
        auto *insets = static_cast<FrInsets *>(out);
        ASSERTMSG(insets, "CtlDropList: null out pointer");
        if (insets)
            *insets = {0.0f, 0.0f, 16.0f, 0.0f};
        return true;
    }
    case kFrMsgKeyDown:
        return Key(frame, d, UiArg<kFrMsgKeyDown>(value));
    case kFrMsgFocus:
        if (!value)
            Close(frame);
        if (FrIsValid(frame))
            Redraw(frame);
        return false;
    case kFrMsgMouseDown:
    case kFrMsgMouseMove:
    case kFrMsgMouseUp:
        Mouse(frame, d, msg->id, UiArg<kFrMsgMouseUp>(value));
        return false;
    case kFrMsgNotifyChild:
        ChildNotified(frame, d, UiArg<kFrMsgNotifyChild>(value));
        return false;
    case kFrMsgShowChanged:
        if (!value)
            Close(frame);
        return false;
    case kFrMsgArranged:
        Place(frame, d, UiArg<kFrMsgArranged>(value));
        return false;
    case kFrMsgMeasure:
        Measure(frame, d, UiArg<kFrMsgMeasure>(value));
        return false;
    case kFrMsgFontChanged:
        SizeChanged(frame);
        return false;
    case kFrMsgTextDecoded:
        TextDecoded(frame, d, UiArg<kFrMsgTextDecoded>(value));
        return false;
    case kFrMsgTimer:
        if (UiArg<kFrMsgTimer>(value)->id == kSearchTimer)
            d->searchLength = 0, d->search[0] = 0;
        return false;
    case kFrMsgLanguage:
        LanguageChanged(frame, d);
        return false;
    default:
        if (msg->id >= 70 && msg->id <= 84)
            ControlMessage(frame, d, msg->id, value, out);
        return false;
    }
}

void Create(const FrameMsg *msg, DropList *d, uintptr_t value) {
    if (const auto *texts = reinterpret_cast<const char16_t *>(*UiArg<kFrMsgAttached>(value))) {
        for (const char16_t *t = texts; *t; t += StrLenW(t) + 1)
            AddItem(msg->frame, d, t, 0, 0);
    }
    d->selected = d->items.count ? 0 : kNone;
    FrRegisterMsg(msg->frame, kFrMsgLanguage);
}

}  // namespace

uintptr_t CtlDropListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<DropList>(msg, value, out);
}

uintptr_t DropList::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached:
        Create(msg, this, value);
        return FrDefProc(msg, value, out);
    case kFrMsgDetached:
        FreeItems(this);
        return FrDefProc(msg, value, out);
    default:
        break;
    }
    const HFrame frame = msg->frame;
    if (Handle(msg, this, value, out))
        return 0;
    if (!FrIsValid(frame))
        return 0;
    return FrDefProc(msg, value, out);
}

void CtlDropListAddItem(HFrame frame, const char16_t *text, uint32_t value) {
    ASSERTMSG(text, "CtlDropList: null item text");
    const CtlDropListItem item{text, value};
    FrSendMsg(frame, 70, reinterpret_cast<uintptr_t>(&item), nullptr);
}

void CtlDropListAddMarkedItem(HFrame frame, const char16_t *text, uint32_t value) {
    ASSERTMSG(text, "CtlDropList: null item text");
    const CtlDropListItem item{text, value};
    FrSendMsg(frame, 71, reinterpret_cast<uintptr_t>(&item), nullptr);
}

void CtlDropListGetItemText(HFrame frame, uint32_t index, uint32_t maximum, char16_t *buffer) {
    const CtlDropListTextRequest request{index, maximum, buffer};
    FrSendMsg(frame, 77, reinterpret_cast<uintptr_t>(&request), nullptr);
}

uint32_t CtlDropListGetItemValue(HFrame frame, uint32_t index) {
    uint32_t value = 0;
    FrSendMsg(frame, 78, index, &value);
    return value;
}

void CtlDropListSetMaxHeight(HFrame frame, float height) {
    FrSendMsg(frame, 80, reinterpret_cast<uintptr_t>(&height), nullptr);
}

void CtlDropListSetItemValue(HFrame frame, int32_t index, uint32_t value) {
    const CtlDropListValue v{index, value};
    FrSendMsg(frame, 83, reinterpret_cast<uintptr_t>(&v), nullptr);
}

uint32_t CtlDropListIsOpen(HFrame frame) {
    ASSERTMSG(frame, "CtlDropList: null frame");
    return frame && FrGetChild(frame, 0) ? 1 : 0;
}

#if VD_TEST_BUILD
uint32_t CtlDropListNextSlotForTest() {
    return g_nextSlot;
}
#endif

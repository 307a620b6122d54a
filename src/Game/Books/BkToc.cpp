// The tables of contents: a row per page, one contents side of the
// turning book, and the cipher device's contents with the candidate page
// the player dropped on the device.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace bk_toc {

// The insert set is given to a row's icon while its page can be inserted. The full mask is passed
// as the last argument of the calls that set mouse flags, with 0 before it where a frame gets
// none.
constexpr uint32_t kMouseFlagsAll = 0xFFFFFFFF, kMouseFlagsInsert = kFrMouseLeft | kFrMouseHover;
// kTextLiteral wraps a plain string as parameter 7, and kTextNumber wraps a number as parameter 1.
// The leader, the empty text and the page numbers are built from these two.
constexpr uint32_t kTextLiteral = 8, kTextNumber = 4, kTextContents = 71972, kTextNoCandidate = 72194;
constexpr uint32_t kTextHintHeading = 77603, kTitleNone = 100298;
constexpr uint32_t kColourTitle = 0xFF504B05, kColourTitleOver = 0xFF8B8209;
constexpr uint32_t kMsgTextBtnColour = 75, kMsgTextBtnOverColour = 77;
constexpr uint32_t kStyleTitle = 768, kStyleLeader = 0x80000, kStyleNumber = 768, kStyleIcon = 0x20300;
constexpr uint32_t kStyleCentred = 256, kStyleBookTitle = 0x24000, kStyleDivider = 0x1100, kStyleView = 0x20100;
constexpr uint32_t kStyleMessage = 0;
constexpr FrInsets kEntryInsets{0, 4, 0, 4};
constexpr float kIconGap = 2, kNumberExtra = 4, kListBottom = 32;
constexpr float kCipherBottom = 32, kCipherLeft = 20, kCipherRight = 10;

// Placements (the frame system's flags).
constexpr uint32_t kPlaceLeft = kFrPlaceCentre | kFrPlaceLeft | kFrPlaceConsumeWidth;     // 134
constexpr uint32_t kPlaceRight = kFrPlaceCentre | kFrPlaceRight | kFrPlaceConsumeWidth;   // 138
// No consume flag here: the leader is the last child laid in a row, so nothing needs the space
// left over.
constexpr uint32_t kPlaceBetween = kFrPlaceCentre | kFrPlaceFillWidth;                    // 34
constexpr uint32_t kPlaceTop = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;   // 304
constexpr uint32_t kPlaceTopCentre = kFrPlaceCentre | kFrPlaceTop | kFrPlaceConsumeHeight;  // 274
constexpr uint32_t kPlaceTopLeft = kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeHeight;    // 276
constexpr uint32_t kPlaceFill = kFrPlaceFillWidth | kFrPlaceFillHeight;
constexpr uint32_t kExactWidth = 1, kExactHeight = 8;

// The leader: 32 times a blank and a full stop.
constexpr char16_t kLeader[] = u" . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .";
// 32 pairs of two characters plus the terminating null give 65.
static_assert(sizeof kLeader / sizeof kLeader[0] == 65, "32 repetitions");

// Child ids within a row. Notifications are told apart by them, so they must match the ids used at
// creation.
enum : int32_t { kEntryIcon = 0, kEntryTitle = 1, kEntryLeader = 2, kEntryNumber = 3 };
enum : int32_t { kPageDivider = 0, kPagePicture = 1, kPageView = 2, kPageTitle = 3, kPageHeading = 4 };
enum : int32_t {
    kCipherMessage = 0,
    kCipherDivider = 1,
    kCipherIcon = 2,
    kCipherView = 3,
    kCipherHeading = 4,
    kCipherHint = 5,
};

// A null frame gives 0, so lookups can be chained without a check at each step.
HFrame Child(HFrame frame, int32_t id) {
    return frame ? FrGetChild(frame, id) : 0;
}
bool Shown(HFrame child) {
    return child && FrIsVisible(child);
}
void ShowChild(HFrame frame, int32_t id, bool show) {
    if (const HFrame c = Child(frame, id))
        FrShow(c, show ? 1 : 0);
}
// Null comes back for a missing text and for one that is not encoded, so callers have one case to
// handle: no text.
const char16_t *Checked(const char16_t *text) {
    return BkServerText(text);
}

HFrame MakeView(HFrame frame, int32_t id) {
    // The descriptor lives on the stack and is passed by address, so it is valid only until
    // MakeView returns.
    const CtlViewChildDesc content{0, CtlFrameListProc, 0};
    const HFrame view = FrCreate(frame, kStyleView, id, BkViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    if (view) {
        FrSetMouseFlags(view, 0, kMouseFlagsAll);
        if (const HFrame list = CtlViewGetContent(view))
            FrSetMouseFlags(list, 0, kMouseFlagsAll);
    }
    return view;
}
HFrame ListOf(HFrame frame, int32_t viewId) {
    const HFrame view = Child(frame, viewId);
    return view ? CtlViewGetContent(view) : 0;
}

// The list keeps the rows of pages first .. last - 1 (rows of other pages
// go; a page listed again keeps its row) and tells each its page.
class RowSet {
public:
    explicit RowSet(HFrame list) : m_list(list) {}
    // The row's child id is the page number, which is how a page listed again finds its row. The
    // page message goes to old rows too, so a row that stays still refreshes its icon, number and
    // title.
    void Keep(uint32_t page) {
        if (!m_list)
            return;
        HFrame row = FrGetChild(m_list, int32_t(page));
        if (!row)
            row = CtlFrameListAddRow(m_list, 0, page, BkTocEntryProc, 0);
        if (row && FrIsValid(row))
            FrSendMsg(row, kBkTocMsgEntryPage, page, nullptr);
    }
    // Rows outside the pages that were kept go.
    void Prune(uint32_t first, uint32_t last, const bool *kept = nullptr) {
        if (!m_list)
            return;
        // With first 4 and last 8, rows 2 and 8 are destroyed while 4 and 7 stay. When kept is
        // given it is indexed from first, so row 6 also needs kept[2] to be true.
        HFrame row = 0;
        CtlFrameListGetRowRelative(m_list, kCtlRowFirst, 0, &row, nullptr);
        while (row) {
            const uint32_t id = uint32_t(FrGetChildId(row));
            // The next row is looked up from the id of the current one, so this has to happen
            // before the current row is destroyed.
            HFrame next = 0;
            CtlFrameListGetRowRelative(m_list, kCtlRowNext, id, &next, nullptr);
            const bool in = id >= first && id < last && (!kept || kept[id - first]);
            if (!in)
                FrDestroy(row);
            row = next;
        }
    }
    // A missing list counts as empty, which lets the caller hide the view without a separate test.
    bool Empty() const {
        HFrame row = 0;
        if (m_list)
            CtlFrameListGetRowRelative(m_list, kCtlRowFirst, 0, &row, nullptr);
        return row == 0;
    }

private:
    HFrame m_list;
};

// A row's notification as the list passes it on: the row's code and page.
bool RowNote(const FrNotifyRecord &n, int32_t viewId, uint32_t *code, uint32_t *page) {
    // The list wraps a row's notification in its own first control code and puts the original code
    // and the row id in a record behind n.data. The outputs are written only when the result is
    // true.
    if (n.childId != uint32_t(viewId) || n.code != kFrNotifyFirstControl || !n.data)
        return false;
    const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
    if (row->code != kBkTocNotifyInsert && row->code != kBkTocNotifyGoTo)
        return false;
    *code = row->code;
    *page = row->childId;
    return true;
}

// Places a child, or measures it into grown when grown is given.
void Put(HFrame child, uint32_t flags, FrRectF *rect, FrSize *grown, FrRectPlacement *place = nullptr) {
    // A missing child takes no space and the layout goes on with the rectangle unchanged. Flags
    // that consume width or height take the child's share out of rect, so the order of the calls
    // is part of the layout.
    if (!child)
        return;
    FrRectPlacement none{};
    if (!place)
        place = &none;
    if (grown)
        FrRectPlaceGrow(child, flags, rect, grown, place);
    else
        FrRectPlace(child, flags, rect, place);
}

// ---- a row ------------------------------------------------------------------
class BkTocEntry : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkTocEntry";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The page is not known yet at creation. The children are made once here, and Show fills them
    // in when the page message arrives.
    void OnInitialize() {
        if (const HFrame title = FrCreate(frame, kStyleTitle, kEntryTitle, CtlTextBtnProc, 0, nullptr)) {
            // The message carries the address of the colour, not its value. The constants have
            // static storage, so the address stays valid after this call.
            FrSendMsg(title, kMsgTextBtnColour, reinterpret_cast<uintptr_t>(&kColourTitle), nullptr);
            FrSendMsg(title, kMsgTextBtnOverColour, reinterpret_cast<uintptr_t>(&kColourTitleOver), nullptr);
        }
        if (const HFrame leader = FrCreate(frame, kStyleLeader, kEntryLeader, BkTextBodyProc, 0, nullptr))
            CtlTextSetText(leader, TextEncodeIdParams(kTextLiteral, {{7, kLeader}}));
        FrCreate(frame, kStyleNumber, kEntryNumber, BkTextBodyProc, 0, nullptr);
        FrCreate(frame, kStyleIcon, kEntryIcon, BkIconButtonProc, 0, nullptr);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkTocMsgEntryPage)
            return false;
        Show(UiArg<kBkTocMsgEntryPage>(value));
        return true;
    }
    // Runs again whenever the list keeps the row, so it must set both outcomes of each choice: a
    // state left from an earlier call would otherwise remain.
    void Show(uint32_t n) {
        m_page = int32_t(n);
        BookPageInfo info{};
        BkGetPageInfo(n, &info);
        const bool cipher = BkContextExists() && BkContextGet()->layout == BOOK_KIND_CIPHER;
        if (const HFrame icon = Child(frame, kEntryIcon)) {
            // The starting values stand for a page that is neither in the book nor available as an
            // item: no icon, disabled, no mouse. A present page takes precedence over an available
            // item, and only the item case makes the icon clickable.
            uint32_t column = kBkIconNone, state = kBkIconStateAuto, enable = 0, mouse = 0;
            if (info.present) {
                column = kBkIconPresent;
                state = 0;
            } else if (info.item) {
                column = cipher ? kBkIconInsertCipher : kBkIconInsert;
                enable = 1;
                mouse = kMouseFlagsInsert;
            }
            FrSendMsg(icon, kBkIconMsgColumn, column, nullptr);
            FrSendMsg(icon, kBkIconMsgState, state, nullptr);
            FrEnable(icon, enable);
            FrSetMouseFlags(icon, mouse, kMouseFlagsAll);
        }
        if (const HFrame number = Child(frame, kEntryNumber); number && !cipher)
            CtlTextSetText(number, TextEncodeIdParams(kTextNumber, {{1, n}}));
        // The cipher device's rows have no page number, and so no leader either. In other layouts
        // the leader is left to Lay, which knows how much room there is.
        ShowChild(frame, kEntryNumber, !cipher);
        if (cipher)
            ShowChild(frame, kEntryLeader, false);
        // Null covers both a page without a title and a title that was not encoded. The button is
        // then hidden, so no text from an earlier call stays visible.
        const char16_t *title = Checked(BkPageInfoGetTitle(info));
        if (const HFrame button = Child(frame, kEntryTitle)) {
            if (title)
                CtlTextBtnSetText(button, title);
            FrShow(button, title ? 1 : 0);
        }
        FrInvalidateLayout(frame);
    }
    // The icon and the title send the same control code and differ by child id. No page is passed
    // on, since the list adds the row's id, which RowNote reads back as the page.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kFrNotifyFirstControl)
            return;
        if (n.childId == uint32_t(kEntryIcon))
            FrNotifyParent(frame, kBkTocNotifyInsert, 0, nullptr);
        else if (n.childId == uint32_t(kEntryTitle))
            FrNotifyParent(frame, kBkTocNotifyGoTo, 0, nullptr);
    }
    void OnInsets(FrInsets &in) override { in = kEntryInsets; }
    // Arranging and measuring share this code so that the measured size matches the layout. Icon
    // and number take the two ends first, then the title takes its width, and the leader gets what
    // is left between them.
    void Lay(FrRectF rect, FrSize *grown) {
        const float font = FrGetFontHeight(frame);
        Put(Child(frame, kEntryIcon), kPlaceLeft, &rect, grown);
        FrRectInset(kFrPlaceLeft, &rect, kIconGap);
        const HFrame number = Child(frame, kEntryNumber);
        const bool numbered = Shown(number);
        if (numbered) {
            FrSize size{0, 0};
            FrMeasureUnbounded(&size, number);
            // The number gets its natural width plus a small margin: a text measured at 12 is
            // given 16.
            FrRectPlacement place{kExactWidth, size.w + kNumberExtra, 0, 0, 0, 0, 0};
            Put(number, kPlaceRight, &rect, grown, &place);
            FrRectInset(kFrPlaceRight, &rect, font / 2);
        }
        if (const HFrame title = Child(frame, kEntryTitle); Shown(title)) {
            // The title's height is fixed at two font heights, 28 for a font of 14, whatever the
            // length of its text.
            FrRectPlacement place{kExactHeight, 0, 2 * font, 0, 0, 0, 0};
            Put(title, kPlaceLeft, &rect, grown, &place);
        }
        const HFrame leader = Child(frame, kEntryLeader);
        // The leader needs a visible number to lead to and more than two font heights of free
        // width: with a font of 14, a gap of 28 shows none and a gap of 29 does.
        const bool room = numbered && rect.right - rect.left > 2 * font;
        // Measuring must not change what is on screen, so visibility is switched only while
        // arranging, and only when it differs from the current state.
        if (leader && !grown && FrIsVisible(leader) != (room ? 1u : 0u))
            FrShow(leader, room ? 1 : 0);
        if (room) {
            FrRectInset(kFrPlaceLeft, &rect, font / 2);
            Put(leader, kPlaceBetween, &rect, grown);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override { Lay({0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        // Starts from the offered size and collects what the children need in grown. Nothing is
        // placed on this path.
        Lay({0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }

private:
    int32_t m_page = -1;
};

// ---- a contents side of the turning book --------------------------------------
class BkTocPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkTocPage";
    static constexpr FrProc kBaseProc = BkPageProc;

    void OnInitialize() {
        FrCreate(frame, kStyleBookTitle, kPageTitle, BkTextHeaderProc, 0, nullptr);
        FrCreate(frame, kStyleCentred, kPagePicture, BkPictureProc, 0, nullptr);
        // This heading is a first text. Each request replaces it with the name of the book item,
        // or with an empty text when there is none.
        if (const HFrame heading = FrCreate(frame, kStyleCentred, kPageHeading, BkTextTitleProc, 0, nullptr))
            CtlTextSetText(heading, TextEncodeId(kTextContents));
        FrCreate(frame, kStyleDivider, kPageDivider, UiCtlSeparatorProc, 0, nullptr);
        MakeView(frame, kPageView);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkTocMsgRequest)
            return false;
        // A request message without data is still reported as handled; it changes nothing.
        if (const BkTocRequest *r = UiArg<kBkTocMsgRequest>(value))
            Request(*r);
        return true;
    }
    // Lists pages first to last - 1. When first equals last the side has no rows and can show the
    // frontispiece and the book title instead.
    void Request(const BkTocRequest &r) {
        ASSERTMSG(r.last >= r.first, "Books: contents past their end");
        // Keeps a reversed range harmless for the loop below: first 6 and last 4 become 6 and 6,
        // an empty side.
        const uint32_t last = r.last >= r.first ? r.last : r.first;
        m_side = r.side;
        m_empty = r.first == last ? 1 : 0;
        FrSendMsg(frame, kBkPageMsgSide, r.side, nullptr);
        const BkContext *c = BkContextExists() ? BkContextGet() : nullptr;
        if (const HFrame picture = Child(frame, kPagePicture)) {
            // A missing context, a missing frontispiece or a side with rows leaves the picture
            // hidden.
            const bool show = m_empty && c && c->frontispiece;
            if (show) {
                const BookPicture p{1, c->frontispiece, 1, 0};
                FrSendMsg(picture, kBkPictureMsgShow, reinterpret_cast<uintptr_t>(&p), nullptr);
            }
            if (FrIsVisible(picture) != (show ? 1u : 0u)) {
                FrShow(picture, show ? 1 : 0);
                FrInvalidateLayout(frame);
            }
        }
        // Rows that drop out go before new ones are added. For an empty range Prune removes every
        // row, as no id can be both at least first and below it, and the view is then hidden.
        RowSet rows(ListOf(frame, kPageView));
        rows.Prune(r.first, last);
        for (uint32_t page = r.first; page < last; ++page)
            rows.Keep(page);
        ShowChild(frame, kPageView, !rows.Empty());
        // Two different ids mean that the book has no title, so both are tested. The test for c
        // also covers its use below, where titled is true.
        const bool titled = m_empty && c && c->titleId != kTitleNone && c->titleId != kConstTextNone;
        if (const HFrame title = Child(frame, kPageTitle)) {
            if (titled)
                CtlTextSetText(title, TextEncodeId(c->titleId));
            FrShow(title, titled ? 1 : 0);
        }
        if (const HFrame heading = Child(frame, kPageHeading))
            CtlTextSetText(heading, BkTextOrEmpty(Checked(BkGetBookItemName())));
        FrInvalidateLayout(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        uint32_t code = 0, page = 0;
        // Unlike the row's own notification, this one carries the page number, because the parent
        // sees the side as the sender and not the row.
        if (RowNote(n, kPageView, &code, &page))
            FrNotifyParent(frame, code, page, nullptr);
    }
    void OnDraw(const FrDrawParams &p) override {
        if (m_side == kBkPageSideRight && (p.layers & 2))
            BkArtDrawCorner(frame, 0, p.local);
    }
    // Works from the top down, each child taking its height from the rectangle. The list does not
    // compete with the picture and title: those are shown for an empty range, where the list is
    // hidden.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float font = FrGetFontHeight(frame);
        Put(Child(frame, kPageHeading), kPlaceTop, &rect, nullptr);
        Put(Child(frame, kPageDivider), kPlaceTop, &rect, nullptr);
        FrRectInset(kFrPlaceTop, &rect, font / 2);
        if (const HFrame view = Child(frame, kPageView); Shown(view)) {
            // The bottom margin applies to the list alone; picture and title may use the full
            // height.
            FrRectInset(kFrPlaceBottom, &rect, kListBottom);
            Put(view, kPlaceFill, &rect, nullptr);
        }
        if (const HFrame picture = Child(frame, kPagePicture); Shown(picture)) {
            Put(picture, kPlaceTopCentre, &rect, nullptr);
            FrRectInset(kFrPlaceTop, &rect, font / 2);
        }
        if (const HFrame title = Child(frame, kPageTitle); Shown(title))
            Put(title, kPlaceFill, &rect, nullptr);
    }

private:
    uint32_t m_empty = 0, m_side = kBkPageSideNone;
};

// ---- the cipher device's candidate icon -----------------------------------------
constexpr float kDragStartSquared = 9;
constexpr FrSize kIconSize{64, 64}, kIconHint{52, 64};
constexpr FrSize kCursorFrameSize{39, 48};
// Half of the cursor frame's 39 by 48, so the dragged image is centred on the pointer.
constexpr FrPoint kCursorHotSpot{19.5f, 24.0f};
constexpr uint32_t kCursorImageFlags = 10;

// Shows the picture of one device page and is the handle for dragging the candidate item back off
// the device. It does not store the candidate but asks the parent each time. A press arms the
// drag, a move far enough begins it, and an accepted drop is reported to the parent.
class BkTocCipherIcon : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkTocCipherIcon";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        if (const HFrame picture = FrCreate(frame, kStyleCentred, 0, BkPictureProc, 0, nullptr))
            FrSetMouseFlags(picture, 0, kMouseFlagsAll);
    }
    // The parent writes its reply through the pointer before the notification returns. The preset
    // value means that an unanswered question reads as no candidate. The code is the one a row
    // uses for going to a page; BkTocCipher tells the two apart by child id.
    int32_t Candidate() {
        int32_t answer = kBkNoCandidate;
        FrNotifyParent(frame, kBkTocNotifyGoTo, 0, &answer);
        return answer;
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkTocMsgEntryPage)
            return false;
        const uint32_t page = UiArg<kBkTocMsgEntryPage>(value);
        const BookPage *def = BkGetPageDef(page);
        const HFrame picture = Child(frame, 0);
        // A device page always has its picture; a book record without one
        // shows no icon rather than stop the game.
        if (!def || !def->imageFile) {
            LogPrintf(2, "Books: page %u of the device has no picture", page);
            if (picture)
                FrShow(picture, 0);
            return true;
        }
        // Greyed means a locked page with no candidate on the device. The parent is asked only
        // when the page is locked, and an answer of 0 does not grey the picture.
        const bool greyed = !BkIsPageUnlocked(page) && Candidate() == kBkNoCandidate;
        const BookPicture p{(def->kind & kBookPictureModel) ? 0u : 1u, def->imageFile, 0, greyed ? 1u : 0u};
        if (picture) {
            FrShow(picture, 1);
            FrSendMsg(picture, kBkPictureMsgShow, reinterpret_cast<uintptr_t>(&p), nullptr);
            FrSetAlpha(picture, greyed ? 0.5f : 1.0f);
        }
        return true;
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & 1))
            return;
        // Asks whether the art exists before fetching it. The material obtained here is released
        // again after the image is added, so each draw balances its own handle.
        if (const HGrMaterial m = BkArtHas(kBkArtCipherSelected) ? BkArtGetMaterial(kBkArtCipherSelected) : nullptr) {
            const FrQuadRect q{p.local[0], p.local[1], p.local[2], p.local[3]};
            const FrTexCoord size{1, 1}, origin{0, 0};
            FrAddImage(frame, &q, m, &size, &origin, 0, nullptr);
            HandleClose(HandleOf(m));
        }
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button != 0)
            return;
        // No candidate and the value 0 both mean that there is no item to drag, so the press is
        // not armed.
        const int32_t c = Candidate();
        if (c == kBkNoCandidate || c == 0)
            return;
        m_pressX = m.x;
        m_pressY = m.y;
        m_pending = 1;
    }
    void OnMouseUp(const FrMouseMsg &) override { m_pending = 0; }
    void OnMouseMove(const FrMouseMsg &m) override {
        // The distance is compared squared, which avoids a root. From a press at 10, 10 a move to
        // 12, 12 gives 8 and does nothing; a move to 13, 10 gives 9 and starts the drag.
        const float dx = m.x - m_pressX, dy = m.y - m_pressY;
        if (!m_pending || dx * dx + dy * dy < kDragStartSquared)
            return;
        // Cleared before anything else, so one press starts at most one drag. The candidate is
        // asked for again because it may have changed since the press.
        m_pending = 0;
        const int32_t c = Candidate();
        if (c == kBkNoCandidate || c == 0)
            return;
        const GmItemImageDesc desc{kCursorImageFlags, 0, uint32_t(c), kGmItemSourceItem};
        FrCursorFrameCreate(0, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&desc), &kCursorFrameSize,
                            &kCursorHotSpot);
        // The drag data is the item id itself stored in a pointer, not an address to read from.
        // Going through uint32_t keeps an id with the top bit set from being sign-extended on a
        // 64-bit build.
        FrDragBegin(frame, 0, 0, kBkDragItem, reinterpret_cast<const void *>(uintptr_t(uint32_t(c))), 0);
    }
    // The parent hears of the drag only if the drop was accepted. The cursor frame made in
    // OnMouseMove is destroyed on both outcomes, or it would outlive the drag.
    void OnDragEnd(const FrDragMsg &d) {
        if (d.accept)
            FrNotifyParent(frame, kBkTocNotifyInsert, 0, nullptr);
        FrCursorFrameDestroy();
        FrClearCursor(frame);
    }
    void OnDragMove(const FrDragMsg &d) {
        if (d.type == kBkDragItem)
            BkDragFeedback(frame, d.accept != 0);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame picture = Child(frame, 0)) {
            FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
            // The picture gets exactly 52 by 64, centred: in the 64 by 64 this frame asks for, 6
            // stay free on the left and right.
            FrRectPlacement place{kExactWidth | kExactHeight, kIconHint.w, kIconHint.h, 0, 0, 0, 0};
            FrRectPlace(picture, kFrPlaceCentre, &rect, &place);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = kIconSize;
    }

private:
    float m_pressX = 0, m_pressY = 0;
    uint32_t m_pending = 0;
};

// ---- the cipher device's contents -------------------------------------------------
class BkTocCipher : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkTocCipher";
    static constexpr FrProc kBaseProc = BkPageProc;

    void OnInitialize() {
        if (const HFrame heading = FrCreate(frame, kStyleCentred, kCipherHeading, BkTextTitleProc, 0, nullptr))
            CtlTextSetText(heading, TextEncodeId(kTextContents));
        FrCreate(frame, kStyleDivider, kCipherDivider, UiCtlSeparatorProc, 0, nullptr);
        if (const HFrame hint = FrCreate(frame, kStyleCentred, kCipherHint, BkTextMarkupProc, 0, nullptr))
            CtlTextMlSetText(hint, TextEncodeId(kTextHintHeading));
        if (const HFrame message = FrCreate(frame, kStyleMessage, kCipherMessage, BkTextMarkupProc, 0, nullptr))
            CtlTextMlSetText(message, TextEncodeId(kTextNoCandidate));
        FrCreate(frame, kStyleCentred, kCipherIcon, BkTocCipherIconProc, 0, nullptr);
        MakeView(frame, kCipherView);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkTocMsgRequest)
            return false;
        // The work is in a free function that finds this object again through its frame, so code
        // holding just the frame can refresh the contents too.
        if (const BkTocRequest *r = UiArg<kBkTocMsgRequest>(value))
            BkTocCipherList(frame, *r);
        return true;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == uint32_t(kCipherIcon) && n.code == kBkTocNotifyGoTo) {
            // Relays the icon's question one level up and copies the answer back down. If the
            // parent leaves it unwritten, the icon receives 0, not the no-candidate value.
            int32_t answer = 0;
            FrNotifyParent(frame, kBkTocNotifyCandidate, 0, &answer);
            if (n.out)
                *static_cast<int32_t *>(n.out) = answer;
            return;
        }
        // The icon's insert code means here that the candidate was dragged away, so it goes up
        // under a different code and not as a page insert.
        if (n.childId == uint32_t(kCipherIcon) && n.code == kBkTocNotifyInsert) {
            FrNotifyParent(frame, kBkTocNotifyCandidateGone, 0, nullptr);
            return;
        }
        uint32_t code = 0, page = 0;
        if (RowNote(n, kCipherView, &code, &page))
            FrNotifyParent(frame, code, page, nullptr);
    }
    void OnDraw(const FrDrawParams &p) override {
        const bool cipherLayout = BkContextExists() && BkContextGet()->layout == BOOK_KIND_CIPHER;
        if (!cipherLayout && mode == 1 && (p.layers & 2))
            BkArtDrawCorner(frame, 0, p.local);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float font = FrGetFontHeight(frame);
        Put(Child(frame, kCipherHeading), kPlaceTop, &rect, nullptr);
        Put(Child(frame, kCipherDivider), kPlaceTop, &rect, nullptr);
        FrRectInset(kFrPlaceTop, &rect, font / 2);
        Put(Child(frame, kCipherIcon), kPlaceTopCentre, &rect, nullptr);
        FrRectInset(kFrPlaceTop, &rect, font / 2);
        // Heading, divider and icon use the full width. The margins set here apply to the message,
        // hint and list below them: a client width of 300 leaves them 270.
        FrRectInset(kFrPlaceBottom, &rect, kCipherBottom);
        FrRectInset(kFrPlaceLeft, &rect, kCipherLeft);
        FrRectInset(kFrPlaceRight, &rect, kCipherRight);
        Put(Child(frame, kCipherMessage), kPlaceTop, &rect, nullptr);
        FrRectInset(kFrPlaceTop, &rect, font / 2);
        // The hint takes space only while visible. The list comes last and fills whatever height
        // remains.
        if (const HFrame hint = Child(frame, kCipherHint); Shown(hint)) {
            Put(hint, kPlaceTopLeft, &rect, nullptr);
            FrRectInset(kFrPlaceTop, &rect, font / 2);
        }
        Put(Child(frame, kCipherView), kPlaceFill, &rect, nullptr);
    }

    // Holds the side from the last request, written by BkTocCipherList. OnDraw adds the corner
    // only at 1, so none is drawn before the first request.
    uint32_t mode = 2;
};

// Decides whether a page is listed for a candidate: none lists nothing, 0 lists every page, and an
// item id lists the pages whose key leads to that item.
bool Lists(uint32_t page, int32_t candidate) {
    if (candidate == kBkNoCandidate)
        return false;
    if (candidate == 0)
        return true;
    const BookPage *def = BkGetPageDef(page);
    if (!def || def->key == kBookPageNoItem)
        return false;
    // Several items can share a key, so the search resumes after the last one found until it
    // returns 0. Testing just the first would miss a candidate that is the second match.
    for (uint32_t item = ItCliInvFindByKey(uint32_t(def->key), 0); item;
         item = ItCliInvFindByKey(uint32_t(def->key), item))
        if (item == uint32_t(candidate))
            return true;
    return false;
}

}  // namespace bk_toc

// Null passes through silently; a text that is not encoded is logged and becomes null. An accepted
// text is returned as the same pointer, not a copy.
const char16_t *BkServerText(const char16_t *encoded) {
    if (encoded && !TextIsEncoded(encoded)) {
        LogPrintf(2, "Books: a text from the server that is not encoded dropped");
        return nullptr;
    }
    return encoded;
}

// Turns null into an encoded empty text, so a control can be cleared with the same call that sets
// it.
const char16_t *BkTextOrEmpty(const char16_t *encoded) {
    return encoded ? encoded : TextEncodeIdParams(bk_toc::kTextLiteral, {{7, u""}});
}

// Rebuilds the device's contents from the current candidate. The parent is asked first, since the
// rows, the icon's page, the message and the hint all depend on the answer.
void BkTocCipherList(HFrame page, const BkTocRequest &request) {
    using namespace bk_toc;
    BkTocCipher *self = CtlInstanceOf<BkTocCipher>(page);
    if (!self)
        return;
    self->mode = request.side;
    int32_t candidate = 0;
    FrNotifyParent(page, kBkTocNotifyCandidate, 0, &candidate);
    ASSERTMSG(request.first < request.last, "Books: an empty device contents request");
    // Without a context the count is 0, which pulls both bounds to 0 and lists nothing.
    const uint32_t count = BkContextExists() ? BkContextGet()->pageCountPlusOne : 0;
    const uint32_t c0 = request.first < count ? request.first : count;
    // Here last is included, unlike in BkTocPage. First 1 and last 5 with a count of 10 give pages
    // 1 to 5; with a count of 4 they give 1 to 3.
    const uint32_t c1 = request.last + 1 < count ? request.last + 1 : count;
    // Ends as the highest listed page, or stays at the first page when none is listed. If a
    // candidate fits pages 2 and 4, the icon and the message use page 4.
    uint32_t shown = c0;
    bool kept[32] = {};
    RowSet rows(ListOf(page, kCipherView));
    for (uint32_t c = c0; c < c1 && c - c0 < 32; ++c) {
        if (!Lists(c, candidate))
            continue;
        kept[c - c0] = true;
        shown = c;
    }
    // Prune needs the finished kept array, so the choice is made in a loop of its own. Rows are
    // added afterwards, and pages that stay keep their existing row.
    rows.Prune(c0, c1, kept);
    for (uint32_t c = c0; c < c1 && c - c0 < 32; ++c)
        if (kept[c - c0])
            rows.Keep(c);
    // On this message the icon may ask for the candidate again, through the page's OnNotifyChild,
    // to decide whether to grey the picture.
    if (const HFrame icon = Child(page, kCipherIcon))
        FrSendMsg(icon, kBkTocMsgEntryPage, shown, nullptr);
    if (const HFrame message = Child(page, kCipherMessage)) {
        // Without a candidate the message is the fixed notice. Otherwise it is the hint of the
        // shown page, and a page without one clears the text so that the previous message does not
        // remain.
        if (candidate == kBkNoCandidate) {
            CtlTextMlSetText(message, TextEncodeId(kTextNoCandidate));
        } else {
            BookPageTexts texts{};
            BkGetPageTexts(shown, &texts);
            const char16_t *hint = Checked(texts.hint);
            CtlTextMlSetText(message, BkTextOrEmpty(hint));
        }
    }
    ShowChild(page, kCipherHint, candidate != kBkNoCandidate);
    FrSendMsg(page, kBkPageMsgSide, request.side, nullptr);
    if (const HFrame heading = Child(page, kCipherHeading))
        CtlTextSetText(heading, BkTextOrEmpty(Checked(BkGetBookItemName())));
    // Comes last because the texts and the hint's visibility set above change the heights that
    // OnArranged hands out.
    FrInvalidateLayout(page);
}

// Keep passes this procedure for new rows. The template receives the class and the procedure
// itself, as in the three below, so each pair must match.
uintptr_t BkTocEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_toc::BkTocEntry, BkTocEntryProc>(msg, value, out);
}
uintptr_t BkTocPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_toc::BkTocPage, BkTocPageProc>(msg, value, out);
}
uintptr_t BkTocCipherProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_toc::BkTocCipher, BkTocCipherProc>(msg, value, out);
}
uintptr_t BkTocCipherIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_toc::BkTocCipherIcon, BkTocCipherIconProc>(msg, value, out);
}

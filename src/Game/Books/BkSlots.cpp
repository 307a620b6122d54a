// The slot book: a dialog titled with the book item's name over a picture
// and a grid of page slots, three a row. A missing page shows greyed at
// half alpha; a page item dropped on the dialog fills its page; a present
// page that may leave the book is dragged out onto an inventory slot,
// which asks for the removal itself.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace bk_slots {

// Shows a book as a dialog whose pages are slots in a grid, through three nested frames. Open,
// refresh and redisplay messages reach the dialog, which passes them to the grid as one show
// message; the grid keeps one slot per page and tells each its page number. A slot reads its page
// afresh each time and keeps what its picture, tip and drag need. Dropped page items become an
// insert notice to the book window, and pages dragged out carry the book item and page index to
// the target.
enum : uint32_t { kChildPicture = 0, kChildGrid = 1 };
enum : uint32_t { kGridChildList = 0 };
enum : uint32_t { kSlotChildFrame = 0, kSlotChildPicture = 3 };
constexpr uint32_t kChildStyle = 768, kDialogStyle = 0x20, kDialogFlags = UI_DLG_CLOSE | UI_DLG_CAPTION;
constexpr uint32_t kPictureFile = 332773, kSlotFrameFile = 332775;
// The slot art's materials take the image lists' stage value, not the
// page art's.
constexpr uint32_t kSlotStage = 18;
constexpr uint32_t kPlaceFill = 96, kPlaceCentre = 2;
constexpr float kSide = 64, kBookSide = 256;
constexpr uint32_t kRowsPerLine = 3;
// A third, as a factor: BkSlotGridMeasure multiplies the slot count by it and rounds up to get the
// number of lines.
constexpr float kLineFraction = 0.33333334f;
constexpr float kDragStartSquared = 9;
constexpr FrPoint kCursorHotSpot{32, 32};
constexpr uint32_t kItemTipFlags = 255;
constexpr uint32_t kMouseFlagsAll = 0xFFFFFFFF;

// Set through BkSetItemTipProc. While it is null, a missing page whose item has no usable name
// shows no tip.
FrProc g_itemTip = nullptr;

HGrMaterial SlotMaterial(uint32_t file) {
    const HGrTexture texture = GrTextureCreateFromFile(FileIdName(file).name, kBkTextureFlags);
    if (!texture)
        return nullptr;
    const uint32_t op = kBkTextureOp, stage = kSlotStage;
    const HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kBkMaterialFlags, 0);
    // The texture reference is given up whether or not the material could be made. The material
    // itself belongs to the caller, as in MakeImage, which closes it once the image has it.
    HandleClose(HandleOf(texture));
    return material;
}

HFrame MakeImage(HFrame parent, uint32_t childId, uint32_t file, const float extent[2], const float natural[2]) {
    const HFrame image = FrCreate(parent, kChildStyle, childId, CtlImgProc, 0, nullptr);
    if (!image)
        return 0;
    FrSetMouseFlags(image, 0, kMouseFlagsAll);
    const HGrMaterial material = SlotMaterial(file);
    const float origin[2] = {0, 0};
    CtlImgSetImage(image, material, extent, origin, natural);
    if (material)
        HandleClose(HandleOf(material));
    return image;
}

// The page item of a page that is missing: what the book takes in.
bool FillsMissingPage(uint32_t item) {
    // Pages count from 1, so zero or less means the item is no page of this book. Both tests are
    // needed before the cast to an unsigned page number.
    const int32_t page = BkItemToPage(item);
    return page > 0 && !BkIsPageUnlocked(uint32_t(page));
}

class BkSlots : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkSlots";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static void OnQueryBase(FrProcQuery &q) {
        // The bits are added to the style the creator passed, so its own flags survive.
        if (q.style)
            *q.style |= kDialogStyle;
    }

    void OnInitialize() {
        BkArtCreate(BOOK_KIND_SLOTS);
        FrCreate(frame, kChildStyle, kChildGrid, BkSlotGridProc, 0, nullptr);
        // Half of the texture's height is shown, with a natural size of 256 x 512.
        const float extent[2] = {1, 0.5f}, natural[2] = {kBookSide, 2 * kBookSide};
        MakeImage(frame, kChildPicture, kPictureFile, extent, natural);
        FrPushProc(frame, UiCtlDlgProc, kDialogFlags);
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        // The range test relies on the message ids lying next to each other: an id added between
        // open and redisplay would be taken as a request to show the book.
        if (msg->id < kBkMsgOpen || msg->id > kBkMsgRedisplay)
            return false;
        // A refresh or redisplay is about the book already open, so the title is left alone.
        if (msg->id == kBkMsgOpen)
            FrSetNonclientText(frame, BkGetBookItemName());
        if (const HFrame grid = FrGetChild(frame, kChildGrid)) {
            FrEnable(grid, 1);
            FrSendMsg(grid, kBkSlotMsgShow, 0, nullptr);
        }
        return true;
    }
    // The dialog's close box asks the book window to close the book.
    void OnCloseQuery(uint32_t &veto) override {
        // The veto stops the dialog from closing by itself. The notice makes the book window close
        // instead, which also releases the art and the context.
        veto = 1;
        FrNotifyParent(frame, kBkNotifyClose, 0, nullptr);
    }
    void OnDrop(const FrDragMsg &d) {
        if (d.type != kBkDragItem)
            return;
        const int32_t page = BkItemToPage(BkDraggedItem(d));
        // Just the page number is sent on. The book window checks it against the page count and
        // finds the item to place by itself.
        if (page > 0)
            FrNotifyParent(frame, kBkNotifyInsert, uint32_t(page), nullptr);
    }
    void OnDragOver(const FrDragMsg &d) {
        // While a drag is over this frame, accept holds the address where the answer goes. A
        // slot's OnDragMove reads the same field as a plain value.
        auto *answer = reinterpret_cast<uintptr_t *>(d.accept);
        if (!answer)
            return;
        *answer = d.type == kBkDragItem && FillsMissingPage(BkDraggedItem(d)) ? kBkDragAccept : 0;
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlacement place{};
        if (const HFrame picture = FrGetChild(frame, kChildPicture))
            FrRectPlace(picture, kPlaceFill, &rect, &place);
        if (const HFrame grid = FrGetChild(frame, kChildGrid)) {
            FrRectF over{0, 0, a.clientWidth, a.clientHeight};
            FrRectPlacement gridPlace{};
            FrRectPlace(grid, kPlaceCentre, &over, &gridPlace);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // The room is fixed: three slots of 64 make 192, which leaves 32 on each side of a centred
        // grid, and four lines, or 12 pages, fill the height exactly.
        if (m.desired)
            *m.desired = {kBookSide, kBookSide};
    }
};

class BkSlotGrid : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkSlotGrid";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const HFrame list = FrCreate(frame, kChildStyle, kGridChildList, CtlFrameListProc, 0, nullptr);
        if (!list)
            return;
        // The list gets the two free functions below as its layout callbacks, so the three-a-row
        // arrangement is theirs and not the list's own.
        FrSendMsg(list, 82, reinterpret_cast<uintptr_t>(&BkSlotGridArrange), nullptr);
        FrSendMsg(list, 83, reinterpret_cast<uintptr_t>(&BkSlotGridMeasure), nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kBkSlotMsgShow)
            return false;
        const HFrame list = FrGetChild(frame, kGridChildList);
        if (!list)
            return true;
        // The slots stay and show their pages again: every change of the
        // inventory redisplays the book, and a new slot under a page being
        // dragged out would end the drag.
        const uint32_t count = BkGetPageCount();
        // Slots past the new page count go: from 9 pages to 6, the ids 7, 8 and 9 are destroyed.
        // The loop stops at the first missing id, so it relies on the ids running without gaps.
        for (int32_t past = int32_t(count) + 1; const HFrame row = FrGetChild(list, past); ++past)
            FrDestroy(row);
        for (uint32_t page = 1; page <= count; ++page) {
            // The child id is the page number, which is how a slot is found again and reused. A
            // reused slot gets the show message too, as its page may now be present or gone.
            HFrame row = FrGetChild(list, int32_t(page));
            if (!row)
                row = CtlFrameListAddRow(list, kChildStyle, page, BkSlotProc, 0);
            if (row)
                FrSendMsg(row, kBkSlotMsgShow, UiWord<kBkSlotMsgShow>(page), nullptr);
        }
        return true;
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame list = FrGetChild(frame, kGridChildList)) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(list, &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        *m.desired = {0, 0};
        if (const HFrame list = FrGetChild(frame, kGridChildList)) {
            // The list is measured within the room offered to the grid, and its answer comes from
            // BkSlotGridMeasure.
            const FrSize available{m.width, m.height};
            FrMeasure(m.desired, list, &available);
        }
    }
};

// One page's slot. Show caches the page's definition, presence and item, and the picture, tip and
// drag handlers work from that until the next show message.
class BkSlot : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkSlot";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        const float extent[2] = {1, 1}, natural[2] = {kSide, kSide};
        if (const HFrame image = MakeImage(frame, kSlotChildFrame, kSlotFrameFile, extent, natural))
            FrSetOrder(image, 0);
        if (const HFrame picture = FrCreate(frame, kChildStyle, kSlotChildPicture, BkPictureProc, 0, nullptr)) {
            FrSetOrder(picture, 1);
            FrSetMouseFlags(picture, 0, kMouseFlagsAll);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkSlotMsgShow)
            return false;
        Show(UiArg<kBkSlotMsgShow>(value));
        return true;
    }
    void Show(uint32_t page) {
        m_page = int32_t(page);
        // A press that has not yet become a drag is dropped, since it was made on the page as it
        // was before.
        m_pending = false;
        BookPageInfo info{};
        BkGetPageInfo(page, &info);
        m_def = info.def;
        m_present = info.present != 0;
        m_item = info.item;
        const BookPage *def = m_def;
        const HFrame picture = FrGetChild(frame, kSlotChildPicture);
        if (picture) {
            // A page without a definition or an image hides its picture, and the empty slot frame
            // remains.
            const bool shown = def && def->imageFile;
            if (shown) {
                const BookPicture p = Picture();
                FrSendMsg(picture, kBkPictureMsgShow, UiWord<kBkPictureMsgShow>(&p), nullptr);
                // A missing page is marked twice: the picture itself is loaded greyed, and it is
                // then drawn at half alpha.
                FrSetAlpha(picture, m_present ? 1.0f : 0.5f);
            }
            FrShow(picture, shown ? 1 : 0);
        }
        Tip(info);
    }
    BookPicture Picture() const {
        // A page with the model flag gets its image through LoadUiTexture, others load the file
        // directly. The size kind is 0, the 64 x 64 picture that fits a slot, and greyed is the
        // reverse of present.
        return {m_def && (m_def->kind & kBookPictureModel) ? 0u : 1u, m_def ? m_def->imageFile : 0, 0, m_present ? 0u : 1u};
    }
    // The texts are the item client's and may go with its next message:
    // read now, never kept.
    void Tip(const BookPageInfo &info) {
        // Cleared first, so that each early return below leaves the slot without a tip and not
        // with the previous page's.
        FrClearTip(frame);
        if (m_present) {
            if (const char16_t *title = BkPageInfoGetTitle(info))
                TextTip(title);
            return;
        }
        // A missing page without an item has nothing to name.
        if (!m_item)
            return;
        const char16_t *name = ItCliItemGetName(m_item, 0, 0);
        // The name is used when it is there, not empty and encoded; otherwise the item tip takes
        // over, given the item id and not a text.
        if (name && *name && TextIsEncoded(name)) {
            TextTip(name);
        } else if (g_itemTip) {
            // A page item whose details have not come yet: the item tip
            // names it once they do.
            const uint32_t record[2] = {m_item, kItemTipFlags};
            FrSetTip(frame, 0, g_itemTip, record, sizeof record);
        }
    }
    void TextTip(const char16_t *text) {
        uint32_t length = 0;
        while (text[length])
            ++length;
        // The size is in bytes and includes the terminator: a text of 3 characters gives 8.
        FrSetTip(frame, 0, UiTipProcText, text, (length + 1) * sizeof(char16_t));
    }
    bool Removable() const { return m_present && m_def && (m_def->kind & kBookPictureRemovable); }

    void OnMouseDown(const FrMouseMsg &m) override {
        // A press merely arms the drag. It starts in OnMouseMove, so a plain click on a page does
        // nothing.
        if (m.button != 0 || !Removable())
            return;
        m_pressX = m.x;
        m_pressY = m.y;
        m_pending = true;
    }
    void OnMouseMove(const FrMouseMsg &m) override {
        if (!m_pending)
            return;
        const float dx = m.x - m_pressX, dy = m.y - m_pressY;
        // Compared as squares to spare the root: the limit 9 means 3 units. A move of 2 by 2 gives
        // 8 and waits, while 3 by 0 gives 9 and starts the drag.
        if (dx * dx + dy * dy < kDragStartSquared)
            return;
        // One drag a press: further moves belong to the drag under way.
        m_pending = false;
        const BkContext *c = BkContextGet();
        // Page 0 or -1 would wrap round when the unsigned index is formed below.
        if (!c || m_page < 1)
            return;
        const FrSize size{kSide, kSide};
        // The carried picture is another BkPicture, held at its middle: the hot spot 32, 32 is the
        // centre of 64 x 64. The drag begins even if this frame cannot be made.
        if (const HFrame cursor = FrCursorFrameCreate(0, BkPictureProc, 0, &size, &kCursorHotSpot)) {
            const BookPicture p = Picture();
            if (p.file)
                FrSendMsg(cursor, kBkPictureMsgShow, UiWord<kBkPictureMsgShow>(&p), nullptr);
        }
        // The target gets the index counted from 0, so page 3 travels as 2.
        const uint32_t entry[2] = {c->bookItem, uint32_t(m_page) - 1};
        FrDragBegin(frame, 0, kFrDragDropOnPress, kBkDragBookEntry, entry, sizeof entry);
    }
    void OnMouseUp(const FrMouseMsg &) override { m_pending = false; }
    // The cursor frame is global to the drag and not a child of the slot, so it is removed here
    // however the drag ended.
    void OnDragEnd(const FrDragMsg &) { FrCursorFrameDestroy(); }
    void OnDragMove(const FrDragMsg &d) {
        if (d.type == kBkDragBookEntry)
            BkDragFeedback(frame, d.accept != 0);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlacement place{};
        if (const HFrame image = FrGetChild(frame, kSlotChildFrame))
            FrRectPlace(image, kPlaceFill, &rect, &place);
        const HFrame picture = FrGetChild(frame, kSlotChildPicture);
        if (picture && FrIsVisible(picture)) {
            FrRectF over{0, 0, a.clientWidth, a.clientHeight};
            FrRectPlacement centred{};
            FrRectPlace(picture, kPlaceCentre, &over, &centred);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // BkSlotGridMeasure and BkSlotGridArrange measure the first slot and use its size for all
        // of them, so slots have to stay equal in size.
        if (m.desired)
            *m.desired = {kSide, kSide};
    }

private:
    // -1 until the first show message; OnMouseMove refuses to start a drag from it.
    int32_t m_page = -1;
    const BookPage *m_def = nullptr;
    bool m_present = false;
    uint32_t m_item = 0;
    float m_pressX = 0, m_pressY = 0;
    bool m_pending = false;
};

}  // namespace bk_slots

// Called on the source's frame while the drag moves, so the cursor follows the target's latest
// answer.
void BkDragFeedback(HFrame frame, bool accepted) {
    if (!accepted) {
        FrSetCursor(frame, FileIdName(kBkCursorRefused).name, nullptr);
        FrRemoveCursor(frame, FileIdName(kBkCursorNoDrop).name);
    } else {
        FrSetCursor(frame, FileIdName(kBkCursorCarry).name, nullptr);
    }
}

void BkSetItemTipProc(FrProc proc) {
    // A slot reads this when it shows its page, so a change takes effect at that slot's next show
    // message.
    bk_slots::g_itemTip = proc;
}

void BkSlotGridMeasure(HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
    using namespace bk_slots;
    if (!m->desired)
        return;
    *m->desired = {0, 0};
    // An empty list measures 0 x 0, and the return also protects the read of the first row below.
    if (!rows->count)
        return;
    FrSize s{};
    FrMeasureUnbounded(&s, rows->data[0]);
    // Rounded up so that a part-filled line gets its full height: 7 slots make 2.33 and so 3
    // lines, or 192 x 192 with slots of 64, while 6 make 2.
    const float lines = std::ceil(float(rows->count) * kLineFraction);
    *m->desired = {float(kRowsPerLine) * s.w, lines * s.h};
}

void BkSlotGridArrange(HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *a) {
    using namespace bk_slots;
    if (!rows->count)
        return;
    FrSize s{};
    FrMeasureUnbounded(&s, rows->data[0]);
    // y grows upwards and a rectangle is placed by its lower edge, so the fill starts at the
    // client height and steps down before each line.
    float x = 0, y = a->clientHeight;
    for (uint32_t i = 0; i < rows->count; ++i) {
        // With slots of 64 in a height of 192, the lines lie at y 128, 64 and 0. The fifth slot, i
        // = 4, lands at x 64, y 64, and a short last line stays at the left.
        if (i % kRowsPerLine == 0) {
            x = 0;
            y -= s.h;
        }
        const FrPoint at{x, y};
        FrSetRect(rows->data[i], &at, &s);
        x += s.w;
    }
}

uintptr_t BkSlotsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_slots::BkSlots, BkSlotsProc>(msg, value, out);
}
uintptr_t BkSlotGridProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_slots::BkSlotGrid, BkSlotGridProc>(msg, value, out);
}
uintptr_t BkSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_slots::BkSlot, BkSlotProc>(msg, value, out);
}

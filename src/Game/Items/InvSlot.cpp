// The inventory slot: an item image with an empty-place picture below it,
// the drags of its item, and the drag rules by which it answers the drags
// held over it. The picture list is shared by every live slot.
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvInt.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace inv_slot {

using namespace inv_slot_drag;

// Extends the item image control with an empty-place picture and with both ends of a drag. The
// parent sets item, picture kind, accept mask and flags by message, and changes that affect the
// look pass through RefreshDisplay. As a target the slot answers in OnDragOver, works the answer
// out again in OnDrop and lets Act turn it into a notification, a posted message or an item
// request. As a source it follows that answer in OnDragMove to choose the cursor, while
// CInvSlotDrag handles the mouse and the end of the drag. The live slots share one picture list,
// counted by creation and destruction.
constexpr uint32_t kHoverTimer = 0;
constexpr float kHoverSeconds = 0.5f;
constexpr uint32_t kBagFour = 4;

constexpr uint32_t kCursorTool = 9085, kCursorSalvage = 111825, kCursorSalvageAll = 265534;
constexpr uint32_t kSoundDye = 91632, kSoundKit = 91622;

constexpr uint32_t kPictureFileMarked = 157726, kPictureFile = 157728, kAppearanceField = 6;
// The sheet divides into 260 / 52 = 5 columns and 256 / 64 = 4 rows, room for 20 cells.
constexpr FrCellSize kPictureCell{52, 64}, kPictureImage{260, 256};
constexpr uint32_t kPictureLayer = 0;

// slots counts the live slots. The list is made when it rises from 0 to 1 and closed when it falls
// back to 0.
struct Pictures {
    HFrameImageList list = nullptr;
    uint32_t slots = 0;
};
Pictures g_pictures;

// The sheet of the current character's look: the other one for a
// composite whose appearance field 6 is set, the plain one without a
// composite.
uint32_t PictureFile() {
    uint32_t record[17] = {};
    if (CpsGetEquipment(nullptr, record) && CharAppearanceDecodeField(kAppearanceField, record[0]))
        return kPictureFileMarked;
    return kPictureFile;
}

void PicturesAcquire() {
    // The old count is tested, so just the first slot loads the sheet. PictureFile is asked at
    // that moment, and the choice holds until the last slot is gone.
    if (g_pictures.slots++ == 0)
        g_pictures.list = FrImgListCreateGrid(ImgFormat(2), 7, 18, &kPictureCell, &kPictureImage,
                                              FileIdName(PictureFile()).name, kInvPictureCells);
}

void PicturesRelease() {
    ASSERTMSG(g_pictures.slots, "InvSlot: a slot released the pictures twice");
    // The test for zero comes before the decrement, since an unsigned count would otherwise wrap
    // round to a huge number.
    if (g_pictures.slots && --g_pictures.slots == 0)
        HandleCloseClear(&g_pictures.list);
}

class CInvSlot : public CInvSlotDrag {
public:
    static constexpr const char *kProcName = "InvSlot";
    static constexpr FrProc kBaseProc = GmCtlItemImageProc;

    // Also the cell index into the shared list when it is drawn.
    uint32_t kind = kInvPictureNone;
    uint32_t acceptMask = 0;
    // 1 while a held drag would be accepted here. It is kept apart from the flags, so a flag
    // message from the parent does not disturb it.
    uint32_t hoverAccept = 0;
    uint32_t highlight = 0;
    // The item of the drag last held over the slot, as the drag rules returned it; OnTimer reads
    // it.
    uint32_t draggedOver = 0;
    // Starts at a value DisplayFlags doesn't produce, so the first RefreshDisplay sends the flags
    // even when they are 0.
    uint32_t shownFlags = ~0u;  // the flags the item image was last given

    // Runs before the parent can send a picture kind, which needs the list. OnDestroy gives back
    // this one count.
    void OnCreate(uintptr_t) override { PicturesAcquire(); }

    void OnInitialize() {
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        FrRegisterMsg(frame, UI_MSG_ITEM_ICON_CHANGED);
        RefreshDisplay();
    }

    void OnDestroy() override {
        HandleCloseClear(&cursorTexture);
        PicturesRelease();
    }

    // The item image's flags from the slot's state.
    uint32_t DisplayFlags() const {
        uint32_t f = 0;
        if (flags & kInvSlotQuantity)
            f |= kGmItemQuantity;
        if (flags & kInvSlotMarkA)
            f |= kGmItemMarkA;
        if (flags & kInvSlotMarkB)
            f |= kGmItemMarkB;
        if (hoverAccept || (flags & kInvSlotHover))
            f |= kGmItemFrameCell1;
        if ((flags & kInvSlotDragged) || highlight)
            f |= kGmItemBackgroundCell2;
        if (flags & kInvSlotTipNear)
            f |= kGmItemTipNear;
        // A dragged or highlighted slot skips all of this and keeps its cell 2 background.
        // Otherwise disabled wins over the picture kind. A filled place holding an item thus gets
        // kGmItemNoBackground at rest and loses it as soon as the drag starts.
        if (!(f & kGmItemBackgroundCell2)) {
            if (flags & kInvSlotDisabled)
                f |= 0x2 | kGmItemCell3;
            else if (kind == kInvPictureOpenBag || kind == kInvPictureFilled)
                f |= kGmItemNoBackground;
            else if (!item && kind != kInvPictureNone)
                f |= 1;
        }
        return f;
    }

    // The image hears its flags only when they change (a cell made and
    // filled would tell it three times over).
    void RefreshDisplay() {
        if (const uint32_t f = DisplayFlags(); f != shownFlags) {
            shownFlags = f;
            FrSendMsg(frame, kGmItemImageFlagsMsg, f, nullptr);
        }
        // Needed even when the flags are unchanged: an empty place going from the chest picture to
        // the legs picture has the same flags but must be drawn anew.
        FrInvalidate(frame);
    }

    void OnDraw(const FrDrawParams &p) override {
        if ((flags & (kInvSlotDragged | kInvSlotDisabled)) || highlight || !g_pictures.list)
            return;
        // An ordinary empty-place picture gives way as soon as there is an item. The open bag and
        // filled kinds are drawn with an item too.
        if (kind == kInvPictureNone || !(item == 0 || kind == kInvPictureOpenBag || kind == kInvPictureFilled))
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        FrAddImgListImage(frame, &rect, g_pictures.list, kind, kPictureLayer, nullptr);
    }

    // Collects what the drag rules need about this slot and the dragged item. Query and drop both
    // build their case here, so they are judged alike. upgradeFits stays 0 unless both items
    // exist.
    InvDragCase Case(uint32_t dragged) const {
        InvDragCase c{flags, acceptMask, InvItemFactsOf(item), InvItemFactsOf(dragged), 0};
        if (item && dragged)
            c.upgradeFits = ItCliItemCanUpgrade(item, dragged);
        return c;
    }

    // The drag query.
    void OnDragOver(const FrDragMsg &d) {
        // At the target, accept holds the address where the answer goes. At the source, in
        // OnDragMove, the same field holds the answer itself.
        uintptr_t *answer = reinterpret_cast<uintptr_t *>(d.accept);
        draggedOver = 0;
        // The data of a book entry drag is not an item id, so the rules are given item 0 for it.
        const uint32_t dragged = d.type == kInvDragBookEntry ? 0 : ItemOfDrag(d);
        const InvDragAnswer a = InvSlotDragAnswer(Case(dragged), d.type);
        draggedOver = a.draggedOver;
        if (answer)
            *answer = a.code;
        SetHover(a.code != 0, true);
    }

    void OnDropTarget(uintptr_t entered) {
        if (entered) {
            // Entering starts the half second after which the parent hears of the hover. Leaving
            // stops it and takes the accept frame off again.
            FrSetTimer(frame, kHoverTimer, kHoverSeconds);
            return;
        }
        FrKillTimer(frame, kHoverTimer);
        SetHover(false, false);
    }

    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != kHoverTimer)
            return;
        if (item && draggedOver) {
            uint32_t bag = kInvNoBag, used = 0;
            ItCliItemGetBagInfo(item, &bag, &used);
            // Over an item of bag four the parent is told nothing if the dragged item's type is
            // not usable. For other bags, or with no item on either side, the notification goes
            // out.
            if (bag == kBagFour && !ItCliItemIsTypeUsable(draggedOver))
                return;
        }
        FrNotifyParent(frame, kInvNotifyHover, item, nullptr);
    }

    void OnDrop(const FrDragMsg &d) {
        const uint32_t dragged = d.type == kInvDragBookEntry ? 0 : ItemOfDrag(d);
        const InvDragCase c = Case(dragged);
        // Worked out afresh and not taken from the last query, because the item or the flags may
        // have changed since. kInvAcceptBagPlace is an accepting answer for the feedback, but a
        // drop with it does nothing here.
        const uint32_t code = InvSlotDragAnswer(c, d.type).code;
        if (code != 0 && code != kInvAcceptBagPlace)
            Act(c, d, code);
        if (hoverAccept)
            SetHover(false, true);
    }

    void Act(const InvDragCase &c, const FrDragMsg &d, uint32_t code) {
        const uint32_t dragged = c.dragged.id;
        // Bit 0x4 of the modifiers becomes a plain 1 or 0, so modifiers of 5 give 1. The record
        // lives on the stack, and a parent that wants it later must copy it during the
        // notification.
        const InvSlotPlace place{dragged, (d.modifiers & 0x4) ? 1u : 0u};
        switch (d.type) {
        case kInvDragBookEntry:
            FrNotifyParent(frame, kInvNotifyBookEntry, reinterpret_cast<uintptr_t>(d.data), nullptr);
            break;
        case kInvDragItem:
            if (code == kInvAcceptEquip)
                FrNotifyParent(frame, kInvNotifyEquip, dragged, nullptr);
            else
                FrNotifyParent(frame, kInvNotifyPlace, reinterpret_cast<uintptr_t>(&place), nullptr);
            break;
        case kInvDragContainer:
            FrNotifyParent(frame, kInvNotifyPlace, reinterpret_cast<uintptr_t>(&place), nullptr);
            break;
        case kInvDragUpgrade: {
            UiPlaySound(FileIdName(InvUpgradeSound(c.dragged.upgradeKind, c.dragged.flags)).name, 0);
            const uint32_t post[4] = {0, InvUpgradeMode(c.dragged.flags), item, dragged};
            FrPostUi<UI_MSG_ITEM_UPGRADE_START>(post);
            break;
        }
        case kInvDragDye: {
            const ItCliItemData *target = ItCliItemGetData(item);
            // A target whose type has equip slot 9 is dyed at once with this single dye. Other
            // targets, and one without data, lead to the dye window.
            if (target && ItCliItemTypeGetEquipSlot(target->holdKind) == 9) {
                ItCliRequestDye(item, 1, &dragged);
                UiPlaySound(FileIdName(kSoundDye).name, 0);
            } else {
                // The dye window opens for the dye and works on the
                // character's own armour.
                FrPostUi<UI_MSG_DYE_OPEN>(dragged);
            }
            break;
        }
        case kInvDragKit:
            ItCliRequestApply(dragged, item);
            UiPlaySound(FileIdName(kSoundKit).name, 0);
            break;
        case kInvDragSalvage: {
            // Looked up before anything is sent, so a target without an inventory causes no
            // message, no request and no sound.
            const uint32_t inventory = ItCliItemGetInventory(item);
            if (!inventory) {
                LogPrintf(2, "InvSlot: a salvage target %u lies in no inventory", item);
                break;
            }
            const uint32_t note[2] = {item, dragged};
            FrPostUi<UI_MSG_ITEM_SALVAGE_KIT>(note);
            ItCliRequestAgentSwap(dragged, inventory, item);
            UiPlaySound(FileIdName(kSoundKit).name, 0);
            break;
        }
        default:
            break;
        }
    }

    // Drag feedback at the source.
    void OnDragMove(const FrDragMsg &d) {
        if (ItemDragFeedback(d))
            return;
        // Records that the frame no longer has its normal cursor. RefreshCursor uses this after
        // the drag to put the grab cursor back, or to clear the cursor if the item has gone.
        cursorSet = true;
        const uintptr_t answer = d.accept;
        switch (d.type) {
        case kInvDragUpgrade:
        case kInvDragDye:
        case kInvDragKit:
        case kInvDragOther:
            FrSetCursor(frame, FileIdName(kCursorTool).name, nullptr);
            FrSetCursorTexture(frame, cursorTexture);
            if (answer == 0)
                FrRemoveCursor(frame, FileIdName(kCursorNoDrop).name);
            break;
        case kInvDragSalvage:
            // Two of the accepting answers share one cursor and kInvAcceptSalvage has its own. Any
            // other answer, 0 included, shows the first cursor with the no-drop one removed.
            if (answer == kInvAcceptBagPlace || answer == kInvAcceptSalvageMaterials) {
                FrSetCursor(frame, FileIdName(kCursorSalvage).name, nullptr);
            } else if (answer == kInvAcceptSalvage) {
                FrSetCursor(frame, FileIdName(kCursorSalvageAll).name, nullptr);
            } else {
                FrSetCursor(frame, FileIdName(kCursorSalvage).name, nullptr);
                FrRemoveCursor(frame, FileIdName(kCursorNoDrop).name);
            }
            break;
        default:
            ASSERTMSG(false, "InvSlot: feedback of a drag kind no slot starts");
            break;
        }
    }

    // CInvSlotDrag sends these three to the parent. Click and double click carry the address of a
    // point in the parent's coordinates, and the drag end carries 0.
    uint32_t ClickCode() const override { return kInvNotifyClick; }
    uint32_t DoubleCode() const override { return kInvNotifyDouble; }
    uint32_t DragEndCode() const override { return kInvNotifyDragEnd; }

    // Replaces the whole word, so a caller that wants to change one bit must combine it with the
    // present flags, as the drag code does.
    void SetFlags(uint32_t f) override {
        if (f == flags)
            return;
        flags = f;
        RefreshDisplay();
    }

    // force redraws even if the state stays the same; without it, clearing a hover that is already
    // 0 does nothing.
    void SetHover(bool on, bool force) {
        const uint32_t v = on ? 1 : 0;
        if (v == hoverAccept && !force)
            return;
        hoverAccept = v;
        RefreshDisplay();
    }

    void SetItem(uint32_t id) {
        if (id == item)
            return;
        // Set before the two refreshes, which both read it. A highlight belongs to the former item
        // and is dropped, whereas sending the same id again returns early and keeps it.
        item = id;
        const uint32_t record[3] = {0, id, 0};
        FrSendMsg(frame, kGmItemImageItem, UiWord<kGmItemImageItem>(record), nullptr);
        highlight = 0;
        RefreshDisplay();
        RefreshCursor();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kInvSlotMsgDragStart: {
            const InvSlotDragStart *s = UiArg<kInvSlotMsgDragStart>(value);
            ASSERTMSG(!cursorTexture, "InvSlot: a drag started while one holds the cursor's texture");
            // One such drag at a time: while the slot still holds a texture, a second start is
            // refused but counts as handled.
            if (!s || cursorTexture)
                return true;
            // The slot owns this duplicate and closes it in EndDrag, or in OnDestroy if it is
            // destroyed first. The sender's own handle is left alone.
            cursorTexture = s->texture ? GrTextureDuplicate(s->texture) : nullptr;
            SetFlags(flags | kInvSlotDragged);
            FrDragBegin(frame, 0, kFrDragDropOnPress, s->kind, reinterpret_cast<const void *>(uintptr_t(item)), 0);
            return true;
        }
        case kInvSlotMsgPicture:
            ASSERTMSG(g_pictures.list, "InvSlot: a picture kind before the picture list");
            kind = UiArg<kInvSlotMsgPicture>(value);
            if (kind > kInvPictureCells)
                kind = kInvPictureNone;
            RefreshDisplay();
            return true;
        case kInvSlotMsgAcceptMask:
            acceptMask = UiArg<kInvSlotMsgAcceptMask>(value);
            return true;
        case kInvSlotMsgFlags:
            SetFlags(UiArg<kInvSlotMsgFlags>(value));
            return true;
        case kInvSlotMsgKey:
            FrSendMsg(frame, kGmItemImageKey, UiArg<kInvSlotMsgKey>(value), nullptr);
            FrInvalidate(frame);
            return true;
        case kInvSlotMsgItem:
            SetItem(UiArg<kInvSlotMsgItem>(value));
            return true;
        case kInvSlotMsgHighlight: {
            const uint32_t h = UiArg<kInvSlotMsgHighlight>(value) ? 1 : 0;
            if (h != highlight) {
                highlight = h;
                RefreshDisplay();
            }
            return true;
        }
        default:
            // The result is not used: removal and icon messages are acted on, yet still reported
            // as not handled.
            OnItemMessage(msg, value);
            return false;
        }
    }
};

}  // namespace inv_slot

uintptr_t InvDragImageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Naming comes before the frame check, so a class message that has no frame can still register
    // the name. Everything else with a frame goes on to the default procedure.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(InvDragImageProc, "InvDragImage");
    if (!msg->frame)
        return 0;
    return FrDefProc(msg, value, out);
}

uintptr_t InvSlotProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_slot::CInvSlot, InvSlotProc>(msg, value, out);
}

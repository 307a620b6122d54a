// The start menu on the screen: the start button of the HUD, the list it
// opens with a row an entry (icon, name, key), and the entry icons, which
// also stand on the game view as docked shortcuts. A row picked asks the
// button's parent to open its entry; a row's icon dragged onto the world
// docks a shortcut there, and a shortcut dragged onto the button undocks.
#include <algorithm>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrModel.h"
#include "Game/View/GmViewInt.h"
#include "Img/ImgApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"
#include "Ui/Controls/UiTipApi.h"

// The list's control messages (a point of its client area) and the start
// button's label request.
enum GmStartListMsg : uint32_t { kGmStartListPick = 70, kGmStartListHighlight = 71 };
// Ties each message number to the type its value carries. The start button sends a pointer to a
// point on its own stack, so the pointer holds only while the send runs; the list reads it at once
// and keeps nothing of it.
VD_UI_PAYLOAD(kGmStartListPick, const FrPoint *)
VD_UI_PAYLOAD(kGmStartListHighlight, const FrPoint *)
enum GmStartButtonMsg : uint32_t { kGmStartButtonLabel = 79 };
VD_UI_PAYLOAD(kGmStartButtonLabel, const FrTextParams *)

namespace gm_startmenu {

constexpr uint32_t kMsgPick = kGmStartListPick, kMsgHighlight = kGmStartListHighlight;

// One past the last entry, so it can never be a real entry. It stands for a separator in the row
// order, for "no row" from RowAt and for "nothing highlighted" in the list.
constexpr uint32_t kNone = kGmStartEntryCount;

// The icon sheet: 24 x 24 cells over 256 x 256, four cells an icon (rest,
// hover, pressed, pressed with hover).
constexpr uint32_t kIconFile = 143781;
constexpr FrCellSize kIconCell{24, 24}, kIconImage{256, 256};
// The highest cell an icon can ask for is 4 * icon + 3, so the icon numbers must stay below 18:
// icon 17 uses cells 68 to 71.
constexpr uint32_t kIconCells = 0x48;  // 18 icons of four cells
constexpr float kIconSide = 24.0f;
// The start button's image: four 128 x 27 states stacked over 128 x 128.
constexpr uint32_t kButtonFile = 143780;
constexpr FrCellSize kButtonCell{128, 27}, kButtonImage{128, 128};
// Cell 0 is rest, 1 hover, 2 pushed or checked, 3 pushed or checked with hover. DrawBackground
// builds the number in that way.
constexpr uint32_t kButtonCells = 4;
constexpr float kButtonW = 84.0f, kButtonH = 21.0f;
constexpr uint32_t kButtonCaption = 842;
constexpr uint32_t kButtonStyleBits = kCtlBtnCheck | kCtlBtnClickOnPress | kCtlBtnNoBox;  // 0x38000
constexpr uint32_t kLabelFont = 7;
constexpr uint32_t kLabelColour = 0xFFF0F0F0;
constexpr float kLabelMargin = 9.0f;
constexpr float kListOverlap = 15.0f;
// The list: a nine-grid from the 128 x 128 image, rows at least 180 wide.
constexpr uint32_t kListFile = 143778;
constexpr uint32_t kListLayer = 6;  // layer 7, the caret layer, shows only a focused frame
constexpr uint32_t kListStyleBits = kFrStylePopup | kFrStyleAutoClose;  // 0x28
constexpr float kListMinWidth = 180.0f;
constexpr FrInsets kListInsets{4, 24, 10, 10};
constexpr uint32_t kChildStyle = kFrStyleArrangeParent | kFrStyleSizeParent;  // 768
// The rows.
constexpr float kRowH = 24.0f, kRowIconSide = 21.0f, kRowNameX = 28.0f;
// Key texts up to this width share one 30-unit column and are centred 13 from the row's edge, half
// of this value; wider ones take their own width. Width and Arrange must test against the same
// limit, or the name and the key would overlap.
constexpr float kKeyNarrow = 26.0f;
// This is kChildStyle (0x300) with kIconNoTip and kIconHoverCursor added: an icon in a row shows
// no tip, since the name stands beside it, and it changes the cursor on hover.
constexpr uint32_t kRowIconStyle = 0x1800300;
constexpr uint32_t kRowTextStyle = 0x22300, kRowKeyStyle = 0x24300;
constexpr uint32_t kRowTextFlags = 16;
constexpr uint32_t kColourEnabled = 0xFFFFEAB8;  // bytes 184, 234, 255, 255
constexpr uint32_t kColourGrey = 0xFFA0A0A0;
// Drags: a row of kind 9 after 4 units, an icon of kind 10 after 8.
constexpr float kRowDragStart = 4.0f, kIconDragStart = 8.0f, kButtonDragStart = 4.0f;
// Used twice and must stay the same in both: ShowDragImage offsets the picture by it, and
// DropPoint takes it off again to get from the mouse to the picture's corner. It is half of the
// icon's side.
constexpr float kHotSpot = 12.0f;
constexpr uint32_t kIconLayer = 5;
// Style bits the creator of an icon chooses. CStartIcon tests them when it is attached and on
// hover, so one class serves both the list's rows and the docked shortcuts.
constexpr uint32_t kIconNoTip = 0x800000, kIconHoverCursor = 0x1000000;
constexpr uint32_t kIconBaseBits = 0x20000;
constexpr uint32_t kDragImageColour = 0x80808080;
constexpr float kDragImageExtent = 0.875f;

// The cursors named by their two words.
const char16_t kCursorNo[] = {0x23FC, 0x0100, 0};
const char16_t kCursorDrop[] = {0x2472, 0x0100, 0};
const char16_t kCursorHand[] = {0x111B, 0x0102, 0};
const FrCursorHotSpot kHandHotSpot{7, 14};
const FrCursorHotSpot kOrigin{0, 0};

// The list's codes to the button and the rows' to the list.
enum : uint32_t { kCodeDragOut = 6, kCodePick = 7, kCodeClose = 8 };
// The rows' control messages.
enum : uint32_t { kRowMsgHighlight = 70 };
enum : uint32_t { kIconMsgHighlight = 82, kIconMsgDragImage = 81 };
// Sent to the button itself through ButtonState, which reads the answer from the out value.
enum : uint32_t { kBtnQueryChecked = 72, kBtnQueryPushed = 73 };

// The rows in the list (kNone marks a separator).
const uint32_t kRowOrder[] = {3, 12, 6, kNone, 16, 13, 14, 5, 4, kNone, 10, 11, 9, 8, kNone, 15, 2, 0, 7, 1};
// Separators count up from here, so the three in kRowOrder get -16, -15 and -14. The ids must stay
// negative: rows use their entry number as id, and the list tells the two apart by the sign alone.
constexpr int32_t kFirstSeparatorId = -16;

// Shared by all icons and counted by g_iconUsers: the first icon attached loads the sheet and the
// last one detached closes it.
HFrameImageList g_iconSheet = nullptr;
uint32_t g_iconUsers = 0;
// Not counted like the icon sheet: GmStartButtonProc creates it at class init and closes it at
// class shutdown.
HFrameImageList g_buttonImage = nullptr;

float Distance(const FrPoint &a, const FrPoint &b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

FrSize SizeOf(HFrame frame) {
    FrSize size{};
    FrGetRects(frame, nullptr, &size, nullptr, nullptr);
    return size;
}

// Where a frame lies on the screen: right half, upper half (by its centre).
struct Halves {
    bool right, upper;
};
// Mapping to frame 0 gives screen coordinates, in which y grows upward, so a centre above the
// middle is the upper half. The tests are strict: on a screen 1024 wide a centre at exactly 512
// counts as left.
Halves HalvesOf(HFrame frame) {
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const FrSize size = SizeOf(frame);
    const FrPoint centre{size.w / 2, size.h / 2};
    FrPoint at{};
    FrMapPoint(&at, frame, &centre, 0);
    return {at.x > sw / 2, at.y > sh / 2};
}

// A press that becomes a drag once the pointer has gone far enough with the
// left button held. Held means held on this frame: the message's captured
// set, not the global button state, which a press elsewhere (or a press
// this frame never saw) also sets.
struct PressDrag {
    FrPoint press{};
    bool dragging = false;
    void Down(const FrMouseMsg &m) {
        // Every press starts afresh, so a drag flag left over from an earlier press cannot block
        // the next drag.
        press = {m.x, m.y};
        dragging = false;
    }
    // True once: at the move that starts the drag.
    bool Starts(const FrMouseMsg &m, float distance) {
        // The limit itself is enough to start. With a distance of 4 and a press at (10, 10), a
        // move to (13, 12) is about 3.6 away and does nothing, while (14, 10) starts the drag.
        if (dragging || !(m.captured & 1u) || Distance(press, {m.x, m.y}) < distance)
            return false;
        // Stays set after the drag has started, which keeps later moves from starting it again.
        // The owner clears it: the icon at the end of the drag, the row at mouse up.
        dragging = true;
        return true;
    }
};

// The measure of a fixed size and no non-client margins; true when the
// message was one of the two.
bool FixedBox(const FrameMsg *msg, uintptr_t value, void *out, const FrSize &size) {
    // A measure without a place for the answer still counts as handled, whereas an insets request
    // without one is left to the caller's normal path. Callers return 0 on true, so the base never
    // gets to put its own size or margins in.
    if (msg->id == kFrMsgMeasure) {
        if (FrSize *desired = UiArg<kFrMsgMeasure>(value)->desired)
            *desired = size;
        return true;
    }
    if (msg->id == kFrMsgInsets && out) {
        *static_cast<FrInsets *>(out) = FrInsets{0, 0, 0, 0};
        return true;
    }
    return false;
}

bool ButtonState(HFrame frame, uint32_t query) {
    // Starts at zero so that a query nobody answers reads as off.
    uint32_t on = 0;
    FrSendMsg(frame, query, 0, &on);
    return on != 0;
}

// Each call must be matched by one ReleaseIcons; the icon makes the pair in its attached and
// detached messages.
void AcquireIcons() {
    if (g_iconUsers++ == 0)
        g_iconSheet = FrImgListCreateGrid(kImgFmtArgb1555, 1, 0, &kIconCell, &kIconImage,
                                          FileIdName(kIconFile).name, kIconCells);
}

void ReleaseIcons() {
    ASSERTMSG(g_iconUsers, "GmStartMenu: an icon let go of a sheet nobody holds");
    // The zero test comes before the decrement, because an unsigned count would otherwise wrap to
    // a huge number. With three users the count drops to two and the sheet stays; only the step
    // from one to zero goes on to close it.
    if (!g_iconUsers || --g_iconUsers)
        return;
    if (g_iconSheet)
        HandleClose(HandleOf(g_iconSheet));
    // Draw and DragImageProc test this pointer, so it must not keep the closed handle.
    g_iconSheet = nullptr;
}

// The icon drawn half-transparent at seven eighths of its cell, the picture
// a drag carries.
uintptr_t DragImageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The drag picture is not counted as a user of the sheet, so the sheet may be closed while the
    // picture is still up. It then draws nothing.
    if (msg->id == kFrMsgDraw && g_iconSheet) {
        float size[2] = {}, origin[2] = {};
        // ShowDragImage puts the cell number in the frame's user data. The call returns the
        // material together with the cell's extent and origin in it, and the material has to be
        // closed below.
        const HGrMaterial material = FrImgListGetCell(g_iconSheet, uint32_t(FrGetUserData(msg->frame)), size, origin);
        if (material) {
            const FrQuadRect rect{0, 0, kIconSide, kIconSide};
            // Only the extent shrinks, not the rectangle: 0.875 of a 24-wide cell is 21, and that
            // part is spread over the full 24 units.
            const FrTexCoord extent{size[0] * kDragImageExtent, size[1] * kDragImageExtent};
            const FrTexCoord from{origin[0], origin[1]};
            HGrModel model = nullptr;
            FrAddImage(msg->frame, &rect, material, &extent, &from, kIconLayer, &model);
            if (model) {
                GrModelSetColor(model, &kDragImageColour);
                // The model was asked for only to tint it. Its handle is closed here and the
                // material's after it, once neither is needed in this function.
                HandleClose(HandleOf(model));
            }
            HandleClose(HandleOf(material));
        }
    }
    return FrDefProc(msg, value, out);
}

// The mouse-following picture of a drag of the icon's cell.
void ShowDragImage(uint32_t cell) {
    // Takes down a picture still up from an earlier drag before the new one is created.
    FrCursorFrameDestroy();
    const FrSize size{kIconSide, kIconSide};
    const FrPoint offset{kHotSpot, kHotSpot};
    if (const HFrame follow = FrCursorFrameCreate(0, DragImageProc, 0, &size, &offset))
        FrSetUserData(follow, cell);
}

// The drag's cursor by the answer under the mouse.
void DragCursor(HFrame frame, uintptr_t answer, bool iconKinds) {
    // An answer of 0 means nothing under the mouse accepts the drop. Kind 9 shows the drop cursor
    // for both sorts of drag, kind 10 only for an icon's drag. Any other answer leaves the cursor
    // as it was.
    if (answer == 0)
        FrSetCursor(frame, kCursorNo, &kOrigin);
    else if (answer == 9 || (iconKinds && answer == 10))
        FrSetCursor(frame, kCursorDrop, &kOrigin);
}

// A drop point: the mouse less the hot spot, in the parent's coordinates.
FrPoint DropPoint(HFrame frame, float x, float y, HFrame to) {
    // The hot spot is taken off in the sending frame's coordinates, before the mapping. A release
    // at (100, 60) gives (88, 48), which is then mapped into the target frame.
    const FrPoint at{x - kHotSpot, y - kHotSpot};
    FrPoint out{};
    FrMapPoint(&out, frame, &at, to);
    return out;
}

// ---------------------------------------------------------------------------
// The icon (an entry's picture; a docked shortcut when it stands alone)
// ---------------------------------------------------------------------------
class CStartIcon : public CCtlOwnDispatch<CStartIcon> {
public:
    static constexpr const char *kProcName = "GmStartIcon";
    static constexpr FrProc kBaseProc = UiCtlBtnProc;
    static void OnQueryBase(FrProcQuery &q) {
        // The base button's parameter is set apart from the icon's own, which is the entry number.
        // The start button passes its encoded caption in this place; the icon passes none.
        q.baseParam = 0;
        *q.style |= kIconBaseBits;
    }

    // Messages answered in full return 0 early; those that break out of the switch also reach the
    // base button, which needs the presses and moves for its own pushed state that Cell asks for.
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        // The icon is its whole frame: none of the button's margins.
        if (FixedBox(msg, value, out, {kIconSide, kIconSide}))
            return 0;
        switch (msg->id) {
        case kFrMsgAttached: {
            const uintptr_t param = *UiArg<kFrMsgAttached>(value);
            ASSERTMSG(param < kGmStartEntryCount, "GmStartMenu: an icon for an entry past the menu");
            // An entry out of range falls back to entry 0, so the lookups of icon and name below
            // always get a valid number.
            entry = param < kGmStartEntryCount ? uint32_t(param) : 0;
            AcquireIcons();
            // Each icon owns four cells in a row: icon 5 begins at cell 20, and Cell adds 0 to 3
            // to that.
            firstCell = 4 * GmStartMenuEntryIcon(entry);
            FrSetMouseFlags(frame, 0, 8);
            if (!(FrTestStyle(frame, kIconNoTip))) {
                const char16_t *name = GmStartMenuEntryName(entry);
                FrSetTip(frame, 0, UiTipProcText, name, StrSizeW(name));
            }
            break;
        }
        case kFrMsgDetached:
            ReleaseIcons();
            break;
        case kFrMsgDrawElement:
            // The picture is the icon's own; the button beneath draws none.
            return 0;
        case kFrMsgDraw:
            Draw();
            break;
        case kFrMsgMouseDown:
            drag.Down(*UiArg<kFrMsgMouseDown>(value));
            break;
        case kFrMsgMouseMove:
            if (drag.Starts(*UiArg<kFrMsgMouseMove>(value), kIconDragStart)) {
                // The picture goes up before the drag begins and takes the cell the icon shows at
                // this moment, pushed state included. The drag carries the entry number as its
                // data.
                ShowDragImage(Cell());
                FrDragBegin(frame, 0, 0, kGmDragStartIcon, &entry, sizeof entry);
            }
            break;
        case kFrMsgDragMove:
            DragCursor(frame, UiArg<kFrMsgDragMove>(value)->accept, true);
            break;
        case kFrMsgDragEnd: {
            const FrDragMsg &d = *UiArg<kFrMsgDragEnd>(value);
            // The flag, the picture and the cursor are all put back before the parent is told,
            // since the frame may be gone after that.
            drag.dragging = false;
            FrCursorFrameDestroy();
            FrClearCursor(frame);
            const HFrame parent = FrGetParent(frame);
            // The accepted kind tells where the drop landed. An icon answers kGmDragStartIcon,
            // which becomes a move to a new point; the start button answers kGmDragStartRow, which
            // becomes an undock. Any other answer goes on to the base.
            if (d.accept == kGmDragStartIcon) {
                // The point lies on this function's stack and is passed by address, so the parent
                // has to read or copy it during the notification.
                const FrPoint at = DropPoint(frame, d.x, d.y, parent);
                // The parent may rebuild this very frame: nothing of it is
                // touched after the notification.
                FrNotifyParent(frame, kGmStartNotifyMoved, reinterpret_cast<uintptr_t>(&at), nullptr);
                return 0;
            }
            if (d.accept == kGmDragStartRow) {
                FrNotifyParent(frame, kGmStartNotifyUndock, 0, nullptr);
                return 0;
            }
            break;
        }
        case kFrMsgDragOver: {
            const FrDragMsg &d = *UiArg<kFrMsgDragOver>(value);
            // In this message accept is the address to write the answer to, whereas in the move
            // and end messages it is the answer itself. Only drags of icons are accepted, so a row
            // dropped on a shortcut gets no answer from here.
            if (d.type == kGmDragStartIcon && d.accept)
                *reinterpret_cast<uintptr_t *>(d.accept) = kGmDragStartIcon;
            break;
        }
        case kFrMsgHover: {
            const bool enter = value != 0;
            if (FrTestStyle(frame, kIconHoverCursor)) {
                if (enter)
                    FrSetCursor(frame, kCursorHand, &kHandHotSpot);
                else
                    FrSetCursor(frame, kCursorNo, &kOrigin);
            }
            // The hover state is part of the cell number, so the picture must be drawn again on
            // entering and on leaving.
            FrInvalidate(frame);
            // In the list the parent is the row, which lights up as a whole on this notification.
            FrNotifyParent(frame, kGmStartNotifyHover, enter ? 1 : 0, nullptr);
            break;
        }
        case kFrMsgMoved: {
            // The tip opens towards the screen's inside.
            const Halves h = HalvesOf(frame);
            // The two masks mirror each other, with 1 against 8 and 2 against 4. In the right
            // upper part the anchor is 2 | 1 = 3 and the alignment 4 | 8 = 12. They are worked out
            // again at each move because a shortcut can be dragged to another part of the screen.
            const uint32_t anchor = (h.right ? 2u : 4u) | (h.upper ? 1u : 8u);
            const uint32_t align = (h.right ? 4u : 2u) | (h.upper ? 8u : 1u);
            FrSetTipParams(frame, anchor, align, nullptr);
            break;
        }
        case kIconMsgHighlight:
            // Sent by the row, so that the icon lights up while the pointer is on the name or the
            // key and not on the icon itself.
            highlight = value != 0;
            FrInvalidate(frame);
            return 0;
        case kIconMsgDragImage:
            // The row starts its own drag but leaves the picture to the icon, which knows its
            // cell.
            ShowDragImage(Cell());
            return 0;
        default:
            break;
        }
        return FrDefProc(msg, value, out);
    }

    // Public because GmStartMenuIconEntry reads it from outside. It is kNone until the attached
    // message sets it.
    uint32_t entry = kNone;

private:
    // Adds 1 for hover, focus or highlight and 2 for pushed. Icon 3 has its first cell at 12, so
    // it shows 13 under the mouse and 15 when also pressed.
    uint32_t Cell() const {
        uint32_t state = (FrIsMouseOver(frame) || FrHasFocus(frame) || highlight) ? 1 : 0;
        if (ButtonState(frame, kBtnQueryPushed))
            state += 2;
        return firstCell + state;
    }
    void Draw() const {
        ASSERTMSG(g_iconSheet, "GmStartMenu: an icon without its sheet");
        if (!g_iconSheet)
            return;
        // The picture fills the frame as it is now, not a fixed 24 units: a row sets its icon to
        // 21 units, and the cell is scaled to that.
        const FrSize size = SizeOf(frame);
        const FrQuadRect rect{0, 0, size.w, size.h};
        FrAddImgListImage(frame, &rect, g_iconSheet, Cell(), kIconLayer, nullptr);
    }

    PressDrag drag;
    bool highlight = false;
    uint32_t firstCell = 0;
};

// ---------------------------------------------------------------------------
// A row of the list: icon, selection strip, name, key
// ---------------------------------------------------------------------------
enum : int32_t { kRowIcon = 0, kRowStrip = 1, kRowName = 2, kRowKey = 3 };

// One entry's row. The child texts ignore the mouse, so presses and drags land on the row itself.
// It tells the list about them with the small codes, and the list passes them on to the start
// button.
class CStartRow : public CCtlOwnDispatch<CStartRow> {
public:
    static constexpr const char *kProcName = "GmStartRow";

    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kFrMsgAttached:
            entry = uint32_t(*UiArg<kFrMsgAttached>(value));
            ASSERTMSG(entry < kGmStartEntryCount, "GmStartMenu: a row for an entry past the menu");
            if (entry >= kGmStartEntryCount)
                entry = 0;
            break;
        case kFrMsgInitialize:
            Build();
            break;
        case kFrMsgMeasure:
            if (FrSize *desired = UiArg<kFrMsgMeasure>(value)->desired)
                *desired = {Width(), kRowH};
            return 0;
        case kFrMsgArranged:
            Arrange(*UiArg<kFrMsgArranged>(value));
            break;
        case kFrMsgHover:
            Highlight(value != 0);
            break;
        case kFrMsgMouseDown:
            drag.Down(*UiArg<kFrMsgMouseDown>(value));
            break;
        case kFrMsgMouseMove:
            if (drag.Starts(*UiArg<kFrMsgMouseMove>(value), kRowDragStart)) {
                // The icon has to show the picture because the cell number is its own; a row
                // without the icon child still starts the drag, only without a picture.
                if (const HFrame icon = FrGetChild(frame, kRowIcon))
                    FrSendMsg(icon, kIconMsgDragImage, 0, nullptr);
                FrDragBegin(frame, 0, 0, kGmDragStartRow, &entry, sizeof entry);
            }
            break;
        case kFrMsgMouseUp: {
            // The release that ended a drag picks nothing. A pick closes the
            // list, this row with it: nothing of it is touched afterwards.
            const bool pick = !drag.dragging;
            // Read into pick first and then cleared, so the next press and release can pick again.
            drag.dragging = false;
            if (pick) {
                FrNotifyParent(frame, kCodePick, entry, nullptr);
                return 0;
            }
            break;
        }
        case kFrMsgDragMove:
            DragCursor(frame, UiArg<kFrMsgDragMove>(value)->accept, false);
            break;
        case kFrMsgDragEnd: {
            // The drag flag is left alone here, unlike in the icon: mouse up needs it to know that
            // the release ended a drag, and clears it itself.
            const FrDragMsg &d = *UiArg<kFrMsgDragEnd>(value);
            FrCursorFrameDestroy();
            FrClearCursor(frame);
            if (d.accept) {
                // The point is in the list's coordinates. On its way out it is mapped once at each
                // level: by the list into the button's frame, and by the button into its parent's.
                const FrPoint at = DropPoint(frame, d.x, d.y, FrGetParent(frame));
                FrNotifyParent(frame, kCodeDragOut, reinterpret_cast<uintptr_t>(&at), nullptr);
                return 0;
            }
            break;
        }
        case kFrMsgNotifyChild: {
            const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            // The icon covers part of the row and takes the hover there. Without this forwarding
            // the row would not light up while the pointer is on the icon.
            if (n && n->childId == kRowIcon && n->code == kGmStartNotifyHover)
                Highlight(n->data != 0);
            break;
        }
        case 15:
            // Value 1 acts like a click on the row and 2 asks for the list to be closed. Both can
            // destroy this row, so the function returns at once; other values go on to the base.
            if (value == 1 || value == 2) {
                FrNotifyParent(frame, value == 1 ? kCodePick : kCodeClose, entry, nullptr);
                return 1;
            }
            break;
        case kRowMsgHighlight:
            Highlight(value != 0);
            return 0;
        default:
            break;
        }
        return FrDefProc(msg, value, out);
    }

    uint32_t entry = 0;

private:
    void Build() {
        // The icon hears the hover only; presses and drags are the row's.
        if (const HFrame icon = FrCreate(frame, kRowIconStyle, kRowIcon, GmStartIconProc, entry, nullptr))
            FrSetMouseFlags(icon, kFrMouseHover, ~kFrMouseHover);
        // The selection strip behind the icon is the game windows' shared
        // control, which has not landed: the row has none yet.
        const uint32_t enabled = GmStartMenuEntryEnabled(entry);
        if (const HFrame name = FrCreate(frame, kRowTextStyle, kRowName, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(GmStartMenuEntryName(entry)), nullptr)) {
            FrSetFont(name, kLabelFont);
            // The text takes no mouse messages at all, so a press on the name reaches the row.
            FrSetMouseFlags(name, 0, ~0u);
            FrSendMsg(name, 75, kRowTextFlags, nullptr);
            UiSkinSetTextColour(name, enabled ? kColourEnabled : kColourGrey);
        }
        // Preset to "no key", so the row gets no key text unless the call below supplies a key.
        uint32_t action = 0, key = kGmStartNoKey;
        GmStartMenuEntryKey(entry, &action, &key);
        // No key child is created at all in this case. Width and Arrange look the child up each
        // time and treat its absence as a width of zero.
        if (key == kGmStartNoKey)
            return;
        const char16_t *keyName = ConstKeyGetName(key);
        if (const HFrame k = FrCreate(frame, kRowKeyStyle, kRowKey, CtlTextProc, 0, nullptr)) {
            FrSetFont(k, kLabelFont);
            FrSetMouseFlags(k, 0, ~0u);
            FrSendMsg(k, 75, kRowTextFlags, nullptr);
            CtlTextSetPlainText(k, keyName ? keyName : u"");
            // Only a disabled entry changes the key's colour; an enabled one keeps the text
            // control's own, while the name is coloured in both cases.
            if (!enabled)
                UiSkinSetTextColour(k, kColourGrey);
        }
    }

    static float TextWidth(HFrame text) {
        // Arrange passes the key child without testing it, so a missing child has to count as zero
        // width.
        if (!text)
            return 0;
        FrSize size{};
        FrMeasureUnbounded(&size, text);
        return size.w;
    }

    float Width() const {
        // 24 for the icon and 4 for the gap make 28, which is kRowNameX, where Arrange places the
        // name. A name 100 wide gives 128; a key 20 wide then adds 30, and one 40 wide adds 48,
        // four units on either side of it.
        float w = kIconSide + TextWidth(FrGetChild(frame, kRowName)) + 4.0f;
        if (const HFrame key = FrGetChild(frame, kRowKey)) {
            const float kw = TextWidth(key);
            w += kw > kKeyNarrow ? kw + 8.0f : 30.0f;
        }
        return w;
    }

    void Arrange(const FrArrangedMsg &a) const {
        const float w = a.clientWidth, h = a.clientHeight;
        if (const HFrame icon = FrGetChild(frame, kRowIcon)) {
            // Centres the icon in the height: in a row of 24 units the 21-unit icon starts at 1.5.
            const FrPoint at{0, (h - kRowIconSide) / 2};
            const FrSize size{kRowIconSide, kRowIconSide};
            FrSetRect(icon, &at, &size);
        }
        if (const HFrame strip = FrGetChild(frame, kRowStrip)) {
            const FrPoint at{0, 0};
            const FrSize size{w, h};
            FrSetRect(strip, &at, &size);
        }
        const HFrame key = FrGetChild(frame, kRowKey);
        const float kw = TextWidth(key);
        if (const HFrame name = FrGetChild(frame, kRowName)) {
            const FrPoint at{kRowNameX, 0};
            const FrSize size{std::max(0.0f, TextWidth(name)), kRowH};
            FrSetRect(name, &at, &size);
        }
        // In a row 180 wide, a key text of 20 starts at 157 and has its centre at 167; one of 40
        // starts at 136 and ends at 176. The row's width here is the one the list gives it, so the
        // keys of all rows line up on the right.
        if (key) {
            // A wide key text ends 4 from the edge; a narrow one is centred
            // 13 from it.
            const float x = kw > kKeyNarrow ? w - 4.0f - kw : w - 13.0f - kw / 2;
            const FrPoint at{x, 0};
            const FrSize size{kw, kRowH};
            FrSetRect(key, &at, &size);
        }
    }

    void Highlight(bool on) const {
        // Either child may be missing and is then skipped.
        if (const HFrame strip = FrGetChild(frame, kRowStrip))
            FrSendMsg(strip, 70, on ? 1 : 0, nullptr);
        if (const HFrame icon = FrGetChild(frame, kRowIcon))
            FrSendMsg(icon, kIconMsgHighlight, on ? 1 : 0, nullptr);
    }

    PressDrag drag;
};

// ---------------------------------------------------------------------------
// The list (the start button's child 0 while open)
// ---------------------------------------------------------------------------
class CStartList : public CCtlOwnDispatch<CStartList> {
public:
    static constexpr const char *kProcName = "GmStartList";
    static void OnQueryBase(FrProcQuery &q) { *q.style |= kListStyleBits; }

    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kFrMsgInitialize:
            Build();
            break;
        case kFrMsgDraw:
            Draw();
            break;
        case kFrMsgInsets:
            if (auto *in = static_cast<FrInsets *>(out)) {
                // The margins follow the picture, which Draw mirrors by the same halves. Both must
                // use the same test, or the rows would lie over the wrong edges of the frame.
                const Halves h = HalvesOf(frame);
                *in = kListInsets;
                if (h.right)
                    std::swap(in->left, in->right);
                if (h.upper)
                    std::swap(in->bottom, in->top);
                return 0;
            }
            break;
        case kFrMsgMeasure:
            if (FrSize *desired = UiArg<kFrMsgMeasure>(value)->desired) {
                // The widest child sets the width, but never below 180; the heights add up.
                // Separators are measured too, since ForRows visits every child that is shown.
                float w = kListMinWidth, h = 0;
                ForRows([&](HFrame row) {
                    FrSize size{};
                    FrMeasureUnbounded(&size, row);
                    w = std::max(w, size.w);
                    h += size.h;
                });
                *desired = {w, h};
            }
            return 0;
        case kFrMsgArranged: {
            const FrArrangedMsg &a = *UiArg<kFrMsgArranged>(value);
            // y grows upward, so the first child goes to the top: the height is subtracted before
            // the child is placed. With a client height of 100 and two rows of 24, the first
            // starts at 76 and the second at 52.
            float top = a.clientHeight;
            ForRows([&](HFrame row) {
                FrSize size{};
                FrMeasureUnbounded(&size, row);
                top -= size.h;
                const FrPoint at{0, top};
                const FrSize full{a.clientWidth, size.h};
                FrSetRect(row, &at, &full);
            });
            break;
        }
        case kFrMsgNotifyChild: {
            const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            // Negative ids are separators, which have no entry to report.
            if (!n || int32_t(n->childId) < 0)
                break;
            if (n->code == kCodeDragOut && n->data) {
                FrPoint at{};
                FrMapPoint(&at, frame, reinterpret_cast<const FrPoint *>(n->data), FrGetParent(frame));
                // The child id is the entry number, so the record needs nothing else from the row.
                // It lives on the stack and is good only during the notification.
                const GmStartDockRecord record{uint32_t(n->childId), at};
                FrNotifyParent(frame, kCodeDragOut, reinterpret_cast<uintptr_t>(&record), nullptr);
                return 0;
            }
            if (n->code == kCodePick || n->code == kCodeClose) {
                // Once this returns, the button may have destroyed the list, so nothing of it is
                // touched afterwards.
                FrNotifyParent(frame, n->code, uint32_t(n->childId), nullptr);
                return 0;
            }
            break;
        }
        case kMsgHighlight:
            // A point outside all rows gives kNone, which takes the highlight off.
            Highlight(RowAt(UiArg<kGmStartListHighlight>(value)));
            return 0;
        case kMsgPick: {
            const uint32_t e = RowAt(UiArg<kGmStartListPick>(value));
            // A release on a separator or outside the rows picks nothing, and the list stays open.
            if (e != kNone)
                FrNotifyParent(frame, kCodePick, e, nullptr);
            return 0;
        }
        default:
            break;
        }
        return FrDefProc(msg, value, out);
    }

private:
    void Build() {
        int32_t separator = kFirstSeparatorId;
        for (uint32_t e : kRowOrder) {
            if (e == kNone) {
                FrCreate(frame, kChildStyle, uint32_t(separator++), UiCtlSeparatorProc, 0, nullptr);
                continue;
            }
            // An entry that is not shown gets no row. For the others the entry number is both the
            // child id and the creation parameter, which lets the list find a row by its entry.
            if (GmStartMenuEntryShown(e))
                FrCreate(frame, kChildStyle, e, GmStartRowProc, e, nullptr);
        }
    }

    template <typename F>
    void ForRows(F &&f) const {
        // The next sibling is looked up from the current child after the callback has run, so a
        // callback must not destroy the child it is given.
        for (HFrame c = FrGetRelative(frame, kFrRelSiblingFirst, 0); c; c = FrGetRelative(frame, kFrRelSiblingNext, c))
            if (FrIsShown(c))
                f(c);
    }

    // The row under a point of the list's client area; separators do not
    // count.
    uint32_t RowAt(const FrPoint *p) const {
        if (!p)
            return kNone;
        uint32_t found = kNone;
        ForRows([&](HFrame row) {
            const int32_t id = FrGetChildId(row);
            // Returning from the callback only skips this child. The loop itself goes on, so the
            // test for an earlier hit keeps the first match.
            if (found != kNone || id < 0)
                return;
            FrPoint pos{};
            FrSize size{};
            FrGetRects(row, &pos, &size, nullptr, nullptr);
            // The lower edges belong to the row and the upper ones do not, so neighbours never
            // both match: with rows at 52 to 76 and 76 to 100, y = 76 is in the upper one only.
            if (p->x >= pos.x && p->x < pos.x + size.w && p->y >= pos.y && p->y < pos.y + size.h)
                found = uint32_t(id);
        });
        return found;
    }

    void Highlight(uint32_t e) {
        // The button sends this at each move of a drag, so an unchanged row is left alone and not
        // redrawn.
        if (e == highlighted)
            return;
        // The old row is switched off before the new one is switched on, so at most one row is lit
        // by the list at a time.
        if (highlighted != kNone)
            if (const HFrame row = FrGetChild(frame, int32_t(highlighted)))
                FrSendMsg(row, kRowMsgHighlight, 0, nullptr);
        highlighted = e;
        if (e != kNone)
            if (const HFrame row = FrGetChild(frame, int32_t(e)))
                FrSendMsg(row, kRowMsgHighlight, 1, nullptr);
    }

    void Draw() const {
        const Halves h = HalvesOf(frame);
        const FrSize size = SizeOf(frame);
        // Drawing starts from the client origin, so the margins are taken off to reach the frame's
        // corner. With a left margin of 4 and a width of 200, x runs from -4 to 196; in the right
        // half the two ends are exchanged.
        const FrInsets in = FrGetInsets(frame);
        // The frame's whole rectangle from the client origin; a reversed
        // edge pair mirrors the picture.
        float x0 = -in.left, x1 = size.w - in.left, y0 = -in.bottom, y1 = size.h - in.bottom;
        if (h.right)
            std::swap(x0, x1);
        if (h.upper)
            std::swap(y0, y1);
        const FrQuadRect rect{x0, y0, x1, y1};
        const FrTexSize texture{128, 128};
        FrAddNineGridThirds(frame, &rect, FileIdName(kListFile).name, &texture, 7, 0, kListLayer, nullptr);
    }

    uint32_t highlighted = kNone;
};

// ---------------------------------------------------------------------------
// The start button (HUD child 110)
// ---------------------------------------------------------------------------
class CStartButton : public CCtlOwnDispatch<CStartButton> {
public:
    static constexpr const char *kProcName = "GmStartButton";
    static constexpr FrProc kBaseProc = UiCtlBtnProc;
    static void OnQueryBase(FrProcQuery &q) {
        q.baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(kButtonCaption));
        *q.style |= kButtonStyleBits;
    }

    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (FixedBox(msg, value, out, {kButtonW, kButtonH}))
            return 0;
        switch (msg->id) {
        case kFrMsgInitialize:
            // Remembered for DrawBackground, which anchors the image by it, and compared again
            // whenever the button moves.
            leftHalf = !HalvesOf(frame).right;
            // A shortcut released over the button undocks.
            FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
            break;
        case kFrMsgDrawElement: {
            const FrElementParams &e = *UiArg<kFrMsgDrawElement>(value);
            // Only the background, kind 0, is drawn here. The other kinds are swallowed as well,
            // because returning 0 keeps them from the base button.
            if (e.kind == 0)
                DrawBackground(e);
            return 0;
        }
        case kGmStartButtonLabel:
            if (const FrTextParams *t = UiArg<kGmStartButtonLabel>(value)) {
                // Only the left edge moves in by the margin: a text rectangle from 0 to 84 becomes
                // 9 to 84.
                const float rect[4] = {t->rect[0] + kLabelMargin, t->rect[1], t->rect[2], t->rect[3]};
                FrAddText(frame, t->text, t->length, rect, t->align, kFrStyleOwn, t->textFlags, kLabelColour,
                          t->info, t->models, 6);
            }
            return 0;
        case kFrMsgMoved: {
            const bool left = !HalvesOf(frame).right;
            // Redraws only when the button has crossed the middle of the screen, since only then
            // does the image change sides.
            if (left != leftHalf) {
                leftHalf = left;
                FrInvalidate(frame);
            }
            break;
        }
        case kFrMsgMouseDown:
            // The list being child 0 is itself the open state; no flag is kept for it. The press
            // point is stored only when this press opens the list, as only such a press can go on
            // as a slide into the rows.
            if (FrGetChild(frame, 0)) {
                CloseList();
            } else {
                OpenList();
                press = {UiArg<kFrMsgMouseDown>(value)->x, UiArg<kFrMsgMouseDown>(value)->y};
                dragging = false;
            }
            break;
        case kFrMsgMouseMove: {
            const FrMouseMsg &m = *UiArg<kFrMsgMouseMove>(value);
            const HFrame list = FrGetChild(frame, 0);
            // Lets the user press the button, slide onto a row and release there. Once the pointer
            // has gone 4 units the flag holds, so coming back near the press point still updates
            // the highlight.
            if (list && FrIsMouseButtonDown(0) && (dragging || Distance(press, {m.x, m.y}) >= kButtonDragStart)) {
                dragging = true;
                FrPoint at{};
                const FrPoint p{m.x, m.y};
                // The move arrives in the button's coordinates, but the list compares with the
                // positions of its rows, so the point is mapped first.
                FrMapPoint(&at, frame, &p, list);
                FrSendMsg(list, kMsgHighlight, UiWord<kGmStartListHighlight>(&at), nullptr);
            }
            break;
        }
        case kFrMsgMouseUp: {
            const FrMouseMsg &m = *UiArg<kFrMsgMouseUp>(value);
            if (const HFrame list = FrGetChild(frame, 0)) {
                FrPoint at{};
                const FrPoint p{m.x, m.y};
                FrMapPoint(&at, frame, &p, list);
                // If a row lies there, its pick comes back through the notification below and
                // closes the list while this send is still running. The list's handle must not be
                // used after this line.
                FrSendMsg(list, kMsgPick, UiWord<kGmStartListPick>(&at), nullptr);
            }
            dragging = false;
            break;
        }
        case kGmStartButtonToggle:
            if (FrGetChild(frame, 0))
                CloseList();
            else
                OpenList();
            return 0;
        case kFrMsgDragOver: {
            const FrDragMsg &d = *UiArg<kFrMsgDragOver>(value);
            // Answers an icon's drag with the row kind. The icon reads that answer at the end of
            // its drag as a request to undock, so the two values have to match.
            if (d.type == kGmDragStartIcon && d.accept)
                *reinterpret_cast<uintptr_t *>(d.accept) = kGmDragStartRow;
            break;
        }
        case kFrMsgNotifyChild: {
            const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
            if (!n || n->childId != 0)
                break;
            if (n->code == kCodeDragOut && n->data) {
                // The list's record is const and lives on its stack, so a copy is made and its
                // point mapped into the parent's frame.
                GmStartDockRecord record = *reinterpret_cast<const GmStartDockRecord *>(n->data);
                FrPoint at{};
                FrMapPoint(&at, frame, &record.point, FrGetParent(frame));
                record.point = at;
                // The icon sends this same code with no data. From here the data points to a
                // record with the entry and the drop point, so the receiver can tell the two cases
                // apart by it.
                FrNotifyParent(frame, kGmStartNotifyUndock, reinterpret_cast<uintptr_t>(&record), nullptr);
                return 0;
            }
            if (n->code == kCodePick) {
                const uint32_t e = uint32_t(n->data);
                // A pick of a disabled entry is consumed but changes nothing, and the list stays
                // open.
                if (e < kGmStartEntryCount && GmStartMenuEntryEnabled(e)) {
                    // The entry number was copied out first, so the list can go before the parent
                    // is told. The parent thus finds the menu already closed when it opens the
                    // entry.
                    CloseList();
                    FrNotifyParent(frame, kGmStartNotifySelect, e, nullptr);
                }
                return 0;
            }
            if (n->code == kCodeClose) {
                CloseList();
                return 0;
            }
            break;
        }
        default:
            break;
        }
        return FrDefProc(msg, value, out);
    }

    void OpenList() {
        if (FrGetChild(frame, 0))
            return;
        const HFrame list = FrCreate(frame, kChildStyle, 0, GmStartListProc, 0, nullptr);
        if (!list)
            return;
        FrSize size{};
        // The size has to be known before the position: on the right and in the upper half the
        // list is placed by its far edge.
        FrMeasureUnbounded(&size, list);
        const FrSize button = SizeOf(frame);
        const Halves h = HalvesOf(frame);
        // In the right half the right edges meet, so the list extends inwards: a button of 84 and
        // a list of 180 give x = -96.
        const float x = h.right ? button.w - size.w : 0.0f;
        // Frames grow upward: in the lower half the list rises from 15
        // units below the button's top, in the upper half it hangs from 15
        // units above its bottom.
        const float y = h.upper ? kListOverlap - size.h : button.h - kListOverlap;
        // For a button 21 high and a list 300 high, the lower half gives y = 6, and the list rises
        // from there. The upper half gives y = -285, so the list's top is at 15.
        const FrPoint at{x, y};
        FrSetRect(list, &at, &size);
        FrSendMsg(frame, 71, 1, nullptr);
    }

    void CloseList() {
        if (const HFrame list = FrGetChild(frame, 0))
            FrDestroy(list);
        // Sent even when no list was found, so the button ends up in the closed state in either
        // case. OpenList sends the same message with 1.
        FrSendMsg(frame, 71, 0, nullptr);
    }

private:
    void DrawBackground(const FrElementParams &e) const {
        if (!g_buttonImage)
            return;
        const FrSize size = SizeOf(frame);
        uint32_t cell = (ButtonState(frame, kBtnQueryChecked) || ButtonState(frame, kBtnQueryPushed)) ? 2 : 0;
        if (FrIsMouseOver(frame) || FrHasFocus(frame))
            cell += 1;
        // The cell is 27 high, of which 21 cover the button and 3 stick out above and below. At a
        // height of 21 this gives 128 wide and 3 over, the cell's own size; at 42 it gives 256 and
        // 6.
        const float w = size.h * 128.0f / 21.0f, over = size.h * 3.0f / 21.0f;
        // The image is wider than the button and is anchored at the screen's side. At 84 x 21 it
        // covers 0 to 128 in the left half and -44 to 84 in the right half, so the surplus of 44
        // always points inwards.
        const float x0 = leftHalf ? 0.0f : size.w - w;
        const FrQuadRect rect{x0, -over, x0 + w, size.h + over};
        FrAddImgListImage(frame, &rect, g_buttonImage, cell, e.layer, nullptr);
    }

    FrPoint press{};
    bool dragging = false;
    bool leftHalf = true;
};

}  // namespace gm_startmenu

uintptr_t GmStartButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_startmenu;
    // The button's image lives while start buttons exist.
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!g_buttonImage, "GmStartMenu: a second start-button image");
        if (!g_buttonImage)
            g_buttonImage = FrImgListCreateGrid(kImgFmtArgb4444, 7, 0, &kButtonCell, &kButtonImage,
                                                FileIdName(kButtonFile).name, kButtonCells);
    } else if (msg->id == kFrMsgClassShutdown) {
        ASSERTMSG(g_buttonImage, "GmStartMenu: the start-button image went missing");
        if (g_buttonImage)
            HandleClose(HandleOf(g_buttonImage));
        // Cleared so that a later class init can create the image again without tripping its
        // assertion.
        g_buttonImage = nullptr;
    }
    return CtlInstanceProc<CStartButton>(msg, value, out);
}

uintptr_t GmStartListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<gm_startmenu::CStartList>(msg, value, out);
}

uintptr_t GmStartRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<gm_startmenu::CStartRow>(msg, value, out);
}

uintptr_t GmStartIconProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<gm_startmenu::CStartIcon>(msg, value, out);
}

uint32_t GmStartMenuIconEntry(HFrame icon) {
    const auto *self = CtlInstanceOf<gm_startmenu::CStartIcon>(icon);
    // A frame without an icon instance gives kNone, which is not a valid entry, so callers must
    // test for it before using the result as an entry number.
    return self ? self->entry : gm_startmenu::kNone;
}

// The frame system: the public face.
//
// Every piece of the interface is a frame, a record in one tree under the
// root frame, reached from outside only through an HFrame. A frame does
// nothing by itself: it is driven by a stack of message procedures, the most
// derived on top, which the frame system reaches only by messages. Frames
// are laid out in frame units (x to the right, y upward, origin at the
// screen's bottom-left corner).
//
// Any handler may destroy frames, so a handle kept across a call that may
// run foreign code is checked with FrIsValid before it is used again.
//
// Thread rules: the game's event context's thread only; no locks.
#pragma once

#include <cstdint>

#include "App/FrPlacement.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrApi.h"

// A 32-bit index into the frame id table; 0 is never a frame. Calls that
// take a parent take 0 for the root.
using HFrame = uint32_t;

// ---------------------------------------------------------------------------
// Messages and procedures
// ---------------------------------------------------------------------------
// Built afresh for every call; a procedure never keeps it.
struct FrameMsg {
    HFrame frame;  // 0 for class messages
    uint32_t id;
    uintptr_t *procData;  // the receiving entry's data word; null for class messages
    uint32_t style;
    uint32_t flags;  // the receiving entry's flags
    uint32_t level;  // 0 = the deepest base
};

// value: a word whose meaning depends on the message, often a pointer to a
// payload; out may be null.
using FrProc = uintptr_t (*)(const FrameMsg *msg, uintptr_t value, void *out);

// Frame message ids below 70. 60..69 are broadcasts: only frames registered
// for them (FrRegisterMsg) receive them.
enum FrMsgId : uint32_t {
    kFrMsgDrawElement = 1,  // FrElementParams
    kFrMsgLayerActive = 2,  // 1 activated, 0 deactivated (popups)
    kFrMsgChar = 3,
    kFrMsgQueryBase = 4,      // FrProcQuery
    kFrMsgClassInit = 5,      // frame 0: a procedure's first use
    kFrMsgClassShutdown = 6,  // frame 0: the last frame went
    kFrMsgCloseQuery = 7,     // out: uint32_t veto word
    kFrMsgDraw = 8,
    kFrMsgAttached = 9,  // pointer to the entry's param word (uintptr_t)
    kFrMsgInitialize = 10,
    kFrMsgDetached = 11,
    kFrMsgEnableChanged = 12,
    kFrMsgInsets = 19,
    kFrMsgHitTestClient = 20,
    kFrMsgHitTestFrame = 21,
    kFrMsgImeCandidates = 22,        // FrImeCandidateMsg
    kFrMsgImeCandidatesClosed = 23,  // null
    kFrMsgImeCandidatesOpened = 24,  // FrImeCandidateMsg
    kFrMsgInputMode = 25,            // FrInputModeKeyMsg
    kFrMsgImeReadingEnd = 26,        // null
    kFrMsgImeReading = 27,           // FrImeReadingMsg
    kFrMsgImeCursor = 28,            // three u32 words
    kFrMsgImeComposition = 29,       // FrImeCompositionMsg
    kFrMsgKeyDown = 30,
    kFrMsgFocus = 31,
    kFrMsgKeyUp = 32,
    kFrMsgAlpha = 33,
    kFrMsgMouseDown = 34,
    kFrMsgHover = 35,
    kFrMsgDragEnd = 36,
    kFrMsgDragMove = 37,
    kFrMsgDrop = 38,
    kFrMsgDropTarget = 39,
    kFrMsgDragOver = 40,
    kFrMsgNonClient = 41,
    kFrMsgMouseMove = 42,
    kFrMsgMouseLook = 43,
    kFrMsgMouseUp = 44,
    kFrMsgWheel = 45,
    kFrMsgNotifyChild = 46,  // FrNotifyRecord
    kFrMsgNotifyOwn = 47,    // FrNotifyRecord; out: the answer word (uintptr_t)
    kFrMsgMoved = 48,
    kFrMsgCachedDraw = 49,
    kFrMsgShowChanged = 50,
    kFrMsgArranged = 51,
    kFrMsgMeasure = 52,
    kFrMsgFontChanged = 53,
    kFrMsgTextDecoded = 54,
    kFrMsgTimer = 55,             // FrTimerMsg
    kFrMsgMoveBegin = 56,
    kFrMsgMoveEnd = 57,
    kFrMsgResizeBegin = 58,
    kFrMsgResizeEnd = 59,
    kFrMsgUpdate = 60,            // broadcast: FrUpdateMsg
    kFrMsgTick = 61,              // broadcast: FrTickMsg
    kFrMsgInputModeChanged = 62,  // broadcast: FrInputModeMsg
    kFrMsgKeyMapChanged = 63,     // broadcast: null
    kFrMsgLanguage = 64,          // broadcast: FrLanguageMsg
    kFrMsgHoverFrame = 65,        // broadcast
    kFrMsgPosted = 66,            // broadcast: FrPostedMsg
    kFrMsgRender = 67,            // broadcast: FrRenderMsg
    kFrMsgRenderDone = 68,        // broadcast: null
    kFrMsgScreenSize = 69,        // broadcast: null
    kFrMsgFirstUser = 70,         // control and user messages
};
// UI messages of the client-state modules: kFrUiMsgBase + n.
inline constexpr uint32_t kFrUiMsgBase = 0x10000000;

// Notification codes; 6 and up belong to the controls.
enum FrNotifyCode : uint32_t {
    kFrNotifyClose = 1,
    kFrNotifyCreated = 2,
    kFrNotifyDestroyed = 3,
    kFrNotifySize = 4,
    kFrNotifyMouseDown = 5,
    kFrNotifyFirstControl = 6,
};

// Message 4's value: a procedure names its base procedure. The out words
// are preset to no base, flags 0 and the procedure's own param.
struct FrProcQuery {
    HFrame parent;
    uint32_t *style;      // the new frame's style word
    uintptr_t param;      // the param given for this procedure
    FrProc baseProc;      // out: null ends the chain
    uint32_t baseFlags;   // out: flags of the base's entry (bit 31 clear)
    uintptr_t baseParam;  // out: param for the base
};

// Messages 46 and 47.
struct FrNotifyRecord {
    HFrame sender;
    uint32_t childId;
    uint32_t code;  // FrNotifyCode
    uintptr_t data;
    void *out;         // the raiser's out pointer
    uintptr_t answer;  // 0 when sent; a non-zero answer to 47 consumes it
};

// Message 1.
struct FrElementParams {
    uint32_t kind;  // 0 background
    uint32_t state;
    float rect[4];   // left, bottom, right, top
    uint32_t layer;  // 0..9
    void *out;
};

struct FrUpdateMsg {  // 60
    float smoothed;
    float raw;
    uintptr_t renderWord;
};
struct FrTickMsg {  // 61
    float smoothed;
    float raw;
};
struct FrInputModeMsg {  // 62
    uint32_t previous;
    uint32_t mode;
};
struct FrLanguageMsg {  // 64
    uint32_t language;
    uint32_t flag;
};
struct FrPostedMsg {  // 66
    uint32_t selector;
    uint32_t code;
    uint32_t size;
    const void *data;
};
struct FrRenderMsg {  // 67
    float fraction;
};
struct FrTimerMsg {  // 55
    uint32_t id;
    float elapsed;  // seconds when it became due, at least the interval
};

// ---------------------------------------------------------------------------
// State and style bits
// ---------------------------------------------------------------------------
enum : uint32_t {
    kFrStateClips = 0x1,
    kFrStateClippedOut = 0x2,
    kFrStateCreated = 0x4,
    kFrStateDestroying = 0x8,
    kFrStateDisabled = 0x10,
    kFrStateFocus = 0x20,
    kFrStateMouseOver = 0x40,
    kFrStateDropTarget = 0x80,
    kFrStateConstructed = 0x100,
    kFrStateHidden = 0x200,
    kFrStateCustomAlpha = 0x400,
    kFrStateLaidOut = 0x800,
    kFrStateNoCacheNotify = 0x1000,
    kFrStateArrangeOwed = 0x2000,
    kFrStateCacheFlag = 0x4000,
    kFrStateNonClientA = 0x8000,
    kFrStateNonClientB = 0x10000,
    kFrStateTransparent = 0x20000,
    kFrStateInitial = kFrStateConstructed | kFrStateCacheFlag,                     // 0x4100
    kFrStateNotShown = kFrStateClippedOut | kFrStateHidden | kFrStateTransparent,  // 0x20202
};
enum : uint32_t {
    kFrStyleHidden = 0x1,
    kFrStyleDisabled = 0x2,
    kFrStyleAutoClose = 0x8,
    kFrStyleModal = 0x10,
    kFrStylePopup = 0x20,
    kFrStyleClipClient = 0x40,
    kFrStyleFillParent = 0x80,
    kFrStyleArrangeParent = 0x100,
    kFrStyleSizeParent = 0x200,
    kFrStyleOverlay = 0x400,
};

// ---------------------------------------------------------------------------
// Frames and the tree
// ---------------------------------------------------------------------------
// Creates a frame under parent (0: the root) with the procedure chain that
// proc names; its procedures see message 9, then the parent hears
// notification 2 and the frame message 10. name: its key in the parent's
// form, or null.
HFrame FrCreate(HFrame parent, uint32_t style, uint32_t childId, FrProc proc, uintptr_t param, const char16_t *name);
// 1 when the frame was destroyed (or vanished meanwhile), 0 when vetoed.
uint32_t FrClose(HFrame frame);
// Nothing for a handle that is no longer valid.
void FrDestroy(HFrame frame);
void FrDestroyChildren(HFrame frame);
// 0 for 0 and for stale handles.
uint32_t FrIsValid(HFrame frame);
void FrAssertValid(HFrame frame, uint32_t unused);
uint32_t FrIsDestroying(HFrame frame);
void FrEnable(HFrame frame, uint32_t enable);
void FrShow(HFrame frame, uint32_t show);
uint32_t FrIsEnabled(HFrame frame);
uint32_t FrIsVisible(HFrame frame);
// No bit of the not-shown mask on the frame or any ancestor.
uint32_t FrIsShown(HFrame frame);
// Not disabled itself nor by an ancestor below the nearest popup or overlay.
uint32_t FrIsEnabledInLayer(HFrame frame);
uint32_t FrHasFocus(HFrame frame);
uint32_t FrIsMouseOver(HFrame frame);
void FrSetCacheNotify(HFrame frame, uint32_t enable);
uint32_t FrTestStyle(HFrame frame, uint32_t mask);
void FrSetUserData(HFrame frame, uint32_t value);
uint32_t FrGetUserData(HFrame frame);

// ---------------------------------------------------------------------------
// Procedures and sending
// ---------------------------------------------------------------------------
// Installs proc on a new top entry; returns its level.
uint32_t FrPushProc(HFrame frame, FrProc proc, uint32_t flags);
// The old procedure gets message 11 and must leave its data word 0; the new
// one gets message 9. REQUIRES: the level exists; flags bit 31 clear.
void FrSetProc(HFrame frame, uint32_t level, FrProc proc, uint32_t flags);
// REQUIRES: level is the top. Sends nothing.
void FrPopProc(HFrame frame, uint32_t level);
// REQUIRES: set and clear leave bit 31 alone.
void FrSetProcFlags(HFrame frame, FrProc proc, uint32_t set, uint32_t clear);
uint32_t FrHasProc(HFrame frame, FrProc proc);
// To the top attached procedure. REQUIRES: id >= 70.
uintptr_t FrSendMsg(HFrame frame, uint32_t id, uintptr_t value, void *out);
// Passes a message to the next lower procedure; class messages and 9 and 11
// are never passed on.
uintptr_t FrDefProc(const FrameMsg *msg, uintptr_t value, void *out);
// REQUIRES: code > 5.
uintptr_t FrNotifyParent(HFrame frame, uint32_t code, uintptr_t data, void *out);
// The frame system's own base procedure: draws the standard elements in
// the layer colours.
uintptr_t FrBaseProc(const FrameMsg *msg, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Broadcasts
// ---------------------------------------------------------------------------
void FrRegisterMsg(HFrame frame, uint32_t id);
void FrUnregisterMsg(HFrame frame, uint32_t id);
// REQUIRES: id >= 70.
uintptr_t FrSendUiMsg(uint32_t id, uintptr_t value, void *out);
// Every frame registered when it starts gets the message once, in
// registration order.
void FrBroadcast(uint32_t id, uintptr_t value, void *out);

// ---------------------------------------------------------------------------
// Start-up, tick and render
// ---------------------------------------------------------------------------
// REQUIRES: not started; a device.
void FrApiInit(HGrDevice device);
void FrShutdown();
// flags bit 0: do not reload fonts and layouts; bit 1 is passed on in
// broadcast 64.
void FrSetLanguage(uint32_t language, uint32_t flags);
void FrSetCacheEnabled(uint32_t on);
uint32_t FrIsCacheEnabled();
// Smoothed frame time: short steps averaged over eight ticks with the
// difference paid back at an eighth per tick; 0.25 s and more pass at once.
float FrTickSmooth(float seconds);

// ---------------------------------------------------------------------------
// The render cache: frames are drawn by ascending draw level (the main tree,
// then popup layers, then overlays); a steady screen replays one recorded
// command list.
// ---------------------------------------------------------------------------
// Message 49 (a frame with style 0x40 draws by itself): the render pass's
// fraction and the viewport just set, normalised to the screen.
struct FrCachedDrawMsg {
    float fraction;
    float left, bottom, right, top;
};
// On: the frame is drawn also while the cache switch is off (state 0x4000).
void FrSetCacheFlag(HFrame frame, uint32_t on);

// ---------------------------------------------------------------------------
// Mouse input and dragging
// ---------------------------------------------------------------------------
// Mouse flags: a frame takes part in a hit test only when its flags hold
// every bit of the test's mask. 17 at creation.
enum : uint32_t {
    kFrMouseLeft = 0x1,
    kFrMouseMiddle = 0x2,
    kFrMouseRight = 0x4,
    kFrMouseDropTarget = 0x8,
    kFrMouseHover = 0x10,
    kFrMouseWheel = 0x20,
};
// Messages 34, 42, 43, 44 and 45. Positions are the frame's client
// coordinates (normalised -1 .. 1 for style 0x40); 43 carries the relative
// motion in frame units instead.
// Messages 20 and 21 (hit tests): the point relative to the client's (20)
// or the frame's (21) bottom-left corner, that rectangle's size, and the
// answer a procedure may overwrite (0 no hit, 1 hit, 2 and up a non-client
// part: 2 close box, 4..11 corners and edges, 12 caption).
struct FrHitRecord {
    float x, y, width, height;
    uint32_t *result;
};
// Message 41: the pressed or hovered non-client part changed. mask holds
// (1 << code) of the old and new codes below 32.
struct FrHitStateMsg {
    uint32_t flags;  // the mouse event's flag word
    uint32_t mask;
    uint32_t pressed, hover;
};
struct FrMouseMsg {
    uint32_t button;  // 45: the wheel amount
    uint32_t doubleClick;
    float x, y;
    uint32_t over;      // 1 when the pointer is over this frame
    uint32_t captured;  // the frame's captured-button set
    uint32_t modifiers;
};
// Messages 36-38 and 40. The source's 36 and 37 carry the accept word's
// value; the target's 38 and 40 a pointer to it (40 sets it to accept).
struct FrDragMsg {
    float x, y;
    uint32_t type;
    const void *data;
    uintptr_t accept;
    uint32_t modifiers;
    uint32_t doubleClick;
};
// Broadcast 65: the hover frame changed.
struct FrHoverMsg {
    HFrame hover;     // 0: none
    HFrame previous;  // 0: none, or no longer a frame
};
// Drag flag bit 0: the drop happens at the next press of the drag button
// instead of at its release.
inline constexpr uint32_t kFrDragDropOnPress = 0x1;
// flags = set | (flags & ~clear).
void FrSetMouseFlags(HFrame frame, uint32_t set, uint32_t clear);
HFrame FrGetMouseOverFrame();
// Cancels a drag under way first. size > 0: the data is copied and freed at
// the end of the drag; 0: the caller's data is referred to.
void FrDragBegin(HFrame source, uint32_t button, uint32_t flags, uint32_t type, const void *data, uint32_t size);
void FrDragCancel();
// Relative motion (message 43) for a held button until it is released.
void FrCaptureMouse(uint32_t button);
// The cursor is shown while shows outnumber hides (counting from 0).
void FrShowCursor(uint32_t show);
// The interface is drawn while shows outnumber hides (counting from 0);
// hidden, only the world's views - the root's children that draw by
// themselves (style 0x40), without the frames on them - are drawn and take
// the mouse.
void FrShowInterface(uint32_t show);
// Drawing only what changed: a render pass in which no frame's content,
// place, visibility, fade, caret or cursor changed, nothing new was asked of
// the device and every frame that draws itself reports its picture still
// draws nothing and presents nothing (the window keeps its last frame); its
// updates, timers and animations run as in any pass. Marks the next pass as
// one that draws.
void FrMarkChanged();
// While on (counted), every pass draws whole, changed or not.
void FrSetDrawEveryPass(uint32_t on);
// A frame that draws itself (message 49) says whether that drawing would
// repeat its last picture; off at creation, so such a frame draws in every
// pass until it says otherwise.
void FrSetDrawStill(HFrame frame, uint32_t still);
// Passes since start-up that drew nothing, and those that drew.
uint32_t FrGetUnchangedPasses();
uint32_t FrGetDrawnPasses();
uint32_t FrIsInterfaceShown();
// Hot spots count pixels from the 32 x 32 image's top-left.
struct FrCursorHotSpot {
    uint32_t x, y;
};
// Standard cursor index (0..5) := the named image.
void FrDefineCursor(uint32_t index, const char16_t *name, const FrCursorHotSpot *hotSpot);
// The frame's own cursor, shown at once while the frame is under the mouse;
// a null hot spot is the image's top left.
void FrSetCursor(HFrame frame, const char16_t *name, const FrCursorHotSpot *hotSpot);
void FrSetCursorImage(HFrame frame, const char16_t *name);
void FrSetCursorTexture(HFrame frame, HGrTexture texture);
void FrSetCursorIndex(uint32_t index, HFrame frame);
// Back to standard cursor 0.
void FrClearCursor(HFrame frame);
// Back to standard cursor 0 when the frame's own cursor shows the named image
// (set by name); a cursor of another image stays.
void FrRemoveCursor(HFrame frame, const char16_t *name);
// REQUIRES: button <= 4.
uint32_t FrIsMouseButtonDown(uint32_t button);
// REQUIRES: key <= 116.
uint32_t FrIsKeyDown(uint32_t key);
// REQUIRES: key == 5 (caps lock).
uint32_t FrGetKeyToggle(uint32_t key);

// ---------------------------------------------------------------------------
// Keyboard input, focus and hotkeys
// ---------------------------------------------------------------------------
// Messages 30 and 32.
struct FrKeyMsg {
    uint32_t key;  // as resolved
    uint32_t repeat;
    uint32_t modifiers;
};
inline constexpr uint32_t kFrKeyCount = 117;
HFrame FrGetFocus();
void FrSetFocus(HFrame frame);
void FrAddHotkey(HFrame frame, uint32_t key, uint32_t flags);
void FrRemoveHotkey(HFrame frame, uint32_t key, uint32_t flags);
void FrRemoveAllHotkeys(HFrame frame);
void FrAddCharHook(HFrame frame, uint32_t flags);
void FrRemoveCharHook(HFrame frame);
// REQUIRES: count == 117.
void FrSetKeyMap(uint32_t count, const uint32_t *map);
void FrGetKeyMap(uint32_t count, uint32_t *map);
uint32_t FrKeyFindNext(uint32_t key, uint32_t *iterator, uint32_t *found);
uint32_t FrGetInputMode();

// ---------------------------------------------------------------------------
// Timers: one-shot; message 55 when due.
// ---------------------------------------------------------------------------
// REQUIRES: 0 <= seconds, finite.
void FrSetTimer(HFrame frame, uint32_t id, float seconds);
void FrKillTimer(HFrame frame, uint32_t id);

// ---------------------------------------------------------------------------
// Image lists: equal cells in texture pages.
// ---------------------------------------------------------------------------
VD_DECLARE_HANDLE(HFrameImageList);
struct FrCellSize {
    uint32_t width, height;
};
HFrameImageList FrImgListCreate(ImgFormat format, uint32_t textureOp, uint32_t stageFlags, const FrCellSize *cellSize,
                                uint32_t unused);
HFrameImageList FrImgListCreateGrid(ImgFormat format, uint32_t textureOp, uint32_t stageFlags,
                                    const FrCellSize *cellSize, const FrCellSize *imageSize, const char16_t *imageFile,
                                    uint32_t cellCount);
void FrImgListAddLayer(HFrameImageList list, ImgFormat format, uint32_t textureOp, uint32_t stageFlags);
void FrImgListSetMaterialParams(HFrameImageList list, uint32_t extraFlags, uint32_t lastArgument);
void FrImgListGetCellSize(HFrameImageList list, float *width, float *height);
uint32_t FrImgListAlloc(HFrameImageList list);
void FrImgListFree(HFrameImageList list, uint32_t cell);
void FrImgListSetImage(HFrameImageList list, uint32_t cell, HGrTexture source, const GrPoint *sourcePos,
                       uint32_t copyFlags, uint32_t flags);
void FrImgListSetImageRect(HFrameImageList list, uint32_t cell, const GrPoint *offset, HGrTexture source,
                           const int32_t *sourceRect, uint32_t copyFlags, uint32_t flags);
void FrImgListCopyCell(HFrameImageList destination, uint32_t destinationCell, HFrameImageList source,
                       uint32_t sourceCell, uint32_t flags);
// A new handle on the page material; size and origin in texture coordinates.
HGrMaterial FrImgListGetCell(HFrameImageList list, uint32_t cell, float *size, float *origin);
HGrTexture FrImgListGetCellTexture(HFrameImageList list, uint32_t cell, float *size, float *origin);
// A new texture holding one layer's cell alone at its origin (sides the
// powers of two that hold the cell). REQUIRES: layer below the list's count.
HGrTexture FrImgListGetCellRect(HFrameImageList list, uint32_t cell, uint32_t layer);

// ---------------------------------------------------------------------------
// Fonts, text styles and screen metrics
// ---------------------------------------------------------------------------
// A face's character range.
struct FrFontRange {
    uint32_t first, last;
};
void FrFontDefine(uint32_t languageRow, int32_t sizeClass, uint32_t slot, uint32_t value, const FrCellSize *size,
                  uint32_t faceCount, const char16_t *const *faceNames, const FrFontRange *faceRanges);
// REQUIRES: the colour's alpha byte is not 0.
void FrTextStyleDefine(uint32_t style, uint32_t slot, uint32_t textFlags, const uint32_t *color, const char16_t *name);
// The first style of that name (ASCII letters folded), or -1.
int32_t FrTextStyleFind(const char16_t *name);
// Stores the style index and sends message 53.
void FrSetFont(HFrame frame, uint32_t style);
float FrGetFontHeight(HFrame frame);
float FrFontGetHeight(uint32_t style);
int32_t FrGetUiSize();
void FrSetUiSize(int32_t sizeClass);
float FrGetUiScale();
uint32_t FrGetUiSizeAuto();
// Frame units per screen pixel, and the screen in frame units.
float FrGetPixelSize();
void FrGetScreenSize(float *width, float *height);

// ---------------------------------------------------------------------------
// Relations: children by id and name, sibling order, order keys, layers
// ---------------------------------------------------------------------------
// The oldest living child with that id (parent 0: the root), or 0.
HFrame FrGetChild(HFrame parent, int32_t childId);
int32_t FrGetChildId(HFrame frame);
HFrame FrGetParent(HFrame frame);
// A child of frame that code names relative to reference (FrRelativeCode);
// codes 2, 4, 5 and 6 need a reference child.
enum FrRelativeCode : uint32_t {
    kFrRelOrderFirst = 0,
    kFrRelSiblingFirst = 1,
    kFrRelOrderNext = 2,
    kFrRelSiblingLast = 3,
    kFrRelOrderPrev = 4,
    kFrRelSiblingNext = 5,
    kFrRelSiblingPrev = 6,
    kFrRelOrderLast = 7,
};
HFrame FrGetRelative(HFrame frame, uint32_t code, HFrame reference);
// 1 when a is b or an ancestor of b.
uint32_t FrIsAncestor(HFrame a, HFrame b);
// where 0: directly after sibling (first without one); 1: directly before it
// (last without one); other values change nothing.
void FrSetSiblingPos(HFrame frame, uint32_t where, HFrame sibling);
// Children are drawn by ascending order key; equal keys in the order set.
void FrSetOrder(HFrame frame, int32_t key);
// Activates the popup layer that holds the frame.
void FrActivate(HFrame frame);

// ---------------------------------------------------------------------------
// Rectangles, anchors and placement
// ---------------------------------------------------------------------------
// Anchors: 2 left, 8 right, 4 bottom, 16 top; 1 placed by the form.
enum : uint32_t {
    kFrAnchorForm = 0x1,
    kFrAnchorLeft = 0x2,
    kFrAnchorBottom = 0x4,
    kFrAnchorRight = 0x8,
    kFrAnchorTop = 0x10,
};
struct FrPoint {
    float x, y;
};
struct FrSize {
    float w, h;
};
// left, bottom, right, top.
struct FrRectF {
    float left, bottom, right, top;
};
struct FrInsets {
    float left, bottom, right, top;
};
struct FrSizeInt {
    int32_t w, h;
};
// Placement flags of FrRectPlace and FrRectInset.
enum : uint32_t {
    kFrPlaceBottom = 0x1,
    kFrPlaceCentre = 0x2,
    kFrPlaceLeft = 0x4,
    kFrPlaceRight = 0x8,
    kFrPlaceTop = 0x10,
    kFrPlaceFillWidth = 0x20,
    kFrPlaceFillHeight = 0x40,
    kFrPlaceConsumeWidth = 0x80,
    kFrPlaceConsumeHeight = 0x100,
};
// Size constraints of FrRectPlace: 1 exact, 2 maximum, 4 minimum width; 8,
// 0x10, 0x20 the same for the height. The out fields get the placement.
struct FrRectPlacement {
    uint32_t flags;
    float width, height;
    float outX, outY, outWidth, outHeight;
};
// offset: the frame's bottom-left from the parent's client bottom-left.
void FrSetRect(HFrame frame, const FrPoint *offset, const FrSize *size);
void FrSetRectAnchored(HFrame frame, const FrPoint *offset, const FrSize *size, uint32_t anchors);
void FrSetPos(HFrame frame, const FrPoint *pos);
// Negative sizes become 1; an unanchored frame keeps its centre.
void FrSetWidth(HFrame frame, float width);
void FrSetHeight(HFrame frame, float height);
void FrSetSize(HFrame frame, const FrSize *size);
// Scrolls the children; both are rounded to whole units, halves to even.
void FrSetChildOffset(HFrame frame, const FrPoint *offset);
void FrSetPlacement(HFrame frame, const FrPlacement *placement);
void FrGetPlacement(HFrame frame, FrPlacement *out);
void FrSetMinSize(HFrame frame, const FrSizeInt *size);
FrSizeInt FrGetMinSize(HFrame frame);
void FrSetMaxSize(HFrame frame, const FrSizeInt *size);
// Any out may be null; frame 0 is the root.
void FrGetRects(HFrame frame, FrPoint *pos, FrSize *size, FrSize *parentClient, uint32_t *flags);
// A point of the view's normalised square (-1..1 both ways) in the frame's
// own units: (W (x + 1) / 2, H (y + 1) / 2). REQUIRES: a frame.
void FrMapViewPoint(FrPoint *out, HFrame frame, const FrPoint *normalised);
FrInsets FrGetInsets(HFrame frame);
FrRectF FrGetVisibleRect(HFrame frame);
void FrMapPoint(FrPoint *out, HFrame from, const FrPoint *point, HFrame to);
void FrMapFromNormalized(FrPoint *out, HFrame frame, const FrPoint *point);
// To the nearest whole pixel, halves to even.
void FrSnapPoint(FrPoint *out, const FrPoint *point);
// mode 0..2 and the two values go to the graphics core's perspective set-up.
// The one frame that follows the mouse (a popup root child, never taking the
// mouse): its bottom-left lies at the pointer minus offset.
HFrame FrCursorFrameCreate(uint32_t style, FrProc proc, uintptr_t value, const FrSize *size, const FrPoint *offset);
// FrClose's answer, 0 without such a frame.
uint32_t FrCursorFrameDestroy();
// Tool tips: the tip frame (style | popup, the proc, the data as creation
// value) shows beside the frame while the frame is under the mouse. A non-zero
// size copies the data; size 0 keeps the caller's pointer, which must live on.
void FrSetTip(HFrame frame, uint32_t style, FrProc proc, const void *data, uint32_t size);
// anchor: the frame's point (x: 2 left, 4 right; y: 1 bottom, 8 top; else the
// centre); alignment: the tip's point put there, the same flags. The first
// FrSetTip puts the tip's lower-left on the frame's upper-right.
void FrSetTipParams(HFrame frame, uint32_t anchor, uint32_t alignment, const FrPoint *offset);
// The placement stays.
void FrClearTip(HFrame frame);
uint32_t FrHasTip(HFrame frame);
// A window frame's title texts, encoded; decoded in the current language and
// again on every language change (key texts are not asked again).
void FrSetNonclientText(HFrame frame, const char16_t *encoded);
void FrSetNonclientKeyText(HFrame frame, const char16_t *encoded);
// The decoded text; empty while it is being decoded.
const char16_t *FrGetNonclientText(HFrame frame);
const char16_t *FrGetNonclientKeyText(HFrame frame);
void FrSetProjection(HFrame frame, uint32_t mode, float value1, float value2);
// Places frame inside reference (FrSetRect); with the consume flags the
// reference shrinks by what was placed.
void FrRectPlace(HFrame frame, uint32_t flags, FrRectF *reference, FrRectPlacement *place);
// The same placement without applying it; grows the accumulator.
void FrRectPlaceGrow(HFrame frame, uint32_t flags, FrRectF *reference, FrSize *accumulator, FrRectPlacement *place);
// Moves edges inward by amount, never past the opposite edge. flags: some of
// 1 bottom, 4 left, 8 right, 16 top.
void FrRectInset(uint32_t flags, FrRectF *rect, float amount);
void FrRectInsetTrack(uint32_t flags, FrRectF *rect, float amount, FrPoint *tracker);

// ---------------------------------------------------------------------------
// Content layers: a frame draws by adding models to its ten layers while it
// handles message 8; the models stay until a layer is invalidated again.
// ---------------------------------------------------------------------------
// Message 8.
struct FrDrawParams {
    uint32_t layers;  // the layers being rebuilt; only these take models now
    float width, height;
    float local[4];    // {0, 0, width, height}
    float visible[4];  // the visible rectangle in the frame's own coordinates
    uint32_t nonClient[2];  // the non-client codes pressed and under the mouse
};
void FrInvalidate(HFrame frame);
// REQUIRES: mask != 0.
void FrInvalidateLayers(HFrame frame, uint32_t mask);
// The layer takes duplicates of the handles. REQUIRES: count >= 1, layer <
// 10, during the frame's draw message for that layer.
void FrAddModels(HFrame frame, uint32_t count, const HGrModel *models, uint32_t layer);
// Sends message 1; rect: left, bottom, right, top.
uintptr_t FrDrawElement(HFrame frame, uint32_t kind, uint32_t state, const float *rect, uint32_t layer, void *out);
// REQUIRES: 0 <= alpha <= 1.
void FrSetAlpha(HFrame frame, float alpha);
float FrGetAlpha(HFrame frame);
// flags: 1 destroy the frame at the end, 2 give it the focus at the end, 4
// start from the start alpha (else from the current one, at the same rate).
void FrFadeAlpha(HFrame frame, uint32_t flags, float startAlpha, float endAlpha, float seconds);
// On: message 33 reaches the frame in place of alpha set on its models.
void FrSetCustomAlpha(HFrame frame, uint32_t on);
// Up to the next pixel boundary, with a hundredth of a pixel of tolerance.
float FrSnapToPixel(float x);

// ---------------------------------------------------------------------------
// Content models: quads, named textures, nine-grids and outlines. Each adds
// one model to a layer during the frame's draw message; out: null, or the
// caller also receives the model and closes its handle.
// ---------------------------------------------------------------------------
// {x0, y0, x1, y1}; y1 the upper edge.
struct FrQuadRect {
    float x0, y0, x1, y1;
};
struct FrTexCoord {
    float s, t;
};
struct FrTexSize {
    uint32_t width, height;
};
struct FrPixelPos {
    int32_t x, y;
};
struct FrOutlineParams {
    uint32_t color;    // ARGB
    uint32_t pattern;  // bit i set: pixel i of every 32 drawn
    uint32_t layer;
    HGrModel *out;
};
void FrAddImage(HFrame frame, const FrQuadRect *rect, HGrMaterial material, const FrTexCoord *size,
                const FrTexCoord *origin, uint32_t layer, HGrModel *out);
void FrAddImgListImage(HFrame frame, const FrQuadRect *rect, HFrameImageList list, uint32_t cell, uint32_t layer,
                       HGrModel *out);
// REQUIRES: texture sizes powers of two, width >= height; a name.
void FrAddTexture(HFrame frame, const FrQuadRect *rect, const char16_t *name, const FrTexSize *textureSize,
                  const FrPixelPos *sourcePos, const FrTexSize *sourceSize, uint32_t textureOp, uint32_t stageFlags,
                  uint32_t layer, HGrModel *out);
void FrAddNineGrid(HFrame frame, const FrQuadRect *rect, const FrInsets *insets, const char16_t *name,
                   const FrTexSize *textureSize, uint32_t textureOp, uint32_t stageFlags, uint32_t layer,
                   HGrModel *out);
void FrAddNineGridThirds(HFrame frame, const FrQuadRect *rect, const char16_t *name, const FrTexSize *textureSize,
                         uint32_t textureOp, uint32_t stageFlags, uint32_t layer, HGrModel *out);
void FrAddOutline(HFrame frame, const FrQuadRect *rect, const FrOutlineParams *params);
// A flat mesh of a named texture: vertices in frame units with their
// texture coordinates, drawn as the triangle list of the indices.
// REQUIRES: a name; vertices and indices; indexCount a multiple of 3.
struct FrMeshVertex {
    float x, y, s, t;
};
void FrAddMesh(HFrame frame, uint32_t vertexCount, const FrMeshVertex *vertices, uint32_t indexCount,
               const uint16_t *indices, const char16_t *name, uint32_t textureOp, uint32_t stageFlags, uint32_t layer,
               HGrModel *out);
void FrFlushTextureCache();

// ---------------------------------------------------------------------------
// Measuring, the layout queue and layout rules
// ---------------------------------------------------------------------------
// available 0: unbounded.
void FrMeasure(FrSize *out, HFrame frame, const FrSize *available);
void FrMeasureUnbounded(FrSize *out, HFrame frame);
void FrInvalidateSize(HFrame frame);
// Message 51 is sent at the next arrange even when the size stays.
void FrInvalidateLayout(HFrame frame);

// Message 51 (arranged): the client size and the frame rectangle relative to
// the client's bottom-left corner.
struct FrArrangedMsg {
    float clientWidth, clientHeight;
    float left, bottom, right, top;
};
// Message 52 (measure): the available client size (100000 where
// unbounded); a procedure writes its desired size to *desired.
struct FrMeasureRecord {
    float width, height;
    FrSize *desired;
};
// Message 48 (moved): the frame's bottom-left relative to the parent's
// client bottom-left, its size and the parent's client size.
struct FrMovedMsg {
    float x, y;
    float width, height;
    float parentWidth, parentHeight;
};

// Layout rules: a frame places its children (by child id) in itself or
// beside the child placed before (reference -1) or a named one. Pair A and
// pair B are sizes, limits or an offset as the flags say.
enum : uint32_t {
    kFrRuleAbove = 0x1,         // bottom = reference top + gap
    kFrRuleRightOf = 0x2,       // left = reference right + gap
    kFrRuleLeftOf = 0x4,        // right = reference left - gap
    kFrRuleBelow = 0x8,         // top = reference bottom - gap
    kFrRuleGroupExtent = 0x10,  // beside the reference's whole row or column of bins
    kFrRuleFontGap = 0x20,      // gap = the line height of text style 0, else 0
    kFrRuleBottom = 0x40,       // container: bottom; relative: bottoms aligned
    kFrRuleCentre = 0x80,       // relative: centred on the reference
    kFrRuleLeft = 0x100,        // container: left; relative: lefts aligned
    kFrRuleRight = 0x200,       // container: right; relative: rights aligned
    kFrRuleTop = 0x400,         // container: top; relative: tops aligned
    kFrRuleInContainer = 0x800,
    kFrRuleFillWidth = 0x10000,   // arranging: the whole available width
    kFrRuleFillHeight = 0x20000,  // arranging: the whole available height
    kFrRuleMeasureNoHeight = 0x40000,
    kFrRuleMeasureNoWidth = 0x80000,
    kFrRuleSizeFromRef = 0x100000,  // height beside (2, 4), width above or below (1, 8)
    kFrRuleLimitToRef = 0x200000,   // the available size likewise at most the reference's
    kFrRuleAtLeastRef = 0x400000,   // available and final size likewise at least the reference's
    kFrRuleMaxSize = 0x800000,      // available size at most pair B (with 0x1000000) or A; 0 no limit
    kFrRuleMinSize = 0x1000000,     // available and final size at least pair A
    kFrRuleOffset = 0x2000000,      // pair A moves the child and leaves the available size
    kFrRuleHiddenZero = 0x4000000,  // a child not shown gets size 0
};
void FrAddLayoutRule(HFrame frame, uint32_t childId, uint32_t flags, int32_t referenceId);

// ---------------------------------------------------------------------------
// Forms: layout templates read from form files or defined by code
// ---------------------------------------------------------------------------
struct FrFormControlDef {
    uint32_t childId;
    int32_t x, y;
    uint32_t width, height;
    uint32_t flags;  // B 1, L 2, R 4, T 8, S 16
    uint32_t minWidth, minHeight;
};
void FrFormLoadFile(const char16_t *path);
// Binds frame (0: the root) and its children to the form; returns the form's
// first control index plus its control count, 0 when no form has that name.
uint32_t FrSetForm(HFrame frame, const char16_t *name);
uint32_t FrFormDefine(HFrame frame, const char16_t *name, const FrSizeInt *defSize, uint32_t count,
                      const FrFormControlDef *controls);

// ---------------------------------------------------------------------------
// Text layout: a text is broken into lines inside a rectangle {x0, y0, x1,
// y1} (y1 the upper edge) with a text style, aligned, snapped to pixels and
// drawn as one glyph model per line. Nothing is drawn past the rectangle's
// line capacity; no ellipsis is added.
// ---------------------------------------------------------------------------
// Alignment flags.
enum : uint32_t {
    kFrAlignCentre = 0x01,      // each line centred
    kFrAlignRight = 0x02,       // each line at the right edge (wins over centre)
    kFrAlignMiddle = 0x04,      // the block centred vertically
    kFrAlignBottom = 0x08,      // the block at the lower edge
    kFrAlignSingleLine = 0x10,  // one line cut where the width ends
};
// A style id of -1: the frame's own text style.
inline constexpr uint32_t kFrStyleOwn = 0xFFFFFFFFu;
// A length of -1: up to the terminator.
inline constexpr int32_t kFrTextToEnd = -1;

struct FrTextLine {
    const char16_t *start;  // into the caller's text
    uint32_t drawn;
    uint32_t consumed;  // drawn plus the skipped break character and blanks
    float rect[4];      // x0, y0, x1, y1
};
// What a layout reports; each flagged pointer must be given.
enum : uint32_t {
    kFrTextInfoBounds = 1,
    kFrTextInfoConsumed = 2,
    kFrTextInfoLines = 4,
    kFrTextInfoPen = 8,  // in and out: where text continues
};
struct FrTextInfo {
    uint32_t flags;
    float *bounds;              // 4 floats
    uint32_t *consumed;         // characters up to the end of the last line
    CArray<FrTextLine> *lines;  // appended to
    float *pen;                 // {x, y}
};
// The text request controls pass around (FrSendTextMsg).
struct FrTextParams {
    const char16_t *text;
    int32_t length;
    float rect[4];
    uint32_t align;
    uint32_t textFlags;
    uint32_t control;  // the receiving control's own word
    FrTextInfo *info;
    CArray<HGrModel> *models;
};
// Message 54: valid during the message.
struct FrTextDecodedMsg {
    uint32_t slot;
    const char16_t *text;
};

// info or models (or both) must be given; colour 0 is the style's.
// Without models the layer takes the line models; with them the caller's
// array keeps them and the layer holds second handles. Only during the
// frame's draw message for that layer.
void FrAddText(HFrame frame, const char16_t *text, int32_t length, const float *rect, uint32_t align, uint32_t style,
               uint32_t textFlags, uint32_t color, FrTextInfo *info, CArray<HGrModel> *models, uint32_t layer);
// The record's text in the frame's own style and colour, on layer 6.
void FrAddControlText(HFrame frame, const FrTextParams *params);
// Sends the request as control message id (>= 70); returns the answer.
uintptr_t FrSendTextMsg(HFrame frame, uint32_t id, const char16_t *text, int32_t length, const float *rect,
                        uint32_t align, uint32_t textFlags, uint32_t control, FrTextInfo *info,
                        CArray<HGrModel> *models);
// The models go only to the caller, who owns them.
void FrTextBuild(HFrame frame, const char16_t *text, int32_t length, const float *rect, uint32_t align,
                 uint32_t style, uint32_t textFlags, uint32_t color, FrTextInfo *info, CArray<HGrModel> *models);
// The laid-out size, {0, 0} when no line was laid out. info may be null.
void FrTextMeasure(FrSize *out, HFrame frame, const char16_t *text, int32_t length, const float *rect, uint32_t align,
                   uint32_t style, uint32_t textFlags, FrTextInfo *info);
// Asks the text system for the display text of an encoded string; the
// answer comes as message 54 {slot, text}, now or later. A pending request
// for the same frame and slot is replaced; the frame's destruction cancels
// its requests.
void FrDecodeText(HFrame frame, const char16_t *encoded, uint32_t slot);

// ---------------------------------------------------------------------------
// Keyboard: the focus, hotkeys, character hooks and the key map. Key ids are
// the event system's 0..116; 0, 1 and 2 are Alt, Ctrl and Shift.
// ---------------------------------------------------------------------------
  // delivered when no frame had the focus
// The key id delivered when no frame had the focus.
inline constexpr uint32_t kFrKeyNone = 117;
// Registration flags.
enum : uint32_t {
    kFrKeyPriority = 0x01,      // beats a registration without it
    kFrKeyAlt = 0x02,           // needs Alt
    kFrKeyAnyModifiers = 0x04,  // any modifier state; beats one without it after the focus rule
    kFrKeyCtrl = 0x08,          // needs Ctrl
    kFrKeyRepeats = 0x10,       // auto-repeats too when not the focus frame
    kFrKeyShift = 0x20,         // needs Shift
};
// Message 25.
struct FrInputModeKeyMsg {
    uint32_t first, second;
};
// Messages 22 and 24: the input method's eight words and the data after them.
struct FrImeCandidateMsg {
    uint32_t words[8];
    const void *data;
    uint32_t dataSize;
};
// Message 27.
struct FrImeReadingMsg {
    uint32_t words[4];
    const void *data;
    uint32_t dataSize;
};
// Message 29. The clause records are {u32 start, u32 end, u32 attribute},
// not necessarily 4-byte aligned: read them with memcpy.
inline constexpr uint32_t kFrImeClauseBytes = 12;
struct FrImeCompositionMsg {
    uint32_t words[5];
    const char16_t *text;
    uint32_t length;  // characters
    const void *clauses;  // null when clauseCount is 0
    uint32_t clauseCount;
};

// The old focus frame's 31 {0} and the new one's 31 {1} are in
// FrSetFocus; a frame that is not shown does not take the focus. A hotkey
// registration of a frame is removed by FrRemoveHotkey only with exactly its
// flags; FrAddCharHook replaces the frame's hook.

// ---------------------------------------------------------------------------
// Payload types of the frame messages (read them with UiArg<kFrMsg...>)
// ---------------------------------------------------------------------------
#define VD_FR_MSG_PAYLOADS(X)                       \
    X(kFrMsgDrawElement, const FrElementParams *)   \
    X(kFrMsgChar, const uint32_t *)                 \
    X(kFrMsgQueryBase, FrProcQuery *)               \
    X(kFrMsgDraw, const FrDrawParams *)             \
    X(kFrMsgAlpha, const float *)                   \
    X(kFrMsgAttached, const uintptr_t *)            \
    X(kFrMsgHitTestClient, const FrHitRecord *)     \
    X(kFrMsgHitTestFrame, const FrHitRecord *)      \
    X(kFrMsgImeCandidates, const FrImeCandidateMsg *) \
    X(kFrMsgImeCandidatesOpened, const FrImeCandidateMsg *) \
    X(kFrMsgInputMode, const FrInputModeKeyMsg *)   \
    X(kFrMsgImeReading, const FrImeReadingMsg *)    \
    X(kFrMsgImeCursor, const uint32_t *)            \
    X(kFrMsgImeComposition, const FrImeCompositionMsg *) \
    X(kFrMsgKeyDown, const FrKeyMsg *)              \
    X(kFrMsgKeyUp, const FrKeyMsg *)                \
    X(kFrMsgMouseDown, const FrMouseMsg *)          \
    X(kFrMsgMouseMove, const FrMouseMsg *)          \
    X(kFrMsgMouseUp, const FrMouseMsg *)            \
    X(kFrMsgMouseLook, const FrMouseMsg *)          \
    X(kFrMsgWheel, const FrMouseMsg *)              \
    X(kFrMsgDragEnd, const FrDragMsg *)             \
    X(kFrMsgDragMove, const FrDragMsg *)            \
    X(kFrMsgDrop, const FrDragMsg *)                \
    X(kFrMsgDropTarget, const FrDragMsg *)          \
    X(kFrMsgDragOver, const FrDragMsg *)            \
    X(kFrMsgNonClient, const FrHitStateMsg *)       \
    X(kFrMsgNotifyChild, const FrNotifyRecord *)    \
    X(kFrMsgNotifyOwn, const FrNotifyRecord *)      \
    X(kFrMsgMoved, const FrMovedMsg *)              \
    X(kFrMsgCachedDraw, const FrCachedDrawMsg *)    \
    X(kFrMsgArranged, const FrArrangedMsg *)        \
    X(kFrMsgMeasure, const FrMeasureRecord *)       \
    X(kFrMsgTextDecoded, const FrTextDecodedMsg *)  \
    X(kFrMsgTimer, const FrTimerMsg *)              \
    X(kFrMsgUpdate, const FrUpdateMsg *)            \
    X(kFrMsgTick, const FrTickMsg *)                \
    X(kFrMsgInputModeChanged, const FrInputModeMsg *) \
    X(kFrMsgLanguage, const FrLanguageMsg *)        \
    X(kFrMsgHoverFrame, const FrHoverMsg *)         \
    X(kFrMsgPosted, const FrPostedMsg *)            \
    X(kFrMsgRender, const FrRenderMsg *)

VD_FR_MSG_PAYLOADS(VD_UI_PAYLOAD)

// Posts a UI message with the payload type of its code to every frame
// registered for it.
template <UiMsg Code>
uintptr_t FrPostUi(UiPayload<Code> payload = {}) {
    return FrSendUiMsg(Code, UiWord<Code>(payload), nullptr);
}

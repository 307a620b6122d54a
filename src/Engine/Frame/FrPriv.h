// The frame system's inside: the frame record, the module state the modules
// share, and the calls between its modules.
//
// The record is a fixed sequence of eighteen parts; each part belongs to one
// module, which initialises it at creation (in record order) and tears it
// down at destruction. Parts whose modules come later hold their initial
// values until those modules land.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "App/EvtApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Engine/Frame/FrApi.h"

namespace IFrame {

struct CFrame;

// A layout object owned by a frame; destroyed with it, last first.
struct CLayoutObject {
    virtual ~CLayoutObject() = default;
};

struct CTimer {
    // One pending timer of a frame, from the timer module's node pool.
    struct Node {
        uint32_t id;
        float interval;  // seconds
        float elapsed;   // seconds
        uint32_t pass;   // the tick that last advanced it (or set it)
        CListLink link;
    };
};

}  // namespace IFrame

// Elements of lists whose modules come later; only their list heads live in
// the record yet.
struct FrKeyReg;  // a hotkey, character hook or held key (FrKey.cpp)
struct FrRegistration;  // a frame's registration for one broadcast id (FrMsg.cpp)

namespace IFrame {

// The dimming backdrop of a modal frame (style 0x10): its own model over the
// whole screen, fading in over its first quarter second.
struct CBackdrop {
    float time = 0.0f;  // seconds since creation
    HGrModel model = nullptr;
    CListLink link;  // the backdrop list while still fading in
};

}  // namespace IFrame

// Content layers. 0 is the background; 0-3 and 9 draw in the parent's
// visible rectangle, 4-8 in the frame's own; 7 is the blinking caret.
inline constexpr uint32_t kFrLayerCount = 10;
inline constexpr uint32_t kFrLayersAll = 0xFFFFFFFFu;
inline constexpr uint32_t kFrLayersOuter = 0x20F;
inline constexpr uint32_t kFrLayersInner = 0x1F0;
inline constexpr uint32_t kFrCaretLayer = 7;
inline constexpr uint32_t kFrLayerModelStep = 64;
inline constexpr uint32_t kFrLayerStep = 16;

// One layer's models; the layer owns the handles.
struct FrContentLayer {
    HGrModel *models;
    uint32_t capacity;
    uint32_t count;
};

// Fade flags of FrFadeAlpha.
enum : uint32_t {
    kFrFadeDestroy = 1,
    kFrFadeFocus = 2,
    kFrFadeFromStart = 4,
};

// Record part 2: content.
struct FrContentPart {
    float fadeDuration = 0.0f;  // seconds
    float fadeElapsed = 0.0f;   // may start negative or past the duration
    uint32_t fadeFlags = 0;
    float fadeStart = 0.0f;
    float fadeEnd = 0.0f;
    uint32_t invalid = kFrLayersAll;  // layers waiting for a rebuild
    IFrame::CBackdrop *backdrop = nullptr;
    CArray<FrContentLayer> layers{kFrLayerStep};  // grows to the highest layer used
    float alpha = 1.0f;                           // own alpha
    CListLink fadeLink;                           // the fade list, or the destroy-after-fade list
    CListLink invalidLink;                        // the invalid list
    // The content pass that last rebuilt the frame and how often it did:
    // a frame that keeps invalidating itself while drawing waits for the
    // next pass after its second rebuild.
    uint32_t rebuildPass = 0;
    uint32_t rebuildCount = 0;
};

// Record part 6: keys: two intrusive lists.
struct FrKeyPart {
    CList<FrKeyReg> held;  // the keys the frame got the down of
    CList<FrKeyReg> regs;  // its hotkeys and character hook
};

// Record part 8: mouse.
inline constexpr uint32_t kFrMouseFlagsInitial = 17;
// One button held on a frame since its press: in the frame's list and in
// the mouse module's list of all of them, in press order.
struct FrMouseButtonDown {
    CListLink frameLink;
    CListLink globalLink;
    uint32_t button;
    IFrame::CFrame *frame;
};
struct FrMousePart {
    uint32_t captured = 0;  // one bit per mouse button
    uint32_t flags = kFrMouseFlagsInitial;
    CList<FrMouseButtonDown> buttonsDown{offsetof(FrMouseButtonDown, frameLink)};
};

// Record part 9: messages. The proc stack, level 0 the deepest base.
inline constexpr uint32_t kFrProcAttached = 0x80000000u;
struct FrProcEntry {
    FrProc proc;     // null: an empty slot
    uintptr_t data;  // the procedure's own word, 0 when the entry is made
    uint32_t flags;  // bits 0-30 the procedure's; bit 31 attached
};
inline constexpr uint32_t kFrProcStackStep = 21;
struct FrMsgPart {
    CArray<FrProcEntry> procs{kFrProcStackStep};
    uint32_t childId = 0;
    HFrame handle = 0;
    CList<FrRegistration> registrations;
};

// Record part 11: rectangles. The placement is where the frame wants to be;
// the three rectangles are screen rectangles the layout pass computes.
struct FrRectPart {
    CListLink queueLink;  // the layout queue; first field
    FrPlacement placement{1, 0.0f, 0.0f, 0.0f, 0.0f};
    float client[4] = {};  // left, bottom, right, top
    float visible[4] = {};
    float frame[4] = {};
    int16_t maxSize[2] = {};      // 0: no limit
    int16_t minSize[2] = {};      // 0: the form's value
    int16_t childOffset[2] = {};  // added to every child's position
};

// Record part 12: relations. The child key {parent, child id} and the name
// key {parent, name hash} find a frame among its siblings; the children are
// kept twice, in sibling order (layout) and by order key (drawing). A part
// without a parent that is not the root is a placeholder: a bookmark in a
// parent's lists that every walk passes over.
struct FrRelationPart {
    IFrame::CFrame *parent = nullptr;  // child key
    int32_t childId = 0;
    IFrame::CFrame *nameParent = nullptr;  // name key
    uint32_t nameHash = 0;                 // 0: no name
    CList<FrRelationPart> children;        // sibling order
    CList<FrRelationPart> ordered;         // ascending order key
    int32_t orderKey = 0;
    CListLink siblingLink;
    CListLink orderLink;
    CHashLink childEntry{};
    CHashLink nameEntry{};
};

// Record part 16: timers. In the timer module's global list exactly while the
// frame has a timer.
struct FrTimerPart {
    CListLink globalLink;
    CList<IFrame::CTimer::Node> nodes;
};

namespace IFrame {

struct CFrame {
    uint32_t cacheLink = 0;               // 1 render cache
    FrContentPart content;                // 2
    void *cursors = nullptr;              // 3 cursor list
    int32_t form[2] = {-1, -1};           // 4 form binding
    CListLink frameListLink;              // 5 unlinked until a list holds it
    FrKeyPart keys;                       // 6
    CArray<CLayoutObject *> layouts{64};  // 7
    FrMousePart mouse;                    // 8
    FrMsgPart msg;                        // 9
    void *nonClient = nullptr;            // 10
    FrRectPart rect;                      // 11
    FrRelationPart relation;              // 12
    uint32_t state = kFrStateInitial;     // 13
    uint32_t style = 0;                   // 14; after creation only a rule measuring the frame adds 0x300
    uint32_t fontId = 0;                  // 15 text style index
    FrTimerPart timers;                   // 16
    void *toolTip = nullptr;              // 17
    uint32_t userData = 0;                // 18
    uint32_t drawStill = 0;               // its own drawing would repeat its last picture
    uint32_t drewItself = 1;              // its last message 49 asked the device for something
};

}  // namespace IFrame

using CFrame = IFrame::CFrame;

// A frame's handle; 0 for none.
inline HFrame FrHandleOf(const CFrame *frame) {
    return frame ? frame->msg.handle : 0;
}
// A rectangle stored as four floats (left, bottom, right, top).
inline FrRectF FrRectFromFloats(const float *r) {
    return FrRectF{r[0], r[1], r[2], r[3]};
}
// The screen as a rectangle: left and bottom 0, right and top its size.
inline FrRectF FrScreenRect() {
    FrRectF s{0.0f, 0.0f, 0.0f, 0.0f};
    FrGetScreenSize(&s.right, &s.top);
    return s;
}

// ---------------------------------------------------------------------------
// Records and handles (FrMsg.cpp: the id table; FrApi.cpp: the tree)
// ---------------------------------------------------------------------------
// Asserts the handle valid and returns its record.
CFrame *FrLookup(HFrame frame);
// Ids of frames destroyed since the last tick become reusable, the last
// released first.
void FrReleaseHandles();
uint32_t FrLiveFrameCount();
// The root's record; null before start-up and after shutdown.
CFrame *FrRoot();
// new = ((old & ~clear) | set) ^ toggle, then the state hooks with (new,
// changed) in the order render cache, content, keys, mouse.
void FrStateChange(CFrame *frame, uint32_t set, uint32_t clear, uint32_t toggle);
// Whether a change flipped the frame between shown and not shown, from this
// state word alone.
uint32_t FrStateShownChanged(uint32_t state, uint32_t changed);
// Constructs the root frame (handle 1 at start-up) and marks it created.
void FrCreateRoot();
// Destroys a record and its subtree (FrDestroy without the handle checks).
void FrDestroyRecord(CFrame *frame);

// ---------------------------------------------------------------------------
// Messages (FrMsg.cpp)
// ---------------------------------------------------------------------------
// Message part: takes a handle for the record and stores the child id.
void FrMsgPartInit(CFrame *frame, uint32_t childId);
// Message part teardown: the broadcast registrations go, the id is released
// and, with the last frame, every known procedure gets class message 6.
void FrMsgPartDestroy(CFrame *frame);
// Builds the chain from the creation procedure, reverses it, runs the
// parts' creation hooks (createHooks(frame)), then sends message 9 from
// level 0 up.
void FrProcStackPush(CFrame *frame, FrProc proc, uintptr_t param, void (*createHooks)(CFrame *));
// From the top down: every attached entry loses its attached bit and gets
// message 11; then the stack storage is freed. 0 when a procedure destroyed
// the frame meanwhile (the record is gone).
uint32_t FrProcStackDetachAll(CFrame *frame);
uintptr_t FrSendInternal(FrMsgPart *part, uint32_t id, uintptr_t value, void *out);
uintptr_t FrNotifyInternal(FrMsgPart *part, uint32_t code, uintptr_t data, void *out);
uintptr_t FrDefaultMsgPass(const FrameMsg *msg, uintptr_t value, void *out);
// The standard elements' colour of a layer (ARGB). REQUIRES: layer < 10.
uint32_t FrBaseLayerColor(uint32_t layer);
// Solid-colour element materials.
inline constexpr uint32_t kFrElementMaterialFlags = 0x3E0;
// The record that holds a message part.
inline CFrame *FrOfMsgPart(FrMsgPart *part) {
    return reinterpret_cast<CFrame *>(reinterpret_cast<char *>(part) - offsetof(CFrame, msg));
}

// ---------------------------------------------------------------------------
// Start-up, tick and render (FrApi.cpp)
// ---------------------------------------------------------------------------
void FrOnTick(EvtInfo *info, const void *payload);
void FrOnRender(EvtInfo *info, const void *payload);
void FrOnResize(EvtInfo *info, const void *payload);
void FrOnInputMode(EvtInfo *info, const void *payload);
void FrOnPostedNotification(EvtInfo *info, const void *payload);
// The event system's window client size (through the seam below).
void FrGetWindowSize(EvtWindowSize *out);

// What the frame system asks of its event context; tests put in a fake one.
struct FrEvtOps {
    void (*registerHandler)(uint32_t type, EvtHandlerProc handler, int32_t priority);
    uint32_t (*isPlayback)();
    void (*getWindowSize)(EvtWindowSize *out);
    void (*bindDevice)(HGrDevice device);
};

// ---------------------------------------------------------------------------
// Timers (FrTimer.cpp)
// ---------------------------------------------------------------------------
void FrTimerPartInit(CFrame *frame);
// Every timer of the frame goes; its part leaves the global list.
void FrTimerPartDestroy(CFrame *frame);
// Once per render pass, right after broadcast 60, with the pass's raw time.
void FrTimerTick(float seconds);

// ---------------------------------------------------------------------------
// Fonts, text styles and screen metrics (FrFont.cpp, FrText.cpp)
// ---------------------------------------------------------------------------
struct FrTextStyle {
    uint32_t slot;
    uint32_t textFlags;
    uint32_t color;  // ARGB, alpha never 0
    const char16_t *name;
};
// Text part: the parent's style index (0 for the root).
void FrTextPartInit(CFrame *frame, const CFrame *parent);
// Teardown: the frame's pending decode requests are cancelled.
void FrTextPartDestroy(CFrame *frame);
// A new handle on the slot's font (the caller closes it), its line height in
// frame units and the slot's extra text flags.
void FrFontGet(uint32_t slot, HGrFont *font, float *lineHeight, uint32_t *value);
const FrTextStyle *FrTextStyleGet(uint32_t style);
// The setters empty the font cache when the selection changes.
void FrFontSetLanguage(uint32_t row);
void FrFontSetSize(int32_t sizeClass);
// Closes every cached font.
void FrFontFlush();
// Recomputes the pixel size and the screen in frame units; broadcasts 69
// when the window size changed.
void FrUpdateScreenMetrics(uint32_t width, uint32_t height);

// ---------------------------------------------------------------------------
// Text layout (FrTextLayout.cpp) and decoded text (FrTextDecode.cpp)
// ---------------------------------------------------------------------------
// Whether a line may break before *at (with its predecessor); at the start
// of the text only before a blank or control character.
uint32_t FrTextCanBreak(const char16_t *textStart, const char16_t *at);
struct FrTextBreak {
    uint32_t drawn;
    uint32_t consumed;
    float width;
};
// One line from line (remaining characters, none of them the terminator
// unless it ends the text) within width, the first offset units already
// taken by text before a pen.
FrTextBreak FrTextBreakLine(HGrFont font, float lineHeight, uint32_t textFlags, const char16_t *textStart,
                            const char16_t *line, uint32_t remaining, float width, float offset,
                            uint32_t singleLine);
// Text flags with the style's and the slot's, then at most one of 0x01,
// 0x08, 0x10 and 0x40.
uint32_t FrTextCombineFlags(uint32_t given, uint32_t style, uint32_t slot);
// The line capacity of a height for a line height.
uint32_t FrTextLineCapacity(float height, float lineHeight, uint32_t singleLine);

// ---------------------------------------------------------------------------
// Keys (FrKey.cpp; the hooks and event entries the other modules call are
// declared with them below)
// ---------------------------------------------------------------------------
void FrKeyPartInit(CFrame *frame);
// Shown, enabled and, while modal frames are open, the focus or inside the
// top one.
uint32_t FrKeyCanReceive(HFrame frame);
// 1 when candidate (with its registration flags) beats current for key.
uint32_t FrKeyPrefer(HFrame current, uint32_t currentFlags, HFrame candidate, uint32_t candidateFlags, uint32_t key);
// words: the character event's three words.
void FrKeyOnChar(const uint32_t *words);
// Event handlers: 25, 26, 3, 18 and the input method's 15-17, 20-23.
void FrOnKeyDownEvent(EvtInfo *info, const void *payload);
void FrOnKeyUpEvent(EvtInfo *info, const void *payload);
void FrOnCharEvent(EvtInfo *info, const void *payload);
void FrOnImeCharEvent(EvtInfo *info, const void *payload);
void FrOnImeCandidatesEvent(EvtInfo *info, const void *payload);
void FrOnImeCandidatesClosedEvent(EvtInfo *info, const void *payload);
void FrOnImeCandidatesOpenedEvent(EvtInfo *info, const void *payload);
void FrOnImeReadingEvent(EvtInfo *info, const void *payload);
void FrOnImeReadingEndEvent(EvtInfo *info, const void *payload);
void FrOnImeCursorEvent(EvtInfo *info, const void *payload);
void FrOnImeCompositionEvent(EvtInfo *info, const void *payload);

// ---------------------------------------------------------------------------
// Relations (FrRelation.cpp)
// ---------------------------------------------------------------------------
inline CFrame *FrOfRelation(FrRelationPart *part) {
    return reinterpret_cast<CFrame *>(reinterpret_cast<char *>(part) - offsetof(CFrame, relation));
}
// The four tables, before the first frame and after the last.
void FrRelationStartUp();
void FrRelationShutDown();
// Links the frame under parent (null: the root, made while no frame lives).
void FrRelationInit(CFrame *frame, CFrame *parent, int32_t childId, const char16_t *name);
// A bookmark for FrRelationStep; FrRelationDestroy unlinks it.
void FrRelationInitPlaceholder(FrRelationPart *part);
void FrRelationDestroy(FrRelationPart *part);
// Creation hook: popups get a layer (and are activated), overlays a record.
void FrRelationAttach(CFrame *frame);
// Before the procedures are detached: the layer or overlay record goes; the
// top popup hands the activation to the one beneath.
void FrRelationDetach(CFrame *frame);
CFrame *FrRelationGetRelative(FrRelationPart *part, uint32_t code, CFrame *reference);
// out: 1 when the found child's order key differs from the reference's.
CFrame *FrRelationNextOrdered(FrRelationPart *part, uint32_t code, CFrame *reference, uint32_t *out);
// A walk that survives changes of the list: the placeholder moves past
// every child returned.
CFrame *FrRelationStep(FrRelationPart *parent, uint32_t code, FrRelationPart *placeholder);
CFrame *FrRelationFindChild(FrRelationPart *parent, int32_t childId);
CFrame *FrRelationFindName(FrRelationPart *parent, uint32_t nameHash);
CFrame *FrRelationGetParent(FrRelationPart *part);
uint32_t FrRelationIsAncestor(FrRelationPart *a, CFrame *b);
CFrame *FrGetRoot();
void FrRelationSetOrder(FrRelationPart *part, int32_t key);
void FrRelationSetSiblingPos(FrRelationPart *part, uint32_t where, CFrame *sibling);
// Popup layers bottom to top; overlays in creation order.
void FrRelationCollectLayers(CArray<CFrame *> *out);
void FrRelationCollectOverlays(CArray<CFrame *> *out);
void FrRelationActivate(FrRelationPart *part);

// ---------------------------------------------------------------------------
// The render cache: draw order, draw levels and the command list (FrCache.cpp)
// ---------------------------------------------------------------------------
// The draw order is stale (rebuilt at its next use) and the mouse state is
// evaluated again at the next render pass.
void FrStackingChanged();
// The recorded command list is stale; its model holds go now. The frame is
// the one whose models changed (any frame drops the whole list).
void FrCacheDropCommands(CFrame *frame);
// Construction counts the record; destruction of the last one drops the
// command list and frees the order.
void FrCacheInit(CFrame *frame);
void FrCacheDestroy(CFrame *frame);
// The first state hook: a change of shown-ness re-stacks.
void FrCacheStateHook(CFrame *frame, uint32_t state, uint32_t changed);
// Once a render pass: order, commands, then replays them; fraction is what
// message 49 carries.
void FrCacheRender(float fraction);
// After the order and commands are made: 1 when a frame that draws itself
// (its message 49 asked the device for something the last time it was
// sent) would draw in this pass without having said its picture is still.
uint32_t FrCacheSelfDrawMoves();
// The shown frames, bottom first (ascending draw level); rebuilt when stale.
// The array stays valid until the next change of the stacking.
// REQUIRES: count.
CFrame *const *FrCacheGetOrder(uint32_t *count);
// The frame's draw level as of the last order build (rebuilt when stale).
uint32_t FrCacheGetLevel(CFrame *frame);

// ---------------------------------------------------------------------------
// Mouse input and dragging (FrMouse.cpp)
// ---------------------------------------------------------------------------
// Creation hook: a frame with style 8 becomes the auto-close popup.
void FrMouseAttach(CFrame *frame);
// State hook (last of the four).
void FrMouseStateHook(CFrame *frame, uint32_t state, uint32_t changed);
// Teardown: the auto-close role passes to the nearest style-8 ancestor and
// the frame releases its roles.
void FrMouseTeardown(CFrame *frame);
// Destruction: asserts the frame holds no role and no button.
void FrMouseDestroy(CFrame *frame);
// Render pass: the mouse state is evaluated again with the last mouse event
// when something asked for it.
void FrMouseRenderStep();
// Asks for that evaluation.
void FrMouseSetReevaluate();
// Key id 9 cancels a drag, else closes the auto-close popup: 1 when taken.
uint32_t FrMouseOnKey(uint32_t keyId);
// The mouse handler of an event type (28..33), or null.
EvtHandlerProc FrMouseHandler(uint32_t type);
// The frame under the pointer among those whose mouse flags hold every bit
// of mask, topmost first, stopping below a modal frame; code: the hit code
// (0 with no frame).
CFrame *FrMouseHitTest(const EvtMouseRecord *event, uint32_t mask, uint32_t *code);

// ---------------------------------------------------------------------------
// Mouse cursors (FrCursor.cpp)
// ---------------------------------------------------------------------------
// Event 5: the payload word (0 hide, else show) moves the show counter.
void FrOnCursorVisibility(EvtInfo *info, const void *payload);
// The show counter: the cursor is shown while it is >= 0.
void FrCursorShow(uint32_t show);
int32_t FrCursorShowCount();
// A cursor: the image and its hot spot (pixels from the image's top-left).
struct FrCursorRecord {
    uint32_t hotX = 0, hotY = 0;
    HGrMaterial material = nullptr;  // made on first use
    HGrTexture texture = nullptr;
    uint32_t dirty = 0;  // the hardware cursor must be set again
    // The named image the texture was copied from (the name cache's, not
    // owned), null for any other image: a frame's cursor is removed by name.
    HGrTexture named = nullptr;
};
// Named cursor images are loaded once (flags 68) and kept until the last
// frame goes.
HGrTexture FrCursorLoadNamed(const char16_t *name);
// The frame record's cursor part; the first frame builds the standard
// cursors, the last releases everything.
void FrCursorPartCreate(CFrame *frame);
void FrCursorPartDestroy(CFrame *frame);
// The frame's own cursor, standard cursor 0 when it has none, the default
// standard cursor for none.
void FrCursorSelect(CFrame *frame);
void FrCursorSetDefault(uint32_t index);
// Normalised mouse position (0..1, y up).
void FrCursorOnMouseMove(float x, float y);
// Before the render cache draws: the hardware cursor; after: the software one.
void FrCursorRenderBefore();
void FrCursorRenderAfter();
void FrCursorOnDeviceReset();
bool FrCursorIsFollowFrame(const CFrame *frame);

// ---------------------------------------------------------------------------
// Tool tips (FrTip.cpp)
// ---------------------------------------------------------------------------
// A frame's tip: what to create and where; data copies follow the record.
struct FrTipRecord {
    uint32_t style;  // of the tip frame; popup is added
    FrProc proc;     // none: no tip shown
    const void *data;  // the copy after the record when size != 0, else the caller's
    uint32_t size;
    uint32_t capacity;   // bytes of data room after the record
    uint32_t anchor;     // point of the owner: x 2 left, 4 right; y 1 bottom, 8 top; else centre
    uint32_t alignment;  // point of the tip on the anchor, the same flags
    FrPoint offset;
};
// The frame under the mouse (or under the dragged item) owns the tip.
void FrTipSetCurrent(CFrame *owner);
void FrTipShow();
void FrTipPlace();
// Teardown: the tip goes first when this frame owns it.
void FrTipPartDestroy(CFrame *frame);
// ---------------------------------------------------------------------------
// Non-client parts (FrNonclient.cpp)
// ---------------------------------------------------------------------------
// Hit codes: 2 close box, 4..7 corners (top-left, top-right, bottom-right,
// bottom-left), 8..11 edges (top, right, bottom, left), 12 caption.
// The mouse module's pointer frame.
void FrNonclientCapture(CFrame *frame);
void FrNonclientRelease(CFrame *frame);
CFrame *FrNonclientCurrent();
void FrNonclientButtonDown(CFrame *frame, const EvtMouseRecord *e, uint32_t code);
// code: the code under the mouse when it is over this frame, else 0.
void FrNonclientMouseMove(CFrame *frame, const EvtMouseRecord *e, uint32_t code);
void FrNonclientButtonUp(CFrame *frame, const EvtMouseRecord *e, uint32_t code);
void FrNonclientGetHitState(CFrame *frame, uint32_t *pressed, uint32_t *hover);
// REQUIRES: not the current non-client frame.
void FrNonclientDestroy(CFrame *frame);
void FrNonclientTextsDestroy(CFrame *frame);
// The encoded text is kept and its decoding asked for.
void FrNonclientSetText(CFrame *frame, const char16_t *encoded);
void FrNonclientSetKeyText(CFrame *frame, const char16_t *encoded);
// Every text (not the key texts) is decoded again in the new language.
void FrNonclientRedecodeTexts();
// The tip's lower-left corner for a tip of the size at the owner's rectangle.
FrPoint FrTipCorner(const FrRectF *owner, uint32_t anchor, uint32_t alignment, const FrSize *tip);

// ---------------------------------------------------------------------------
// Keyboard input, focus and hotkeys (FrKey.cpp)
// ---------------------------------------------------------------------------
// Key down and key up of a key id as the event handlers would deliver it;
// the mouse module hands the extra buttons here as key ids 110 and 111.
void FrKeyOnDown(uint32_t keyId, uint32_t repeat, uint32_t modifiers);
void FrKeyOnUp(uint32_t keyId, uint32_t repeat, uint32_t modifiers);
// Creation hook: a modal frame (style 0x10) is pushed and the focus saved.
void FrKeyAttach(CFrame *frame);
// State hook (third of the four).
void FrKeyStateHook(CFrame *frame, uint32_t state, uint32_t changed);
// Teardown: the modal stack, the registrations and the keys held.
void FrKeyTeardown(CFrame *frame);
// The key module's handler of an event type (3, 15..18, 20..23, 25, 26), or
// null.
EvtHandlerProc FrKeyHandler(uint32_t type);
// The input-mode event's words {first, second}: second becomes the input
// mode and message 25 goes to the focus frame.
void FrKeyOnInputMode(uint32_t first, uint32_t second);

// ---------------------------------------------------------------------------
// Rectangles (FrRect.cpp) and the least of the layout queue they need
// ---------------------------------------------------------------------------
void FrRectInit(CFrame *frame);
void FrRectAttach(CFrame *frame);
void FrRectDestroy(CFrame *frame);
// Unlinks and appends at the end of the layout queue; owe: message 51 is
// sent at the next arrange even without a size change.
void FrRectQueue(CFrame *frame, uint32_t owe);
CList<FrRectPart> *FrLayoutQueue();
FrRectF FrRectPlacementRect(CFrame *frame);
FrInsets FrRectGetInsets(CFrame *frame);
FrRectF FrRectParentVisible(CFrame *frame);
FrRectF FrRectSnapVisible(CFrame *frame);
FrRectF FrRectSnapClient(CFrame *frame);
FrPoint FrRectGetPos(CFrame *frame);
FrPoint FrRectGetPosFromTop(CFrame *frame);
void FrRectSetPosFromTop(CFrame *frame, const FrPoint *pos);
void FrRectSetAnchored(CFrame *frame, const FrPoint *offset, const FrSize *size, uint32_t anchors);
void FrRectSetPos(CFrame *frame, const FrPoint *pos);
void FrRectSetSize(CFrame *frame, const FrSize *size);
FrPoint FrRectClientToScreen(CFrame *frame, FrPoint p);
FrPoint FrRectScreenToClient(CFrame *frame, FrPoint p);
FrPoint FrRectToNormalized(CFrame *frame, FrPoint p);
// 0 no hit, 1 hit, other values a procedure chose.
uint32_t FrRectHitTest(CFrame *frame, FrPoint p);
void FrRectSetOrtho(const FrRectF *r);
void FrRectSetViewOrigin(const FrRectF *r);
void FrRectSetDrawTransforms(CFrame *frame);
void FrRectSetDrawTransformsInParent(CFrame *frame);
void FrRectSetProjection(CFrame *frame, float value1, float value2, uint32_t mode);
// available components <= 0 are unbounded.
FrSize FrRectMeasure(CFrame *frame, FrSize available);
void FrRectInvalidateSize(CFrame *frame);

// ---------------------------------------------------------------------------
// Content layers (FrContent.cpp) and content models (FrModel.cpp)
// ---------------------------------------------------------------------------
inline CFrame *FrOfContent(FrContentPart *part) {
    return reinterpret_cast<CFrame *>(reinterpret_cast<char *>(part) - offsetof(CFrame, content));
}
// Invalidation kinds of FrContentInvalidate.
enum : uint32_t {
    kFrInvalidateAll = 0,      // queue every layer
    kFrInvalidateMoved = 1,    // regroup every layer now, no redraw
    kFrInvalidateResized = 2,  // queue every layer
    kFrInvalidateShifted = 3,  // regroup every layer now, no redraw
    kFrInvalidateLayers = 4,   // queue the layers of the mask
};
// Kinds 0 and 2 queue all layers, 1 and 3 regroup at once, 4 queues the
// mask. REQUIRES: kind <= 4; mask != 0 for kind 4.
void FrContentInvalidate(FrContentPart *content, uint32_t kind, uint32_t mask);
// The only way models enter a layer. adopt: the layer takes the caller's
// handles; else duplicates. REQUIRES: count != 0, models, the layer being
// rebuilt.
void FrContentAddModels(FrContentPart *content, uint32_t count, const HGrModel *models, uint32_t layer, uint32_t adopt);
// Models may join the layer now (the frame's draw message for it is being
// delivered); else a failed assertion.
void FrContentAssertDrawing(uint32_t layer);
// For the render cache: 0 when layer is past the frame's layers, else
// appends the layer's models (the backdrop's first for layer 0) and 1.
uint32_t FrContentGetLayerModels(FrContentPart *content, uint32_t layer, CArray<HGrModel> *out);
// The content pass, once per render pass. REQUIRES: 0 <= seconds <= 1.
void FrContentTick(float seconds);
// Creation: the part is queued with every layer invalid.
void FrContentInit(CFrame *frame);
// Creation hook, after the procedures are named: a modal frame's backdrop.
void FrContentAttach(CFrame *frame);
// State hook: focus and shown changes.
void FrContentStateChanged(CFrame *frame, uint32_t state, uint32_t changed);
// Teardown: models, backdrop, lists.
void FrContentDestroy(CFrame *frame);
// Applies the effective alpha to the frame's models and its subtree.
void FrContentApplyAlpha(CFrame *frame, float alpha);
float FrContentEffectiveAlpha(CFrame *frame);
// A quad model: corner (s0, t0) at the rectangle's upper-left, (s1, t1) at
// its lower-right; the model carries the frame models' marks.
HGrModel FrBuildQuad(const FrQuadRect *rect, const FrTexCoord *corner0, const FrTexCoord *corner1,
                     HGrMaterial material);
// A quad of a pixel region of a named texture, inset by half a texel.
HGrModel FrBuildTextureQuad(const FrQuadRect *rect, const char16_t *name, const FrTexSize *size, const FrPixelPos *pos,
                            const FrTexSize *source, uint32_t op, uint32_t stageFlags);
// 16 vertices on the outer and inner lines, 9 patches of two triangles.
HGrModel FrBuildNineGrid(const FrQuadRect *rect, const FrInsets *insets, const char16_t *name, const FrTexSize *size,
                         uint32_t op, uint32_t stageFlags);
// Four edges as lines over a 32 x 32 texture of the pattern.
HGrModel FrBuildOutline(const FrQuadRect *rect, uint32_t color, uint32_t pattern);
// Marks every frame model: user value, render class 6, identity slot 0.
void FrModelMark(HGrModel model);
inline constexpr uint32_t kFrModelUserValue = 0x66726D65;
inline constexpr uint32_t kFrModelRenderClass = 6;

// ---------------------------------------------------------------------------
// Forms (FrForm.cpp)
// ---------------------------------------------------------------------------
FrSizeInt FrFormGetDefSize(CFrame *frame);
FrSizeInt FrFormGetMinSize(CFrame *frame);
// offset: the parent's distances from the screen's left and top edges.
FrSizeInt FrFormPlaceControl(CFrame *frame, FrSizeInt offset, FrSizeInt parentSize, FrSizeInt ownSize);
FrSizeInt FrFormSizeControl(CFrame *frame, FrSizeInt parentSize);

// ---------------------------------------------------------------------------
// The layout queue, the arrange pass and layout rules (FrLayout.cpp)
// ---------------------------------------------------------------------------
// Lays out every queued frame, parents first; once per rendered frame.
void FrLayoutRun();
// Where the frame's placement, form, measure and minimum size put it.
FrRectF FrLayoutComputeRect(CFrame *frame);
// Stores the rectangles, tells the frame and its content what changed and
// queues the children; 0 when the frame died.
uint32_t FrLayoutPass(CFrame *frame, FrRectF r);
// The frame and its subtree forget their rectangles and are queued.
void FrRectResetLayout(CFrame *frame);
void FrLayoutResetAll();
// The first rule of a frame is always placed in the frame itself.
void FrLayoutAddRule(CFrame *frame, uint32_t childId, uint32_t flags, FrPoint pairA, FrPoint pairB,
                     int32_t referenceId);
// The rules go, last first.
void FrLayoutRulesDestroy(CFrame *frame);
void FrLayoutArrangeRules(CFrame *frame, FrSize client);
// The size the rules' children need within available; {0, 0} without rules.
FrSize FrLayoutMeasureRules(CFrame *frame, FrSize available);

#if VD_TEST_BUILD
// Null restores the event system's own.
void FrSetEvtOpsForTest(const FrEvtOps *ops);
// Where captures go in place of "Capture" in the working folder.
void FrSetCaptureDirForTest(const char16_t *dir);
// After FrShutdown (or a failed test): every module's state as at program
// start, the broadcast table included.
void FrResetForTest();
void FrMsgResetForTest();
uint32_t FrBroadcastBucketCountForTest();
void FrTimerResetForTest();
void FrFontResetForTest();
void FrTextResetForTest();
// Pending decode requests (all frames); the reset cancels them.
void FrTextDecodeResetForTest();
uint32_t FrTextDecodePendingForTest();
void FrFormResetForTest();
void FrContentResetForTest();
void FrModelResetForTest();
void FrCacheResetForTest();
// The command list as the next render would replay it (built now when
// stale): kind, the frame named (kinds 1-3) and the model count (kind 0).
struct FrCacheCommandView {
    uint32_t kind;
    HFrame frame;
    uint32_t count;
};
uint32_t FrCacheCommandsForTest(FrCacheCommandView *out, uint32_t max);
void FrMouseResetForTest();
// The frame under the pointer for the non-client part, or 0.
HFrame FrMousePointerForTest();
void FrCursorResetForTest();
void FrTipResetForTest();
void FrNonclientResetForTest();
HGrModel FrCursorModelForTest();
const FrCursorRecord *FrCursorSelectedForTest();
const FrCursorRecord *FrCursorStandardForTest(uint32_t index);
void FrKeyResetForTest();
uint32_t FrTextureCacheCountForTest();
// The child table's bucket count and its longest chain.
void FrRelationTableStatsForTest(uint32_t *buckets, uint32_t *longest);
// Whether a typeface file is present (null: the data archive answers).
void FrFontSetTypefaceCheckForTest(uint32_t (*present)(const char16_t *name));
#endif

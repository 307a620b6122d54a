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
struct FrContentLayer;
struct FrContentModel;
struct FrKeyRegistration;
struct FrKeyHotkey;
struct FrMouseButtonDown;
struct FrRegistration;  // a frame's registration for one broadcast id (FrMsg.cpp)

// Record part 2: content. Layers 0..9, alpha, its own layer id and two lists; in the
// global list of content parts while the frame lives.
struct FrContentPart {
    FrContentLayer *layers[10] = {};
    float alpha = 1.0f;
    int32_t layerId = -1;
    CList<FrContentLayer> invalid;
    CList<FrContentModel> models;
    CListLink globalLink;
};

// Record part 6: keys: two intrusive lists.
struct FrKeyPart {
    CList<FrKeyRegistration> registrations;
    CList<FrKeyHotkey> hotkeys;
};

// Record part 8: mouse.
inline constexpr uint32_t kFrMouseFlagsInitial = 17;
struct FrMousePart {
    uint32_t captured = 0;  // one bit per mouse button
    uint32_t flags = kFrMouseFlagsInitial;
    CList<FrMouseButtonDown> buttonsDown;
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

// Record part 11: rectangles (anchors, offsets, sizes, the screen rectangle and the
// layout-queue link); filled by the placement and layout modules.
struct FrRectPart {
    float screen[4] = {};  // left, bottom, right, top
    float size[2] = {};
    CListLink queueLink;
};

// Record part 12: relations. The tree: children in order, the last one on top.
struct FrRelationPart {
    IFrame::CFrame *parent = nullptr;
    CList<IFrame::CFrame> children;
    CListLink siblingLink;
    char16_t *name = nullptr;  // owned copy, or null
    uint32_t orderKey = 0;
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
    uint32_t style = 0;                   // 14, never changed after creation
    uint32_t fontId = 0;                  // 15 text style index
    FrTimerPart timers;                   // 16
    void *toolTip = nullptr;              // 17
    uint32_t userData = 0;                // 18
};

}  // namespace IFrame

using CFrame = IFrame::CFrame;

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
// A new handle on the slot's font (the caller closes it), its line height in
// frame units and the slot's extra text flags.
void FrFontGet(uint32_t slot, HGrFont *font, float *lineHeight, uint32_t *value);
const FrTextStyle *FrTextStyleGet(uint32_t style);
// The first style of that name (ASCII letters folded), or -1.
int32_t FrTextStyleFind(const char16_t *name);
// The setters empty the font cache when the selection changes.
void FrFontSetLanguage(uint32_t row);
void FrFontSetSize(int32_t sizeClass);
// Closes every cached font.
void FrFontFlush();
// Recomputes the pixel size and the screen in frame units; broadcasts 69
// when the window size changed.
void FrUpdateScreenMetrics(uint32_t width, uint32_t height);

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
// Whether a typeface file is present (null: the data archive answers).
void FrFontSetTypefaceCheckForTest(uint32_t (*present)(const char16_t *name));
#endif

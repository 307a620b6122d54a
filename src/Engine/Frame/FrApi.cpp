// The frame system's public entry points: records and the tree, the state
// queries, start-up, the tick and the render pass.
//
// Steps that belong to modules of later frame issues are named where they
// run (docs/frames.md lists them); until their module lands they do nothing.
#include <cstring>
#include <new>

#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrPriv.h"

namespace {

// Smoothing starts from a 30 frames-per-second step.
constexpr float kFrSmoothStart = 0.03f;
// In seconds. From a quarter of a second up, a step counts as a real pause and FrTickSmooth passes
// it on without averaging.
constexpr float kFrSmoothPassAtOnce = 0.25f;
// The share of each new step that enters the average, and of the owed time that is paid back per
// tick.
constexpr float kFrSmoothWeight = 0.125f;

// Before the game window has a size, metrics are computed for this one.
constexpr uint32_t kFrDefaultWidth = 1024;
constexpr uint32_t kFrDefaultHeight = 768;

// Frame captures during playback.
constexpr uint32_t kFrCaptureWidth = 640;
constexpr uint32_t kFrCaptureHeight = 480;
constexpr uint32_t kFrCaptureMode = kGrModeHidden;
constexpr uint32_t kFrMaxPath = 260;

constexpr uint32_t kFrDepthClear = 2;

// Every call to the event system goes through g_api.evt, which points here unless a test has put
// its own table in place.
const FrEvtOps kFrEventSystem = {EvtRegister, EvtIsPlayback, EvtGetWindowSize, EvtGrSetDevice};

// FrResetForTest rebuilds the single instance from these initialisers, so a new field needs a
// default that means "not started".
struct FrApiState {
    const FrEvtOps *evt = &kFrEventSystem;
    uint32_t initialised = 0;
    // Null until FrCreateRoot runs, and again once FrDestroyRecord has destroyed the root.
    CFrame *root = nullptr;
    // The last tick.
    float raw = 0.0f;
    float smoothed = 0.0f;
    // Smoothing.
    float average = kFrSmoothStart;
    // Time that passed but has not yet been handed out by FrTickSmooth; it goes below 0 when more
    // was handed out than passed.
    float remainder = 0.0f;
    // The game window has a non-zero client size.
    uint32_t ready = 0;
    float accumulated = 0.0f;  // time passed while not ready
    uint32_t clearDepth = 0;   // set by a resize, cleared by the next pass
    // Captures.
    ImgImage captureArgb = nullptr;
    // Both images are created and released together. The rest of the code takes a non-null
    // captureArgb to mean that captures are on.
    ImgImage captureRgb = nullptr;
    uint32_t captureCounter = 0;
    char16_t captureDir[kFrMaxPath] = u"Capture";
    // The render cache is on while the counter is >= 0.
    int32_t cacheCounter = 0;
    // Drawing only what changed: a mark since the last pass that drew, the
    // device's change stamp at the end of the last pass, the passes that
    // drew nothing and those that drew; every pass draws while
    // drawEveryPass is above 0.
    uint32_t changed = 1;
    uint32_t shownStamp = 0;
    uint32_t unchangedPasses = 0;
    uint32_t drawnPasses = 0;
    int32_t drawEveryPass = 0;
};
FrApiState g_api;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
// Every part in record order; parts of later modules keep the values the
// record was constructed with.
CFrame *ConstructRecord(CFrame *parent, uint32_t style, uint32_t childId, const char16_t *name) {
    // The record is built in place in memory from MEM_ALLOC, so FrDestroyRecord has to call the
    // destructor itself and then MemFree.
    auto *frame = new (MEM_ALLOC(sizeof(CFrame), 0)) CFrame{};
    FrCacheInit(frame);                                     // 1
    FrContentInit(frame);                                   // 2
    FrCursorPartCreate(frame);                              // 3
    ListLinkInit(&frame->frameListLink);                    // 5
    FrKeyPartInit(frame);                                   // 6
    FrMsgPartInit(frame, childId);                          // 9
    FrRectInit(frame);                                      // 11
    FrRelationInit(frame, parent, int32_t(childId), name);  // 12
    // Stored only here, so the initialisers above cannot go by the caller's style bits.
    frame->style = style;                                   // 14
    FrTextPartInit(frame, parent);                          // 15
    FrTimerPartInit(frame);                                 // 16
    return frame;
}

// The parts' creation hooks, after the chain is built and before message 9.
void CreateHooks(CFrame *frame) {
    FrContentAttach(frame);
    FrKeyAttach(frame);
    FrMouseAttach(frame);
    FrRectAttach(frame);
    FrRelationAttach(frame);
    // These two bits are written straight into the state, not through FrStateChange, so no part's
    // state hook hears of them: a frame created hidden has not changed from shown to hidden.
    if (frame->style & kFrStyleHidden)
        frame->state |= kFrStateHidden;
    if (frame->style & kFrStyleDisabled)
        frame->state |= kFrStateDisabled;
}

// Expects the children to be gone and the procedures detached, as FrDestroyRecord arranges. It
// ends the parts only; the record's own memory is freed by the caller.
void TeardownParts(CFrame *frame) {
    FrKeyTeardown(frame);
    FrMouseTeardown(frame);
    FrNonclientDestroy(frame);
    FrTextPartDestroy(frame);
    FrTipPartDestroy(frame);
    FrTimerPartDestroy(frame);
    FrRelationDestroy(&frame->relation);
    FrRectDestroy(frame);
    FrMsgPartDestroy(frame);
    FrMouseDestroy(frame);
    FrLayoutRulesDestroy(frame);
    ListLinkUnlink(&frame->frameListLink);
    FrContentDestroy(frame);
    FrCacheDestroy(frame);
    FrCursorPartDestroy(frame);
}

}  // namespace

CFrame *FrRoot() {
    return g_api.root;
}

void FrCreateRoot() {
    ASSERT(!g_api.root);
    // The relation tables exist from just before the first frame.
    FrRelationStartUp();
    // The root has no parent, style or procedure, and skips the creation hooks and messages that
    // FrCreate goes through. It is marked created by hand because FrDestroyRecord insists on that
    // bit.
    g_api.root = ConstructRecord(nullptr, 0, 0, nullptr);
    FrStateChange(g_api.root, kFrStateCreated, 0, 0);
}

// A null parent means the root, so FrApiInit must have run. The handle returned may already be
// dead if a handler destroyed the frame during creation; a caller that cares has to ask FrIsValid.
HFrame FrCreate(HFrame parent, uint32_t style, uint32_t childId, FrProc proc, uintptr_t param, const char16_t *name) {
    CFrame *p = parent ? FrLookup(parent) : g_api.root;
    ASSERT(p);
    ASSERTMSG((style & (kFrStylePopup | kFrStyleOverlay)) != (kFrStylePopup | kFrStyleOverlay),
              "A frame cannot be both a popup and an overlay.");
    CFrame *frame = ConstructRecord(p, style, childId, name);
    // Copied out now, because the record may be freed during the messages below and could not be
    // read afterwards.
    const HFrame handle = frame->msg.handle;
    FrProcStackPush(frame, proc, param, CreateHooks);
    FrStateChange(frame, kFrStateCreated, 0, 0);
    FrNotifyInternal(&frame->msg, kFrNotifyCreated, 0, nullptr);
    // A handler of the notification may have destroyed it already.
    if (FrIsValid(handle))
        FrSendInternal(&frame->msg, kFrMsgInitialize, 0, nullptr);
    return handle;
}

// Returns 1 when the frame is gone, whoever destroyed it, and 0 when it was vetoed. Both the frame
// itself and the receivers of its close notification can refuse.
uint32_t FrClose(HFrame frame) {
    ASSERT(frame);
    uint32_t veto = 0;
    FrSendInternal(&FrLookup(frame)->msg, kFrMsgCloseQuery, 0, &veto);
    // A handler may destroy the frame instead of answering, so the handle is tested after each
    // message and the record looked up afresh.
    if (!FrIsValid(frame))
        return 1;
    if (veto)
        return 0;
    FrNotifyInternal(&FrLookup(frame)->msg, kFrNotifyClose, 0, &veto);
    if (!FrIsValid(frame))
        return 1;
    if (veto)
        return 0;
    FrDestroyRecord(FrLookup(frame));
    return 1;
}

// Can be entered again for the same frame from its own handlers. The handle is the only thing used
// to find out whether such an inner call has already freed the record.
void FrDestroyRecord(CFrame *frame) {
    ASSERT(frame);
    ASSERT(frame->state & kFrStateCreated);
    if (!(frame->state & kFrStateCreated))
        return;
    const HFrame handle = frame->msg.handle;
    // Remembered before the bit is set, so that the destroyed notification goes out once even when
    // a handler destroys the frame again.
    const uint32_t wasDestroying = frame->state & kFrStateDestroying;
    FrStateChange(frame, kFrStateDestroying, 0, 0);
    if (!wasDestroying)
        FrNotifyInternal(&frame->msg, kFrNotifyDestroyed, 0, nullptr);
    if (!FrIsValid(handle))
        return;
    // The last child is fetched anew on each round, since destroying one may run handlers that
    // remove or add others. Children go before their parent, so a handler of theirs still finds
    // the parent in place.
    while (CFrame *child = FrRelationGetRelative(&frame->relation, kFrRelSiblingLast, nullptr)) {
        FrDestroyRecord(child);
        if (!FrIsValid(handle))
            return;
    }
    FrRelationDetach(frame);
    // A zero result ends the call here, before any part is torn down or memory freed.
    if (!FrProcStackDetachAll(frame))
        return;
    TeardownParts(frame);
    // Must be done before the memory is released, or FrRoot and FrCreate would hand out a dead
    // root.
    if (frame == g_api.root)
        g_api.root = nullptr;
    frame->~CFrame();
    MemFree(frame);
}

// A handle whose frame is already gone is accepted and does nothing; a null handle is not.
void FrDestroy(HFrame frame) {
    ASSERT(frame);
    if (FrIsValid(frame))
        FrDestroyRecord(FrLookup(frame));
}

void FrDestroyChildren(HFrame frame) {
    ASSERT(frame);
    // The frame itself may be destroyed by a child's handler, so its handle is tested again before
    // each lookup.
    while (FrIsValid(frame)) {
        CFrame *child = FrRelationGetRelative(&FrLookup(frame)->relation, kFrRelSiblingLast, nullptr);
        if (!child)
            return;
        FrDestroyRecord(child);
    }
}

void FrAssertValid(HFrame frame, uint32_t) {
    ASSERT(frame);
    FrLookup(frame);
}

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------
void FrStateChange(CFrame *frame, uint32_t set, uint32_t clear, uint32_t toggle) {
    const uint32_t old = frame->state;
    // Clear comes first, then set, then toggle, so a bit in both set and clear ends up set. Old
    // 0101 with clear 0001, set 0010 and toggle 0100 gives 0100, then 0110, then 0010.
    const uint32_t now = ((old & ~clear) | set) ^ toggle;
    // Every part's hook reacts to changed bits only: the layout sets bits
    // that are mostly set already, and such a change tells no part.
    if (now == old)
        return;
    // Stored before the hooks run, so code they call sees the new state. The hooks all receive the
    // same two values from the locals, even if one of them changes the state again.
    frame->state = now;
    FrCacheStateHook(frame, now, old ^ now);
    FrContentStateChanged(frame, now, old ^ now);
    FrKeyStateHook(frame, now, old ^ now);
    FrMouseStateHook(frame, now, old ^ now);
}

uint32_t FrStateShownChanged(uint32_t state, uint32_t changed) {
    // The XOR undoes the change and gives back the old state. What counts is passing between no
    // kFrStateNotShown bit and some such bit; swapping one of them for another would not count.
    const uint32_t old = state ^ changed;
    return ((old & kFrStateNotShown) == 0) != ((state & kFrStateNotShown) == 0) ? 1 : 0;
}

uint32_t FrIsDestroying(HFrame frame) {
    ASSERT(frame);
    // Returns the bit itself, so test it against zero and do not compare it with 1. FrHasFocus,
    // FrIsMouseOver and FrTestStyle answer the same way.
    return FrLookup(frame)->state & kFrStateDestroying;
}

void FrEnable(HFrame frame, uint32_t enable) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    // Leaves when the frame is already in the state asked for. The toggle below relies on this:
    // having got past it, flipping the bit can only be right.
    if ((enable != 0) == !(f->state & kFrStateDisabled))
        return;
    FrStateChange(f, 0, 0, kFrStateDisabled);
    FrSendInternal(&f->msg, kFrMsgEnableChanged, enable, nullptr);
}

void FrShow(HFrame frame, uint32_t show) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    if ((show != 0) == !(f->state & kFrStateHidden))
        return;
    FrStateChange(f, 0, 0, kFrStateHidden);
    // Sent after the bit has changed, so a handler that asks FrIsVisible gets the new answer. No
    // message goes out for a call that changes nothing.
    FrSendInternal(&f->msg, kFrMsgShowChanged, show, nullptr);
}

uint32_t FrIsEnabled(HFrame frame) {
    ASSERT(frame);
    return (FrLookup(frame)->state & kFrStateDisabled) ? 0 : 1;
}

uint32_t FrIsVisible(HFrame frame) {
    ASSERT(frame);
    // Looks at the frame's own hidden bit only; FrIsShown also takes the parents into account.
    return (FrLookup(frame)->state & kFrStateHidden) ? 0 : 1;
}

uint32_t FrIsShown(HFrame frame) {
    ASSERT(frame);
    // One frame on the way up with a kFrStateNotShown bit is enough to make the answer 0.
    for (const CFrame *f = FrLookup(frame); f; f = f->relation.parent) {
        if (f->state & kFrStateNotShown)
            return 0;
    }
    return 1;
}

uint32_t FrIsEnabledInLayer(HFrame frame) {
    ASSERT(frame);
    for (const CFrame *f = FrLookup(frame); f; f = f->relation.parent) {
        if (f->state & kFrStateDisabled)
            return 0;
        // The walk ends at the nearest popup or overlay, after that frame's own disabled bit was
        // tested. A popup under a disabled parent therefore still counts as enabled.
        if (f->style & (kFrStylePopup | kFrStyleOverlay))
            break;
    }
    return 1;
}

uint32_t FrHasFocus(HFrame frame) {
    ASSERT(frame);
    return FrLookup(frame)->state & kFrStateFocus;
}

uint32_t FrIsMouseOver(HFrame frame) {
    ASSERT(frame);
    return FrLookup(frame)->state & kFrStateMouseOver;
}

void FrSetCacheNotify(HFrame frame, uint32_t enable) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    // The stored bit means "no notify", so enabling clears it and disabling sets it.
    if (enable)
        FrStateChange(f, 0, kFrStateNoCacheNotify, 0);
    else
        FrStateChange(f, kFrStateNoCacheNotify, 0, 0);
}

uint32_t FrTestStyle(HFrame frame, uint32_t mask) {
    ASSERT(frame);
    return FrLookup(frame)->style & mask;
}

void FrSetUserData(HFrame frame, uint32_t value) {
    ASSERT(frame);
    FrLookup(frame)->userData = value;
}

uint32_t FrGetUserData(HFrame frame) {
    ASSERT(frame);
    return FrLookup(frame)->userData;
}

// ---------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------
namespace {

template <typename T>
void Broadcast(uint32_t id, const T *payload) {
    // Only the address travels, and the callers in this namespace block's users pass locals, so a
    // receiver must not keep the pointer after the broadcast.
    FrBroadcast(id, reinterpret_cast<uintptr_t>(payload), nullptr);
}

// The folder's presence is the switch for captures: during playback FrApiInit sets them up only
// when this returns 1.
uint32_t CaptureFolderExists() {
    CArray<PathFindEntry> entries;
    PathFindFiles(&entries, g_api.captureDir, kPathFindDirs);
    for (const PathFindEntry &e : entries) {
        if ((e.kind & 3) == 2)
            return 1;
    }
    return 0;
}

void SetUpCapture(HGrDevice device) {
    // The size is stored for the mode before the device is switched to it, so that the switch
    // already uses 640 x 480, the size that the images below and the read-back expect.
    GrDeviceSetModeParam(device, kFrCaptureMode, kGrParamWidth, kFrCaptureWidth);
    GrDeviceSetModeParam(device, kFrCaptureMode, kGrParamHeight, kFrCaptureHeight);
    GrDeviceSetMode(device, kFrCaptureMode);
    ASSERT(!g_api.captureArgb);
    ASSERT(!g_api.captureRgb);
    const ImgSize size{kFrCaptureWidth, kFrCaptureHeight};
    g_api.captureArgb = GrImageCreate(kImgFmtArgb8888, size, 1, nullptr);
    g_api.captureRgb = GrImageCreate(kImgFmtRgb888, size, 1, nullptr);
}

void ReleaseCapture() {
    // Each pointer is nulled as it is released, so calling this again, or with no capture set up,
    // does nothing.
    if (g_api.captureArgb) {
        ASSERT(g_api.captureRgb);
        GrImageDestroy(g_api.captureArgb);
        g_api.captureArgb = nullptr;
    }
    if (g_api.captureRgb) {
        GrImageDestroy(g_api.captureRgb);
        g_api.captureRgb = nullptr;
    }
}

// A frame read back, converted and written as "%08u.bmp"; a file that
// cannot be written is skipped and the counter still advances.
void CaptureFrame() {
    char16_t name[kFrMaxPath];
    // Eight digits keep the files in order by name: the first is 00000000.bmp, the thirteenth
    // 00000012.bmp.
    StrPrintfW(name, kFrMaxPath, u"%08u.bmp", g_api.captureCounter++);
    char16_t path[kFrMaxPath];
    if (!PathCombine(path, g_api.captureDir, name, kFrMaxPath))
        return;
    const ImgSize size{kFrCaptureWidth, kFrCaptureHeight};
    const DdiReadBackSize readSize{kFrCaptureWidth, kFrCaptureHeight};
    GrDeviceReadBack(nullptr, kImgFmtArgb8888, &readSize, g_api.captureArgb[0]);
    ASSERT(g_api.captureRgb);
    // The read-back is 32-bit with alpha while the file is written as 24-bit, hence the second
    // image.
    GrImageBlt(g_api.captureRgb, nullptr, kImgFmtRgb888, g_api.captureArgb, nullptr, kImgFmtArgb8888, size, 1, 0);
    GrImageWriteFile(path, g_api.captureRgb, nullptr, kImgFmtRgb888, size, 1);
}

// The event types the frame system handles, in registration order.
constexpr uint32_t kFrHandlerOrder[] = {kEvtTick, kEvtRender, kEvtChar, kEvtCapture, 16, 15, 17, 18, 19, 20, 21, 22, 23,
                                        kEvtKeyDown, kEvtKeyUp, kEvtMouseDown, kEvtMouseLeave, kEvtMouseMove,
                                        kEvtMouseLook, kEvtMouseUp, kEvtMouseWheel, kEvtNotify, kEvtResize};

// The types named here come first, then the mouse module is asked and last the key module. Null
// means that nobody handles the type, and FrApiInit then registers nothing for it.
EvtHandlerProc FrHandlerOf(uint32_t type) {
    switch (type) {
    case kEvtTick:
        return FrOnTick;
    case kEvtRender:
        return FrOnRender;
    case kEvtCapture:
        return FrOnCursorVisibility;
    case 19:
        return FrOnInputMode;
    case kEvtNotify:
        return FrOnPostedNotification;
    case kEvtResize:
        return FrOnResize;
    default:
        break;
    }
    EvtHandlerProc handler = FrMouseHandler(type);
    if (!handler)
        handler = FrKeyHandler(type);
    return handler;
}

}  // namespace

void FrGetWindowSize(EvtWindowSize *out) {
    // Goes through the table, so a test's event system can supply the size.
    g_api.evt->getWindowSize(out);
}

void FrApiInit(HGrDevice device) {
    ASSERT(!g_api.initialised);
    ASSERT(device);
    // A second call, or one without a device, changes nothing.
    if (g_api.initialised || !device)
        return;
    // Playback hides the cursor and may redirect the device to the capture size, which is done
    // before the device is bound to the event system.
    if (g_api.evt->isPlayback()) {
        FrCursorShow(0);
        if (CaptureFolderExists())
            SetUpCapture(device);
    }
    g_api.evt->bindDevice(device);
    for (uint32_t type : kFrHandlerOrder) {
        if (EvtHandlerProc handler = FrHandlerOf(type))
            g_api.evt->registerHandler(type, handler, 0);
    }
    EvtWindowSize size{};
    FrGetWindowSize(&size);
    // A window without a size leaves the system not ready: FrOnRender then sends updates but draws
    // nothing until FrOnResize brings a usable size.
    if (size.width > 0 && size.height > 0) {
        FrUpdateScreenMetrics(uint32_t(size.width), uint32_t(size.height));
        g_api.ready = 1;
    } else {
        FrUpdateScreenMetrics(kFrDefaultWidth, kFrDefaultHeight);
        g_api.ready = 0;
    }
    FrCreateRoot();
    g_api.initialised = 1;
}

void FrShutdown() {
    if (!g_api.initialised)
        return;
    // The frames go first because their handlers still run while they are destroyed and may use
    // relations, textures and fonts; those are released only afterwards.
    if (g_api.root)
        FrDestroyRecord(g_api.root);
    FrRelationShutDown();
    ReleaseCapture();
    // The frame models' global list is emptied here with its module.
    FrFlushTextureCache();
    FrFontFlush();
    // Allows FrApiInit to run again.
    g_api.initialised = 0;
}

void FrSetLanguage(uint32_t language, uint32_t flags) {
    // Bit 0 set skips the fonts, metrics and layout; bit 1 is only handed on in the message. Flags
    // of 2 do the whole work and send 1, and flags of 3 skip the first part and send 1.
    if (!(flags & 1)) {
        FrFontSetLanguage(language);
        EvtWindowSize size{};
        FrGetWindowSize(&size);
        // Negative sizes become 0 before the conversion, which would otherwise turn -1 into
        // 4294967295.
        FrUpdateScreenMetrics(uint32_t(size.width > 0 ? size.width : 0), uint32_t(size.height > 0 ? size.height : 0));
        FrLayoutResetAll();
    }
    FrNonclientRedecodeTexts();
    const FrLanguageMsg msg{language, (flags >> 1) & 1};
    // Sent last, so handlers meet the new fonts and the texts already decoded again.
    Broadcast(kFrMsgLanguage, &msg);
}

void FrSetCacheEnabled(uint32_t on) {
    const bool before = g_api.cacheCounter >= 0;
    // The calls nest: after two calls with 0 the counter is -2, and it takes two with 1 to switch
    // the cache back on. Only crossing between -1 and 0 calls FrStackingChanged, so going from -1
    // to -2 does not.
    g_api.cacheCounter += on ? 1 : -1;
    if (before != (g_api.cacheCounter >= 0))
        FrStackingChanged();
}

uint32_t FrIsCacheEnabled() {
    return g_api.cacheCounter >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Tick and render
// ---------------------------------------------------------------------------
float FrTickSmooth(float dt) {
    // A long step goes out whole, together with all the time still owed, and leaves the average
    // untouched so that one pause does not distort the steps after it.
    if (dt >= kFrSmoothPassAtOnce) {
        const float result = dt + g_api.remainder;
        g_api.remainder = 0.0f;
        return result;
    }
    // From the starting average of 0.03, a dt of 0.05 moves it to 0.0325. With nothing owed the
    // result is 0.0325 and the remainder 0.0175; another dt of 0.05 then gives 0.0346875 +
    // 0.0021875 = 0.036875.
    g_api.average = g_api.average + (dt - g_api.average) * kFrSmoothWeight;
    const float result = g_api.average + g_api.remainder * kFrSmoothWeight;
    // Keeps the sum: all results plus the remainder equal all the steps put in, apart from
    // rounding, so smoothed time does not drift away from real time.
    g_api.remainder = g_api.remainder + dt - result;
    return result;
}

void FrOnTick(EvtInfo *info, const void *payload) {
    ASSERT(info->size == sizeof(uint32_t));
    uint32_t ms;
    // Copied out and not read through a cast, so the payload needs no particular alignment. The
    // value is in milliseconds.
    memcpy(&ms, payload, sizeof ms);
    g_api.raw = float(ms) * 0.001f;
    g_api.smoothed = FrTickSmooth(g_api.raw);
    // Repaying a negative remainder can bring the step to 0 or below; time must not run backwards,
    // so such a tick is not announced, and FrOnRender skips its pass as well.
    if (g_api.smoothed > 0.0f) {
        FrReleaseHandles();
        const FrTickMsg msg{g_api.smoothed, g_api.raw};
        Broadcast(kFrMsgTick, &msg);
    }
}

namespace {

// Whether this pass draws: anything marked since the last pass that drew, a
// capture or depth clear waiting, anything asked of the device since the
// last pass ended (a record sent, a model, texture or geometry changed, a
// reset), or a frame that draws itself without saying its picture is still.
bool PassDraws() {
    // The tests stop at the first that holds, so FrCacheSelfDrawMoves is asked only when nothing
    // else calls for drawing.
    return g_api.changed || g_api.drawEveryPass > 0 || g_api.clearDepth || g_api.captureArgb ||
           GrDeviceChangeStamp(nullptr) != g_api.shownStamp || FrCacheSelfDrawMoves();
}

// What the pass itself asked of the device (its draws, the cursor placed
// again) is no change for the next; what must still show (a texture that
// arrived meanwhile) is.
void EndPass() {
    // Has to be the last thing a pass does with the device, or the pass's own calls would look
    // like a change to the next one.
    g_api.shownStamp = GrDeviceChangeStamp(nullptr);
    if (GrTakeRedraw())
        g_api.changed = 1;
}

}  // namespace

void FrOnRender(EvtInfo *info, const void *) {
    if (g_api.smoothed <= 0.0f)
        return;
    const uintptr_t word = reinterpret_cast<uintptr_t>(info->extra);
    ASSERT(word);
    const FrUpdateMsg update{g_api.smoothed, g_api.raw, word};
    // Updates and timers run even while the window has no size, so the program's logic goes on
    // when nothing can be drawn.
    Broadcast(kFrMsgUpdate, &update);
    FrTimerTick(g_api.raw);
    if (!g_api.ready) {
        g_api.accumulated += g_api.smoothed;
        return;
    }
    float fraction = g_api.smoothed;
    // The first pass after a wait takes the time gathered meanwhile as its step, capped at 1
    // below: after 40 seconds without a size the fraction is 1, not 40.
    if (g_api.accumulated != 0.0f) {
        fraction = g_api.accumulated;
        g_api.accumulated = 0.0f;
    }
    ASSERT(fraction >= 0.0f);
    if (fraction > 1.0f)
        fraction = 1.0f;
    FrLayoutRun();
    FrMouseRenderStep();
    GrDeviceApplySettings(nullptr);
    const FrRenderMsg render{fraction};
    Broadcast(kFrMsgRender, &render);
    FrContentTick(fraction);
    FrCursorRenderBefore();
    // Asked only now, so that a mark made by the layout, the mouse step or a render handler still
    // counts for this pass.
    if (!PassDraws()) {
        ++g_api.unchangedPasses;
        // Sent on both paths, so receivers get one such message per pass whether or not it drew.
        FrBroadcast(kFrMsgRenderDone, 0, nullptr);
        GrDeviceEndFrameUnchanged(nullptr);
        EndPass();
        return;
    }
    // Cleared before the drawing starts, so a mark made while drawing survives and makes the next
    // pass draw too.
    g_api.changed = 0;
    ++g_api.drawnPasses;
    // The request comes from FrOnResize and is served once, ahead of anything drawn in this pass.
    if (g_api.clearDepth) {
        const uint32_t color = 0;
        GrDeviceClear(nullptr, kFrDepthClear, &color);
        g_api.clearDepth = 0;
    }
    FrCacheRender(fraction);
    FrCursorRenderAfter();
    // Reads back after all the drawing of this pass and before the frame is ended.
    if (g_api.captureArgb)
        CaptureFrame();
    FrBroadcast(kFrMsgRenderDone, 0, nullptr);
    GrDeviceEndFrame(nullptr);
    EndPass();
}

void FrMarkChanged() {
    g_api.changed = 1;
}

void FrSetDrawEveryPass(uint32_t on) {
    // The calls nest, so each user that switches this on must switch it off once. The mark makes
    // one more pass draw after either change.
    g_api.drawEveryPass += on ? 1 : -1;
    FrMarkChanged();
}

void FrSetDrawStill(HFrame frame, uint32_t still) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    // Any non-zero value counts as 1 in the comparison, and a call that changes nothing does not
    // force a drawing.
    if (f->drawStill == (still ? 1u : 0u))
        return;
    f->drawStill = still ? 1 : 0;
    FrMarkChanged();
}

uint32_t FrGetUnchangedPasses() {
    // With FrGetDrawnPasses this splits the passes that got as far as the drawing decision; those
    // that ended early for want of a step or a window size appear in neither.
    return g_api.unchangedPasses;
}

uint32_t FrGetDrawnPasses() {
    return g_api.drawnPasses;
}

void FrOnResize(EvtInfo *info, const void *payload) {
    ASSERT(info->size == sizeof(EvtWindowSize));
    EvtWindowSize size;
    memcpy(&size, payload, sizeof size);
    const uint32_t usable = size.width > 0 && size.height > 0;
    // The waiting time starts from 0 when the window loses its size. Further unusable sizes while
    // already waiting keep what has been gathered.
    if (g_api.ready && !usable)
        g_api.accumulated = 0.0f;
    g_api.ready = usable;
    if (!usable)
        return;
    // The metrics come first, so that the layout reset already finds the new size.
    FrUpdateScreenMetrics(uint32_t(size.width), uint32_t(size.height));
    FrLayoutResetAll();
    FrCursorOnDeviceReset();
    g_api.clearDepth = 1;
    FrMarkChanged();
}

void FrOnInputMode(EvtInfo *info, const void *payload) {
    ASSERT(info->size == sizeof(EvtImeStatusRecord));
    uint32_t words[3];
    memcpy(words, payload, sizeof words);
    const uint32_t mode = words[2];
    // Direct3D shows dialogs over a full-screen picture only without multisampling, so the two
    // parameters change together. They are set for the full-screen mode whichever mode is in use,
    // and testing for 0 makes this happen only once.
    if (mode == 3 && words[0] == 0 && GrDeviceGetModeParam(nullptr, kGrModeFullScreen, kGrParamDialogs) == 0) {
        GrDeviceSetModeParam(nullptr, kGrModeFullScreen, kGrParamDialogs, 1);
        GrDeviceSetModeParam(nullptr, kGrModeFullScreen, kGrParamMultiSample, 0);
    }
    // Read before FrKeyOnInputMode takes in the new mode; afterwards the old one could no longer
    // be reported or compared.
    const uint32_t previous = FrGetInputMode();
    FrKeyOnInputMode(words[1], mode);
    if (previous != mode) {
        const FrInputModeMsg msg{previous, mode};
        Broadcast(kFrMsgInputModeChanged, &msg);
    }
}

void FrOnPostedNotification(EvtInfo *info, const void *payload) {
    ASSERT(info->size >= sizeof(EvtNotifyHead));
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    // Written as a subtraction so that a huge head.size cannot wrap around as it could in a sum;
    // the first assertion ensures that the difference does not go below 0.
    ASSERT(head.size <= info->size - sizeof head);
    // The data pointer leads into the event's own payload just behind the head, so a receiver has
    // to copy what it wants to keep.
    const FrPostedMsg msg{head.selector, head.code, head.size, static_cast<const uint8_t *>(payload) + sizeof head};
    Broadcast(kFrMsgPosted, &msg);
}

#if VD_TEST_BUILD
void FrSetEvtOpsForTest(const FrEvtOps *ops) {
    // Null puts the real event system back. The choice survives FrResetForTest.
    g_api.evt = ops ? ops : &kFrEventSystem;
}

void FrSetCaptureDirForTest(const char16_t *dir) {
    // Null restores the default folder, as does FrResetForTest, so a test sets its folder after
    // the reset.
    StrCopyW(g_api.captureDir, dir ? dir : u"Capture", kFrMaxPath);
}

void FrResetForTest() {
    // Comes before the state is rebuilt, which would lose the only pointers to the images.
    ReleaseCapture();
    const FrEvtOps *evt = g_api.evt;
    g_api.~FrApiState();
    new (&g_api) FrApiState{};
    g_api.evt = evt;
    FrMsgResetForTest();
    FrTimerResetForTest();
    FrFontResetForTest();
    FrTextResetForTest();
    FrTextDecodeResetForTest();
    FrFormResetForTest();
    FrContentResetForTest();
    FrModelResetForTest();
    FrCacheResetForTest();
    FrMouseResetForTest();
    FrCursorResetForTest();
    FrTipResetForTest();
    FrNonclientResetForTest();
    FrKeyResetForTest();
    FrRelationShutDown();
    ListUnlinkAll(FrLayoutQueue());
}
#endif

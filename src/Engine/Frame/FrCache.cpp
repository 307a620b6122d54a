// The render cache: the order in which frames are drawn and the recorded
// list of draw commands that a steady screen replays.
//
// Every shown frame gets a draw level: the main tree from the root, each
// popup layer above all layers walked before it, and the overlays above
// everything, among themselves by order key. The command list batches the
// frames' content layers per level and viewport, so the device sees few
// state changes; it holds a reference on every model it names, so the
// models live as long as the list refers to them. Both are rebuilt only
// after something marked them stale.
#include <algorithm>

#include "Base/rtl/Log.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrModel.h"

namespace {

enum : uint32_t {
    kCmdModels = 0,      // draw count models from index
    kCmdSelfDraw = 1,    // message 49 to frame index
    kCmdViewOwn = 2,     // viewport: frame index's own visible rectangle
    kCmdViewParent = 3,  // viewport: frame index's parent's visible rectangle
};

struct FrCacheCommand {
    uint32_t kind;
    uint32_t index;
    uint32_t count;
};

// Content layers 0-3 and 9 draw in the parent's visible rectangle, 4-8 in
// the frame's own, snapped.
struct Pass {
    uint32_t firstLayer;
    uint32_t lastLayer;
    uint32_t viewKind;
};
constexpr Pass kPasses[] = {{0, 3, kCmdViewParent}, {4, 8, kCmdViewOwn}, {9, 9, kCmdViewParent}};

constexpr uint32_t kOrderStep = 64;
constexpr uint32_t kModelStep = 256;
constexpr uint32_t kCommandStep = 64;

struct CacheState {
    uint32_t live = 0;  // frame records that exist
    uint32_t orderValid = 0;
    CArray<CFrame *> order{kOrderStep};
    CArray<FrCacheCommand> commands{kCommandStep};
    CArray<HGrModel> models{kModelStep};
    CArray<CFrame *> frames{kOrderStep};
    // Collector k gathers the k-th non-empty content layer of each frame of
    // the current level and viewport; a frame has at most one per layer.
    CArray<HGrModel> collectors[kFrLayerCount];
    // Scratch of the order build.
    CArray<CFrame *> layers{kOrderStep};
    CArray<CFrame *> overlays{kOrderStep};
    // The interface shows while shows outnumber hides (counting from 0).
    int32_t interfaceShown = 0;
};
CacheState g_cache;

bool Shown(const CFrame *frame) {
    for (const CFrame *f = frame; f; f = f->relation.parent) {
        if (f->state & kFrStateNotShown)
            return false;
    }
    return true;
}

// Hidden, the interface leaves only the world's views: the root's children
// that draw by themselves (style 0x40), without what lies on them.
bool InterfaceDraws(const CFrame *frame) {
    return g_cache.interfaceShown >= 0 ||
           ((frame->style & kFrStyleClipClient) && frame->relation.parent && frame->relation.parent == FrRoot());
}

// Equal order keys share a level; a higher key lies above everything drawn
// for the earlier groups, their subtrees included. deepest: in and out.
void Walk(CFrame *frame, uint32_t level, uint32_t *deepest) {
    if (frame->state & kFrStateNotShown)
        return;
    if (InterfaceDraws(frame) && (FrIsCacheEnabled() || !(frame->state & kFrStateCacheFlag))) {
        ArrayPush(&g_cache.order, frame);
        frame->cacheLink = level;
    }
    uint32_t childLevel = level + 1;
    uint32_t m = level;
    uint32_t differs = 0;
    for (CFrame *child = FrRelationGetRelative(&frame->relation, kFrRelOrderFirst, nullptr); child;
         child = FrRelationNextOrdered(&frame->relation, kFrRelOrderNext, child, &differs)) {
        if (differs)
            childLevel = m + 1;
        // Popups and overlays are walked as layers of their own.
        if (child->style & (kFrStylePopup | kFrStyleOverlay))
            continue;
        Walk(child, childLevel, &m);
    }
    *deepest = std::max(*deepest, m);
}

void BuildOrder() {
    ArrayTruncate(&g_cache.order, 0);
    ArrayTruncate(&g_cache.layers, 0);
    ArrayTruncate(&g_cache.overlays, 0);
    FrRelationCollectOverlays(&g_cache.overlays);
    FrRelationCollectLayers(&g_cache.layers);
    uint32_t deepest = 0;
    if (CFrame *root = FrRoot())
        Walk(root, 0, &deepest);
    for (CFrame *layer : g_cache.layers) {
        if (Shown(layer))
            Walk(layer, deepest + 1, &deepest);
    }
    // Overlays with equal keys keep their creation order.
    std::stable_sort(g_cache.overlays.begin(), g_cache.overlays.end(), [](const CFrame *a, const CFrame *b) {
        return a->relation.orderKey < b->relation.orderKey;
    });
    for (CFrame *overlay : g_cache.overlays) {
        if (Shown(overlay))
            Walk(overlay, deepest + 1, &deepest);
    }
    // Frames of one level keep the order of the walk.
    std::stable_sort(g_cache.order.begin(), g_cache.order.end(),
                     [](const CFrame *a, const CFrame *b) { return a->cacheLink < b->cacheLink; });
    g_cache.orderValid = 1;
    FrCacheDropCommands(nullptr);
}

void FrCacheEnsureOrder() {
    if (!g_cache.orderValid)
        BuildOrder();
}

// Appends {0, first index, count}, copies the handles and holds the models.
void FrCacheAddModels(uint32_t count, const HGrModel *models) {
    ASSERTMSG(count, "FrCache: no models to add");
    ASSERTMSG(models, "FrCache: null models");
    if (!count || !models)
        return;
    ArrayPush(&g_cache.commands, FrCacheCommand{kCmdModels, g_cache.models.count, count});
    for (uint32_t i = 0; i < count; ++i)
        ArrayPush(&g_cache.models, models[i]);
    GrModelCacheAddRef(count, models);
}

void FrCacheFlush() {
    for (CArray<HGrModel> &collector : g_cache.collectors) {
        if (collector.count) {
            FrCacheAddModels(collector.count, collector.data);
            ArrayTruncate(&collector, 0);
        }
    }
}

void PushCommand(uint32_t kind, CFrame *frame) {
    ArrayPush(&g_cache.commands, FrCacheCommand{kind, g_cache.frames.count, 0});
    ArrayPush(&g_cache.frames, frame);
}

FrRectF ViewSource(uint32_t kind, CFrame *frame) {
    return kind == kCmdViewOwn ? FrRectSnapVisible(frame) : FrRectParentVisible(frame);
}

bool SameRect(const FrRectF &a, const FrRectF &b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

void FrCacheBuildCommands() {
    float screenW = 0.0f;
    float screenH = 0.0f;
    FrGetScreenSize(&screenW, &screenH);
    FrRectF view{0.0f, 0.0f, 0.0f, 0.0f};
    bool visible = false;
    uint32_t level = 0;
    for (CFrame *f : g_cache.order) {
        if (f->cacheLink != level) {
            FrCacheFlush();
            level = f->cacheLink;
        }
        bool clip = (f->style & kFrStyleClipClient) != 0;
        uint32_t k = 0;
        bool frameDone = false;
        for (const Pass &pass : kPasses) {
            const FrRectF r = ViewSource(pass.viewKind, f);
            if (!SameRect(r, view)) {
                view = r;
                visible = std::max(r.left, 0.0f) < std::min(r.right, screenW) &&
                          std::max(r.bottom, 0.0f) < std::min(r.top, screenH);
                if (visible) {
                    FrCacheFlush();
                    PushCommand(pass.viewKind, f);
                }
            }
            if (!visible)
                continue;
            if (clip && pass.viewKind == kCmdViewOwn) {
                clip = false;
                PushCommand(kCmdSelfDraw, f);
            }
            for (uint32_t layer = pass.firstLayer; layer <= pass.lastLayer; ++layer) {
                const uint32_t before = g_cache.collectors[k].count;
                if (!FrContentGetLayerModels(&f->content, layer, &g_cache.collectors[k])) {
                    frameDone = !clip;
                    break;
                }
                if (g_cache.collectors[k].count != before)
                    ++k;
            }
            if (frameDone)
                break;
        }
    }
    if (visible)
        FrCacheFlush();
}

void FrCacheEnsureCommands() {
    if (!g_cache.commands.count)
        FrCacheBuildCommands();
}

void FrCacheExecute(float fraction) {
    float screenW = 0.0f;
    float screenH = 0.0f;
    FrGetScreenSize(&screenW, &screenH);
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A message 49 handler that changes content drops the list: the rest of
    // it waits for the next pass.
    for (uint32_t i = 0; i < g_cache.commands.count; ++i) {
        const FrCacheCommand c = g_cache.commands[i];
        switch (c.kind) {
        case kCmdModels:
            GrDeviceRenderModels(nullptr, c.count, &g_cache.models[c.index], 1);
            break;
        case kCmdSelfDraw: {
            CFrame *f = g_cache.frames[c.index];
            if (!(f->state & kFrStateNoCacheNotify)) {
                const FrCachedDrawMsg msg{fraction, p[0], p[1], p[2], p[3]};
                const HFrame handle = f->msg.handle;
                const uint32_t before = GrDeviceChangeStamp(nullptr);
                FrSendInternal(&f->msg, kFrMsgCachedDraw, reinterpret_cast<uintptr_t>(&msg), nullptr);
                // Most frames that clip (every control) draw nothing here.
                if (FrIsValid(handle))
                    f->drewItself = GrDeviceChangeStamp(nullptr) != before;
            }
            break;
        }
        default: {
            const FrRectF r = ViewSource(c.kind, g_cache.frames[c.index]);
            p[0] = std::max(r.left / screenW, 0.0f);
            p[1] = std::max(r.bottom / screenH, 0.0f);
            p[2] = std::min(r.right / screenW, 1.0f);
            p[3] = std::min(r.top / screenH, 1.0f);
            if (p[0] > p[2] || p[1] > p[3]) {
                if (c.kind == kCmdViewOwn)
                    LogPrintf(1, "FrCache: ignored invalid client viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)", p[0],
                              p[1], p[2], p[3]);
                else
                    LogPrintf(1, "FrCache: ignored invalid frame viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)", p[0],
                              p[1], p[2], p[3]);
            } else {
                GrDeviceSetViewport(nullptr, p);
            }
            break;
        }
        }
    }
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    GrDeviceSetViewport(nullptr, whole);
}

}  // namespace

void FrStackingChanged() {
    FrMarkChanged();
    g_cache.orderValid = 0;
    ArrayTruncate(&g_cache.order, 0);
    FrMouseSetReevaluate();
}

void FrShowInterface(uint32_t show) {
    const bool before = g_cache.interfaceShown >= 0;
    g_cache.interfaceShown += show ? 1 : -1;
    if (before != (g_cache.interfaceShown >= 0))
        FrStackingChanged();
}

uint32_t FrIsInterfaceShown() {
    return g_cache.interfaceShown >= 0 ? 1 : 0;
}

void FrCacheDropCommands(CFrame *) {
    FrMarkChanged();
    if (g_cache.models.count)
        GrModelCacheRelease(g_cache.models.count, g_cache.models.data);
    ArrayTruncate(&g_cache.models, 0);
    ArrayTruncate(&g_cache.commands, 0);
    ArrayTruncate(&g_cache.frames, 0);
}

void FrCacheInit(CFrame *frame) {
    frame->cacheLink = 0;
    ++g_cache.live;
    FrStackingChanged();
}

void FrCacheDestroy(CFrame *) {
    ASSERT(g_cache.live);
    --g_cache.live;
    FrStackingChanged();
    // A destroyed frame may be named by the command list.
    FrCacheDropCommands(nullptr);
    if (!g_cache.live) {
        ArrayDestroy(&g_cache.order);
        ArrayDestroy(&g_cache.commands);
        ArrayDestroy(&g_cache.models);
        ArrayDestroy(&g_cache.frames);
        for (CArray<HGrModel> &collector : g_cache.collectors)
            ArrayDestroy(&collector);
        ArrayDestroy(&g_cache.layers);
        ArrayDestroy(&g_cache.overlays);
    }
}

void FrCacheStateHook(CFrame *, uint32_t state, uint32_t changed) {
    if (FrStateShownChanged(state, changed))
        FrStackingChanged();
}

void FrCacheRender(float fraction) {
    FrCacheEnsureOrder();
    FrCacheEnsureCommands();
    FrCacheExecute(fraction);
}

uint32_t FrCacheSelfDrawMoves() {
    FrCacheEnsureOrder();
    FrCacheEnsureCommands();
    for (const FrCacheCommand &c : g_cache.commands) {
        if (c.kind != kCmdSelfDraw)
            continue;
        const CFrame *f = g_cache.frames[c.index];
        if (!(f->state & kFrStateNoCacheNotify) && f->drewItself && !f->drawStill)
            return 1;
    }
    return 0;
}

CFrame *const *FrCacheGetOrder(uint32_t *count) {
    ASSERTMSG(count, "FrCache: null count");
    FrCacheEnsureOrder();
    if (count)
        *count = g_cache.order.count;
    return g_cache.order.data;
}

uint32_t FrCacheGetLevel(CFrame *frame) {
    ASSERT(frame);
    FrCacheEnsureOrder();
    return frame->cacheLink;
}

void FrSetCacheFlag(HFrame frame, uint32_t on) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    const uint32_t old = f->state;
    if (on)
        FrStateChange(f, kFrStateCacheFlag, 0, 0);
    else
        FrStateChange(f, 0, kFrStateCacheFlag, 0);
    // While the switch is off the flag decides what is drawn.
    if ((old ^ f->state) & kFrStateCacheFlag)
        FrStackingChanged();
}

#if VD_TEST_BUILD
uint32_t FrCacheCommandsForTest(FrCacheCommandView *out, uint32_t max) {
    FrCacheEnsureOrder();
    FrCacheEnsureCommands();
    const uint32_t n = std::min(max, g_cache.commands.count);
    for (uint32_t i = 0; i < n; ++i) {
        const FrCacheCommand c = g_cache.commands[i];
        out[i] = c.kind == kCmdModels ? FrCacheCommandView{c.kind, 0, c.count}
                                      : FrCacheCommandView{c.kind, g_cache.frames[c.index]->msg.handle, 0};
    }
    return g_cache.commands.count;
}

void FrCacheResetForTest() {
    FrCacheDropCommands(nullptr);
    g_cache.live = 0;
    g_cache.orderValid = 0;
    g_cache.interfaceShown = 0;
    ArrayTruncate(&g_cache.order, 0);
    for (CArray<HGrModel> &collector : g_cache.collectors)
        ArrayTruncate(&collector, 0);
}
#endif

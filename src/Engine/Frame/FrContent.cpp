// Content layers: every frame keeps up to ten layers of render models that
// stay between render passes. Invalidating layers queues the frame; once a
// pass the content pass asks each queued frame to fill its invalid layers
// again (message 1 for the background, then message 8) and groups the new
// models under the frame's draw transforms. A frame that moved is only
// regrouped. The module also owns each frame's alpha and fades, the caret
// layer's blinking and the modal backdrop.
#include <algorithm>
#include <new>

#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrPriv.h"

namespace {

struct ContentState {
    // Frames waiting for a rebuild, first in, first out.
    CList<FrContentPart> invalid{offsetof(FrContentPart, invalidLink)};
    // Frames rebuilt twice in this pass that asked again: they wait for the
    // next pass.
    CList<FrContentPart> deferred{offsetof(FrContentPart, invalidLink)};
    CList<FrContentPart> fades{offsetof(FrContentPart, fadeLink)};
    CList<FrContentPart> destroyAfterFade{offsetof(FrContentPart, fadeLink)};
    CList<IFrame::CBackdrop> backdrops{offsetof(IFrame::CBackdrop, link)};
    uint32_t backdropCount = 0;
    HGrMaterial backdropMaterial = nullptr;
    // The focused frame and its caret's blink.
    CFrame *caret = nullptr;
    uint32_t caretOn = 1;
    float blink = 0.0f;
    // The layers of the frame whose draw message is being delivered.
    uint32_t rebuildMask = 0;
    uint32_t pass = 0;
};
ContentState g_content;

FrContentLayer *Layer(FrContentPart *content, uint32_t layer) {
    return layer < content->layers.count ? &content->layers.data[layer] : nullptr;
}

// Each layer of the mask from the lowest that the frame has.
template <typename F>
void ForEachLayer(FrContentPart *content, uint32_t mask, F &&f) {
    for (uint32_t i = 0; i < content->layers.count && i < kFrLayerCount; ++i) {
        if (mask & (1u << i))
            f(i, &content->layers.data[i]);
    }
}

void Queue(FrContentPart *content, uint32_t mask) {
    content->invalid |= mask;
    ListPushBack(&g_content.invalid, content);
}

// The layers of the mask under the transforms their group draws with.
void Regroup(CFrame *frame, uint32_t mask) {
    FrContentPart *content = &frame->content;
    const auto group = [&](uint32_t groupMask, void (*transforms)(CFrame *)) {
        // The layout regroups every frame it lays out: a group without
        // models costs nothing.
        bool any = false;
        ForEachLayer(content, mask & groupMask, [&](uint32_t, FrContentLayer *l) { any = any || l->count; });
        if (!any)
            return;
        transforms(frame);
        ForEachLayer(content, mask & groupMask, [](uint32_t, FrContentLayer *l) {
            if (l->count)
                GrModelsSetView(l->count, l->models);
        });
    };
    group(kFrLayersOuter, FrRectSetDrawTransformsInParent);
    group(kFrLayersInner, FrRectSetDrawTransforms);
}

// Releases the models of the layers of the mask, last to first, after the
// render cache hears that the frame's lists changed.
void Release(FrContentPart *content, uint32_t mask) {
    bool told = false;
    ForEachLayer(content, mask, [&](uint32_t, FrContentLayer *l) {
        if (!l->count)
            return;
        if (!told) {
            FrCacheDropCommands(FrOfContent(content));
            told = true;
        }
        for (uint32_t i = l->count; i-- > 0;)
            HandleClose(HandleOf(l->models[i]));
        l->count = 0;
    });
}

void FreeLayers(FrContentPart *content) {
    Release(content, kFrLayersAll);
    for (uint32_t i = 0; i < content->layers.count; ++i)
        ArrayBufRealloc(&content->layers.data[i].models, 0);
    ArrayDestroy(&content->layers);
}

uint32_t AlphaByte(float alpha) {
    return MathRoundToUint(alpha * 255.0f);
}

uint32_t IsShown(const CFrame *frame) {
    for (; frame; frame = frame->relation.parent) {
        if (frame->state & kFrStateNotShown)
            return 0;
    }
    return 1;
}

void SetLayerVisible(FrContentPart *content, uint32_t layer, uint32_t visible) {
    if (FrContentLayer *l = Layer(content, layer)) {
        for (uint32_t i = 0; i < l->count; ++i)
            GrModelSetVisible(l->models[i], visible);
    }
}

// Children first (in child order), then the frame itself. Queueing runs no
// handler, so the tree cannot change under the walk: it steps from child to
// child without a placeholder of its own.
void InvalidateSubtree(CFrame *frame) {
    for (CFrame *c = FrRelationGetRelative(&frame->relation, kFrRelSiblingFirst, nullptr); c;
         c = FrRelationGetRelative(&frame->relation, kFrRelSiblingNext, c))
        InvalidateSubtree(c);
    Queue(&frame->content, kFrLayersAll);
}

// The backdrop's alpha: rises over the first quarter second to 51.
uint32_t BackdropAlpha(float time) {
    float x = (0.25f - time) * 4.0f;
    if (x < 0.0f)
        x = 0.0f;
    return AlphaByte(0.2f - 0.2f * x * x);
}

void ReleaseBackdropModel(CFrame *frame, IFrame::CBackdrop *b) {
    if (!b->model)
        return;
    FrCacheDropCommands(frame);
    HandleClose(HandleOf(b->model));
    b->model = nullptr;
}

// A quad over the root's visible rectangle with the shared material, drawn
// under the root's transforms in a group of its own.
void RebuildBackdrop(CFrame *frame, IFrame::CBackdrop *b) {
    ReleaseBackdropModel(frame, b);
    ASSERTMSG(g_content.backdropMaterial, "No backdrop material.");
    CFrame *root = FrRoot();
    const float *v = root->rect.visible;
    const float *c = root->rect.client;
    const FrQuadRect rect{v[0] - c[0], v[1] - c[1], v[2] - c[0], v[3] - c[1]};
    const FrTexCoord corner0{0.0f, 0.0f}, corner1{1.0f, 1.0f};
    b->model = FrBuildQuad(&rect, &corner0, &corner1, g_content.backdropMaterial);
    FrRectSetDrawTransforms(root);
    GrModelSetView(b->model);
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrModelSetTransform(b->model, 0);
    GrModelSetAlpha(b->model, BackdropAlpha(b->time));
}

// Messages 1 and 8 for the invalid layers, then their models are grouped.
void Rebuild(FrContentPart *content) {
    CFrame *frame = FrOfContent(content);
    const HFrame handle = frame->msg.handle;
    if (content->rebuildPass != g_content.pass) {
        content->rebuildPass = g_content.pass;
        content->rebuildCount = 0;
    }
    ++content->rebuildCount;
    // Drawing is in client coordinates: the rectangles are the client
    // rectangle's and the visible one moved by its corner.
    const float *r = frame->rect.client;
    const float *v = frame->rect.visible;
    ASSERT(r[0] <= r[2] && r[1] <= r[3]);
    FrDrawParams params{};
    params.layers = content->invalid;
    params.width = r[2] - r[0];
    params.height = r[3] - r[1];
    params.local[2] = params.width;
    params.local[3] = params.height;
    for (uint32_t i = 0; i < 4; ++i)
        params.visible[i] = v[i] - r[i & 1];
    FrNonclientGetHitState(frame, &params.nonClient[0], &params.nonClient[1]);
    if (!IsShown(frame) || !(params.visible[2] > params.visible[0]) || !(params.visible[3] > params.visible[1])) {
        Release(content, kFrLayersAll);
        return;
    }
    const uint32_t mask = content->invalid;
    Release(content, mask);
    g_content.rebuildMask = mask;
    content->invalid = 0;
    if (mask & 1) {
        if (content->backdrop)
            RebuildBackdrop(frame, content->backdrop);
        // The background covers the visible part of the frame itself. A
        // frame that does not clip sees its parent's whole visible area, and
        // a background over that would paint the parent.
        FrElementParams element{0,
                                0,
                                {std::max(params.visible[0], 0.0f), std::max(params.visible[1], 0.0f),
                                 std::min(params.visible[2], params.width), std::min(params.visible[3], params.height)},
                                0,
                                nullptr};
        const float *e = element.rect;
        if (e[2] > e[0] && e[3] > e[1])
            FrSendInternal(&frame->msg, kFrMsgDrawElement, reinterpret_cast<uintptr_t>(&element), nullptr);
    }
    if (FrIsValid(handle))
        FrSendInternal(&frame->msg, kFrMsgDraw, reinterpret_cast<uintptr_t>(&params), nullptr);
    if (FrIsValid(handle)) {
        Regroup(frame, mask);
        if (content->invalid)
            LogPrintf(1, "Frame: Cyclical model invalidation detected (layers:%u)", content->invalid);
    }
    g_content.rebuildMask = 0;
}

void EndFade(FrContentPart *content) {
    const uint32_t flags = content->fadeFlags;
    const HFrame handle = FrOfContent(content)->msg.handle;
    if (flags & kFrFadeDestroy)
        ListPushBack(&g_content.destroyAfterFade, content);
    else
        ListUnlink(&g_content.fades, content);
    // Last: the focus messages may destroy frames, this one included.
    if (flags & kFrFadeFocus)
        FrSetFocus(handle);
}

// One fade step; 1 when the fade ended. The frame may be gone afterwards.
uint32_t FadeStep(FrContentPart *content, float dt) {
    content->fadeElapsed += dt;
    if (content->fadeDuration > 0.0f) {
        float f = content->fadeElapsed / content->fadeDuration;
        if (f > 1.0f)
            f = 1.0f;
        content->alpha = content->fadeStart + f * (content->fadeEnd - content->fadeStart);
    } else {
        content->alpha = content->fadeEnd;
    }
    const uint32_t ended = content->fadeElapsed >= content->fadeDuration ? 1 : 0;
    CFrame *frame = FrOfContent(content);
    FrContentApplyAlpha(frame, FrContentEffectiveAlpha(frame));
    return ended;
}

// Where the current alpha lies on the fade's line, in seconds.
void FadeRecompute(FrContentPart *c) {
    if (c->fadeDuration > 0.0f && c->fadeEnd != c->fadeStart)
        c->fadeElapsed = c->fadeDuration * (c->alpha - c->fadeStart) / (c->fadeEnd - c->fadeStart);
    else
        c->fadeElapsed = c->fadeDuration;
}

}  // namespace

float FrSnapToPixel(float x) {
    const float p = FrGetPixelSize();
    return MathCeil(x / p - 0.01f) * p;
}

void FrContentInit(CFrame *frame) {
    FrContentPart *content = &frame->content;
    ListLinkInit(&content->fadeLink);
    ListLinkInit(&content->invalidLink);
    Queue(content, kFrLayersAll);
}

void FrContentInvalidate(FrContentPart *content, uint32_t kind, uint32_t mask) {
    FrMarkChanged();
    switch (kind) {
    case kFrInvalidateAll:
    case kFrInvalidateResized:
        Queue(content, kFrLayersAll);
        return;
    case kFrInvalidateMoved:
    case kFrInvalidateShifted:
        Regroup(FrOfContent(content), kFrLayersAll);
        return;
    case kFrInvalidateLayers:
        ASSERT(mask);
        Queue(content, mask);
        return;
    default:
        ASSERTMSG(false, "Unknown content invalidation kind.");
    }
}

void FrContentAttach(CFrame *frame) {
    if (!(frame->style & kFrStyleModal))
        return;
    auto *b = new (MEM_ALLOC(sizeof(IFrame::CBackdrop), 0)) IFrame::CBackdrop{};
    ListLinkInit(&b->link);
    ListPushBack(&g_content.backdrops, b);
    frame->content.backdrop = b;
    if (g_content.backdropCount++ == 0) {
        HGrTexture black = GrBuildColorTextureFlags(0xFF000000u, 0);
        const uint32_t op = 7, stage = 18;
        g_content.backdropMaterial = GrMaterialCreate(1, &black, &op, &stage, nullptr, nullptr, 992, 10);
        HandleClose(HandleOf(black));
    }
}

void FrContentDestroy(CFrame *frame) {
    FrContentPart *content = &frame->content;
    if (g_content.caret == frame)
        g_content.caret = nullptr;
    FreeLayers(content);
    if (IFrame::CBackdrop *b = content->backdrop) {
        ReleaseBackdropModel(frame, b);
        ListLinkUnlink(&b->link);
        ASSERT(g_content.backdropCount);
        if (--g_content.backdropCount == 0) {
            ASSERTMSG(g_content.backdropMaterial, "No backdrop material.");
            HandleClose(HandleOf(g_content.backdropMaterial));
            g_content.backdropMaterial = nullptr;
        }
        b->~CBackdrop();
        MemFree(b);
        content->backdrop = nullptr;
    }
    ListLinkUnlink(&content->fadeLink);
    ListLinkInit(&content->fadeLink);
    ListLinkUnlink(&content->invalidLink);
    ListLinkInit(&content->invalidLink);
}

void FrContentStateChanged(CFrame *frame, uint32_t state, uint32_t changed) {
    if (changed & kFrStateFocus) {
        const uint32_t focused = state & kFrStateFocus;
        SetLayerVisible(&frame->content, kFrCaretLayer, focused ? 1 : 0);
        g_content.caretOn = 1;
        g_content.blink = 0.0f;
        if (focused)
            g_content.caret = frame;
        else if (g_content.caret == frame)
            g_content.caret = nullptr;
    }
    if (FrStateShownChanged(state, changed))
        InvalidateSubtree(frame);
}

void FrContentAssertDrawing(uint32_t layer) {
    ASSERTMSG(layer < 32 && (g_content.rebuildMask & (1u << layer)),
              "Models may only be added while the layer is drawn.");
}

void FrContentAddModels(FrContentPart *content, uint32_t count, const HGrModel *models, uint32_t layer,
                        uint32_t adopt) {
    ASSERT(count);
    ASSERT(models);
    ASSERT(layer < kFrLayerCount);
    FrContentAssertDrawing(layer);
    if (!count || !models || layer >= kFrLayerCount || !(g_content.rebuildMask & (1u << layer)))
        return;
    if (content->layers.count <= layer) {
        const uint32_t from = content->layers.count;
        ArraySetCount(&content->layers, layer + 1, 0);
        for (uint32_t i = from; i <= layer; ++i)
            content->layers.data[i] = FrContentLayer{nullptr, 0, 0};
    }
    FrContentLayer *l = &content->layers.data[layer];
    const uint32_t first = l->count;
    if (l->count + count > l->capacity) {
        uint32_t step = kFrLayerModelStep;
        l->capacity = ArrayGrowCapacity(l->count + count, l->capacity, &step);
        ArrayBufRealloc(&l->models, size_t(l->capacity) * sizeof(HGrModel));
    }
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(models[i]);
        l->models[l->count++] = adopt ? models[i] : HandleAs<HGrModel>(HandleDuplicate(HandleOf(models[i])));
    }
    CFrame *frame = FrOfContent(content);
    if (!(frame->state & kFrStateCustomAlpha)) {
        const uint32_t byte = AlphaByte(FrContentEffectiveAlpha(frame));
        if (byte != 255) {
            for (uint32_t i = first; i < l->count; ++i)
                GrModelSetAlpha(l->models[i], byte);
        }
    }
    FrCacheDropCommands(frame);
    if (layer == kFrCaretLayer)
        SetLayerVisible(content, kFrCaretLayer, g_content.caret == frame && g_content.caretOn);
}

uint32_t FrContentGetLayerModels(FrContentPart *content, uint32_t layer, CArray<HGrModel> *out) {
    ASSERT(out);
    if (layer == 0 && content->backdrop && content->backdrop->model)
        ArrayPush(out, content->backdrop->model);
    FrContentLayer *l = Layer(content, layer);
    if (!l)
        return 0;
    for (uint32_t i = 0; i < l->count; ++i)
        ArrayPush(out, l->models[i]);
    return 1;
}

float FrContentEffectiveAlpha(CFrame *frame) {
    float a = 1.0f;
    for (CFrame *f = frame; f; f = f->relation.parent) {
        a *= f->content.alpha;
        if (f->style & (kFrStylePopup | kFrStyleOverlay))
            break;
    }
    return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

void FrContentApplyAlpha(CFrame *frame, float alpha) {
    const HFrame handle = frame->msg.handle;
    const uint32_t byte = AlphaByte(alpha);
    if (byte == 0)
        FrStateChange(frame, kFrStateTransparent, 0, 0);
    else
        FrStateChange(frame, 0, kFrStateTransparent, 0);
    if (frame->state & kFrStateCustomAlpha) {
        float a = alpha;
        FrSendInternal(&frame->msg, kFrMsgAlpha, reinterpret_cast<uintptr_t>(&a), nullptr);
        if (!FrIsValid(handle))
            return;
    } else {
        ForEachLayer(&frame->content, kFrLayersAll, [&](uint32_t, FrContentLayer *l) {
            for (uint32_t i = 0; i < l->count; ++i)
                GrModelSetAlpha(l->models[i], byte);
        });
    }
    FrRelationPart mark;
    FrRelationInitPlaceholder(&mark);
    for (CFrame *c = FrRelationStep(&frame->relation, kFrRelSiblingFirst, &mark); c;
         c = FrRelationStep(&frame->relation, kFrRelSiblingNext, &mark)) {
        if (!(c->style & (kFrStylePopup | kFrStyleOverlay)))
            FrContentApplyAlpha(c, alpha * c->content.alpha);
        if (!FrIsValid(handle))
            break;
    }
    FrRelationDestroy(&mark);
}

void FrContentTick(float dt) {
    ASSERT(dt >= 0.0f && dt <= 1.0f);
    ++g_content.pass;
    // 1. Rebuilds; frames queued meanwhile are rebuilt in this pass, but a
    // frame at most twice.
    while (FrContentPart *c = ListFirst(&g_content.invalid)) {
        ListUnlink(&g_content.invalid, c);
        if (c->rebuildPass == g_content.pass && c->rebuildCount >= 2) {
            ListPushBack(&g_content.deferred, c);
            continue;
        }
        Rebuild(c);
    }
    while (FrContentPart *c = ListFirst(&g_content.deferred))
        ListPushBack(&g_content.invalid, c);
    // 2. Frames whose fade ended with flag 1 in an earlier pass.
    while (FrContentPart *c = ListFirst(&g_content.destroyAfterFade)) {
        ListUnlink(&g_content.destroyAfterFade, c);
        FrDestroyRecord(FrOfContent(c));
    }
    // 3. The caret.
    g_content.blink += dt;
    if (g_content.blink > 0.5f) {
        if (g_content.caret)
            SetLayerVisible(&g_content.caret->content, kFrCaretLayer, g_content.caretOn ? 0 : 1);
        g_content.caretOn ^= 1;
        g_content.blink = 0.0f;
    }
    // 4. Fades, between two bookmarks: fades started during the walk wait
    // for the next pass, and a handler may destroy any frame.
    FrContentPart mark, end;
    ListPushBack(&g_content.fades, &end);
    for (FrContentPart *c = ListFirst(&g_content.fades); c && c != &end;) {
        ListInsert(&g_content.fades, &mark, kListAfter, c);
        const HFrame handle = FrOfContent(c)->msg.handle;
        if (FadeStep(c, dt) && FrIsValid(handle))
            EndFade(c);
        c = ListNext(&g_content.fades, &mark);
        ListUnlink(&g_content.fades, &mark);
    }
    ListUnlink(&g_content.fades, &end);
    // 5. Backdrops still fading in.
    for (IFrame::CBackdrop *b = ListFirst(&g_content.backdrops); b;) {
        IFrame::CBackdrop *next = ListNext(&g_content.backdrops, b);
        b->time += dt;
        if (b->model)
            GrModelSetAlpha(b->model, BackdropAlpha(b->time));
        if (b->time >= 0.25f)
            ListUnlink(&g_content.backdrops, b);
        b = next;
    }
}

// ---------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------
void FrInvalidate(HFrame frame) {
    ASSERT(frame);
    FrContentInvalidate(&FrLookup(frame)->content, kFrInvalidateLayers, kFrLayersAll);
}

void FrInvalidateLayers(HFrame frame, uint32_t mask) {
    ASSERT(frame);
    ASSERT(mask);
    FrContentInvalidate(&FrLookup(frame)->content, kFrInvalidateLayers, mask);
}

void FrAddModels(HFrame frame, uint32_t count, const HGrModel *models, uint32_t layer) {
    ASSERT(frame);
    ASSERT(layer < kFrLayerCount);
    ASSERT(count >= 1);
    ASSERT(models);
    FrContentAddModels(&FrLookup(frame)->content, count, models, layer, 0);
}

uintptr_t FrDrawElement(HFrame frame, uint32_t kind, uint32_t state, const float *rect, uint32_t layer, void *out) {
    ASSERT(frame);
    ASSERT(rect);
    FrElementParams element{kind, state, {rect[0], rect[1], rect[2], rect[3]}, layer, out};
    return FrSendInternal(&FrLookup(frame)->msg, kFrMsgDrawElement, reinterpret_cast<uintptr_t>(&element), nullptr);
}

void FrSetAlpha(HFrame frame, float alpha) {
    ASSERT(frame);
    ASSERT(alpha >= 0.0f && alpha <= 1.0f);
    CFrame *f = FrLookup(frame);
    FrContentPart *c = &f->content;
    if (c->alpha == alpha)
        return;
    c->alpha = alpha;
    if (ListLinkIsLinked(&c->fadeLink))
        FadeRecompute(c);
    FrContentApplyAlpha(f, FrContentEffectiveAlpha(f));
}

float FrGetAlpha(HFrame frame) {
    ASSERT(frame);
    return FrLookup(frame)->content.alpha;
}

void FrFadeAlpha(HFrame frame, uint32_t flags, float startAlpha, float endAlpha, float seconds) {
    ASSERT(frame);
    ASSERT(startAlpha >= 0.0f && startAlpha <= 1.0f);
    ASSERT(endAlpha >= 0.0f && endAlpha <= 1.0f);
    ASSERT(seconds >= 0.0f);
    FrContentPart *c = &FrLookup(frame)->content;
    if (flags & kFrFadeFromStart)
        c->alpha = startAlpha;
    c->fadeFlags = flags;
    c->fadeEnd = endAlpha;
    c->fadeDuration = seconds;
    c->fadeStart = startAlpha;
    if (seconds > 0.0f)
        FadeRecompute(c);
    else
        c->fadeElapsed = 0.0f;
    ListPushBack(&g_content.fades, c);
}

void FrSetCustomAlpha(HFrame frame, uint32_t on) {
    ASSERT(frame);
    CFrame *f = FrLookup(frame);
    if (on)
        FrStateChange(f, kFrStateCustomAlpha, 0, 0);
    else
        FrStateChange(f, 0, kFrStateCustomAlpha, 0);
}

#if VD_TEST_BUILD
void FrContentResetForTest() {
    if (g_content.backdropMaterial)
        HandleClose(HandleOf(g_content.backdropMaterial));
    ListUnlinkAll(&g_content.invalid);
    ListUnlinkAll(&g_content.deferred);
    ListUnlinkAll(&g_content.fades);
    ListUnlinkAll(&g_content.destroyAfterFade);
    ListUnlinkAll(&g_content.backdrops);
    g_content.backdropCount = 0;
    g_content.backdropMaterial = nullptr;
    g_content.caret = nullptr;
    g_content.caretOn = 1;
    g_content.blink = 0.0f;
    g_content.rebuildMask = 0;
    g_content.pass = 0;
}
#endif

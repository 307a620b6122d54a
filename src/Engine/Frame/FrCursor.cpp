// Mouse cursors: six standard cursors, each frame's own cursor, named cursor
// images, the hardware or software cursor, the show counter and the frame
// that follows the mouse. The cursor is shown while the counter is >= 0;
// shows and hides nest, so a hide by playback and one by mouse-look capture
// each need their own show.
#include <cstring>

#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

namespace {

constexpr uint32_t kStandardCount = 6;
constexpr uint32_t kHardwareCursorCap = 0x40;
constexpr uint32_t kCursorTextureFlags = GR_TEX_CURSOR | GR_TEX_EDITABLE;  // 68
constexpr uint32_t kCursorMaterialFlags = 992;
constexpr uint32_t kCursorSortOrder = 11;
constexpr uint32_t kCursorBlendOp = 7;  // transparent pixels stay transparent
constexpr float kCursorSide = 32.0f;
// Child id of the follow frame under the root. CursorFrame finds the frame by this id alone, so at
// most one such frame may exist at a time.
constexpr int32_t kFollowId = -2;

// The built-in arrow: index words of 8 x 8 blocks, black and white.
constexpr uint32_t kArrowWords[64] = {
#include "Engine/Frame/FrCursorArrow.inc"
};

// Looks the follow frame up on each call instead of keeping a pointer, so nothing goes stale when
// the frame is closed by another route. Null while there is no root or no such frame.
CFrame *CursorFrame() {
    CFrame *root = FrRoot();
    return root ? FrRelationFindChild(&root->relation, kFollowId) : nullptr;
}

// A cached cursor image. The cache owns the name and the texture until LastFrame; cursors copy the
// image and never close this handle.
struct NamedImage {
    const char16_t *name;  // owned copy
    HGrTexture texture;
    CHashLink link;
};

struct CursorState {
    int32_t showCount = 0;
    FrCursorRecord standard[kStandardCount] = {};
    CHashTable<NamedImage> named{offsetof(NamedImage, link), 8};
    // Points into the standard array or at a frame's own record, so it has to be moved elsewhere
    // before such a record is freed.
    FrCursorRecord *selected = nullptr;
    CFrame *selectedFrame = nullptr;
    // Used only while no frame is selected; a selected frame without its own cursor gets standard
    // cursor 0 instead.
    uint32_t defaultIndex = 0;
    // Set only for the software cursor. Null means the hardware cursor, and the functions below
    // branch on that.
    HGrModel model = nullptr;
    // Last mouse position as fractions of the screen size; users multiply by width and height.
    float mouse[2] = {};
    FrPoint followOffset{};
    uint32_t frames = 0;
};
CursorState g_cursor;

// Leaves the record empty, so releasing it again closes nothing.
void ReleaseRecord(FrCursorRecord *c) {
    if (c->material)
        HandleClose(HandleOf(c->material));
    if (c->texture)
        HandleClose(HandleOf(c->texture));
    *c = FrCursorRecord{};
}

// Made on first use and kept in the record. Only the software model asks for it, so the hardware
// cursor creates no materials.
HGrMaterial MaterialOf(FrCursorRecord *c) {
    ASSERTMSG(c->texture, "FrCursor: a cursor without a texture");
    if (!c->material)
        c->material = GrMaterialCreate(1, &c->texture, &kCursorBlendOp, nullptr, nullptr, nullptr,
                                       kCursorMaterialFlags, kCursorSortOrder);
    return c->material;
}

HGrTexture BuildArrow() {
    ImgImage image = ImgCreate(kImgFmtDxt1, ImgSize{32, 32}, 1, nullptr);
    auto *bytes = static_cast<uint8_t *>(image[0]);
    for (uint32_t i = 0; i < 64; ++i) {
        // A DXT1 block is two 16-bit colours and then 32 bits of two-bit indices, 8 bytes in all,
        // hence the offsets 8 * i and 8 * i + 4. The first colour must not exceed the second: that
        // order selects the mode where index 3 is transparent. Index 0 is black and 1 is white.
        const uint16_t colors[2] = {0x0000, 0xFFFF};
        memcpy(bytes + 8 * i, colors, sizeof colors);
        memcpy(bytes + 8 * i + 4, &kArrowWords[i], 4);
    }
    return GrTextureCreate(image, kImgFmtDxt1, ImgSize{32, 32}, 1, GR_TEX_TAKE_IMAGE | kCursorTextureFlags);
}

// The hot spot (from the image's top-left) onto the model's origin.
void BindModel(FrCursorRecord *c) {
    GrModelSetMaterial(g_cursor.model, 0, MaterialOf(c));
    const float side = kCursorSide * FrGetPixelSize();
    GrTransLoadIdentity(GR_TRANS_MODEL);
    // The 1/64 is half a pixel of the 32-pixel image, so the centre of the hot pixel lands on the
    // origin. The hot spot counts down from the top while the quad grows up from its bottom edge,
    // hence the 1 - y. With side 32 and hot spot (8, 8) the shift is (-8.5, -23.5).
    GrTransTranslate(GR_TRANS_MODEL, Vec3{-(side * (float(c->hotX) / 32.0f + 1.0f / 64.0f)),
                                          -(side * (1.0f - float(c->hotY) / 32.0f - 1.0f / 64.0f)), 0.0f});
    GrModelSetTransform(g_cursor.model, 0);
}

// The root is being built while the first frame's cursor part is made; the
// model is placed again before every draw.
void PlaceModel() {
    ASSERTMSG(g_cursor.model, "FrCursor: no software cursor model");
    if (!FrRoot())
        return;
    float width = 0.0f, height = 0.0f;
    FrGetScreenSize(&width, &height);
    FrRectSetDrawTransformsInParent(FrRoot());
    // Moves the origin, where BindModel put the hot spot, to the mouse: fraction 0.5 of a width of
    // 1024 gives 512. The transforms must be complete before GrModelSetView below.
    GrTransTranslate(GR_TRANS_VIEW, Vec3{g_cursor.mouse[0] * width, g_cursor.mouse[1] * height, 0.0f});
    GrModelSetView(g_cursor.model);
}

// The quad always starts with standard cursor 0's material and no hot spot shift; the caller must
// bind the selected cursor afterwards.
void BuildModel() {
    const float side = kCursorSide * FrGetPixelSize();
    const FrQuadRect rect{0.0f, 0.0f, side, side};
    const FrTexCoord c0{0.0f, 0.0f}, c1{1.0f, 1.0f};
    g_cursor.model = FrBuildQuad(&rect, &c0, &c1, MaterialOf(&g_cursor.standard[0]));
}

void Select(FrCursorRecord *part, CFrame *frame) {
    // The frame's own cursor wins. A frame without one gets standard cursor 0, and no frame at all
    // gets the default index: with default 3, Select(nullptr, nullptr) picks cursor 3.
    FrCursorRecord *use = part ? part : frame ? &g_cursor.standard[0] : &g_cursor.standard[g_cursor.defaultIndex];
    if (use != g_cursor.selected) {
        g_cursor.selected = use;
        // The software model is rebound at once; the hardware cursor is only marked and gets sent
        // by FrCursorRenderBefore.
        if (g_cursor.model)
            BindModel(use);
        else
            use->dirty = 1;
    }
    // Stored even when the record stays the same, because two frames may share a standard cursor
    // and SelectIfNew compares the frame.
    g_cursor.selectedFrame = frame;
}

void FirstFrame() {
    HGrTexture arrow = BuildArrow();
    for (FrCursorRecord &c : g_cursor.standard) {
        c = FrCursorRecord{};
        // Each standard cursor gets a texture of its own, since CopyImage overwrites textures in
        // place and would otherwise change all six.
        c.texture = GrTextureDuplicate(arrow);
        c.dirty = 1;
    }
    HandleClose(HandleOf(arrow));
    uint32_t caps = 0;
    GrDeviceGetCaps(0, 0, 0, nullptr, &caps, nullptr);
    // Needs the textures from the loop above, because the model takes its material from standard
    // cursor 0.
    if (!(caps & kHardwareCursorCap))
        BuildModel();
    // Clearing the selection makes the next Select see a change, so it binds the new model or
    // marks the cursor dirty.
    g_cursor.selected = nullptr;
    Select(nullptr, nullptr);
}

// Undoes FirstFrame and empties the name cache. The show counter, mouse position and default index
// survive for the next first frame.
void LastFrame() {
    if (g_cursor.model)
        HandleClose(HandleOf(g_cursor.model));
    g_cursor.model = nullptr;
    for (FrCursorRecord &c : g_cursor.standard)
        ReleaseRecord(&c);
    // Takes the head until the list is empty, so no iterator outlives the entry it frees.
    while (NamedImage *e = ListFirst(&g_cursor.named.all)) {
        HashRemove(&g_cursor.named, e);
        HandleClose(HandleOf(e->texture));
        MemFree(const_cast<char16_t *>(e->name));
        e->~NamedImage();
        MemFree(e);
    }
    g_cursor.selected = nullptr;
    g_cursor.selectedFrame = nullptr;
}

FrCursorRecord *OwnCursor(CFrame *frame) {
    return static_cast<FrCursorRecord *>(frame->cursors);
}

// The frame's cursor, made as a copy of standard cursor 0 when missing.
FrCursorRecord *EnsureCursor(CFrame *frame, bool *created) {
    *created = !frame->cursors;
    if (*created) {
        auto *c = new (MEM_ALLOC(sizeof(FrCursorRecord), 0)) FrCursorRecord{};
        const FrCursorRecord &s = g_cursor.standard[0];
        c->hotX = s.hotX;
        c->hotY = s.hotY;
        // The image is a copy too, so later changes to this cursor leave the standard one alone,
        // and the other way round.
        c->texture = s.texture ? GrTextureDuplicate(s.texture) : nullptr;
        frame->cursors = c;
    }
    return OwnCursor(frame);
}

// The image of a cursor becomes a copy of the texture (its own storage);
// named: the texture is the name cache's image.
void CopyImage(FrCursorRecord *c, HGrTexture texture, bool named = false) {
    ASSERTMSG(texture, "FrCursor: a cursor without a texture");
    // Kept only to compare identities in FrRemoveCursor. The handle belongs to the cache, and an
    // image from elsewhere clears it so an old name no longer matches.
    c->named = named ? texture : nullptr;
    if (!c->texture) {
        c->texture = GrTextureDuplicate(texture);
    } else {
        // Overwriting in place keeps the texture handle, so a material already made from it stays
        // usable and shows the new image.
        GrTextureCopy(c->texture, ImgPoint{0, 0}, texture, 0);
    }
    c->dirty = 1;
}

// A frame under the mouse without its own cursor was showing standard cursor 0, so a newly made
// record must be selected explicitly. A record that already existed needs no switch.
void SelectIfNew(CFrame *frame, bool created) {
    if (created && g_cursor.selectedFrame == frame)
        Select(OwnCursor(frame), frame);
}

}  // namespace

// Loads a file once per name, ignoring case. The returned texture remains the cache's: callers
// copy it and must not close it.
HGrTexture FrCursorLoadNamed(const char16_t *name) {
    ASSERT(name);
    if (NamedImage *e = HashFindNoCaseW(&g_cursor.named, &NamedImage::name, name))
        return e->texture;
    auto *e = new (MEM_ALLOC(sizeof(NamedImage), 0))
        NamedImage{StrDupW(name), GrTextureCreateFromFile(name, kCursorTextureFlags), {}};
    ListPairInit(&e->link);
    // The hash must ignore case like the lookup above, or a name in other case would miss its
    // entry.
    HashInsert(&g_cursor.named, e, StrHashNoCaseW(name));
    return e->texture;
}

void FrCursorPartCreate(CFrame *frame) {
    frame->cursors = nullptr;
    // The first frame sets up the shared cursors; FrCursorPartDestroy tears them down when the
    // count returns to 0, so the two calls must pair up.
    if (g_cursor.frames++ == 0)
        FirstFrame();
}

void FrCursorPartDestroy(CFrame *frame) {
    if (g_cursor.selectedFrame == frame)
        Select(nullptr, nullptr);
    // The selection has to leave this record before it is freed, or the next render would read
    // freed memory.
    if (FrCursorRecord *own = OwnCursor(frame)) {
        if (g_cursor.selected == own)
            Select(nullptr, nullptr);
        ReleaseRecord(own);
        MemFree(own);
        frame->cursors = nullptr;
    }
    ASSERTMSG(g_cursor.frames > 0, "FrCursor: negative frame count");
    if (--g_cursor.frames == 0)
        LastFrame();
}

void FrCursorSelect(CFrame *frame) {
    Select(frame ? OwnCursor(frame) : nullptr, frame);
}

void FrCursorSetDefault(uint32_t index) {
    ASSERT(index < kStandardCount);
    g_cursor.defaultIndex = index;
    // With a frame selected, the new default waits until the selection next falls back to no
    // frame.
    if (!g_cursor.selectedFrame)
        Select(nullptr, nullptr);
}

void FrCursorOnMouseMove(float x, float y) {
    FrMarkChanged();
    g_cursor.mouse[0] = x;
    g_cursor.mouse[1] = y;
    if (g_cursor.model)
        PlaceModel();
    if (CFrame *follow = CursorFrame()) {
        float width = 0.0f, height = 0.0f;
        FrGetScreenSize(&width, &height);
        // Keeps the offset between mouse and frame: x 0.5 on a width of 1024 with offset 12 gives
        // 500.
        const FrPoint at{x * width - g_cursor.followOffset.x, y * height - g_cursor.followOffset.y};
        FrSetPos(follow->msg.handle, &at);
    }
}

void FrCursorRenderBefore() {
    FrCursorRecord *c = g_cursor.selected;
    // Hardware cursor only. While hidden, the dirty mark is kept, so a cursor changed meanwhile is
    // sent once it shows again.
    if (g_cursor.model || g_cursor.showCount < 0 || !c || !c->dirty)
        return;
    const GrPoint hot{int32_t(c->hotX), int32_t(c->hotY)};
    GrDeviceSetCursor(nullptr, c->texture, &hot);
    c->dirty = 0;
}

// The software counterpart of FrCursorRenderBefore, drawing the model by a call of its own.
void FrCursorRenderAfter() {
    if (g_cursor.showCount < 0 || !g_cursor.model)
        return;
    PlaceModel();
    GrDeviceRenderModels(nullptr, 1, &g_cursor.model, 0);
}

void FrCursorOnDeviceReset() {
    if (!g_cursor.model)
        return;
    HandleClose(HandleOf(g_cursor.model));
    // The quad's size depends on the pixel size, so it is built anew. It comes back with standard
    // cursor 0, which is why the selected cursor is bound again below.
    BuildModel();
    ASSERTMSG(g_cursor.selected, "FrCursor: no selected cursor");
    BindModel(g_cursor.selected);
    PlaceModel();
}

bool FrCursorIsFollowFrame(const CFrame *frame) {
    // The null test matters: without a follow frame, CursorFrame is null too and would equal a
    // null argument.
    return frame && frame == CursorFrame();
}

// From 0, two hides give -2; one show gives -1, still hidden, and the second gives 0 and shows the
// cursor. The software cursor needs only the counter, which FrCursorRenderAfter reads.
void FrCursorShow(uint32_t show) {
    FrMarkChanged();
    const int32_t before = g_cursor.showCount;
    g_cursor.showCount += show ? 1 : -1;
    if (g_cursor.model)
        return;
    if (show && before < 0) {
        // Marks the image for sending again. If the counter is still negative,
        // FrCursorRenderBefore holds it back.
        if (g_cursor.selected)
            g_cursor.selected->dirty = 1;
    } else if (!show && before >= 0) {
        const GrPoint hot{0, 0};
        GrDeviceSetCursor(nullptr, nullptr, &hot);
    }
}

int32_t FrCursorShowCount() {
    return g_cursor.showCount;
}

void FrShowCursor(uint32_t show) {
    FrCursorShow(show);
}

void FrOnCursorVisibility(EvtInfo *info, const void *payload) {
    ASSERT(info->size == sizeof(uint32_t));
    uint32_t word = 0;
    // Copied out because the payload is untyped bytes. Nonzero shows, zero hides.
    memcpy(&word, payload, sizeof word);
    FrCursorShow(word);
}

void FrDefineCursor(uint32_t index, const char16_t *name, const FrCursorHotSpot *hotSpot) {
    ASSERT(index < kStandardCount);
    ASSERT(name);
    FrCursorRecord *c = &g_cursor.standard[index];
    // Frames that already have their own cursor keep their image, as they hold copies. The hot
    // spot is required here, unlike in FrSetCursor.
    CopyImage(c, FrCursorLoadNamed(name));
    c->hotX = hotSpot->x;
    c->hotY = hotSpot->y;
}

void FrSetCursor(HFrame frame, const char16_t *name, const FrCursorHotSpot *hotSpot) {
    CFrame *f = FrLookup(frame);
    bool created = false;
    FrCursorRecord *c = EnsureCursor(f, &created);
    CopyImage(c, FrCursorLoadNamed(name), true);
    // No hot spot: the image's top left, as the game view's world cursors
    // (act, attack) ask when the pointer rests on an agent.
    c->hotX = hotSpot ? hotSpot->x : 0;
    c->hotY = hotSpot ? hotSpot->y : 0;
    // Selects the cursor at once, whichever frame was selected before; FrSetCursorImage switches
    // only for the selected frame.
    Select(c, f);
}

// Changes the image alone: an existing cursor keeps its hot spot, and a new one has standard
// cursor 0's.
void FrSetCursorImage(HFrame frame, const char16_t *name) {
    ASSERT(name);
    CFrame *f = FrLookup(frame);
    bool created = false;
    CopyImage(EnsureCursor(f, &created), FrCursorLoadNamed(name), true);
    SelectIfNew(f, created);
}

void FrSetCursorTexture(HFrame frame, HGrTexture texture) {
    CFrame *f = FrLookup(frame);
    ASSERT(texture);
    bool created = false;
    // Passed without the named flag, so FrRemoveCursor will not remove this image by name.
    CopyImage(EnsureCursor(f, &created), texture);
    SelectIfNew(f, created);
}

void FrSetCursorIndex(uint32_t index, HFrame frame) {
    ASSERT(index < kStandardCount);
    CFrame *f = FrLookup(frame);
    bool created = false;
    FrCursorRecord *c = EnsureCursor(f, &created);
    const FrCursorRecord &s = g_cursor.standard[index];
    if (s.texture)
        CopyImage(c, s.texture);
    c->hotX = s.hotX;
    c->hotY = s.hotY;
    // The software model carries the hot spot in its transform, so a changed one needs a new bind
    // even though the record stays selected.
    if (g_cursor.model && g_cursor.selected == c)
        BindModel(c);
    SelectIfNew(f, created);
}

void FrClearCursor(HFrame frame) {
    CFrame *f = FrLookup(frame);
    FrCursorRecord *own = OwnCursor(f);
    if (!own)
        return;
    // Detached and deselected before the release. A frame still under the mouse stays selected,
    // now with standard cursor 0.
    f->cursors = nullptr;
    if (g_cursor.selectedFrame == f)
        Select(nullptr, f);
    else if (g_cursor.selected == own)
        Select(nullptr, nullptr);
    ReleaseRecord(own);
    MemFree(own);
}

void FrRemoveCursor(HFrame frame, const char16_t *name) {
    ASSERT(name);
    const FrCursorRecord *own = OwnCursor(FrLookup(frame));
    // Searches the cache without loading: a name never loaded cannot be this frame's image. If the
    // frame has since taken another image, the call leaves it alone.
    const NamedImage *e = own ? HashFindNoCaseW(&g_cursor.named, &NamedImage::name, name) : nullptr;
    if (e && own->named == e->texture)
        FrClearCursor(frame);
}

HFrame FrCursorFrameCreate(uint32_t style, FrProc proc, uintptr_t value, const FrSize *size, const FrPoint *offset) {
    ASSERT(proc);
    ASSERTMSG(!CursorFrame(), "FrCursor: a cursor-following frame exists");
    const HFrame frame = FrCreate(FrRoot()->msg.handle, style | kFrStylePopup, uint32_t(kFollowId), proc, value,
                                  nullptr);
    if (!frame)
        return 0;
    FrSetMouseFlags(frame, 0, 0xFFFFFFFF);
    g_cursor.followOffset = *offset;
    float width = 0.0f, height = 0.0f;
    FrGetScreenSize(&width, &height);
    // Placed from the last known mouse position, so the frame starts in the right spot without
    // waiting for a mouse move.
    const FrPoint at{g_cursor.mouse[0] * width - offset->x, g_cursor.mouse[1] * height - offset->y};
    FrSetRectAnchored(frame, &at, size, kFrAnchorLeft | kFrAnchorBottom);
    return frame;
}

// Returns 0 when there is no follow frame, otherwise what FrClose returns.
uint32_t FrCursorFrameDestroy() {
    CFrame *follow = CursorFrame();
    return follow ? FrClose(follow->msg.handle) : 0;
}

#if VD_TEST_BUILD
void FrCursorResetForTest() {
    // Destroying and constructing in place restores every default, including the counter and mouse
    // position that LastFrame leaves untouched.
    g_cursor.~CursorState();
    new (&g_cursor) CursorState{};
}

HGrModel FrCursorModelForTest() {
    return g_cursor.model;
}

const FrCursorRecord *FrCursorSelectedForTest() {
    return g_cursor.selected;
}

const FrCursorRecord *FrCursorStandardForTest(uint32_t index) {
    return &g_cursor.standard[index];
}
#endif
